#include "PaintFixture.h"

#include "components/exercise/PaintComponent.h"

#include "book/KXPageEntity.h"
#include "page/KXContainerDecoder.h"
#include "page/KXPageViewController.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace painttest {

std::string paintObject(const std::string& id, gfx::Rect frame, const std::optional<std::string>& picture,
                        const std::optional<std::string>& thickness, const std::string& container) {
    std::ostringstream s;
    s << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height><Rotation>0</Rotation>"
      << container << "<Component><ClassName>" << kTemplateClass << "</ClassName><Data><ModuleID>" << kPaintModule
      << "</ModuleID><ModuleData>";
    if (picture) s << "<sourceID>" << *picture << "</sourceID>";
    if (thickness) s << "<lineThickness>" << *thickness << "</lineThickness>";
    s << "</ModuleData></Data></Component></Container>";
    return s.str();
}

std::string behavior(const std::string& event, const std::string& function, const std::string& target,
                     const std::string& value) {
    return "<Behavior><EventName>" + event + "</EventName><FunctionName>" + function +
           "</FunctionName><FunctionObjectID>" + target + "</FunctionObjectID><Value>" + value + "</Value></Behavior>";
}

std::shared_ptr<KXContainerEntity> decodeRecord(const std::string& containerXml) {
    auto doc = xml::Document::parse(containerXml);
    EXPECT_TRUE(doc) << containerXml;
    if (!doc) return nullptr;
    return KXContainerDecoder::decode(doc->root(), 1.0f, 1.0f);
}

void writePicture(const std::string& path, int w, int h, std::uint32_t argb) {
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), argb);
    auto image = gfx::Image::fromPixels(gfx::PixelSize{w, h}, std::move(pixels));
    ASSERT_TRUE(image);
    const auto bytes = image->encodePng();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

namespace {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

void putBig(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v >> 24);
    b[at + 1] = std::uint8_t(v >> 16);
    b[at + 2] = std::uint8_t(v >> 8);
    b[at + 3] = std::uint8_t(v);
}

} // namespace

void writeHugePicture(const std::string& path, int w, int h) {
    auto image = gfx::Image::fromPixels(gfx::PixelSize{1, 1}, std::vector<std::uint32_t>{0xffffffffu});
    ASSERT_TRUE(image);
    auto png = image->encodePng();
    // Signature (8), IHDR length (4), "IHDR" (4), width, height at 16 and 20;
    // the chunk's CRC covers its type and data (17 bytes) and follows them.
    putBig(png, 16, std::uint32_t(w));
    putBig(png, 20, std::uint32_t(h));
    putBig(png, 29, crc32(png.data() + 12, 17));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

PaintPage::PaintPage()
    : turner(base::make<Turner>()), behavior(base::make<KXBehaviorController>()), pc(base::make<KXPageController>()) {
    behavior->setFlipController(turner);
    behavior->setPageController(pc);
    pc->setBehaviorController(behavior);
    pc->setRootPath(folder());
    pc->setup(gfx::Rect{0, 0, 768, 1024});
    pc->setupGesture();

    window = ui::Window::create();
    root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(pc->pageViewController->view());
    base::RunLoop::main().runUntilIdle();
}

PaintPage::~PaintPage() {
    pc->clean();
    window.reset();
    root.reset();
    base::RunLoop::main().runUntilIdle();
}

void PaintPage::load(const std::vector<std::string>& objects) {
    auto page = std::make_shared<KXPageEntity>();
    page->entityid = "p";
    page->width = 768;
    page->height = 1024;
    page->contentWidth = 768;
    page->contentHeight = 1024;
    page->isLoaded = true;
    for (const auto& o : objects)
        if (auto record = decodeRecord(o)) page->containers.push_back(record);
    pc->loadEntity(page);
    base::RunLoop::main().runUntilIdle();
}

base::Strong<KXContainer> PaintPage::object(const std::string& id) const { return pc->getContainerByID(id); }

PaintComponent* PaintPage::paint(const std::string& id) const {
    auto k = object(id);
    return k ? dynamic_cast<PaintComponent*>(k->component.get()) : nullptr;
}

int inkedPixels(const gfx::Image& image) {
    int n = 0;
    for (int y = 0; y < image.pixelSize().height; ++y)
        for (int x = 0; x < image.pixelSize().width; ++x) n += (image.pixelAt(x, y) >> 24) != 0;
    return n;
}

} // namespace painttest
