// What waits for the browser's pipe: written in order, from where the last
// write stopped, files read and encoded a piece at a time.
#include "platform/web/LocalContent.h"
#include "platform/web/PipeOutput.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using web::PipeOutput;

// A pipe that takes at most `most` bytes a call, and nothing on every
// `fullEvery`-th call (0: never full); it keeps what it took and where each
// call's bytes lay.
struct FakePipe {
    std::size_t most = 1000;
    int fullEvery = 0;
    std::string taken;
    struct Call {
        const char* data;
        std::size_t size;
    };
    std::vector<Call> calls;
    int count = 0;
    PipeOutput::Writer writer() {
        return [this](const char* data, std::size_t size) -> ssize_t {
            if (fullEvery > 0 && ++count % fullEvery == 0) {
                errno = EAGAIN;
                return -1;
            }
            std::size_t n = std::min(size, most);
            taken.append(data, n);
            calls.push_back({data, n});
            return static_cast<ssize_t>(n);
        };
    }
    // Writes until everything is written, through every pipe-full.
    void writeAll(PipeOutput& output, std::size_t budget = SIZE_MAX) {
        for (int i = 0; i < 1000000 && !output.empty(); ++i) output.write(writer(), budget);
    }
};

std::string bytesOfFile(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + (i >> 11)) & 255);
    return bytes;
}

int openWith(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// Every file size about the edges of the pieces it is read in comes whole,
// between the texts around it, through a pipe that takes little at a time
// and is full now and then.
TEST(PipeOutputTest, AFileGoesWholeAsBase64BetweenItsTexts) {
    testsupport::TempDir dir;
    const std::size_t chunk = PipeOutput::kFileChunk;
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3), chunk - 1, chunk,
                             chunk + 1, chunk + 2, 3 * chunk + 2, std::size_t(1) << 20}) {
        SCOPED_TRACE(size);
        const std::string bytes = bytesOfFile(size);
        PipeOutput output;
        output.append("{\"body\":\"");
        output.appendBase64File(openWith(dir.sub("file"), bytes), size);
        output.append("\"}");
        EXPECT_EQ(output.files(), 1u);
        FakePipe pipe;
        pipe.most = 777;
        pipe.fullEvery = 5;
        pipe.writeAll(output);
        EXPECT_TRUE(output.empty());
        EXPECT_EQ(output.files(), 0u);   // and its descriptor closed
        const std::string expected = "{\"body\":\"" + web::base64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), size) + "\"}";
        ASSERT_EQ(pipe.taken.size(), expected.size());
        EXPECT_TRUE(pipe.taken == expected);
    }
}

// A file that ends sooner than it said goes as far as it holds, and one
// that holds more goes as far as it said; the message stays whole.
TEST(PipeOutputTest, AFileSentAsLongAsItIsOrAsItSaid) {
    testsupport::TempDir dir;
    struct Case {
        std::size_t holds, said, sent;
    } cases[] = {{100, 200000, 100}, {200000, 100, 100}, {5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.holds) + " " + std::to_string(c.said));
        const std::string bytes = bytesOfFile(c.holds);
        PipeOutput output;
        output.appendBase64File(openWith(dir.sub("file"), bytes), c.said);
        output.append("!");
        FakePipe pipe;
        pipe.writeAll(output);
        EXPECT_EQ(pipe.taken, web::base64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), c.sent) + "!");
    }
}

// A read may give less than asked for (here a socket whose reads give two
// bytes at a time): the file still goes whole, and is closed once read.
TEST(PipeOutputTest, AFileReadAFewBytesAtATimeGoesWhole) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    const std::string bytes = bytesOfFile(11);
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        const std::size_t n = std::min<std::size_t>(2, bytes.size() - at);
        ASSERT_EQ(::write(ends[1], bytes.data() + at, n), static_cast<ssize_t>(n));
    }
    ::close(ends[1]);
    PipeOutput output;
    output.appendBase64File(ends[0], 100);
    output.append("!");
    FakePipe pipe;
    pipe.writeAll(output);
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(output.files(), 0u);
    EXPECT_EQ(pipe.taken, web::base64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) + "!");
}

// Each byte is copied once: every write starts where the last one stopped,
// in the text as it was queued, which never moves.
TEST(PipeOutputTest, WritesGoOnFromWhereTheLastStopped) {
    PipeOutput output;
    std::string big(1 << 20, 'a');
    for (std::size_t i = 0; i < big.size(); i += 13) big[i] = 'b';
    output.append(big);
    output.append("tail");
    FakePipe pipe;
    pipe.most = 4096;
    pipe.fullEvery = 7;
    pipe.writeAll(output);
    EXPECT_EQ(pipe.taken, big + "tail");
    // The calls of the large text: each starts where the one before ended.
    std::size_t along = 0;
    ASSERT_GT(pipe.calls.size(), 200u);
    for (std::size_t i = 1; i < pipe.calls.size() && along + pipe.calls[i - 1].size < big.size(); ++i) {
        along += pipe.calls[i - 1].size;
        ASSERT_EQ(pipe.calls[i].data, pipe.calls[i - 1].data + pipe.calls[i - 1].size) << "call " << i;
    }
    // Everything offered was written once: nothing taken twice.
    std::size_t sum = 0;
    for (const auto& call : pipe.calls) sum += call.size;
    EXPECT_EQ(sum, big.size() + 4);
}

TEST(PipeOutputTest, StopsAtTheBudgetAFullPipeOrAFailure) {
    PipeOutput output;
    output.append(std::string(10000, 'x'));
    FakePipe pipe;
    auto result = output.write(pipe.writer(), 2500);
    EXPECT_EQ(result.stop, PipeOutput::Stop::Budget);
    EXPECT_EQ(result.written, 2500u);
    pipe.fullEvery = 1;
    result = output.write(pipe.writer(), SIZE_MAX);
    EXPECT_EQ(result.stop, PipeOutput::Stop::Full);
    EXPECT_EQ(result.written, 0u);
    auto failing = [](const char*, std::size_t) -> ssize_t {
        errno = EPIPE;
        return -1;
    };
    result = output.write(failing, SIZE_MAX);
    EXPECT_EQ(result.stop, PipeOutput::Stop::Failed);
    EXPECT_EQ(result.error, EPIPE);
    pipe.fullEvery = 0;
    result = output.write(pipe.writer(), SIZE_MAX);
    EXPECT_EQ(result.stop, PipeOutput::Stop::Empty);
    EXPECT_EQ(result.written, 7500u);
    EXPECT_EQ(pipe.taken.size(), 10000u);
}

} // namespace
