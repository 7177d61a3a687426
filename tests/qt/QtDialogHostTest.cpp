#include "platform/qt/QtDialogHost.h"

#include "platform/qt/QtDialogWindow.h"
#include "platform/qt/QtImages.h"
#include "platform/qt/QtUpDown.h"
#include "platform/qt/QtUserInterface.h"
#include "qt/QtWait.h"
#include "qt/RecordingHandler.h"
#include "ui/DialogTemplate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace zarvo {
namespace {

using test::RecordingHandler;
using test::ServeUntil;

constexpr int kTemplates[] = {100, 129, 202, 210};

bool IsOfKind(QWidget* widget, ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto* button = dynamic_cast<QPushButton*>(widget);
        return button != nullptr && button->isDefault() == (kind == ControlKind::DefaultPushButton);
    }
    case ControlKind::CheckBox:
        return dynamic_cast<QCheckBox*>(widget) != nullptr;
    case ControlKind::RadioButton: {
        auto* radio = dynamic_cast<QRadioButton*>(widget);
        return radio != nullptr && !radio->autoExclusive();
    }
    case ControlKind::ListBox: {
        auto* list = dynamic_cast<QListWidget*>(widget);
        return list != nullptr && list->selectionMode() == QAbstractItemView::SingleSelection &&
               !list->isSortingEnabled();
    }
    case ControlKind::ComboBox: {
        auto* combo = dynamic_cast<QComboBox*>(widget);
        return combo != nullptr && !combo->isEditable();
    }
    case ControlKind::Edit:
        return dynamic_cast<QLineEdit*>(widget) != nullptr;
    case ControlKind::UpDown:
        return dynamic_cast<QtUpDown*>(widget) != nullptr;
    case ControlKind::Text:
    case ControlKind::Icon:
        return dynamic_cast<QLabel*>(widget) != nullptr;
    case ControlKind::GroupBox:
        return dynamic_cast<QGroupBox*>(widget) != nullptr;
    case ControlKind::BlackFrame:
    case ControlKind::EtchedFrame:
    case ControlKind::EtchedHorizontalLine:
    case ControlKind::EtchedVerticalLine:
        return dynamic_cast<QFrame*>(widget) != nullptr;
    case ControlKind::ListView: {
        auto* view = dynamic_cast<QTableView*>(widget);
        return view != nullptr && view->selectionBehavior() == QAbstractItemView::SelectRows &&
               view->selectionMode() == QAbstractItemView::SingleSelection && view->showGrid();
    }
    }
    return false;
}

class QtDialogHostTest : public testing::Test {
protected:
    ~QtDialogHostTest() override {
        for (auto& window : windows_) {
            if (!window.isNull()) {
                window->Destroy();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QtDialogWindow* Open(int templateId, RecordingHandler& handler, DialogWindow* owner = nullptr) {
        auto* window = dynamic_cast<QtDialogWindow*>(host.CreateModeless(templateId, handler, owner));
        if (window != nullptr) {
            windows_.emplace_back(window);
        }
        return window;
    }

    QtDialogWindow* OpenShown(int templateId, RecordingHandler& handler) {
        QtDialogWindow* window = Open(templateId, handler);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    RecordingHandler& NewHandler() { return handlers_.emplace_back(); }

    QtDialogHost host;

private:
    // Handlers outlive the windows that call them.
    std::deque<RecordingHandler> handlers_;
    std::vector<QPointer<QtDialogWindow>> windows_;
};

TEST_F(QtDialogHostTest, EveryTemplateBuildsEachControlAtItsIdPlaceAndKind) {
    for (const int templateId : kTemplates) {
        SCOPED_TRACE(templateId);
        RecordingHandler& handler = NewHandler();
        QtDialogWindow* window = Open(templateId, handler);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(handler.Codes(), std::vector<unsigned>{msg::InitDialog});
        EXPECT_FALSE(window->isVisible());
        const DialogTemplate& found = *FindDialogTemplate(templateId);
        EXPECT_EQ(window->size(), window->ToPixels(0, 0, found.width, found.height).size());
        for (const ControlTemplate& control : found.controls) {
            if (control.id == -1) {
                continue;
            }
            SCOPED_TRACE(control.id);
            auto* widget = window->findChild<QWidget*>(QString::number(control.id));
            ASSERT_NE(widget, nullptr);
            EXPECT_TRUE(IsOfKind(widget, control.kind));
            EXPECT_EQ(widget->pos(), window->ToPixels(control.x, control.y, control.width, control.height).topLeft());
            if (control.kind != ControlKind::ComboBox) {
                EXPECT_EQ(widget->width(), window->ToPixels(0, 0, control.width, 0).width());
            }
        }
    }
}

// What the end-of-session messages brought to a window, in order.
std::vector<std::pair<unsigned, std::uintptr_t>> SessionMessages(const RecordingHandler& handler) {
    std::vector<std::pair<unsigned, std::uintptr_t>> found;
    for (const auto& seen : handler.seen) {
        if (seen.code == msg::QueryEndSession || seen.code == msg::EndSession) {
            found.emplace_back(seen.code, seen.wParam);
        }
    }
    return found;
}

// Closes a box still open after a generous time, so that a box nobody else
// closes fails the test rather than hang it.
class BoxGuard {
public:
    BoxGuard() {
        QTimer::singleShot(10000, &context_, [this] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                hadToClose = true;
                box->done(0);
            }
        });
    }
    bool hadToClose = false;

private:
    QObject context_;
};

const std::vector<std::pair<unsigned, std::uintptr_t>> kQueryThenEnd = {{msg::QueryEndSession, 0},
                                                                        {msg::EndSession, 1}};

TEST_F(QtDialogHostTest, TheEndOfTheSessionReachesTheWindowsWithoutOwner) {
    RecordingHandler& main = NewHandler();
    RecordingHandler& owned = NewHandler();
    RecordingHandler& goesAtTheQuery = NewHandler();
    QtDialogWindow* mainWindow = Open(129, main);
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_NE(host.CreateModeless(202, owned, mainWindow), nullptr);
    ASSERT_NE(Open(129, goesAtTheQuery), nullptr);
    goesAtTheQuery.onMessage = [](DialogWindow& window, const Message& message) {
        if (message.code == msg::QueryEndSession) {
            window.Destroy(); // as the main dialog does while the change runs
        }
    };
    host.EndSession();
    EXPECT_EQ(SessionMessages(main), kQueryThenEnd);
    EXPECT_TRUE(SessionMessages(owned).empty());
    EXPECT_EQ(SessionMessages(goesAtTheQuery), (decltype(kQueryThenEnd){{msg::QueryEndSession, 0}}));
}

TEST_F(QtDialogHostTest, TheEndOfTheSessionClosesAnOpenBoxAndComesAfterItReturned) {
    RecordingHandler& main = NewHandler();
    QtDialogWindow* mainWindow = OpenShown(129, main);
    bool boxOpen = false;
    bool reachedWhileBoxOpen = false;
    main.onMessage = [&](DialogWindow&, const Message& message) {
        if (message.code == msg::QueryEndSession || message.code == msg::EndSession) {
            reachedWhileBoxOpen = reachedWhileBoxOpen || boxOpen;
        }
    };
    QtUserInterface ui;
    BoxGuard guard;
    // Once the box is up: the end, and a second one (as a second signal
    // brings) while the first waits for the box.
    QTimer whenBoxUp;
    QObject::connect(&whenBoxUp, &QTimer::timeout, [&] {
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr) {
            whenBoxUp.stop();
            host.EndSession();
            host.EndSession();
        }
    });
    whenBoxUp.start(10);
    boxOpen = true;
    const int answer = ui.ShowMessage(mainWindow, u"Do you want to restore your old wallpaper's settings.",
                                      u"Zarvo Desktop", mb::YesNo | mb::IconQuestion);
    boxOpen = false;
    EXPECT_NE(answer, answer::Yes);
    ASSERT_TRUE(ServeUntil([&] { return SessionMessages(main).size() >= 2; }));
    QTest::qWait(100);
    EXPECT_EQ(SessionMessages(main), kQueryThenEnd);
    EXPECT_FALSE(reachedWhileBoxOpen);
    EXPECT_FALSE(guard.hadToClose);
}

TEST_F(QtDialogHostTest, ABoxThatTheEndItselfBringsUpIsClosedUnanswered) {
    RecordingHandler& main = NewHandler();
    OpenShown(129, main);
    QtUserInterface ui;
    BoxGuard guard;
    int answer = 0;
    main.onMessage = [&](DialogWindow& window, const Message& message) {
        if (message.code == msg::QueryEndSession) { // as a restore that fails says so
            answer = ui.ShowMessage(&window, u"Fatal error file not found!", u"Zarvo Desktop", mb::IconError);
        }
    };
    host.EndSession();
    EXPECT_EQ(answer, answer::Ok);
    EXPECT_EQ(SessionMessages(main), kQueryThenEnd);
    EXPECT_FALSE(guard.hadToClose);
}

TEST_F(QtDialogHostTest, IdleHandlersRunWhenTheLoopRunsOutOfEvents) {
    RecordingHandler& handler = NewHandler();
    ASSERT_NE(Open(129, handler), nullptr);
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GT(handler.idleCalls, 0);
}

TEST_F(QtDialogHostTest, DialogUnitsFollowTheDialogFont) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = Open(129, handler);
    const QFontMetrics metrics(window->font());
    const int averageWidth =
        (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) /
        2;
    EXPECT_EQ(window->ToPixels(0, 0, 400, 800).size(), QSize(100 * averageWidth, 100 * metrics.height()));
}

struct EventCase {
    const char* name;
    int templateId;
    std::function<void(QtDialogWindow&)> act;
    unsigned code;
    std::uintptr_t wParam;
    int notifyCode = 0;
};

QPoint CentreOfItem(QtDialogWindow& window, int id, int row) {
    QCoreApplication::processEvents(); // the views lay their items out later
    if (auto* list = window.findChild<QListWidget*>(QString::number(id))) {
        return list->visualItemRect(list->item(row)).center();
    }
    auto* view = window.findChild<QTableView*>(QString::number(id));
    return view->visualRect(view->model()->index(row, 1)).center();
}

// A double click as a person makes it: a click, then the second press.
void DoubleClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
}

QWidget* Viewport(QtDialogWindow& window, int id) {
    return window.findChild<QAbstractScrollArea*>(QString::number(id))->viewport();
}

void FillRows(QtDialogWindow& window) {
    window.ListViewSetColumns(1024, {{u"#", 40}, {u"Name", 130}, {u"Path", 168}});
    window.ListViewSetRowSource(1024, [](int row, int) { return ToDecimal(row + 1); });
    window.ListViewSetRowCount(1024, 3);
}

TEST_F(QtDialogHostTest, NativeEventsBecomeTheDialogsMessages) {
    const EventCase cases[] = {
        {"push button", 129, [](QtDialogWindow& w) { QTest::mouseClick(w.Item(1113), Qt::LeftButton); }, msg::Command,
         MakeCommand(1113, notify::Clicked)},
        {"default button", 129, [](QtDialogWindow& w) { QTest::mouseClick(w.Item(1109), Qt::LeftButton); },
         msg::Command, MakeCommand(1109, notify::Clicked)},
        {"check box", 129, [](QtDialogWindow& w) { QTest::mouseClick(w.Item(1013), Qt::LeftButton); }, msg::Command,
         MakeCommand(1013, notify::Clicked)},
        {"radio button", 129, [](QtDialogWindow& w) { QTest::mouseClick(w.Item(4006), Qt::LeftButton); }, msg::Command,
         MakeCommand(4006, notify::Clicked)},
        {"notifying text", 129, [](QtDialogWindow& w) { QTest::mouseClick(w.Item(1038), Qt::LeftButton); },
         msg::Command, MakeCommand(1038, notify::Clicked)},
        {"list box double click", 129,
         [](QtDialogWindow& w) {
             w.ListInsert(1030, -1, u"/a");
             w.ListInsert(1030, -1, u"/b");
             DoubleClick(Viewport(w, 1030), CentreOfItem(w, 1030, 1));
         },
         msg::Command, MakeCommand(1030, notify::ListDoubleClick)},
        {"combo box choice", 129,
         [](QtDialogWindow& w) {
             w.ComboInsert(1036, 0, u" Center");
             w.ComboInsert(1036, 1, u" Tile");
             emit static_cast<QComboBox*>(w.Item(1036))->activated(1);
         },
         msg::Command, MakeCommand(1036, notify::ComboSelChange)},
        {"edit text set by the program", 129, [](QtDialogWindow& w) { w.SetItemText(1111, u"7"); }, msg::Command,
         MakeCommand(1111, notify::EditChange)},
        {"up-down arrow", 129,
         [](QtDialogWindow& w) {
             w.UpDownSetRange(1116, 0, 999);
             QTest::mouseClick(w.Item(1116)->findChildren<QToolButton*>().front(), Qt::LeftButton);
         },
         msg::Command, MakeCommand(1115, notify::EditChange)},
        {"Esc", 129, [](QtDialogWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }, msg::Command,
         MakeCommand(cmd::Cancel, notify::Clicked)},
        {"close box", 129, [](QtDialogWindow& w) { w.close(); }, msg::Command,
         MakeCommand(cmd::Cancel, notify::Clicked)},
        {"Enter", 129, [](QtDialogWindow& w) { QTest::keyClick(&w, Qt::Key_Return); }, msg::Command,
         MakeCommand(1109, notify::Clicked)},
        {"Enter without a default button", 100, [](QtDialogWindow& w) { QTest::keyClick(&w, Qt::Key_Return); },
         msg::Command, MakeCommand(cmd::Ok, notify::Clicked)},
        {"hidden", 129, [](QtDialogWindow& w) { w.hide(); }, msg::ShowWindow, 0},
        {"shown again", 129,
         [](QtDialogWindow& w) {
             w.hide();
             w.show();
         },
         msg::ShowWindow, 1},
        {"minimised", 129, [](QtDialogWindow& w) { w.showMinimized(); }, msg::Size, msg::SizeMinimized},
        {"left click on the background", 100,
         [](QtDialogWindow& w) { QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5)); }, msg::LButtonDown, 1},
        {"right click on a plain text", 100,
         [](QtDialogWindow& w) { QTest::mouseClick(&w, Qt::RightButton, {}, w.Item(1047)->geometry().center()); },
         msg::RButtonDown, 2},
        {"list view double click", 210,
         [](QtDialogWindow& w) {
             FillRows(w);
             DoubleClick(Viewport(w, 1024), CentreOfItem(w, 1024, 2));
         },
         msg::Notify, 1024, notify::DoubleClick},
        {"list view right click", 210,
         [](QtDialogWindow& w) {
             FillRows(w);
             QTest::mouseClick(Viewport(w, 1024), Qt::RightButton, {}, CentreOfItem(w, 1024, 1));
         },
         msg::Notify, 1024, notify::RightClick},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandler& handler = NewHandler();
        QtDialogWindow* window = OpenShown(c.templateId, handler);
        handler.seen.clear();
        c.act(*window);
        ASSERT_TRUE(ServeUntil([&] { return !handler.seen.empty() && handler.seen.back().code == c.code; }, 5000))
            << testing::PrintToString(handler.Codes()) << " " << testing::PrintToString(handler.Commands());
        const auto& last = handler.seen.back();
        EXPECT_EQ(last.wParam, c.wParam);
        EXPECT_EQ(last.notifyCode, c.notifyCode);
    }
}

TEST_F(QtDialogHostTest, ChecksFollowThePlatformsRules) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(129, handler);
    // An automatic check box turns itself; a radio button waits for its handler.
    QTest::mouseClick(window->Item(1013), Qt::LeftButton);
    QTest::mouseClick(window->Item(4006), Qt::LeftButton);
    EXPECT_TRUE(window->IsChecked(1013));
    EXPECT_FALSE(window->IsChecked(4006));
    window->SetCheck(4005, true);
    window->SetCheck(4006, true);
    EXPECT_TRUE(window->IsChecked(4005));
    EXPECT_TRUE(window->IsChecked(4006));
    // Checks set by the program are not told as clicks.
    EXPECT_EQ(handler.Commands().size(), 2u);
}

TEST_F(QtDialogHostTest, TheSpaceBarIsSwallowedWhenTheFilterClearsIt) {
    for (const bool swallow : {false, true}) {
        SCOPED_TRACE(swallow);
        RecordingHandler& handler = NewHandler();
        handler.swallowSpace = swallow;
        QtDialogWindow* window = OpenShown(129, handler);
        window->activateWindow();
        window->Item(1010)->setFocus();
        ASSERT_TRUE(ServeUntil([&] { return QApplication::focusWidget() == window->Item(1010); }, 5000));
        handler.seen.clear();
        QTest::keyClick(window->Item(1010), Qt::Key_Space);
        QCoreApplication::processEvents();
        EXPECT_GT(handler.preTranslated, 0);
        EXPECT_EQ(window->IsChecked(1010), !swallow);
        EXPECT_EQ(handler.Commands().size(), swallow ? 0u : 1u);
    }
}

TEST_F(QtDialogHostTest, UpDownStepsWithinItsRangeIntoItsBuddy) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(129, handler);
    window->UpDownSetRange(1114, 0, 59);
    window->UpDownSetPos(1114, 59);
    EXPECT_EQ(window->ItemText(1111), u"59");
    auto* upDown = dynamic_cast<QtUpDown*>(window->Item(1114));
    upDown->Step(1); // no wrap at the top
    EXPECT_EQ(window->UpDownPos(1114), 59);
    upDown->Step(-1);
    EXPECT_EQ(window->ItemText(1111), u"58");
    window->Item(1111)->setFocus();
    QTest::keyClick(window->Item(1111), Qt::Key_Down);
    EXPECT_EQ(window->UpDownPos(1114), 57);
    window->UpDownSetPos(1114, 0);
    upDown->Step(-1); // nor at the bottom
    EXPECT_EQ(window->ItemText(1111), u"0");
    // The buddy's own number counts when it is within the range.
    window->SetItemText(1111, u"12");
    EXPECT_EQ(window->UpDownPos(1114), 12);
    window->SetItemText(1111, u"75");
    EXPECT_EQ(window->UpDownPos(1114), 12);
    // The step is told before the edit changes.
    handler.seen.clear();
    upDown->Step(1);
    ASSERT_GE(handler.seen.size(), 2u);
    EXPECT_EQ(handler.seen[0].code, msg::Notify);
    EXPECT_EQ(handler.seen[0].notifyCode, notify::UpDownDelta);
    EXPECT_EQ(handler.seen[1].wParam, MakeCommand(1111, notify::EditChange));
}

TEST_F(QtDialogHostTest, AHeldArrowRepeatsInGrowingStepsAcrossAWideRange) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(129, handler);
    window->UpDownSetRange(1116, 0, 999);
    window->UpDownSetPos(1116, 0);
    std::vector<int> shown;
    QObject::connect(dynamic_cast<QLineEdit*>(window->Item(1115)), &QLineEdit::textChanged,
                     [&](const QString& text) { shown.push_back(text.toInt()); });
    QToolButton* up = nullptr;
    for (auto* arrow : window->Item(1116)->findChildren<QToolButton*>()) {
        if (arrow->arrowType() == Qt::UpArrow) {
            up = arrow;
        }
    }
    ASSERT_NE(up, nullptr);
    QTest::mousePress(up, Qt::LeftButton);
    // One step at a time, 999 repeats would take well over a minute.
    EXPECT_TRUE(ServeUntil([&] { return window->UpDownPos(1116) == 999; }, 30000));
    QTest::mouseRelease(up, Qt::LeftButton);
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 5), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(window->ItemText(1115), u"999");
}

TEST_F(QtDialogHostTest, ListsComboAndTextsKeepWhatTheProgramPuts) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = Open(129, handler);
    for (const char16_t* text : {u"/c", u"/a", u"/b"}) {
        window->ListInsert(1030, -1, text);
    }
    window->ListInsert(1030, 0, u"/first");
    EXPECT_EQ(window->ListCount(1030), 4);
    EXPECT_EQ(window->ListText(1030, 0), u"/first");
    EXPECT_EQ(window->ListText(1030, 1), u"/c"); // never sorted
    EXPECT_EQ(window->ListSelection(1030), -1);
    window->ListSetSelection(1030, 2);
    EXPECT_EQ(window->ListSelection(1030), 2);
    window->ListDelete(1030, 2);
    EXPECT_EQ(window->ListText(1030, 2), u"/b");
    window->ListReset(1030);
    EXPECT_EQ(window->ListCount(1030), 0);

    for (const char16_t* text : {u" Center", u" Tile", u" Stretch"}) {
        window->ComboInsert(1036, window->ComboCount(1036), text);
    }
    EXPECT_EQ(window->ComboSelection(1036), -1);
    window->ComboSetSelection(1036, 2);
    EXPECT_EQ(window->ComboSelection(1036), 2);
    window->ComboSetSelection(1036, 4); // no such item: no selection
    EXPECT_EQ(window->ComboSelection(1036), -1);

    window->SetItemText(1109, u"Stop");
    window->SetItemText(1110, u"00 : 02 : 59");
    EXPECT_EQ(window->ItemText(1109), u"Stop");
    EXPECT_EQ(window->ItemText(1110), u"00 : 02 : 59");
    window->ShowItem(1030, false);
    window->EnableItem(4005, false);
    EXPECT_FALSE(window->IsItemVisible(1030));
    EXPECT_FALSE(window->IsItemEnabled(4005));
    EXPECT_TRUE(window->IsItemVisible(1000));
}

TEST_F(QtDialogHostTest, ListViewAsksOnlyForTheRowsItShows) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(210, handler);
    int asked = 0;
    window->ListViewSetColumns(1024, {{u"#", 40}, {u"Name", 130}, {u"Path", 168}});
    window->ListViewSetRowSource(1024, [&asked](int row, int column) {
        ++asked;
        return ToDecimal(row) + u":" + ToDecimal(column);
    });
    window->ListViewSetRowCount(1024, 1'000'000);
    auto* view = window->findChild<QTableView*>(QStringLiteral("1024"));
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(view->columnWidth(2), 168);
    window->repaint();
    EXPECT_EQ(window->ListViewRowCount(1024), 1'000'000);
    EXPECT_LT(asked, 5000);
    EXPECT_EQ(view->model()->index(999'999, 2).data().toString(), QStringLiteral("999999:2"));

    window->ListViewSetRowSelected(1024, 500'000, true);
    window->ListViewSetSelectionMark(1024, 500'000);
    EXPECT_TRUE(window->ListViewIsRowSelected(1024, 500'000));
    EXPECT_EQ(window->ListViewSelectionMark(1024), 500'000);
    window->ListViewSetRowSelected(1024, 7, true); // one row at a time
    EXPECT_FALSE(window->ListViewIsRowSelected(1024, 500'000));
    // A row the user presses takes the mark.
    QTest::mouseClick(Viewport(*window, 1024), Qt::LeftButton, {}, CentreOfItem(*window, 1024, 1));
    EXPECT_EQ(window->ListViewSelectionMark(1024), 1);
    // Growing the list keeps the selection.
    window->ListViewSetRowCount(1024, 1'000'001);
    EXPECT_TRUE(window->ListViewIsRowSelected(1024, 1));
}

TEST_F(QtDialogHostTest, ListViewColumnsFitTheirWidestTextAndTheLastFillsTheView) {
    QtDialogWindow* window = OpenShown(210, NewHandler());
    window->ListViewSetColumns(1024, {{u"#", 40}, {u"Name", 130}, {u"Path", 168, true}});
    auto* view = window->findChild<QTableView*>(QStringLiteral("1024"));
    window->ListViewFitColumn(1024, 0, u"0"); // narrower than the column: it stays
    EXPECT_EQ(view->columnWidth(0), 40);
    window->ListViewFitColumn(1024, 0, u"0000000000");
    EXPECT_GT(view->columnWidth(0), view->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    const auto pathReachesTheEdge = [view] {
        return view->columnViewportPosition(2) + view->columnWidth(2) == view->viewport()->width();
    };
    EXPECT_TRUE(ServeUntil(pathReachesTheEdge));
    window->resize(window->size() + QSize(120, 0));
    EXPECT_TRUE(ServeUntil(pathReachesTheEdge));
}

TEST_F(QtDialogHostTest, ResizableDialogGrowsItsListAndKeepsItsButtonsAtTheEdges) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(210, handler);
    const QSize made = window->size();
    EXPECT_EQ(window->minimumSize(), made);
    const QRect list = window->Item(1024)->geometry();
    const QRect set = window->Item(1026)->geometry();
    const QRect preview = window->Item(1028)->geometry();
    window->resize(made + QSize(100, 60));
    ASSERT_TRUE(ServeUntil([&] { return window->size() == made + QSize(100, 60); }, 5000));
    EXPECT_EQ(window->Item(1024)->geometry(), list.adjusted(0, 0, 100, 60));
    EXPECT_EQ(window->Item(1026)->geometry(), set.translated(0, 60));
    EXPECT_EQ(window->Item(1028)->geometry(), preview.translated(100, 60));
}

TEST_F(QtDialogHostTest, DestroyTellsTheOwnedWindowsFirst) {
    std::vector<int> ends;
    RecordingHandler mainHandler;
    RecordingHandler loadingHandler;
    RecordingHandler listHandler;
    const auto record = [&ends](int id) {
        return [&ends, id](DialogWindow&, const Message& message) {
            if (message.code == msg::Destroy) {
                ends.push_back(id);
            }
        };
    };
    mainHandler.onMessage = record(129);
    loadingHandler.onMessage = record(202);
    listHandler.onMessage = record(210);
    QtDialogWindow* main = Open(129, mainHandler);
    QtDialogWindow* loading = Open(202, loadingHandler, main);
    Open(210, listHandler, loading);
    QPointer<QtDialogWindow> alive(main);
    main->Destroy();
    EXPECT_EQ(ends, (std::vector<int>{210, 202, 129}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(QtDialogHostTest, InitialisationThatDestroysTheWindowGivesNoWindow) {
    RecordingHandler& handler = NewHandler();
    handler.onMessage = [](DialogWindow& window, const Message& message) {
        if (message.code == msg::InitDialog) {
            window.Destroy();
        }
    };
    EXPECT_EQ(host.CreateModeless(129, handler, nullptr), nullptr);
    EXPECT_EQ(handler.Codes(), (std::vector<unsigned>{msg::InitDialog, msg::Destroy}));
    EXPECT_EQ(host.CreateModeless(999, handler, nullptr), nullptr);
}

TEST_F(QtDialogHostTest, ModalDialogRunsUntilEndModal) {
    RecordingHandler& handler = NewHandler();
    handler.onMessage = [](DialogWindow& window, const Message& message) {
        if (message.code == msg::LButtonDown) {
            window.EndModal(7);
        }
    };
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(ServeUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
        QTest::mouseClick(QApplication::activeModalWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    });
    EXPECT_EQ(host.RunModal(100, handler, nullptr), 7);
    EXPECT_EQ(handler.seen.front().code, msg::InitDialog);
    EXPECT_EQ(handler.seen.back().code, msg::Destroy);
}

TEST_F(QtDialogHostTest, LoopEndsWithTheQuitCodeAlsoWhenAskedBeforeItRan) {
    host.PostQuit(2);
    EXPECT_EQ(host.RunMessageLoop(), 2);
    QTimer::singleShot(0, [this] { host.PostQuit(1); });
    EXPECT_EQ(host.RunMessageLoop(), 1);
}

TEST_F(QtDialogHostTest, RegisteredMessagesAreTheProgramsOwnNumbers) {
    const unsigned tray = host.RegisterMessage(u"WM_TRAYICON");
    EXPECT_GE(tray, 0xC000u);
    EXPECT_EQ(host.RegisterMessage(u"WM_TRAYICON"), tray);
    EXPECT_NE(host.RegisterMessage(u"Another"), tray);
}

TEST_F(QtDialogHostTest, TrayIconOnlyWhereThereIsANotificationArea) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = Open(129, handler);
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    EXPECT_EQ(host.TrayAdd(*window, 0xC000, 128, u"Zarvo Desktop"), available);
    QObject* icon = host.TrayIconOf(*window);
    EXPECT_EQ(host.TrayAdd(*window, 0xC000, 128, u"Zarvo Desktop"), available); // still there
    EXPECT_EQ(host.TrayIconOf(*window), icon);                                  // one icon at most
    host.TrayDelete(*window);
    EXPECT_EQ(host.TrayIconOf(*window), nullptr);
}

TEST_F(QtDialogHostTest, AMessageBoxCentresOnItsOwnerOrOnTheScreenWhenTheOwnerIsNotShown) {
    QtUserInterface ui;
    QtDialogWindow* hidden = Open(129, NewHandler());
    QtDialogWindow* minimised = Open(129, NewHandler());
    minimised->showMinimized();
    QtDialogWindow* shown = OpenShown(100, NewHandler());
    shown->move(0, 0);
    const QPoint screenMiddle = QGuiApplication::primaryScreen()->availableGeometry().center();
    const std::pair<DialogWindow*, QPoint> cases[] = {{nullptr, screenMiddle},
                                                      {hidden, screenMiddle},
                                                      {minimised, screenMiddle},
                                                      {shown, shown->frameGeometry().center()}};
    for (const auto& [owner, expected] : cases) {
        QPoint centre;
        QTimer::singleShot(200, [&] {
            if (auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                centre = box->frameGeometry().center();
                box->button(QMessageBox::Ok)->click();
            }
        });
        EXPECT_EQ(ui.ShowMessage(owner, u"Text", u"Zarvo Desktop", mb::Ok), answer::Ok);
        EXPECT_LE((centre - expected).manhattanLength(), 4) << centre.x() << "," << centre.y();
    }
}

TEST_F(QtDialogHostTest, ChosenMenuItemArrivesAsACommand) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(129, handler);
    handler.seen.clear();
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(ServeUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
        auto* menu = dynamic_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Stop"), QStringLiteral("-"), QStringLiteral("Next")}));
        menu->setActiveAction(menu->actions().back());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    host.TrackPopupMenu(*window, {{1109, u"Stop"}, {0, u""}, {1119, u"Next"}}, {10, 10});
    ASSERT_TRUE(ServeUntil([&] { return !handler.Commands().empty(); }, 5000));
    EXPECT_EQ(handler.Commands(), std::vector<std::uintptr_t>{MakeCommand(1119, notify::Clicked)});
}

TEST_F(QtDialogHostTest, FontsFromAFaceOrFromTheDialogsOwnWithACellHeight) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = Open(129, handler);
    FontRequest marlett;
    marlett.face = u"Marlett";
    marlett.pointSize = 10;
    EXPECT_EQ(window->SetItemFont(1037, marlett), QFontDatabase::families().contains(QStringLiteral("Marlett")));
    FontRequest large;
    large.pixelHeight = 40;
    large.averageWidth = 14;
    ASSERT_TRUE(window->SetItemFont(1110, large));
    EXPECT_NEAR(QFontMetrics(window->Item(1110)->font()).height(), 40, 4);
    EXPECT_EQ(window->Item(1110)->font().family(), window->font().family());
}

TEST_F(QtDialogHostTest, IconsTipsAndLinks) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = Open(129, handler);
    window->SetItemIcon(1117, 207, -1);
    auto* pause = static_cast<QPushButton*>(window->Item(1117));
    EXPECT_FALSE(pause->icon().isNull());
    EXPECT_EQ(pause->iconSize(), QSize(16, 16));
    window->SetItemIcon(1118, 9999, -1); // no such picture: none shown
    EXPECT_TRUE(static_cast<QPushButton*>(window->Item(1118))->icon().isNull());

    window->AddTip(1111, u"Set Minute number , 0 --> 59\nIf Minutes = 0");
    EXPECT_TRUE(window->Item(1111)->toolTip().contains(QStringLiteral("<br>")));

    RecordingHandler& aboutHandler = NewHandler();
    QtDialogWindow* about = Open(100, aboutHandler);
    about->SetItemText(1045, u"<a>Check for Update</a>");
    about->MakeLink(1045, u"https://example.org/zarvo", 0x000080, true);
    EXPECT_EQ(about->ItemText(1045), u"<a>Check for Update</a>");
    auto* link = static_cast<QLabel*>(about->Item(1045));
    EXPECT_TRUE(link->text().contains(QStringLiteral("#000080")));
    EXPECT_EQ(link->toolTip(), QStringLiteral("https://example.org/zarvo"));
}

TEST_F(QtDialogHostTest, BitmapIsPaintedWithItsWhiteLeftOut) {
    const QImage picture = QtImages::Bitmap(201);
    ASSERT_FALSE(picture.isNull());
    RecordingHandler& handler = NewHandler();
    handler.onMessage = [](DialogWindow& window, const Message& message) {
        if (message.code == msg::Paint) {
            window.PaintBitmap(201, 30, 21, 0xFFFFFF);
        }
    };
    QtDialogWindow* window = OpenShown(100, handler);
    const QImage shot = window->grab().toImage();
    const QRgb background = window->palette().color(QPalette::Window).rgb();
    int white = 0;
    int coloured = 0;
    for (int y = 2; y < picture.height(); y += 3) {
        for (int x = 2; x < picture.width(); x += 3) {
            const QRgb source = picture.pixel(x, y) | 0xFF000000u;
            const QRgb shown = shot.pixel(30 + x, 21 + y) | 0xFF000000u;
            if (source == 0xFFFFFFFFu) {
                EXPECT_EQ(shown, background | 0xFF000000u);
                ++white;
            } else {
                EXPECT_EQ(shown, source);
                ++coloured;
            }
        }
    }
    EXPECT_GT(white, 0);
    EXPECT_GT(coloured, 0);
}

TEST_F(QtDialogHostTest, ActiveWindowIsTheDialogInFront) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(129, handler);
    window->BringToForeground();
    ASSERT_TRUE(ServeUntil([&] { return host.ActiveWindow() == window; }, 5000));
    window->Show(ShowCommand::Hide);
    EXPECT_FALSE(window->IsVisible());
}

} // namespace
} // namespace zarvo
