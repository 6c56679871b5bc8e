// The core's worker threads: the pool the job runs its sources on, and the background work
// whose results go back to their owner's thread.
#include "background.h"
#include "worker_pool.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace mezzanine;

namespace {

// Long enough for any machine, however busy; a test that waits this long has failed.
constexpr std::chrono::minutes PATIENCE(2);

// A door tasks wait at until the test opens it.
class Gate {
public:
    // Told under the lock: once a waiter has seen it, the opener no longer touches this.
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, PATIENCE, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A count that tasks raise and the test waits on.
class Count {
public:
    void add()
    {
        std::lock_guard lock(mutex_);
        ++value_;
        changed_.notify_all();
    }
    bool wait_for(int value)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, PATIENCE, [&] { return value_ >= value; });
    }
    int value()
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int value_ = 0;
};

// Held by a task's function: says when, and on which thread, that function went.
struct Held {
    explicit Held(Count& gone, QString* gone_on = nullptr) : gone(gone), gone_on(gone_on) {}
    ~Held()
    {
        if (gone_on)
            *gone_on = QThread::currentThread()->objectName();
        gone.add();
    }
    Count& gone;
    QString* gone_on;
};

QString this_thread() { return QThread::currentThread()->objectName(); }

// An object that owns background work, as a front end's window or watch does; the results
// go to it.
struct Owner : QObject {
    explicit Owner(std::chrono::milliseconds grace) : tasks(QStringLiteral("owner"), 1, grace) {}
    BackgroundTasks tasks;
};

}  // namespace

class TestWorkerPool final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QThread::currentThread()->setObjectName(QStringLiteral("main")); }

    // One thread takes the tasks in the order they were posted.
    void tasks_run_in_the_order_posted()
    {
        WorkerPool pool(QStringLiteral("queue"), 1);
        std::mutex mutex;
        QList<int> ran;
        QSet<QString> threads;
        for (int i = 0; i < 50; ++i) {
            QVERIFY(pool.post([&, i] {
                std::lock_guard lock(mutex);
                ran << i;
                threads << this_thread();
            }));
        }
        QVERIFY(pool.wait_idle());
        QList<int> expected;
        for (int i = 0; i < 50; ++i)
            expected << i;
        QCOMPARE(ran, expected);
        QCOMPARE(threads, QSet<QString>{QStringLiteral("queue 1")});
    }

    // Tasks run side by side up to the pool's size, on threads named after it, and no more
    // threads are made than that however many tasks come.
    void as_many_threads_as_its_size_named_after_it()
    {
        WorkerPool pool(QStringLiteral("job"), 3);
        Count running;
        Gate all_running;
        std::mutex mutex;
        QSet<QString> threads;
        for (int i = 0; i < 3; ++i) {
            pool.post([&] {
                running.add();
                // Each waits for the other two: only three threads at once let them end.
                if (running.wait_for(3))
                    all_running.open();
                all_running.wait();
            });
        }
        QVERIFY(running.wait_for(3));
        for (int i = 0; i < 100; ++i) {
            pool.post([&] {
                std::lock_guard lock(mutex);
                threads << this_thread();
            });
        }
        QVERIFY(pool.wait_idle());
        QVERIFY2(QSet<QString>({"job 1", "job 2", "job 3"}).contains(threads), qPrintable(threads.values().join(", ")));
    }

    // Idle means what a task held has gone too, on the pool's thread: a caller that waits
    // for the pool may then take away what those held on to.
    void idle_once_what_the_tasks_held_has_gone()
    {
        WorkerPool pool(QStringLiteral("holder"), 2);
        Count gone;
        QString gone_on;
        Gate go;
        pool.post([held = std::make_shared<Held>(gone, &gone_on), &go] { go.wait(); });
        QVERIFY(!pool.wait_idle(QDeadlineTimer(0)));  // it waits at the gate
        go.open();
        QVERIFY(pool.wait_idle());
        QCOMPARE(gone.value(), 1);
        QCOMPARE(gone_on, QStringLiteral("holder 1"));
    }

    // Closing takes no new task and drops the queued ones unrun (what they held goes at once,
    // though the running one goes on); it joins once the running one has ended.
    void a_close_drops_the_queued_and_waits_for_the_running()
    {
        WorkerPool pool(QStringLiteral("closing"), 1);
        Count started;
        Count ran;
        Count gone;
        Gate go;
        pool.post([&] {
            started.add();
            go.wait();
            ran.add();
        });
        QVERIFY(started.wait_for(1));
        for (int i = 0; i < 2; ++i)
            QVERIFY(pool.post([&, held = std::make_shared<Held>(gone)] { ran.add(); }));
        QVERIFY(!pool.close(QDeadlineTimer(0)));  // the first is still at the gate
        QCOMPARE(gone.value(), 2);
        QVERIFY(!pool.post([&] { ran.add(); }));
        go.open();
        QVERIFY(pool.close());
        QCOMPARE(ran.value(), 1);
        QCOMPARE(started.value(), 1);
    }

    // run_together: the first task on the caller's thread, the others on the pool's, all at
    // once; it returns once all have ended. On a closed pool only the caller's runs, and it
    // still returns.
    void run_together_runs_all_at_once_and_returns_when_all_ended()
    {
        WorkerPool pool(QStringLiteral("together"), 2);
        Count running;
        Count ended;
        std::mutex mutex;
        QStringList threads(3);
        std::vector<std::function<void()>> tasks;
        for (int i = 0; i < 3; ++i) {
            tasks.push_back([&, i] {
                {
                    std::lock_guard lock(mutex);
                    threads[i] = this_thread();
                }
                running.add();
                running.wait_for(3);  // each waits for the other two
                ended.add();
            });
        }
        pool.run_together(std::move(tasks));
        QCOMPARE(ended.value(), 3);
        QCOMPARE(threads[0], QStringLiteral("main"));
        QVERIFY(threads[1].startsWith("together ") && threads[2].startsWith("together ") && threads[1] != threads[2]);

        QVERIFY(pool.close());
        Count ran;
        pool.run_together({[&] { ran.add(); }, [&] { ran.add(); }, [&] { ran.add(); }});
        QCOMPARE(ran.value(), 1);
    }

    // A pool whose task does not end (as one reading a mount that no longer answers) is let
    // go after the deadline, its queued tasks dropped; the task ends later on its own thread.
    // A pool whose tasks end is joined whole.
    void a_pool_that_cannot_be_joined_is_let_go()
    {
        auto stuck = std::make_unique<WorkerPool>(QStringLiteral("stuck"), 1);
        Count started;
        Count ended;
        Count dropped;
        auto go = std::make_shared<Gate>();
        stuck->post([&, go] {
            started.add();
            go->wait();
            ended.add();
        });
        stuck->post([&, held = std::make_shared<Held>(dropped)] { ended.add(); });
        QVERIFY(started.wait_for(1));
        QVERIFY(!WorkerPool::leave_after(std::move(stuck), QDeadlineTimer(0)));
        QVERIFY(!stuck);
        QCOMPARE(dropped.value(), 1);
        go->open();
        QVERIFY(ended.wait_for(1));
        QCOMPARE(ended.value(), 1);

        auto quick = std::make_unique<WorkerPool>(QStringLiteral("quick"), 2);
        quick->post([&] { ended.add(); });
        QVERIFY(quick->wait_idle());  // a closing pool drops what has not started
        QVERIFY(WorkerPool::leave_after(std::move(quick), QDeadlineTimer(QDeadlineTimer::Forever)));
        QCOMPARE(ended.value(), 2);
        QVERIFY(WorkerPool::leave_after(nullptr, QDeadlineTimer(0)));
    }

    // Background work: done on the work's own threads, each result handed to the receiver on
    // the receiver's thread, once its event loop runs, in the order the work was asked for.
    void results_come_on_the_receivers_thread_in_order()
    {
        QObject here;
        QThread elsewhere;
        elsewhere.setObjectName(QStringLiteral("elsewhere"));
        QObject there;
        there.moveToThread(&elsewhere);
        elsewhere.start();
        std::mutex mutex;
        QList<int> results;
        QStringList worked_on;
        QStringList delivered_on;
        {
            BackgroundTasks tasks(QStringLiteral("walks"), 1);
            for (int i = 0; i < 5; ++i) {
                tasks.run(
                    i % 2 ? &there : &here,
                    [&, i] {
                        std::lock_guard lock(mutex);
                        worked_on << this_thread();
                        return i;
                    },
                    [&](int result) {
                        std::lock_guard lock(mutex);
                        results << result;
                        delivered_on << this_thread();
                    });
            }
            QVERIFY(tasks.wait_for_all(PATIENCE));
            {
                // None of this thread's is delivered before its loop runs.
                std::lock_guard lock(mutex);
                QVERIFY(!delivered_on.contains("main"));
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(([&] {
                                      std::lock_guard lock(mutex);
                                      return int(results.size());
                                  }()),
                                  5, 60'000);
        elsewhere.quit();
        QVERIFY(elsewhere.wait());
        QCOMPARE(worked_on, QStringList(5, "walks 1"));
        QStringList on_main;
        QStringList on_elsewhere;
        for (int i = 0; i < 5; ++i)
            (delivered_on[i] == "main" ? on_main : on_elsewhere) << QString::number(results[i]);
        QCOMPARE(on_main, (QStringList{"0", "2", "4"}));
        QCOMPARE(on_elsewhere, (QStringList{"1", "3"}));
    }

    // The owner goes while one piece of work runs and another waits: the waiting one never
    // runs, the running one is waited for, and neither result reaches the owner that has
    // gone.
    void an_owner_gone_with_work_queued_and_running()
    {
        Count started;
        Count ran;
        Count dropped;
        Count delivered;
        Gate go;
        auto* owner = new Owner(PATIENCE);
        owner->tasks.run(
            owner,
            [&] {
                started.add();
                go.wait();
                ran.add();
                return 1;
            },
            [&](int) { delivered.add(); });
        owner->tasks.run(
            owner, [&, held = std::make_shared<Held>(dropped)] {
                ran.add();
                return 2;
            },
            [&](int) { delivered.add(); });
        QVERIFY(started.wait_for(1));
        // Opened once the owner's end has dropped the waiting work: it then waits for the running.
        std::thread opener([&] {
            dropped.wait_for(1);
            go.open();
        });
        delete owner;
        opener.join();
        QCOMPARE(ran.value(), 1);
        QCOMPARE(dropped.value(), 1);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(delivered.value(), 0);
    }

    // Work that outlives the owner's grace (a thread in the kernel's hands) is left to end
    // by itself, and what it finds is never handed to the owner that has gone.
    void work_that_outlives_the_grace_is_never_delivered()
    {
        Count started;
        Count finished;
        Count delivered;
        auto go = std::make_shared<Gate>();
        auto* owner = new Owner(std::chrono::milliseconds(0));
        owner->tasks.run(
            owner,
            [&, go, held = std::make_shared<Held>(finished)] {
                started.add();
                go->wait();
                return 1;
            },
            [&](int) { delivered.add(); });
        QVERIFY(started.wait_for(1));
        delete owner;  // returns at once: the work is still at the gate
        QCOMPARE(finished.value(), 0);
        go->open();
        QVERIFY(finished.wait_for(1));  // the work and its delivery have ended
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(delivered.value(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "test_worker_pool.moc"
