#pragma once
// Every frame of an animated picture (GIF), composited on its canvas with
// the frames' disposal rules, with their delays. A still picture gives one
// frame with delay 0.
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

class AnimatedImage;
using AnimatedImagePtr = std::shared_ptr<const AnimatedImage>;

class AnimatedImage {
public:
    // The whole canvas and all frames must fit the size limits of Image;
    // the decoded frames together may not exceed Image::kMaxPixels pixels.
    static AnimatedImagePtr fromFile(const std::string& path);
    static AnimatedImagePtr fromBytes(const std::uint8_t* data, std::size_t size);
    static AnimatedImagePtr fromBytes(const std::vector<std::uint8_t>& bytes) {
        return fromBytes(bytes.data(), bytes.size());
    }

    std::size_t frameCount() const { return frames_.size(); }
    const std::vector<ImagePtr>& frames() const { return frames_; }
    // Seconds, as the file gives them (hundredths); no minimum is imposed.
    const std::vector<double>& delays() const { return delays_; }
    double duration() const;
    // Times the animation plays after the first run as the file says:
    // 0 means forever, -1 means the file has no loop extension (play once).
    int loopCount() const { return loopCount_; }
    PixelSize pixelSize() const { return canvas_; }

    AnimatedImage(std::vector<ImagePtr> frames, std::vector<double> delays, int loopCount,
                  PixelSize canvas)
        : frames_(std::move(frames)), delays_(std::move(delays)), loopCount_(loopCount),
          canvas_(canvas) {}

private:
    std::vector<ImagePtr> frames_;
    std::vector<double> delays_;
    int loopCount_ = -1;
    PixelSize canvas_;
};

} // namespace gfx
