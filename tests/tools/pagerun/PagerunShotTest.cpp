// pagerun --shot: a page too large for any picture is reported as such, not
// as a file that cannot be written; a real write failure still says so. A
// page that is not there is said, with the pack's problem when it has one.
#include "platform/base/Files.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tools/bookpack/Packer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

testsupport::ProgramRun pagerun(const std::string& args) {
    return testsupport::runProgram(std::string(PAGERUN_PATH) + " " + args + " 2>&1");
}

// A one-page portrait publication whose page is `height` points tall,
// packed into dir/book.
std::string tallBook(const testsupport::TempDir& dir, int height) {
    const std::string src = dir.sub("src");
    EXPECT_TRUE(base::Files::createDirectories(src + "/pages"));
    EXPECT_TRUE(base::Files::writeAtomic(src + "/book.xml", std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Book>
  <BookInfo><Name>Tall</Name><BookType>interact_book_ver</BookType>
    <BookWidth>768</BookWidth><BookHeight>1024</BookHeight></BookInfo>
  <Pages><Page><ID>tall</ID></Page></Pages>
  <StartPageID>tall</StartPageID>
  <Sections><Section><Pages><Page>tall</Page></Pages></Section></Sections>
</Book>
)")));
    EXPECT_TRUE(base::Files::writeAtomic(src + "/pages/tall.xml",
                                         "<Page><ID>tall</ID><Type>PAGE_TYPE_VER</Type><Width>768</Width><Height>" +
                                             std::to_string(height) +
                                             "</Height><State>PAGE_NORMAL_STATE</State></Page>\n"));
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_TRUE(bookpack::Packer::pack(src, dir.sub("book"), error, warnings)) << error;
    return dir.sub("book");
}

} // namespace

TEST(PagerunShot, SaysWhyNoShotWasWritten) {
    struct Case {
        int height;
        const char* shotName;
        int status;
        const char* says;
        const char* neverSays;
    };
    const Case cases[] = {
        {1024, "shot.png", 0, "", "pagerun:"},
        {20000, "shot.png", 1, "the page is 768 x 20000 points, larger than a picture can be", "cannot write"},
        {1024, "no/such/folder/shot.png", 1, "cannot write", "larger than a picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " " + c.shotName);
        testsupport::TempDir dir;
        const std::string book = tallBook(dir, c.height);
        const std::string shot = dir.sub(c.shotName);
        const auto r = pagerun(book + " tall --for 1 --shot " + shot);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(c.neverSays), std::string::npos) << r.out;
        EXPECT_EQ(base::Files::exists(shot), c.status == 0);
    }
}

// A page that is not there is said, with the cause when the pack cannot be
// read.
TEST(PagerunShot, SaysWhyThereIsNoPage) {
    testsupport::TempDir dir;
    const std::string book = tallBook(dir, 1024);
    auto r = pagerun(book + " nowhere --for 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("pagerun: no page nowhere in " + book + "\n"), std::string::npos) << r.out;
    ASSERT_TRUE(base::Files::remove(book + "/book.dat"));
    r = pagerun(book + " tall --for 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("pagerun: no page tall in " + book + " (book.dat is missing)\n"), std::string::npos) << r.out;
}
