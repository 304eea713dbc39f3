// Publication files that are not regular files: a FIFO named book.xml or
// book.dat is refused at once, never waited on for a writer.
#include "BookFixtures.h"

#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs `read` on another thread. The wait only keeps a broken build from
// hanging the run: on a timeout the reader is let go by opening the FIFO's
// writing end, and the test fails.
template <class Result>
Result readWithoutWaiting(const std::string& fifo, std::function<Result()> read) {
    auto result = std::async(std::launch::async, std::move(read));
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "reading " << fifo << " waited for a writer";
        while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            if (int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    }
    return result.get();
}

void replaceWithFifo(const std::string& path) {
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

} // namespace

TEST(SpecialFiles, AFifoAsBookXmlGivesNoBook) {
    booktest::TempDir dir;
    const std::string folder = booktest::packFixture("basic", dir);
    ASSERT_TRUE(KXBookDecoder::decode(folder)) << "the fixture reads as it is";
    replaceWithFifo(folder + "/book.xml");
    const bool decoded =
        readWithoutWaiting<bool>(folder + "/book.xml", [&] { return KXBookDecoder::decode(folder) != nullptr; });
    EXPECT_FALSE(decoded);
}

TEST(SpecialFiles, AFifoAsBookDatGivesAnEmptyIndex) {
    booktest::TempDir dir;
    const std::string folder = booktest::packFixture("basic", dir);
    KXPageDecoder::close();
    ASSERT_EQ(KXPageDecoder::decode("p1", folder)->entityid, "p1") << "the fixture reads as it is";
    KXPageDecoder::close();
    replaceWithFifo(folder + "/book.dat");
    const std::string id = readWithoutWaiting<std::string>(folder + "/book.dat", [&] {
        return KXPageDecoder::decode("p1", folder)->entityid;
    });
    EXPECT_EQ(id, "");
    ASSERT_NE(KXPageDecoder::xmlManager(), nullptr);
    EXPECT_TRUE(KXPageDecoder::xmlManager()->items.empty());
    KXPageDecoder::close();
}
