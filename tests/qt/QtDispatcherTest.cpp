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
#include <thread>

namespace zarvo {
namespace {

using test::ServeUntil;

TEST(QtDispatcherTest, TasksFromAnyThreadRunOnTheUserInterfaceThreadInOrder) {
    QtDispatcher dispatcher;
    constexpr int kThreads = 4;
    constexpr int kTasks = 200;
    std::vector<std::vector<int>> ran(kThreads);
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
    ASSERT_TRUE(ServeUntil([&] {
        std::size_t total = 0;
        for (const auto& r : ran) {
            total += r.size();
        }
        return total == kThreads * kTasks;
    }));
    EXPECT_EQ(elsewhere.load(), 0);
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
    EXPECT_EQ(dialog.exec(), 5);
    worker.join();
}

TEST(QtUserInterfaceTest, MessageBoxOfAWorkerIsShownByTheUserInterfaceThread) {
    QtUserInterface ui;
    std::atomic<int> answer{0};
    std::thread worker([&] {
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
    EXPECT_EQ(answer.load(), 7);
    EXPECT_EQ(title, QStringLiteral("Zarvo Desktop"));
    EXPECT_EQ(icon, QMessageBox::Question);
}

} // namespace
} // namespace zarvo
