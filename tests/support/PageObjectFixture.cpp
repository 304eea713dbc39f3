/*
 * Builds page records from container XML, writes PNG files for them, and puts a page controller on
 * screen for tests. ShownPage ties the last part together: its constructor creates the controllers
 * and hands them to showPage, and its destructor calls closePage, which takes the page down and
 * drains the run loop.
 */
#include "tests/support/PageObjectFixture.h"

#include "page/KXContainerDecoder.h"
#include "page/KXPageViewController.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace testsupport {

int RecordingTurner::count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
}

// XML that does not parse is reported as a test failure and gives null, so callers have to check
// the result.
std::shared_ptr<KXContainerEntity> decodeRecord(const std::string& containerXml, float sx, float sy) {
    auto doc = xml::Document::parse(containerXml);
    EXPECT_TRUE(doc) << containerXml;
    if (!doc) return nullptr;
    return KXContainerDecoder::decode(doc->root(), sx, sy);
}

std::shared_ptr<KXPageEntity> pageOf(const std::vector<std::string>& objects) {
    auto page = std::make_shared<KXPageEntity>();
    page->entityid = "p";
    page->width = 768;
    page->height = 1024;
    page->contentWidth = 768;
    page->contentHeight = 1024;
    page->isLoaded = true;
    // Objects that give no record are left out, so the page may hold fewer containers than the
    // strings passed in.
    for (const auto& o : objects)
        if (auto record = decodeRecord(o)) page->containers.push_back(record);
    return page;
}

namespace {

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        // The mask is all ones when the lowest bit is set and zero otherwise, so the polynomial is
        // applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

// PNG stores its numbers with the highest byte first: 768 becomes 0, 0, 3, 0. The caller makes
// sure that four bytes exist from `at` on.
void putBig(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v >> 24);
    b[at + 1] = std::uint8_t(v >> 16);
    b[at + 2] = std::uint8_t(v >> 8);
    b[at + 3] = std::uint8_t(v);
}

} // namespace

void writePicture(const std::string& path, int w, int h, std::uint32_t argb) {
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), argb);
    auto image = gfx::Image::fromPixels(gfx::PixelSize{w, h}, std::move(pixels));
    ASSERT_TRUE(image);
    writeBytes(path, image->encodePng());
}

// Writes a file whose header claims w x h while its data holds a single pixel, so a huge size can
// be tested without making the pixels.
void writeHugePicture(const std::string& path, int w, int h) {
    auto image = gfx::Image::fromPixels(gfx::PixelSize{1, 1}, std::vector<std::uint32_t>{0xffffffffu});
    ASSERT_TRUE(image);
    auto png = image->encodePng();
    // Signature (8), IHDR length (4), "IHDR" (4), width, height at 16 and 20;
    // the chunk's CRC covers its type and data (17 bytes) and follows them.
    putBig(png, 16, std::uint32_t(w));
    putBig(png, 20, std::uint32_t(h));
    // Comes after both sizes are written, since the sum covers them. It runs from byte 12 for 17
    // bytes and so ends at 29, where the sum itself is stored.
    putBig(png, 29, crc32(png.data() + 12, 17));
    writeBytes(path, png);
}

// The controllers are linked and the folder is set before setup() runs. `window` and `root` belong
// to the caller, who keeps the page on screen by holding them.
void showPage(const base::Strong<KXPageTurner>& turner, const base::Strong<KXBehaviorController>& behavior,
              const base::Strong<KXPageController>& pc, const std::string& folder, base::Strong<ui::Window>& window,
              base::Strong<ui::ViewController>& root) {
    behavior->setFlipController(turner);
    behavior->setPageController(pc);
    pc->setBehaviorController(behavior);
    pc->setRootPath(folder);
    pc->setup(gfx::Rect{0, 0, 768, 1024});
    pc->setupGesture();

    window = ui::Window::create();
    root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(pc->pageViewController->view());
}

// The page is cleaned while its window still exists; the run loop goes last, so that work queued
// by the teardown is done before the next test.
void closePage(KXPageController& pc, base::Strong<ui::Window>& window, base::Strong<ui::ViewController>& root) {
    pc.clean();
    window.reset();
    root.reset();
    base::RunLoop::main().runUntilIdle();
}

ShownPage::ShownPage()
    : turner(base::make<RecordingTurner>()), behavior(base::make<KXBehaviorController>()),
      pc(base::make<KXPageController>()) {
    showPage(turner, behavior, pc, folder(), window, root);
}

ShownPage::~ShownPage() { closePage(*pc, window, root); }

} // namespace testsupport
