/*
 * Writes the small book.xml that a controller test describes, and waits for a reader that opens
 * its archive in the background. writeBook builds the XML as text, with element dropping the
 * settings left empty, and answers the folder the controller is to load. waitForDocumentOpening
 * comes after the book is opened and turns the main run loop.
 */
#include "tests/book/BookControllerFixture.h"

#include "book/KXBookController.h"
#include "readers/EPubViewController.h"

#include "platform/base/RunLoop.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace bookctltest {

namespace {

// The text goes in without XML escaping, so a setting must not contain "&" or "<".
std::string element(const char* name, const std::string& text) {
    if (text.empty()) return {};
    return std::string("    <") + name + ">" + text + "</" + name + ">\n";
}

} // namespace

std::string writeBook(const std::string& folder, const BookSpec& spec) {
    std::filesystem::create_directories(folder);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Book>\n";
    if (spec.withInfo) {
        xml += "  <BookInfo>\n";
        xml += element("DeviceType", spec.deviceType);
        xml += element("Name", "Test book");
        xml += element("BookType", spec.bookType);
        xml += element("BookNavType", spec.navType);
        xml += element("BookWidth", spec.width);
        xml += element("BookHeight", spec.height);
        xml += element("BookFlipType", spec.flipType);
        xml += "  </BookInfo>\n";
    }
    xml += "  <Pages><Page><ID>p1</ID></Page><Page><ID>p2</ID></Page></Pages>\n"
           "  <Sections><Section><Pages><Page>p1</Page><Page>p2</Page></Pages></Section></Sections>\n"
           "</Book>\n";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // caller loads it.
    std::ofstream(folder + "/book.xml", std::ios::trunc) << xml;
    return folder;
}

void waitForDocumentOpening(const KXBookController& controller) {
    auto screen = std::dynamic_pointer_cast<EPubViewController>(controller.ePubViewController);
    if (!screen) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (screen->isOpening() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        base::RunLoop::main().runOneTurn();
    }
    base::RunLoop::main().runUntilIdle();
}

} // namespace bookctltest
