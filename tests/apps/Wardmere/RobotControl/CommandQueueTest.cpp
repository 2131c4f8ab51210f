#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/Wardmere/RobotControl/CommandQueue.h"
#include "tests/support/Deadline.h"

namespace {

class RecordingCommand final : public QueueCommand {
public:
    RecordingCommand(int id, std::vector<int>& log, std::mutex& m)
        : m_id(id), m_log(log), m_mutex(m) {}
    void Execute() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(m_id);
    }

private:
    int m_id;
    std::vector<int>& m_log;
    std::mutex& m_mutex;
};

using TestQueue = CommandQueue<std::shared_ptr<RecordingCommand>>;

// A queue whose semaphore cannot be made.
class QueueWithoutSemaphore : public TestQueue {
public:
    using TestQueue::TestQueue;

protected:
    std::shared_ptr<Semaphore> MakeSemaphore() override {
        return std::make_shared<Semaphore>(0, 0);
    }
};

bool WaitFor(const std::function<bool()>& done) {
    return testing_support::WaitUntil(done, std::chrono::seconds(5));
}

TEST(CommandQueueTest, WithoutSemaphoreTheConsumerIsNotStarted) {
    std::vector<int> log;
    std::mutex m;
    QueueWithoutSemaphore queue("NoSemaphoreQueue", 1000, 0);
    EXPECT_FALSE(queue.Start());
    EXPECT_FALSE(queue.IsConsumerRunning());

    queue.Push(std::make_shared<RecordingCommand>(1, log, m));
    EXPECT_EQ(queue.Size(), 1u) << "stored without signalling";
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue.Pop()) << "no semaphore: empty at once";
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
}

TEST(CommandQueueTest, EmptyCommandsAreIgnoredAndClearDropsTheRest) {
    std::vector<int> log;
    std::mutex m;
    TestQueue queue("Idle", 50, 0);
    queue.Push(nullptr);
    EXPECT_EQ(queue.Size(), 0u);
    for (int i = 0; i < 3; ++i) queue.Push(std::make_shared<RecordingCommand>(i, log, m));
    queue.Clear();
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_EQ(queue.GetPopTimeout(), 50u) << "restored after the clear";
}

TEST(CommandQueueTest, ConsumerRunsCommandsInOrderFromSeveralThreads) {
    std::vector<int> log;
    std::mutex m;
    TestQueue queue("OrderQueue", 1000, 0);
    ASSERT_TRUE(queue.Start());
    ASSERT_TRUE(queue.Start()) << "a second start makes nothing new";

    const int kThreads = 4, kEach = 250;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                queue.Push(std::make_shared<RecordingCommand>(t * 10000 + i, log, m));
        });
    for (auto& p : producers) p.join();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(m);
        return log.size() == static_cast<std::size_t>(kThreads * kEach);
    }));

    std::vector<int> last(kThreads, -1);
    for (int id : log) {
        EXPECT_GT(id % 10000, last[id / 10000]) << "each producer's commands keep their order";
        last[id / 10000] = id % 10000;
    }
    queue.Stop();
    EXPECT_FALSE(queue.IsConsumerRunning());
}

TEST(CommandQueueTest, ConsumerThreadCarriesTheQueueName) {
    TestQueue queue("KZControllerCommandQueue", 1000, 0);
    ASSERT_TRUE(queue.Start());
    ASSERT_TRUE(WaitFor([&] { return queue.IsConsumerRunning(); }));
    bool found = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        found = found || name == std::string("KZControllerCommandQueue").substr(0, 15);
    }
    EXPECT_TRUE(found);
}

}  // namespace
