/*
 * Checks that a trace goes two ways: the sink receives a record with file, line, function and
 * formatted message, while stderr receives only a frame with the place. Stderr is captured around
 * the traces so its text can be compared.
 */
#include "platform/base/Trace.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace base;

TEST(Trace, SinkCapturesExactTextsAndStderrHasTheFrame) {
    std::vector<TraceRecord> records;
    setTraceSink([&](const TraceRecord& r) { records.push_back(r); });
    EXPECT_TRUE(traceEnabled());
    testing::internal::CaptureStderr();
    // Must stay directly above the first TRACE, as the expected line numbers are counted from
    // here.
    const int line = __LINE__ + 1;
    TRACE("duration:%f", 0.5);
    TRACE("Contain is Null");
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].file, "TraceTest.cpp");
    EXPECT_EQ(records[0].line, line);
    EXPECT_EQ(records[0].function, "TestBody");
    EXPECT_EQ(records[0].message, "duration:0.500000");
    EXPECT_EQ(records[1].message, "Contain is Null");
    std::string frame = "<TraceTest.cpp : " + std::to_string(line) + "> TestBody\n-------\n";
    std::string frame2 = "<TraceTest.cpp : " + std::to_string(line + 1) + "> TestBody\n-------\n";
    EXPECT_EQ(err, frame + frame2);
}

TEST(Trace, IsThreadSafeAndTheSinkCanBeRemoved) {
    std::vector<std::string> messages;
    setTraceSink([&](const TraceRecord& r) { messages.push_back(r.message); });
    testing::internal::CaptureStderr();
    std::thread worker([] {
        for (int i = 0; i < 20; ++i) TRACE("timer_maxValue:%d", i);
    });
    // The sink appends to the vector without a lock, so the worker has to finish before the
    // messages are read.
    worker.join();
    // The sink refers to a local vector and must be removed before that goes out of scope.
    setTraceSink({});
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(messages.size(), 20u);
    EXPECT_EQ(messages[19], "timer_maxValue:19");
    size_t separators = 0;
    for (size_t p = err.find("-------\n"); p != std::string::npos; p = err.find("-------\n", p + 1)) ++separators;
    EXPECT_EQ(separators, 20u);
#ifdef NDEBUG
    EXPECT_FALSE(traceEnabled()) << "off in release builds without a sink";
#else
    EXPECT_TRUE(traceEnabled()) << "on in debug builds";
#endif
}
