/*
 * Checks that every started task runs and reports its end, that escaping exceptions are traced
 * with the task's name, and that a default handle never blocks.
 */
#include "base/executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/trace.h"

namespace base {
namespace {

class CollectingSink : public TraceSink {
public:
    bool IsTracing() const override { return true; }
    // Workers write from their own threads, which is why the lock is needed.
    void Write(std::string_view text) override {
        std::lock_guard<std::mutex> guard(lock);
        lines.emplace_back(text);
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

TEST(Executor, RunsEveryTaskAndWaitsForItsEnd) {
    Executor executor;
    std::atomic<int> ran{0};
    std::vector<TaskHandle> handles;
    // ran is captured by reference, and every handle is waited for before it is read.
    for (int i = 0; i < 8; ++i) handles.push_back(executor.Start("count", [&] { ++ran; }));
    for (auto& h : handles) {
        ASSERT_TRUE(h.valid());
        h.Wait();
        EXPECT_TRUE(h.done());
    }
    EXPECT_EQ(ran.load(), 8);
    EXPECT_TRUE(executor.WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(executor.Running(), 0);
}

TEST(Executor, AnEscapingExceptionIsTracedWithTheTaskNameAndWhat) {
    CollectingSink sink;
    SetTraceSink(&sink);
    Executor executor;
    // Waiting before the next start keeps the two trace lines in a fixed order.
    executor.Start("catalogue refresh", [] { throw std::runtime_error("server went away"); }).Wait();
    // A thrown value that is not a std::exception gets the generic message.
    executor.Start("odd", [] { throw 42; }).Wait();
    ASSERT_TRUE(executor.WaitIdle(std::chrono::seconds(10)));
    // The sink is detached before it leaves scope.
    SetTraceSink(nullptr);
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0], "Background task catalogue refresh failed: server went away\n");
    EXPECT_EQ(sink.lines[1], "Background task odd failed: GENERIC ERROR CAUGHT\n");
}

TEST(Executor, AnInvalidHandleNeverBlocks) {
    TaskHandle none;
    EXPECT_FALSE(none.valid());
    EXPECT_TRUE(none.done());
    none.Wait();
    EXPECT_TRUE(none.WaitFor(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace base
