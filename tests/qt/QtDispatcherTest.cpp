/*
 * Checks that the dispatcher hands work from any thread to the thread that owns the application
 * object. Plain posts keep each posting thread's order, and timed posts run in due order and never
 * early. Both kinds are delivered inside nested loops such as a modal dialog's exec. The last test
 * drives QtUserInterface from a worker and expects its message box to be shown and answered on
 * that thread. Every wait uses ServeUntil to pump this thread's events, because posted work only
 * runs while the main loop is served.
 */
#include "platform/qt/QtDispatcher.h"

#include "platform/qt/QtUserInterface.h"
#include "qt/QtWait.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace zarvo {
namespace {

using test::ServeUntil;

TEST(QtDispatcherTest, TasksFromAnyThreadRunOnTheUserInterfaceThreadInOrder) {
    QtDispatcher dispatcher;
    constexpr int kThreads = 4;
    constexpr int kTasks = 200;
    std::vector<std::vector<int>> ran(kThreads);
    // Counts tasks that find themselves off the main thread; it is atomic because such a task
    // would update it from another thread.
    std::atomic<int> elsewhere{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kTasks; ++i) {
                dispatcher.Post([&, t, i] {
                    if (QThread::currentThread() != qApp->thread()) {
                        ++elsewhere;
                    }
                    ran[static_cast<std::size_t>(t)].push_back(i);
                });
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    // Serves events until all 800 tasks (4 threads times 200) have run; the vectors are read here
    // on the thread that fills them.
    ASSERT_TRUE(ServeUntil([&] {
        std::size_t total = 0;
        for (const auto& r : ran) {
            total += r.size();
        }
        return total == kThreads * kTasks;
    }));
    EXPECT_EQ(elsewhere.load(), 0);
    // Order is checked per posting thread only: thread t's tasks must arrive as 0, 1, ..., 199,
    // while tasks of different threads may interleave.
    for (const auto& r : ran) {
        for (int i = 0; i < kTasks; ++i) {
            EXPECT_EQ(r[static_cast<std::size_t>(i)], i);
        }
    }
}

TEST(QtDispatcherTest, TasksRunWhileAModalDialogWaits) {
    QtDispatcher dispatcher;
    QDialog dialog;
    std::thread worker([&] { dispatcher.Post([&] { dialog.done(5); }); });
    // exec runs its own loop, and it returns 5 only if the posted task is delivered inside that
    // nested loop.
    EXPECT_EQ(dialog.exec(), 5);
    worker.join();
}

// Timed tasks run in the order they fall due, never before their time, also
// while a modal dialog waits; those still waiting go with the dispatcher.
TEST(QtDispatcherTest, TimedTasksRunWhenDueInTheirOrderInAnyLoop) {
    using namespace std::chrono_literals;
    auto dispatcher = std::make_unique<QtDispatcher>();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::pair<int, std::chrono::steady_clock::duration>> ran;
    for (const int ms : {120, 40, 80}) {
        dispatcher->PostAfter(std::chrono::milliseconds(ms),
                              [&ran, &start, ms] { ran.emplace_back(ms, std::chrono::steady_clock::now() - start); });
    }
    ASSERT_TRUE(ServeUntil([&] { return ran.size() == 3; }));
    for (std::size_t i = 0; i < ran.size(); ++i) {
        // Posted as 120, 40 and 80 ms, the tasks must run as 40, 80 and 120, so entry i holds 40 *
        // (i + 1) and must not be earlier than that many ms.
        EXPECT_EQ(ran[i].first, 40 * static_cast<int>(i + 1));
        EXPECT_GE(ran[i].second, std::chrono::milliseconds(ran[i].first));
    }

    QDialog dialog;
    dispatcher->PostAfter(30ms, [&] { dialog.done(7); });
    EXPECT_EQ(dialog.exec(), 7);

    bool late = false;
    dispatcher->PostAfter(20ms, [&] { late = true; });
    // Destroys the dispatcher while the 20 ms task is still pending; the 60 ms timer below gives
    // it time to have fired, and late must stay false.
    dispatcher.reset();
    bool waited = false;
    QTimer::singleShot(60, [&] { waited = true; });
    ASSERT_TRUE(ServeUntil([&] { return waited; }));
    EXPECT_FALSE(late);
}

TEST(QtUserInterfaceTest, MessageBoxOfAWorkerIsShownByTheUserInterfaceThread) {
    QtUserInterface ui;
    std::atomic<int> answer{0};
    std::thread worker([&] {
        // ShowMessage blocks the worker until the box is answered, so the answer arrives as an
        // atomic write from the worker thread.
        answer = ui.ShowMessage(nullptr, u"Do you want to restore your old wallpaper's settings.", u"Zarvo Desktop",
                                0x4 | 0x20);
    });
    // The box runs its own loop inside ours; a timer answers it from there.
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            icon = box->icon();
            box->button(QMessageBox::No)->click();
        }
    });
    answerer.start(10);
    ASSERT_TRUE(ServeUntil([&] { return answer.load() != 0; }));
    worker.join();
    // The test expects the No click to come back as 7, and the flags passed above to give the box
    // a Question icon.
    EXPECT_EQ(answer.load(), 7);
    EXPECT_EQ(title, QStringLiteral("Zarvo Desktop"));
    EXPECT_EQ(icon, QMessageBox::Question);
}

} // namespace
} // namespace zarvo
