#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Anvelle/Mutex.h"
#include "Anvelle/Semaphore.h"
#include "Anvelle/Subject.h"
#include "Anvelle/Thread.h"
#include "Anvelle/ThreadPool.h"
#include "Anvelle/TimeUtils.h"

namespace {

using namespace std::chrono_literals;

TEST(Semaphore, InvalidCountsFailCreationAndEveryCall) {
    const struct {
        long initial, maximum;
        bool valid;
    } cases[] = {
        {0, 2147483647, true}, {2, 2, true}, {3, 2, false}, {-1, 5, false}, {0, 0, false},
    };
    for (const auto& c : cases) {
        Semaphore semaphore(c.initial, c.maximum);
        EXPECT_EQ(semaphore.IsPlatformHandleValid(), c.valid) << c.initial << "/" << c.maximum;
        if (!c.valid) {
            EXPECT_FALSE(semaphore.Give(1));
            SynchronizationObject::TakeResult result{};
            EXPECT_FALSE(semaphore.Take(0, &result));
            EXPECT_EQ(result, SynchronizationObject::TAKE_FAILED);
        }
    }
}

TEST(Semaphore, TakeWaitsForGiveOrTimesOut) {
    Semaphore semaphore(0, 2);
    SynchronizationObject::TakeResult result{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(semaphore.Take(50, &result));
    EXPECT_EQ(result, SynchronizationObject::TAKE_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);

    std::thread giver([&] {
        std::this_thread::sleep_for(20ms);
        semaphore.Give(1);
    });
    EXPECT_TRUE(semaphore.Take(5000));
    giver.join();
    EXPECT_TRUE(semaphore.Give(2));
    EXPECT_FALSE(semaphore.Give(1));  // beyond the maximum
    EXPECT_EQ(semaphore.GetCount(), 2);
}

TEST(Mutex, RecursiveForItsOwnerAndExclusiveForOthers) {
    Mutex mutex;
    ASSERT_TRUE(mutex.Take(0));
    ASSERT_TRUE(mutex.Take(0));
    std::atomic<bool> otherTook{true};
    std::thread([&] { otherTook = mutex.Take(20); }).join();
    EXPECT_FALSE(otherTook);
    std::thread([&] { EXPECT_FALSE(mutex.Give()); }).join();  // not the owner
    EXPECT_TRUE(mutex.Give());
    std::thread([&] { otherTook = mutex.Take(0); }).join();
    EXPECT_FALSE(otherTook);  // still held once
    EXPECT_TRUE(mutex.Give());
    EXPECT_FALSE(mutex.Give());
    std::thread([&] {
        otherTook = mutex.Take(0);
        mutex.Give();
    }).join();
    EXPECT_TRUE(otherTook);
}

class CountingThread : public Thread {
public:
    CountingThread() : Thread("CountingThread") {}
    ~CountingThread() override { Terminate(true); }
    std::atomic<int> loops{0};
    std::atomic<int> stateSeen{0};

protected:
    void Run() override {
        stateSeen = GetState();
        while (GetState() == STATE_RUNNING) {
            ++loops;
            std::this_thread::sleep_for(1ms);
        }
    }
};

TEST(Thread, RunsUntilTerminatedAndActivatesOnce) {
    CountingThread thread;
    EXPECT_EQ(thread.GetState(), Thread::STATE_NOT_STARTED);
    ASSERT_TRUE(thread.Activate());
    EXPECT_FALSE(thread.Activate());
    while (thread.loops < 3) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(thread.stateSeen, Thread::STATE_RUNNING);
    EXPECT_TRUE(thread.Terminate(true));
    EXPECT_EQ(thread.GetState(), Thread::STATE_TERMINATED);
    EXPECT_TRUE(thread.WaitForTermination(0));
}

TEST(Thread, BodyCarriesTheNameAndTerminateCanTimeOut) {
    Semaphore release(0, 1);
    std::string seenName;
    Thread thread("KZControllerCommandQueue", [&](Thread&) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seenName = name;
        release.Take();  // ignores the termination request until released
    });
    ASSERT_TRUE(thread.Activate());
    EXPECT_FALSE(thread.Terminate(true, 30));
    EXPECT_TRUE(thread.IsTerminating());
    release.Give();
    EXPECT_TRUE(thread.WaitForTermination());
    EXPECT_EQ(seenName, "KZControllerCom");
}

TEST(ThreadPool, RunsEveryTaskAndSurvivesExceptions) {
    ThreadPool pool(3);
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i) {
        pool.Add([&, i] {
            if (i == 5) throw std::runtime_error("task failure");
            ++done;
        });
    }
    EXPECT_TRUE(pool.WaitForIdle(5000));
    EXPECT_EQ(done, 19);
    EXPECT_FALSE(pool.Add(nullptr));
    std::atomic<bool> ran{false};
    EXPECT_TRUE(ThreadPool::AddToThreadPool([&] { ran = true; }));
    EXPECT_TRUE(ThreadPool::Process().WaitForIdle(5000));
    EXPECT_TRUE(ran);
}

struct Recorder : Observer {
    Subject* seen = nullptr;
    int updates = 0;
    Subject* detachFrom = nullptr;
    Observer* alsoDetach = nullptr;
    void Update(Subject* subject) override {
        seen = subject;
        ++updates;
        if (detachFrom) detachFrom->Detach(alsoDetach ? alsoDetach : this);
    }
};

TEST(Subject, NotifiesAttachedObserversAndAllowsDetachDuringUpdate) {
    Subject subject;
    Recorder first, second;
    subject.Attach(&first);
    subject.Attach(&first);
    subject.Attach(&second);
    EXPECT_EQ(subject.ObserverCount(), 2u);
    first.detachFrom = &subject;
    first.alsoDetach = &second;  // the first observer removes the second mid-notification
    subject.Notify();
    EXPECT_EQ(first.seen, &subject);
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(second.updates, 0);
    EXPECT_EQ(subject.ObserverCount(), 1u);
}

// Notify runs on any thread: a Detach on another thread returns only once the observer's running
// Update has ended, so the observer may be destroyed right after it.
TEST(Subject, DetachWaitsForAnUpdateRunningOnAnotherThread) {
    struct Blocking : Observer {
        std::promise<void> entered;
        std::shared_future<void> gate;
        std::atomic<bool> ended{false};
        void Update(Subject*) override {
            entered.set_value();
            gate.wait();
            ended = true;
        }
    } observer;
    std::promise<void> open;
    observer.gate = open.get_future().share();
    Subject subject;
    subject.Attach(&observer);
    std::thread notifier([&] { subject.Notify(); });
    observer.entered.get_future().wait();
    bool endedBeforeDetachReturned = false;
    auto detached = std::async(std::launch::async, [&] {
        subject.Detach(&observer);
        endedBeforeDetachReturned = observer.ended;
    });
    // Give a Detach that would not wait the time to return before the Update may end.
    detached.wait_for(100ms);
    open.set_value();
    detached.get();
    notifier.join();
    EXPECT_TRUE(endedBeforeDetachReturned);
    EXPECT_EQ(subject.ObserverCount(), 0u);
}

TEST(TimeUtils, TestClockReplacesBothClocks) {
    TimeUtils::SetClockForTesting([] { return std::int64_t{0x100000005}; });
    EXPECT_EQ(TimeUtils::GetCurTimeSinceBoot64(), 0x100000005);
    EXPECT_EQ(TimeUtils::GetCurTime(), 5u);
    TimeUtils::SetClockForTesting({});
    EXPECT_GT(TimeUtils::GetCurTimeSinceBoot64(), 0);
}

}  // namespace
