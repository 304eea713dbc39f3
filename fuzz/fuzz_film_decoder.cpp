// Fuzzes the film decoder: the input is a whole film file. Whatever it
// holds, opening either refuses it or gives a decoder whose pictures keep
// to the size bounds and carry finite times; decoding ends by itself.
#include "platform/gfx/Image.h"
#include "platform/media/FilmDecoder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "film decoder check failed: %s\n", what);
    std::abort();
}

// Work per input: at most this many pictures, and no further picture once
// those decoded hold this many source pixels (one picture of the largest
// size allowed), so that one input stays fast also in the unoptimised
// sanitizer tree on a loaded machine.
constexpr int kMaxPictures = 24;
constexpr std::int64_t kMaxSourcePixels = gfx::Image::kMaxPixels;

struct Work {
    int pictures = 0;
    std::int64_t sourcePixels = 0;
    bool spent() const { return sourcePixels >= kMaxSourcePixels; }
};

void drain(media::FilmDecoder& film, int limit, Work& work) {
    const gfx::PixelSize source = film.sourceSize();
    const std::int64_t perPicture = std::int64_t(source.width) * source.height;
    for (int i = 0; i < limit && !work.spent(); ++i) {
        auto frame = film.next();
        if (!frame) {
            check(film.atEnd(), "no picture only at the end");
            return;
        }
        ++work.pictures;
        work.sourcePixels += perPicture;
        check(frame->image != nullptr, "every picture has its pixels");
        check(frame->image->pixelSize() == film.outputSize(), "pictures have the output size");
        check(std::isfinite(frame->time) && frame->time >= 0 && frame->time <= media::kMaxFilmSeconds,
              "picture times are finite and within the film's bound");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    media::FilmDecoder::Refusal why = media::FilmDecoder::Refusal::None;
    auto film = media::FilmDecoder::openBytes(std::vector<std::uint8_t>(data, data + size), &why);
    if (!film) {
        check(why != media::FilmDecoder::Refusal::None, "a refusal says why");
        return 0;
    }
    const gfx::PixelSize source = film->sourceSize();
    const gfx::PixelSize output = film->outputSize();
    check(gfx::Image::sizeAllowed(source.width, source.height) && !source.isEmpty(), "the source size is bounded");
    check(!output.isEmpty() && output.width <= media::FilmDecoder::kMaxOutputSide &&
              output.height <= media::FilmDecoder::kMaxOutputSide,
          "the output size is bounded");
    check(std::isfinite(film->duration()) && film->duration() >= 0 && film->duration() <= media::kMaxFilmSeconds,
          "the duration is bounded");
    Work work;
    drain(*film, kMaxPictures, work);
    // Back to the start, as a looping film does.
    if (!work.spent() && film->seek(0)) drain(*film, 4, work);
    // What one input cost, for the check that the bound holds.
    if (std::getenv("BOOKLOOM_FUZZ_FILM_WORK"))
        std::fprintf(stderr, "film input: %d pictures, %lld source pixels\n", work.pictures,
                     static_cast<long long>(work.sourcePixels));
    return 0;
}
