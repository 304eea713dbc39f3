// A decoded picture must be written within its own pixels, whatever the
// film's width. This program replaces the global allocator so that every
// allocation of exactly one picture's bytes ends at a page the process may
// not touch: a write past the picture's last pixel stops the program at once
// instead of landing unseen in a neighbouring block.
#include "platform/media/FilmDecoder.h"
#include "tools/filmmaker/FilmWriter.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>

namespace {

// The byte count whose allocations are guarded; 0 guards none.
std::atomic<std::size_t> gGuardedSize{0};
std::atomic<int> gGuardedCount{0};

struct GuardedBlock {
    void* user = nullptr;
    void* mapping = nullptr;
    std::size_t mappingBytes = 0;
};
constexpr int kMaxGuarded = 256;
GuardedBlock gBlocks[kMaxGuarded];
std::mutex gBlocksLock;

void* guardedAllocate(std::size_t size) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t usable = (size + page - 1) / page * page;
    const std::size_t total = usable + page;
    void* mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    auto* base = static_cast<unsigned char*>(mapping);
    if (mprotect(base + usable, page, PROT_NONE) != 0) {
        munmap(mapping, total);
        return nullptr;
    }
    void* user = base + usable - size;
    std::lock_guard lock(gBlocksLock);
    for (auto& block : gBlocks) {
        if (block.user) continue;
        block = {user, mapping, total};
        gGuardedCount.fetch_add(1);
        return user;
    }
    munmap(mapping, total);
    return nullptr;
}

bool guardedRelease(void* p) {
    std::lock_guard lock(gBlocksLock);
    for (auto& block : gBlocks) {
        if (block.user != p) continue;
        munmap(block.mapping, block.mappingBytes);
        block = {};
        return true;
    }
    return false;
}

} // namespace

void* operator new(std::size_t size) {
    const std::size_t guarded = gGuardedSize.load();
    // Guarded blocks end on a page boundary, so they keep the default
    // alignment only for sizes that are a multiple of it.
    if (guarded != 0 && size == guarded && size % __STDCPP_DEFAULT_NEW_ALIGNMENT__ == 0) {
        if (void* p = guardedAllocate(size)) return p;
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    if (!p || guardedRelease(p)) return;
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

std::string filmFolder() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("film-bounds-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

TEST(FilmPictureBounds, PicturesOfEveryWidthAreWrittenWithinTheirPixels) {
    const std::string folder = filmFolder();
    // Widths that are not a multiple of the scaler's step; the height keeps
    // a picture's bytes a multiple of the allocator's alignment.
    for (const int width : {62, 90, 254}) {
        SCOPED_TRACE(width);
        const int height = 32;
        const std::string path = folder + "/w" + std::to_string(width) + ".mkv";
        std::string error;
        ASSERT_TRUE(filmmaker::writeFilm(
            path, {.seconds = 0.2, .width = width, .height = height, .fps = 25, .sound = false}, &error))
            << error;
        auto film = media::FilmDecoder::open(path);
        ASSERT_TRUE(film);
        ASSERT_EQ(film->outputSize(), (gfx::PixelSize{width, height}));

        const int guardedBefore = gGuardedCount.load();
        gGuardedSize.store(std::size_t(width) * std::size_t(height) * 4);
        int pictures = 0;
        while (auto frame = film->next()) {
            ++pictures;
            ASSERT_TRUE(frame->image);
            ASSERT_EQ(frame->image->pixelSize(), (gfx::PixelSize{width, height}));
            // The test picture's bars across its top third end in a blue
            // one, up to the right edge; the background below them changes
            // across, not down, up to the last pixel of the last row.
            for (const int y : {0, height / 3 - 2}) {
                const std::uint32_t edge = frame->image->pixelAt(width - 1, y);
                EXPECT_EQ(edge >> 24, 0xffu) << "row " << y;
                EXPECT_GT(edge & 0xff, ((edge >> 16) & 0xff) + 100) << "row " << y;
            }
            const std::uint32_t last = frame->image->pixelAt(width - 1, height - 1);
            const std::uint32_t above = frame->image->pixelAt(width - 1, height - 2);
            EXPECT_EQ(last >> 24, 0xffu);
            for (const int shift : {0, 8, 16})
                EXPECT_NEAR(int((last >> shift) & 0xff), int((above >> shift) & 0xff), 8) << "channel " << shift;
        }
        gGuardedSize.store(0);
        EXPECT_EQ(pictures, 5);
        // The pictures really were held in guarded blocks.
        EXPECT_GE(gGuardedCount.load() - guardedBefore, pictures);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
