// A book opened by a relative folder: the folder is made absolute where the
// book controller reads it, so the file addresses made of it (EPUB chapters,
// web objects) name their files. The recording web view fails the load of a
// file address that names no file, as the browser does.
#include "book/KXBookController.h"
#include "book/KXBookEntity.h"
#include "components/media/HTML5Entity.h"
#include "components/media/Html5Component.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "readers/EPubViewController.h"
#include "tests/readers/EpubScreenFixture.h"
#include "tests/support/PageObjectFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class RelativeBookFolderTest : public testing::Test, public epubtest::ScreenFixture {
protected:
    void SetUp() override { web::FakeWebView::setMissingFilesFail(true); }

    void writeDescription(const std::string& folder, const std::string& bookType) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/book.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Book><BookInfo><DeviceType>ipad_book</DeviceType>"
               "<Name>Relative</Name><BookType>" + bookType + "</BookType></BookInfo><Pages></Pages>"
               "<Sections></Sections></Book>\n";
    }

    // Loads the book of `relative` (under the test folder) with the working
    // folder there, then goes back to the working folder of before.
    base::Strong<KXBookController> load(const std::string& relative) {
        const std::string previous = std::filesystem::current_path().string();
        std::filesystem::current_path(dir.path());
        auto controller = base::make<KXBookController>();
        const bool loaded = controller->loadBookEntity(relative);
        std::filesystem::current_path(previous);
        EXPECT_TRUE(loaded);
        return controller;
    }
};

} // namespace

TEST_F(RelativeBookFolderTest, AnEpubBookCountsItsPages) {
    const std::string folder = dir.sub("books/novel");
    writeDescription(folder, "EPUB");
    std::filesystem::rename(writeBook({"<p>one</p>", "<p>two</p>"}), folder + "/book.epub");
    auto controller = load("books/./novel");
    EXPECT_EQ(controller->rootPath, folder);
    ASSERT_TRUE(controller->entity);
    EXPECT_EQ(controller->entity->rootPath, folder);
    auto screen = std::dynamic_pointer_cast<EPubViewController>(controller->ePubViewController);
    ASSERT_TRUE(screen);
    pagesPerChapter = {2, 3};
    paginate(*screen);
    EXPECT_EQ(screen->getTotalPagesCount(), 5);
    EXPECT_EQ(screen->getCurrentPageLabel()->text(), "1/5");
    controller->releaseBook();
}

TEST_F(RelativeBookFolderTest, AnHtml5ObjectLoadsItsStartPage) {
    const std::string folder = dir.sub("books/album");
    writeDescription(folder, "interactive");
    std::filesystem::create_directories(folder + "/quiz");
    std::ofstream(folder + "/quiz/index.html") << "<p>quiz</p>";
    auto controller = load("books/album");
    ASSERT_TRUE(controller->entity);
    // The page runtime gives each record the book's folder.
    auto record = testsupport::decodeRecord(
        "<Container><ID>h</ID><X>0</X><Y>0</Y><Width>300</Width><Height>200</Height><Component><ClassName>"
        "com.kx.flex.components.objects.html::KXHtml5Component</ClassName><Data><IndexHtml>index.html</IndexHtml>"
        "<HtmlFolder>quiz</HtmlFolder></Data></Component></Container>");
    ASSERT_TRUE(std::dynamic_pointer_cast<HTML5Entity>(record));
    record->rootPath = controller->entity->rootPath;
    auto html5 = base::make<Html5Component>();
    html5->initWithEntity(record);
    html5->beginView();
    base::RunLoop::main().runUntilIdle();
    auto view = std::dynamic_pointer_cast<web::FakeWebView>(html5->curWebView);
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->loads().empty());
    EXPECT_EQ(view->loads().front(), base::Url::fileUrl(folder + "/quiz/index.html").toString());
    EXPECT_FALSE(html5->uicomponent->isHidden()) << "the start page loaded";
    controller->releaseBook();
}
