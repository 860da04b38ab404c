/*
 * Exercises BackTaskQueue both through Add, which starts real workers, and through the testing
 * hooks, which run one worker's passes on the test thread so that pass counts can be checked
 * exactly. StandInTask records every run and every destruction in atomics owned by the test, and
 * can throw after counting its run.
 */
#include "base/back_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace base {
namespace {

class StandInTask : public BackTask {
public:
    StandInTask(std::atomic<int>& ran, std::atomic<int>& destroyed, bool fail = false)
        : ran_(ran), destroyed_(destroyed), fail_(fail) {}
    // Counting in the destructor shows that the queue destroys each task after running it.
    ~StandInTask() override { ++destroyed_; }
    void Execute() override {
        ++ran_;
        if (fail_) throw std::runtime_error("request failed");
    }

private:
    std::atomic<int>& ran_;
    std::atomic<int>& destroyed_;
    bool fail_;
};

TEST(BackTaskQueue, EveryQueuedTaskRunsOnceOnAWorkerOfItsOwn) {
    std::atomic<int> ran{0}, destroyed{0};
    BackTaskQueue queue;
    for (int i = 0; i < 7; ++i) queue.Add(std::make_unique<StandInTask>(ran, destroyed));
    // The counters are read only after the workers have ended.
    ASSERT_TRUE(queue.WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(ran.load(), 7);
    EXPECT_EQ(destroyed.load(), 7);
    EXPECT_EQ(queue.Waiting(), 0u);
    EXPECT_EQ(queue.RunningWorkers(), 0);
}

TEST(BackTaskQueue, OneWorkerMakesFivePassesAndLeavesTheRest) {
    std::atomic<int> ran{0}, destroyed{0};
    BackTaskQueue queue;
    for (int i = 0; i < 7; ++i) queue.EnqueueForTesting(std::make_unique<StandInTask>(ran, destroyed));
    EXPECT_EQ(queue.RunWorkerForTesting(), BackTaskQueue::kPassesPerWorker);
    EXPECT_EQ(ran.load(), 5);
    EXPECT_EQ(queue.Waiting(), 2u);
    // Of the seven tasks, the first worker's five passes ran five, so this worker runs the last
    // two.
    EXPECT_EQ(queue.RunWorkerForTesting(), 2);  // passes find nothing after the queue is empty
    EXPECT_EQ(destroyed.load(), 7);
}

TEST(BackTaskQueue, FailingTaskIsDestroyedAndTheWorkerGoesOn) {
    std::atomic<int> ran{0}, destroyed{0};
    BackTaskQueue queue;
    queue.EnqueueForTesting(std::make_unique<StandInTask>(ran, destroyed, true));
    queue.EnqueueForTesting(std::make_unique<StandInTask>(ran, destroyed));
    // The throwing task still counts as run, and the second task runs after it.
    EXPECT_EQ(queue.RunWorkerForTesting(), 2);
    EXPECT_EQ(destroyed.load(), 2);
}

}  // namespace
}  // namespace base
