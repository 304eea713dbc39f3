// What waits for the browser's pipe: written in order, from where the last
// write stopped.
#include "platform/web/PipeOutput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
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
