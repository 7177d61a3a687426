/*
 * Drives the Qt dialog host through GoogleTest: each test builds dialogs from the shared templates
 * with CreateModeless, RunModal or the message loop, acts on them with QTest input or the window's
 * own setters, and checks what reaches a RecordingHandler. The fixture keeps every handler in a
 * deque so references stay valid while windows call them, and tracks the windows made through Open
 * with QPointer so ones already deleted are skipped. On teardown it destroys the rest and flushes
 * deferred deletes. Many checks wait on ServeUntil because Qt delivers the resulting events later,
 * after control returns to the event loop.
 */
#include "platform/qt/QtDialogHost.h"

#include "host/ResizeExpectations.h"
#include "platform/qt/QtDialogWindow.h"
#include "platform/qt/QtImages.h"
#include "platform/qt/QtUpDown.h"
#include "platform/qt/QtUserInterface.h"
#include "qt/QtWait.h"
#include "qt/RecordingHandler.h"
#include "ui/ControlIds.h"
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

// The templates swept by the build test; each must produce a window, since that test asserts a
// non-null window for every entry.
constexpr int kTemplates[] = {idd::About, idd::Main, idd::Loading, idd::BackgroundsList, idd::Options};

// Tells whether a widget is the Qt class, with the settings, that a template control kind must
// become. Push buttons split on isDefault, radio buttons must not be auto-exclusive, list boxes
// need single selection and no sorting, combo boxes must not be editable, and list views must
// select whole single rows and show a grid.
bool IsOfKind(QWidget* widget, ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto* button = dynamic_cast<QPushButton*>(widget);
        // The comparison makes a default button fail PushButton and a plain one fail
        // DefaultPushButton.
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
        // The four frame and line kinds only need to be some QFrame; their shape is not checked
        // here.
        return dynamic_cast<QFrame*>(widget) != nullptr;
    case ControlKind::ListView: {
        auto* view = dynamic_cast<QTableView*>(widget);
        return view != nullptr && view->selectionBehavior() == QAbstractItemView::SelectRows &&
               view->selectionMode() == QAbstractItemView::SingleSelection && view->showGrid();
    }
    }
    // Any kind not handled above falls through here and counts as no match.
    return false;
}

// Fixture with one fresh host per test; the handlers and windows it hands out live until the
// fixture is destroyed.
class QtDialogHostTest : public testing::Test {
protected:
    // Destroys the windows still alive in opening order, then sends the posted DeferredDelete
    // events so windows left for deferred deletion are deleted now, while the host and the
    // handlers they call still exist.
    ~QtDialogHostTest() override {
        for (auto& window : windows_) {
            // A window already deleted has a null QPointer here and is skipped.
            if (!window.isNull()) {
                window->Destroy();
            }
        }
        // The deletion test shows Destroy leaves the object itself to a deferred delete, so
        // without this the windows would outlive the fixture's members.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Creates a modeless dialog and remembers it for teardown. Returns null when the host makes no
    // window, as when initialisation destroys it, and null results are not tracked; the
    // dynamic_cast also gives null for any DialogWindow that is not a QtDialogWindow.
    QtDialogWindow* Open(int templateId, RecordingHandler& handler, DialogWindow* owner = nullptr) {
        auto* window = dynamic_cast<QtDialogWindow*>(host.CreateModeless(templateId, handler, owner));
        if (window != nullptr) {
            windows_.emplace_back(window);
        }
        return window;
    }

    // Opens, shows and waits for the window to be exposed, so mouse and key input sent by QTest
    // lands on a mapped window. The result of Open is used without a null check, so callers must
    // pass a template that builds.
    QtDialogWindow* OpenShown(int templateId, RecordingHandler& handler) {
        QtDialogWindow* window = Open(templateId, handler);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // deque::emplace_back never moves existing elements, so references handed out earlier stay
    // valid as more handlers are added.
    RecordingHandler& NewHandler() { return handlers_.emplace_back(); }

    QtDialogHost host;

private:
    // Handlers outlive the windows that call them.
    std::deque<RecordingHandler> handlers_;
    // QPointer clears itself when its window is deleted, which is how teardown tells live windows
    // from gone ones.
    std::vector<QPointer<QtDialogWindow>> windows_;
};

// For each template: creation alone sends only InitDialog and leaves the window hidden, the window
// has the template size converted to pixels, and every control with an id is found by its id, is
// of the expected kind and sits at its converted place.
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
            // Controls with id -1 are skipped, since they cannot be found by id.
            if (control.id == -1) {
                continue;
            }
            SCOPED_TRACE(control.id);
            // The host names each control with its id in decimal, which is what findChild matches
            // here.
            auto* widget = window->findChild<QWidget*>(QString::number(control.id));
            ASSERT_NE(widget, nullptr);
            EXPECT_TRUE(IsOfKind(widget, control.kind));
            // ToPixels gets the full rectangle but only the top-left is compared, so this line
            // checks the x and y position alone.
            EXPECT_EQ(widget->pos(), window->ToPixels(control.x, control.y, control.width, control.height).topLeft());
            // Widths are checked for every kind but combo boxes; heights are not checked at all.
            if (control.kind != ControlKind::ComboBox) {
                EXPECT_EQ(widget->width(), window->ToPixels(0, 0, control.width, 0).width());
            }
        }
    }
}

// What the end-of-session messages brought to a window, in order.
std::vector<std::pair<unsigned, std::uintptr_t>> SessionMessages(const RecordingHandler& handler) {
    // Keeps only QueryEndSession and EndSession entries with their wParam, in arrival order, so a
    // complete shutdown reads exactly as kQueryThenEnd.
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
    // Arms a ten-second one-shot timer whose context object is context_, so destroying the guard
    // disconnects the timer and it cannot fire on a guard that is gone. When it fires, any modal
    // QDialog still active is closed with result 0 and hadToClose records it.
    BoxGuard() {
        QTimer::singleShot(10000, &context_, [this] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                hadToClose = true;
                box->done(0);
            }
        });
    }
    // Tests end with EXPECT_FALSE on this flag, so a box left for the guard to close counts as a
    // failure instead of a hang.
    bool hadToClose = false;

private:
    // Timer context whose lifetime bounds the timer's connection.
    QObject context_;
};

// The expected session sequence: QueryEndSession with wParam 0, then EndSession with wParam 1.
const std::vector<std::pair<unsigned, std::uintptr_t>> kQueryThenEnd = {{msg::QueryEndSession, 0},
                                                                        {msg::EndSession, 1}};

// Three windows: an unowned main, a Loading dialog owned by it, and a second unowned main that
// destroys itself on the query. EndSession must reach only unowned windows, give survivors the
// full query-then-end sequence, and stop after the query for the window that went away.
TEST_F(QtDialogHostTest, TheEndOfTheSessionReachesTheWindowsWithoutOwner) {
    RecordingHandler& main = NewHandler();
    RecordingHandler& owned = NewHandler();
    RecordingHandler& goesAtTheQuery = NewHandler();
    QtDialogWindow* mainWindow = Open(idd::Main, main);
    ASSERT_NE(mainWindow, nullptr);
    // Opened straight through the host rather than Open, so teardown reaches it only through its
    // owner.
    ASSERT_NE(host.CreateModeless(idd::Loading, owned, mainWindow), nullptr);
    ASSERT_NE(Open(idd::Main, goesAtTheQuery), nullptr);
    // Set after opening, so InitDialog is already past and only the session query can trigger the
    // Destroy.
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

// SessionResumed, like EndSession, goes only to windows without an owner: one message for the main
// window, none for the Loading dialog it owns.
TEST_F(QtDialogHostTest, TheReturnOfTheSessionReachesTheWindowsWithoutOwner) {
    RecordingHandler& main = NewHandler();
    RecordingHandler& owned = NewHandler();
    QtDialogWindow* mainWindow = Open(idd::Main, main);
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_NE(host.CreateModeless(idd::Loading, owned, mainWindow), nullptr);
    host.SessionResumed();
    const auto resumed = [](const RecordingHandler& handler) {
        return std::count_if(handler.seen.begin(), handler.seen.end(),
                             [](const RecordingHandler::Seen& seen) { return seen.code == msg::SessionResumed; });
    };
    EXPECT_EQ(resumed(main), 1);
    EXPECT_EQ(resumed(owned), 0);
}

// A message box is open on the main window when two EndSession calls arrive. The session messages
// must wait until ShowMessage has returned, reach the handler once each and in order despite the
// second call, and the box must be closed by the host rather than by the guard, with an answer
// other than Yes.
TEST_F(QtDialogHostTest, TheEndOfTheSessionClosesAnOpenBoxAndComesAfterItReturned) {
    RecordingHandler& main = NewHandler();
    QtDialogWindow* mainWindow = OpenShown(idd::Main, main);
    bool boxOpen = false;
    bool reachedWhileBoxOpen = false;
    // reachedWhileBoxOpen latches true if any session message arrives while boxOpen is set, and
    // stays true afterwards.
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
    // Polls every 10 ms until a QMessageBox is the active modal widget, then stops the timer first
    // so the two ends are sent only once.
    QObject::connect(&whenBoxUp, &QTimer::timeout, [&] {
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr) {
            whenBoxUp.stop();
            host.EndSession();
            // This second call comes while the first still waits for the box; the exact comparison
            // below requires it to add no messages.
            host.EndSession();
        }
    });
    whenBoxUp.start(10);
    // Set just before ShowMessage blocks in its own loop and cleared once it returns, framing the
    // time the box is open for the handler above.
    boxOpen = true;
    const int answer = ui.ShowMessage(mainWindow, u"Do you want to restore your old wallpaper's settings.",
                                      u"Zarvo Desktop", mb::YesNo | mb::IconQuestion);
    boxOpen = false;
    // The box was closed by the end of the session, not answered Yes.
    EXPECT_NE(answer, answer::Yes);
    // The session messages come only after the box returns, so events are served until both have
    // arrived.
    ASSERT_TRUE(ServeUntil([&] { return SessionMessages(main).size() >= 2; }));
    // An extra 100 ms gives any duplicate from the second EndSession the chance to show up before
    // the exact comparison.
    QTest::qWait(100);
    EXPECT_EQ(SessionMessages(main), kQueryThenEnd);
    EXPECT_FALSE(reachedWhileBoxOpen);
    EXPECT_FALSE(guard.hadToClose);
}

// When the handler itself opens a box while answering QueryEndSession, the host must close it so
// the shutdown goes on: ShowMessage returns Ok, the sequence is still complete, and the guard
// never had to step in.
TEST_F(QtDialogHostTest, ABoxThatTheEndItselfBringsUpIsClosedUnanswered) {
    RecordingHandler& main = NewHandler();
    OpenShown(idd::Main, main);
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

// Runs a private event loop for 50 ms with nothing queued; the host's idle hook must have called
// the handler at least once in that time.
TEST_F(QtDialogHostTest, IdleHandlersRunWhenTheLoopRunsOutOfEvents) {
    RecordingHandler& handler = NewHandler();
    ASSERT_NE(Open(idd::Main, handler), nullptr);
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GT(handler.idleCalls, 0);
}

// Dialog units come from the window font: a span of 400 by 800 units must be 100 average character
// widths by 100 line heights, that is four horizontal units per average width and eight vertical
// units per line height.
TEST_F(QtDialogHostTest, DialogUnitsFollowTheDialogFont) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = Open(idd::Main, handler);
    const QFontMetrics metrics(window->font());
    // Rounds the average letter width to nearest: an advance of 364 pixels gives 364 / 26 = 14 for
    // two letters, and (14 + 1) / 2 = 7 pixels per letter.
    const int averageWidth =
        (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) /
        2;
    EXPECT_EQ(window->ToPixels(0, 0, 400, 800).size(), QSize(100 * averageWidth, 100 * metrics.height()));
}

// One row of the event table: the action done on a fresh shown window and the last message it must
// produce, with that message's wParam and, for Notify, its notify code; the others leave
// notifyCode at 0.
struct EventCase {
    const char* name;
    int templateId;
    std::function<void(QtDialogWindow&)> act;
    unsigned code;
    std::uintptr_t wParam;
    int notifyCode = 0;
};

// Returns the centre of a row in viewport coordinates, the space the views' viewports take mouse
// positions in. A list box uses its item; otherwise the id must name a QTableView, and the cell in
// column 1 of that row is used.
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

// Mouse input for list and table views goes to their viewport, where the rows are drawn and where
// CentreOfItem measures positions.
QWidget* Viewport(QtDialogWindow& window, int id) {
    return window.findChild<QAbstractScrollArea*>(QString::number(id))->viewport();
}

// Three columns and three rows, each cell showing its row number counted from 1, whatever the
// column.
void FillRows(QtDialogWindow& window) {
    window.ListViewSetColumns(idc::BackgroundsListView, {{u"#", 40}, {u"Name", 130}, {u"Path", 168}});
    window.ListViewSetRowSource(idc::BackgroundsListView, [](int row, int) { return ToDecimal(row + 1); });
    window.ListViewSetRowCount(idc::BackgroundsListView, 3);
}

TEST_F(QtDialogHostTest, NativeEventsBecomeTheDialogsMessages) {
    // Esc and closing the window both arrive as Cancel; Enter arrives as the default button's
    // click, or as Ok in a dialog with no default button. Hiding and showing send ShowWindow with
    // 0 and 1, minimising sends Size, and clicks on the background or a plain text reach the
    // dialog as button-down messages, expected here with wParam 1 for left and 2 for right.
    const EventCase cases[] = {
        {"push button", idd::Main,
         [](QtDialogWindow& w) { QTest::mouseClick(w.Item(idc::HideButton), Qt::LeftButton); }, msg::Command,
         MakeCommand(idc::HideButton, notify::Clicked)},
        {"default button", idd::Main,
         [](QtDialogWindow& w) { QTest::mouseClick(w.Item(idc::StartButton), Qt::LeftButton); }, msg::Command,
         MakeCommand(idc::StartButton, notify::Clicked)},
        {"check box", idd::Main,
         [](QtDialogWindow& w) { QTest::mouseClick(w.Item(idc::SubDirectoriesCheck), Qt::LeftButton); }, msg::Command,
         MakeCommand(idc::SubDirectoriesCheck, notify::Clicked)},
        {"radio button", idd::Main,
         [](QtDialogWindow& w) { QTest::mouseClick(w.Item(idc::ShuffleRadio), Qt::LeftButton); }, msg::Command,
         MakeCommand(idc::ShuffleRadio, notify::Clicked)},
        {"notifying text", idd::Main,
         [](QtDialogWindow& w) { QTest::mouseClick(w.Item(idc::ManageLabel), Qt::LeftButton); }, msg::Command,
         MakeCommand(idc::ManageLabel, notify::Clicked)},
        {"list box double click", idd::Main,
         [](QtDialogWindow& w) {
             w.ListInsert(idc::DirectoryListBox, -1, u"/a");
             w.ListInsert(idc::DirectoryListBox, -1, u"/b");
             // The double click aims at the second of the two rows just inserted.
             DoubleClick(Viewport(w, idc::DirectoryListBox), CentreOfItem(w, idc::DirectoryListBox, 1));
         },
         msg::Command, MakeCommand(idc::DirectoryListBox, notify::ListDoubleClick)},
        {"combo box choice", idd::Main,
         [](QtDialogWindow& w) {
             w.ComboInsert(idc::PositionCombo, 0, u" Center");
             w.ComboInsert(idc::PositionCombo, 1, u" Tile");
             // Emitting activated directly triggers the host's choice handling without opening the
             // popup list.
             emit static_cast<QComboBox*>(w.Item(idc::PositionCombo))->activated(1);
         },
         msg::Command, MakeCommand(idc::PositionCombo, notify::ComboSelChange)},
        {"edit text set by the program", idd::Main, [](QtDialogWindow& w) { w.SetItemText(idc::MinutesEdit, u"7"); },
         msg::Command, MakeCommand(idc::MinutesEdit, notify::EditChange)},
        {"up-down arrow", idd::Main,
         [](QtDialogWindow& w) {
             w.UpDownSetRange(idc::HoursUpDown, 0, 999);
             // Clicks the first arrow button the up-down holds, after widening its range. The
             // expected message names HoursEdit, not the up-down: a step is reported as a change
             // of the buddy edit.
             QTest::mouseClick(w.Item(idc::HoursUpDown)->findChildren<QToolButton*>().front(), Qt::LeftButton);
         },
         msg::Command, MakeCommand(idc::HoursEdit, notify::EditChange)},
        {"Esc", idd::Main, [](QtDialogWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }, msg::Command,
         MakeCommand(cmd::Cancel, notify::Clicked)},
        {"close box", idd::Main, [](QtDialogWindow& w) { w.close(); }, msg::Command,
         MakeCommand(cmd::Cancel, notify::Clicked)},
        {"Enter", idd::Main, [](QtDialogWindow& w) { QTest::keyClick(&w, Qt::Key_Return); }, msg::Command,
         MakeCommand(idc::StartButton, notify::Clicked)},
        {"Enter without a default button", idd::About, [](QtDialogWindow& w) { QTest::keyClick(&w, Qt::Key_Return); },
         msg::Command, MakeCommand(cmd::Ok, notify::Clicked)},
        {"hidden", idd::Main, [](QtDialogWindow& w) { w.hide(); }, msg::ShowWindow, 0},
        {"shown again", idd::Main,
         [](QtDialogWindow& w) {
             w.hide();
             w.show();
         },
         msg::ShowWindow, 1},
        {"minimised", idd::Main, [](QtDialogWindow& w) { w.showMinimized(); }, msg::Size, msg::SizeMinimized},
        {"left click on the background", idd::About,
         [](QtDialogWindow& w) { QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5)); }, msg::LButtonDown, 1},
        {"right click on a plain text", idd::About,
         [](QtDialogWindow& w) {
             // Right-clicks the middle of a plain text; the expected message is the dialog's own
             // RButtonDown, so the text passes the click on to the dialog.
             QTest::mouseClick(&w, Qt::RightButton, {}, w.Item(idc::AboutVersion)->geometry().center());
         },
         msg::RButtonDown, 2},
        {"list view double click", idd::BackgroundsList,
         [](QtDialogWindow& w) {
             FillRows(w);
             // Row 2 is the last of the three rows FillRows makes.
             DoubleClick(Viewport(w, idc::BackgroundsListView), CentreOfItem(w, idc::BackgroundsListView, 2));
         },
         msg::Notify, idc::BackgroundsListView, notify::DoubleClick},
        {"list view right click", idd::BackgroundsList,
         [](QtDialogWindow& w) {
             FillRows(w);
             QTest::mouseClick(Viewport(w, idc::BackgroundsListView), Qt::RightButton, {},
                               CentreOfItem(w, idc::BackgroundsListView, 1));
         },
         msg::Notify, idc::BackgroundsListView, notify::RightClick},
    };
    // Each case gets its own handler and window, so no message left over from an earlier case can
    // satisfy the wait.
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandler& handler = NewHandler();
        QtDialogWindow* window = OpenShown(c.templateId, handler);
        // Drops InitDialog and the show messages, so the wait below looks only at what the action
        // caused.
        handler.seen.clear();
        c.act(*window);
        // Waits up to five seconds for a message with the expected code to be the latest one; on
        // failure it prints every code and command seen.
        ASSERT_TRUE(ServeUntil([&] { return !handler.seen.empty() && handler.seen.back().code == c.code; }, 5000))
            << testing::PrintToString(handler.Codes()) << " " << testing::PrintToString(handler.Commands());
        const auto& last = handler.seen.back();
        EXPECT_EQ(last.wParam, c.wParam);
        EXPECT_EQ(last.notifyCode, c.notifyCode);
    }
}

// Clicking an automatic check box turns it on by itself, while a clicked radio button stays clear.
// SetCheck turns on two radio buttons at once, since the host does not make them exclusive, and
// neither change by the program is reported: only the two clicks count as commands.
TEST_F(QtDialogHostTest, ChecksFollowThePlatformsRules) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(idd::Main, handler);
    // An automatic check box turns itself; a radio button waits for its handler.
    QTest::mouseClick(window->Item(idc::SubDirectoriesCheck), Qt::LeftButton);
    QTest::mouseClick(window->Item(idc::ShuffleRadio), Qt::LeftButton);
    EXPECT_TRUE(window->IsChecked(idc::SubDirectoriesCheck));
    EXPECT_FALSE(window->IsChecked(idc::ShuffleRadio));
    window->SetCheck(idc::ByNameRadio, true);
    window->SetCheck(idc::ShuffleRadio, true);
    EXPECT_TRUE(window->IsChecked(idc::ByNameRadio));
    EXPECT_TRUE(window->IsChecked(idc::ShuffleRadio));
    // Checks set by the program are not told as clicks.
    EXPECT_EQ(handler.Commands().size(), 2u);
}

// Runs twice, without and with the handler's swallowSpace flag. The space key must pass through
// the handler's pre-translation either way; when swallowed the check box stays clear and no
// command follows, otherwise it turns on and one click command is recorded.
TEST_F(QtDialogHostTest, TheSpaceBarIsSwallowedWhenTheFilterClearsIt) {
    for (const bool swallow : {false, true}) {
        SCOPED_TRACE(swallow);
        RecordingHandler& handler = NewHandler();
        handler.swallowSpace = swallow;
        QtDialogWindow* window = OpenShown(idd::Main, handler);
        // Keyboard focus needs an active window; the wait then confirms the check box really holds
        // focus before the key is sent.
        window->activateWindow();
        window->Item(idc::HideLoadingCheck)->setFocus();
        ASSERT_TRUE(
            ServeUntil([&] { return QApplication::focusWidget() == window->Item(idc::HideLoadingCheck); }, 5000));
        handler.seen.clear();
        QTest::keyClick(window->Item(idc::HideLoadingCheck), Qt::Key_Space);
        // Delivers anything the key click posted before the check state is read.
        QCoreApplication::processEvents();
        EXPECT_GT(handler.preTranslated, 0);
        EXPECT_EQ(window->IsChecked(idc::HideLoadingCheck), !swallow);
        EXPECT_EQ(handler.Commands().size(), swallow ? 0u : 1u);
    }
}

// The up-down writes its position into the buddy edit as decimal text and clamps at both ends: 59
// plus one stays 59, 0 minus one stays 0. The Down key in the buddy also steps, 58 to 57. Text put
// in the buddy sets the position only within 0 to 59, so 12 is taken and 75 is ignored, leaving
// 12.
TEST_F(QtDialogHostTest, UpDownStepsWithinItsRangeIntoItsBuddy) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(idd::Main, handler);
    window->UpDownSetRange(idc::MinutesUpDown, 0, 59);
    window->UpDownSetPos(idc::MinutesUpDown, 59);
    EXPECT_EQ(window->ItemText(idc::MinutesEdit), u"59");
    auto* upDown = dynamic_cast<QtUpDown*>(window->Item(idc::MinutesUpDown));
    upDown->Step(1); // no wrap at the top
    EXPECT_EQ(window->UpDownPos(idc::MinutesUpDown), 59);
    upDown->Step(-1);
    EXPECT_EQ(window->ItemText(idc::MinutesEdit), u"58");
    window->Item(idc::MinutesEdit)->setFocus();
    QTest::keyClick(window->Item(idc::MinutesEdit), Qt::Key_Down);
    EXPECT_EQ(window->UpDownPos(idc::MinutesUpDown), 57);
    window->UpDownSetPos(idc::MinutesUpDown, 0);
    upDown->Step(-1); // nor at the bottom
    EXPECT_EQ(window->ItemText(idc::MinutesEdit), u"0");
    // The buddy's own number counts when it is within the range.
    window->SetItemText(idc::MinutesEdit, u"12");
    EXPECT_EQ(window->UpDownPos(idc::MinutesUpDown), 12);
    window->SetItemText(idc::MinutesEdit, u"75");
    EXPECT_EQ(window->UpDownPos(idc::MinutesUpDown), 12);
    // The step is told before the edit changes.
    handler.seen.clear();
    // One step from 12 must first send the UpDownDelta notification and only then the edit's
    // change command, so a handler learns of the step before the new text.
    upDown->Step(1);
    ASSERT_GE(handler.seen.size(), 2u);
    EXPECT_EQ(handler.seen[0].code, msg::Notify);
    EXPECT_EQ(handler.seen[0].notifyCode, notify::UpDownDelta);
    EXPECT_EQ(handler.seen[1].wParam, MakeCommand(idc::MinutesEdit, notify::EditChange));
}

// Holding the up arrow from 0 across 0 to 999 must reach 999 within 30 seconds. The first five
// values written are 1 to 5, so repetition starts one step at a time; later values may jump but
// never go down, and the final text is 999.
TEST_F(QtDialogHostTest, AHeldArrowRepeatsInGrowingStepsAcrossAWideRange) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(idd::Main, handler);
    window->UpDownSetRange(idc::HoursUpDown, 0, 999);
    window->UpDownSetPos(idc::HoursUpDown, 0);
    std::vector<int> shown;
    // Records every value the buddy shows, in order, as the arrow repeats.
    QObject::connect(dynamic_cast<QLineEdit*>(window->Item(idc::HoursEdit)), &QLineEdit::textChanged,
                     [&](const QString& text) { shown.push_back(text.toInt()); });
    QToolButton* up = nullptr;
    // Picks the arrow by its arrow type rather than by child order; if more than one matched, the
    // last found would be used.
    for (auto* arrow : window->Item(idc::HoursUpDown)->findChildren<QToolButton*>()) {
        if (arrow->arrowType() == Qt::UpArrow) {
            up = arrow;
        }
    }
    ASSERT_NE(up, nullptr);
    QTest::mousePress(up, Qt::LeftButton);
    // One step at a time, 999 repeats would take well over a minute.
    EXPECT_TRUE(ServeUntil([&] { return window->UpDownPos(idc::HoursUpDown) == 999; }, 30000));
    QTest::mouseRelease(up, Qt::LeftButton);
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 5), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(window->ItemText(idc::HoursEdit), u"999");
}

// Insertion at -1 appends and at 0 puts first, without sorting, giving /first, /c, /a, /b; no
// selection reads -1; deleting /a at index 2 moves /b up to 2. The combo appends at its count, and
// selecting an index past its three items clears the selection to -1. Texts, visibility and
// enabled state read back what was set.
TEST_F(QtDialogHostTest, ListsComboAndTextsKeepWhatTheProgramPuts) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = Open(idd::Main, handler);
    for (const char16_t* text : {u"/c", u"/a", u"/b"}) {
        window->ListInsert(idc::DirectoryListBox, -1, text);
    }
    window->ListInsert(idc::DirectoryListBox, 0, u"/first");
    EXPECT_EQ(window->ListCount(idc::DirectoryListBox), 4);
    EXPECT_EQ(window->ListText(idc::DirectoryListBox, 0), u"/first");
    EXPECT_EQ(window->ListText(idc::DirectoryListBox, 1), u"/c"); // never sorted
    EXPECT_EQ(window->ListSelection(idc::DirectoryListBox), -1);
    window->ListSetSelection(idc::DirectoryListBox, 2);
    EXPECT_EQ(window->ListSelection(idc::DirectoryListBox), 2);
    window->ListDelete(idc::DirectoryListBox, 2);
    EXPECT_EQ(window->ListText(idc::DirectoryListBox, 2), u"/b");
    window->ListReset(idc::DirectoryListBox);
    EXPECT_EQ(window->ListCount(idc::DirectoryListBox), 0);

    for (const char16_t* text : {u" Center", u" Tile", u" Stretch"}) {
        window->ComboInsert(idc::PositionCombo, window->ComboCount(idc::PositionCombo), text);
    }
    EXPECT_EQ(window->ComboSelection(idc::PositionCombo), -1);
    window->ComboSetSelection(idc::PositionCombo, 2);
    EXPECT_EQ(window->ComboSelection(idc::PositionCombo), 2);
    window->ComboSetSelection(idc::PositionCombo, 4); // no such item: no selection
    EXPECT_EQ(window->ComboSelection(idc::PositionCombo), -1);

    window->SetItemText(idc::StartButton, u"Stop");
    window->SetItemText(idc::StateText, u"00 : 02 : 59");
    EXPECT_EQ(window->ItemText(idc::StartButton), u"Stop");
    EXPECT_EQ(window->ItemText(idc::StateText), u"00 : 02 : 59");
    window->ShowItem(idc::DirectoryListBox, false);
    window->EnableItem(idc::ByNameRadio, false);
    EXPECT_FALSE(window->IsItemVisible(idc::DirectoryListBox));
    EXPECT_FALSE(window->IsItemEnabled(idc::ByNameRadio));
    EXPECT_TRUE(window->IsItemVisible(idc::AddButton));
}

// A virtual list view of a million rows whose cells come from a callback that counts its calls.
// Showing it must ask for fewer than 5000 cells while any cell stays reachable on demand, such as
// row 999999 column 2 reading 999999:2. Only one row is selected at a time, a user click moves the
// selection mark, and growing the count keeps the selection.
TEST_F(QtDialogHostTest, ListViewAsksOnlyForTheRowsItShows) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(idd::BackgroundsList, handler);
    int asked = 0;
    window->ListViewSetColumns(idc::BackgroundsListView, {{u"#", 40}, {u"Name", 130}, {u"Path", 168}});
    window->ListViewSetRowSource(idc::BackgroundsListView, [&asked](int row, int column) {
        ++asked;
        return ToDecimal(row) + u":" + ToDecimal(column);
    });
    window->ListViewSetRowCount(idc::BackgroundsListView, 1'000'000);
    auto* view = window->findChild<QTableView*>(QString::number(idc::BackgroundsListView));
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(view->columnWidth(2), 168);
    window->repaint();
    EXPECT_EQ(window->ListViewRowCount(idc::BackgroundsListView), 1'000'000);
    // A view that read every cell would call the source three million times, once per cell of
    // three columns.
    EXPECT_LT(asked, 5000);
    EXPECT_EQ(view->model()->index(999'999, 2).data().toString(), QStringLiteral("999999:2"));

    window->ListViewSetRowSelected(idc::BackgroundsListView, 500'000, true);
    window->ListViewSetSelectionMark(idc::BackgroundsListView, 500'000);
    EXPECT_TRUE(window->ListViewIsRowSelected(idc::BackgroundsListView, 500'000));
    EXPECT_EQ(window->ListViewSelectionMark(idc::BackgroundsListView), 500'000);
    window->ListViewSetRowSelected(idc::BackgroundsListView, 7, true); // one row at a time
    EXPECT_FALSE(window->ListViewIsRowSelected(idc::BackgroundsListView, 500'000));
    // A row the user presses takes the mark.
    QTest::mouseClick(Viewport(*window, idc::BackgroundsListView), Qt::LeftButton, {},
                      CentreOfItem(*window, idc::BackgroundsListView, 1));
    // The click on row 1 moves the mark from 500000 to 1.
    EXPECT_EQ(window->ListViewSelectionMark(idc::BackgroundsListView), 1);
    // Growing the list keeps the selection.
    window->ListViewSetRowCount(idc::BackgroundsListView, 1'000'001);
    EXPECT_TRUE(window->ListViewIsRowSelected(idc::BackgroundsListView, 1));
}

// Fitting column 0 to a short text keeps its 40 pixels, fitting it to ten zeros widens it beyond
// that text's advance, and the column flagged true, Path, stretches so its right edge meets the
// viewport's edge both before and after the window grows by 120 pixels.
TEST_F(QtDialogHostTest, ListViewColumnsFitTheirWidestTextAndTheLastFillsTheView) {
    QtDialogWindow* window = OpenShown(idd::BackgroundsList, NewHandler());
    window->ListViewSetColumns(idc::BackgroundsListView, {{u"#", 40}, {u"Name", 130}, {u"Path", 168, true}});
    auto* view = window->findChild<QTableView*>(QString::number(idc::BackgroundsListView));
    window->ListViewFitColumn(idc::BackgroundsListView, 0, u"0"); // narrower than the column: it stays
    EXPECT_EQ(view->columnWidth(0), 40);
    window->ListViewFitColumn(idc::BackgroundsListView, 0, u"0000000000");
    EXPECT_GT(view->columnWidth(0), view->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    const auto pathReachesTheEdge = [view] {
        // The column's start in viewport coordinates plus its width equals the viewport width
        // exactly when the column ends at the edge.
        return view->columnViewportPosition(2) + view->columnWidth(2) == view->viewport()->width();
    };
    EXPECT_TRUE(ServeUntil(pathReachesTheEdge));
    window->resize(window->size() + QSize(120, 0));
    // Layout after a resize comes later, so the same check is served again.
    EXPECT_TRUE(ServeUntil(pathReachesTheEdge));
}

// The window's minimum size is the size it was made with. Each control in the shared grow table is
// first checked at its template place converted by ToPixels; after the window grows by 100 by 60
// pixels, each must sit where test::Grown puts it from its old place and that control's rule.
TEST_F(QtDialogHostTest, ResizableDialogGrowsItsListAndKeepsItsButtonsAtTheEdges) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(idd::BackgroundsList, handler);
    const QSize made = window->size();
    EXPECT_EQ(window->minimumSize(), made);
    // ControlPlace takes left, top, right and bottom, so width and height become edges here;
    // QRect::right() is not used because it is left() + width() - 1.
    const auto toPlace = [](const QRect& r) {
        return ControlPlace{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    const auto placeOf = [&](int id) { return toPlace(window->Item(id)->geometry()); };
    // Made where the template says, in this host's dialog units.
    std::vector<ControlPlace> before;
    for (const test::GrownControl& control : test::kBackgroundsListGrown) {
        const ControlPlace units = test::TemplatePlace(idd::BackgroundsList, control.id);
        before.push_back(placeOf(control.id));
        EXPECT_EQ(before.back(),
                  toPlace(window->ToPixels(units.left, units.top, units.right - units.left, units.bottom - units.top)))
            << control.id;
    }
    window->resize(made + QSize(100, 60));
    // Resizing may take effect only later, so events are served until the window has the new size.
    ASSERT_TRUE(ServeUntil([&] { return window->size() == made + QSize(100, 60); }, 5000));
    for (std::size_t i = 0; i < before.size(); ++i) {
        const test::GrownControl& control = test::kBackgroundsListGrown[i];
        EXPECT_EQ(placeOf(control.id), test::Grown(before[i], control, 100, 60)) << control.id;
    }
}

// Destroying the main window destroys what it owns, deepest first: the list owned by Loading, then
// Loading, then main, all reported before Destroy returns. The main window object is deleted only
// when the deferred deletes are sent.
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
    mainHandler.onMessage = record(idd::Main);
    loadingHandler.onMessage = record(idd::Loading);
    listHandler.onMessage = record(idd::BackgroundsList);
    QtDialogWindow* main = Open(idd::Main, mainHandler);
    QtDialogWindow* loading = Open(idd::Loading, loadingHandler, main);
    Open(idd::BackgroundsList, listHandler, loading);
    // Becomes null once main is deleted, which shows the deferred delete really happened.
    QPointer<QtDialogWindow> alive(main);
    main->Destroy();
    EXPECT_EQ(ends, (std::vector<int>{idd::BackgroundsList, idd::Loading, idd::Main}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// If the handler destroys the window while handling InitDialog, CreateModeless returns null, and
// the handler has seen exactly InitDialog then Destroy. The call with 999 must give null as well.
TEST_F(QtDialogHostTest, InitialisationThatDestroysTheWindowGivesNoWindow) {
    RecordingHandler& handler = NewHandler();
    handler.onMessage = [](DialogWindow& window, const Message& message) {
        if (message.code == msg::InitDialog) {
            window.Destroy();
        }
    };
    EXPECT_EQ(host.CreateModeless(idd::Main, handler, nullptr), nullptr);
    EXPECT_EQ(handler.Codes(), (std::vector<unsigned>{msg::InitDialog, msg::Destroy}));
    EXPECT_EQ(host.CreateModeless(999, handler, nullptr), nullptr);
}

// RunModal blocks until the handler calls EndModal, here on a left click, and returns the value
// passed to it. The click runs from a zero-delay timer so it executes inside the modal loop once
// the modal widget exists; the handler's record must begin with InitDialog and end with Destroy,
// so the dialog is gone when RunModal returns.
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
    EXPECT_EQ(host.RunModal(idd::About, handler, nullptr), 7);
    EXPECT_EQ(handler.seen.front().code, msg::InitDialog);
    EXPECT_EQ(handler.seen.back().code, msg::Destroy);
}

// A quit posted before the loop starts is kept and ends the next RunMessageLoop at once with its
// code; a quit posted from inside a running loop ends it with that code.
TEST_F(QtDialogHostTest, LoopEndsWithTheQuitCodeAlsoWhenAskedBeforeItRan) {
    host.PostQuit(2);
    EXPECT_EQ(host.RunMessageLoop(), 2);
    QTimer::singleShot(0, [this] { host.PostQuit(1); });
    EXPECT_EQ(host.RunMessageLoop(), 1);
}

// RegisterMessage hands out numbers at or above 0xC000, the same number for the same name on every
// call and a different one for a different name.
TEST_F(QtDialogHostTest, RegisteredMessagesAreTheProgramsOwnNumbers) {
    const unsigned tray = host.RegisterMessage(u"WM_TRAYICON");
    EXPECT_GE(tray, 0xC000u);
    EXPECT_EQ(host.RegisterMessage(u"WM_TRAYICON"), tray);
    EXPECT_NE(host.RegisterMessage(u"Another"), tray);
}

// TrayAdd succeeds exactly when the system reports a tray area. Adding again for the same window
// reports the same result and keeps the same icon object, and TrayDelete leaves the window with no
// icon.
TEST_F(QtDialogHostTest, TrayIconOnlyWhereThereIsANotificationArea) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = Open(idd::Main, handler);
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    EXPECT_EQ(host.TrayAdd(*window, 0xC000, idi::Program, u"Zarvo Desktop"), available);
    QObject* icon = host.TrayIconOf(*window);
    EXPECT_EQ(host.TrayAdd(*window, 0xC000, idi::Program, u"Zarvo Desktop"), available); // still there
    EXPECT_EQ(host.TrayIconOf(*window), icon);                                           // one icon at most
    host.TrayDelete(*window);
    EXPECT_EQ(host.TrayIconOf(*window), nullptr);
}

// A message box with no owner, or with one hidden or minimised, centres on the primary screen's
// available area; with a shown owner it centres on the owner's frame. The centre is read 200 ms
// after the box starts and Ok is clicked; up to four pixels of Manhattan distance are allowed.
TEST_F(QtDialogHostTest, AMessageBoxCentresOnItsOwnerOrOnTheScreenWhenTheOwnerIsNotShown) {
    QtUserInterface ui;
    QtDialogWindow* hidden = Open(idd::Main, NewHandler());
    QtDialogWindow* minimised = Open(idd::Main, NewHandler());
    minimised->showMinimized();
    QtDialogWindow* shown = OpenShown(idd::About, NewHandler());
    shown->move(0, 0);
    const QPoint screenMiddle = QGuiApplication::primaryScreen()->availableGeometry().center();
    const std::pair<DialogWindow*, QPoint> cases[] = {{nullptr, screenMiddle},
                                                      {hidden, screenMiddle},
                                                      {minimised, screenMiddle},
                                                      {shown, shown->frameGeometry().center()}};
    for (const auto& [owner, expected] : cases) {
        QPoint centre;
        // The timer fires while ShowMessage runs its own loop, so the centre captured by reference
        // is written before this iteration ends.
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

// TrackPopupMenu shows the items in order, with the id 0 entry with empty text becoming a
// separator. Choosing Next with the keyboard, from a timer queued before the menu opens, must
// arrive as a click command for NextButton and nothing else.
TEST_F(QtDialogHostTest, ChosenMenuItemArrivesAsACommand) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(idd::Main, handler);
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
        // Makes the last action, Next, current so Return chooses it.
        menu->setActiveAction(menu->actions().back());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    host.TrackPopupMenu(*window, {{idc::StartButton, u"Stop"}, {0, u""}, {idc::NextButton, u"Next"}}, {10, 10});
    ASSERT_TRUE(ServeUntil([&] { return !handler.Commands().empty(); }, 5000));
    EXPECT_EQ(handler.Commands(), std::vector<std::uintptr_t>{MakeCommand(idc::NextButton, notify::Clicked)});
}

// A request by face name succeeds only where the font database lists that family. A request with
// only a pixel height and an average width must succeed, give a line height within 4 pixels of 40,
// and keep the dialog font's family.
TEST_F(QtDialogHostTest, FontsFromAFaceOrFromTheDialogsOwnWithACellHeight) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = Open(idd::Main, handler);
    FontRequest marlett;
    marlett.face = u"Marlett";
    marlett.pointSize = 10;
    EXPECT_EQ(window->SetItemFont(idc::ManageArrow, marlett),
              QFontDatabase::families().contains(QStringLiteral("Marlett")));
    FontRequest large;
    large.pixelHeight = 40;
    large.averageWidth = 14;
    ASSERT_TRUE(window->SetItemFont(idc::StateText, large));
    EXPECT_NEAR(QFontMetrics(window->Item(idc::StateText)->font()).height(), 40, 4);
    EXPECT_EQ(window->Item(idc::StateText)->font().family(), window->font().family());
}

// An icon picture set on a push button shows at 16 by 16, and an id with no picture leaves the
// button with no icon. A newline in a tip becomes an HTML line break. MakeLink leaves the item
// text as the program set it, while the label shows the colour as an HTML hex code and uses the
// link target as its tooltip.
TEST_F(QtDialogHostTest, IconsTipsAndLinks) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = Open(idd::Main, handler);
    window->SetItemIcon(idc::PauseButton, idi::Pause, -1);
    auto* pause = static_cast<QPushButton*>(window->Item(idc::PauseButton));
    EXPECT_FALSE(pause->icon().isNull());
    EXPECT_EQ(pause->iconSize(), QSize(16, 16));
    window->SetItemIcon(idc::PreviousButton, 9999, -1); // no such picture: none shown
    EXPECT_TRUE(static_cast<QPushButton*>(window->Item(idc::PreviousButton))->icon().isNull());

    window->AddTip(idc::MinutesEdit, u"Set Minute number , 0 --> 59\nIf Minutes = 0");
    EXPECT_TRUE(window->Item(idc::MinutesEdit)->toolTip().contains(QStringLiteral("<br>")));

    RecordingHandler& aboutHandler = NewHandler();
    QtDialogWindow* about = Open(idd::About, aboutHandler);
    about->SetItemText(idc::AboutUpdateLink, u"<a>Check for Update</a>");
    about->MakeLink(idc::AboutUpdateLink, u"https://example.org/zarvo", 0x000080, true);
    EXPECT_EQ(about->ItemText(idc::AboutUpdateLink), u"<a>Check for Update</a>");
    auto* link = static_cast<QLabel*>(about->Item(idc::AboutUpdateLink));
    EXPECT_TRUE(link->text().contains(QStringLiteral("#000080")));
    EXPECT_EQ(link->toolTip(), QStringLiteral("https://example.org/zarvo"));
}

// Paints picture 201 at (30, 21) during Paint, with 0xFFFFFF as the colour to leave out. Sampling
// every third pixel from (2, 2), pure white source pixels must show the window background and all
// others must match the source exactly, with at least one sample of each kind.
TEST_F(QtDialogHostTest, BitmapIsPaintedWithItsWhiteLeftOut) {
    const QImage picture = QtImages::Bitmap(201);
    ASSERT_FALSE(picture.isNull());
    RecordingHandler& handler = NewHandler();
    handler.onMessage = [](DialogWindow& window, const Message& message) {
        if (message.code == msg::Paint) {
            window.PaintBitmap(201, 30, 21, 0xFFFFFF);
        }
    };
    QtDialogWindow* window = OpenShown(idd::About, handler);
    const QImage shot = window->grab().toImage();
    const QRgb background = window->palette().color(QPalette::Window).rgb();
    int white = 0;
    int coloured = 0;
    for (int y = 2; y < picture.height(); y += 3) {
        for (int x = 2; x < picture.width(); x += 3) {
            // Alpha is forced opaque on both sides, so only the colour channels are compared.
            const QRgb source = picture.pixel(x, y) | 0xFF000000u;
            // The grab is in window coordinates, so picture pixel (x, y) appears at (30 + x, 21 +
            // y).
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

// After BringToForeground the host must report this dialog as its active window within five
// seconds; Show with Hide then makes IsVisible false.
TEST_F(QtDialogHostTest, ActiveWindowIsTheDialogInFront) {
    RecordingHandler& handler = NewHandler();
    QtDialogWindow* window = OpenShown(idd::Main, handler);
    window->BringToForeground();
    ASSERT_TRUE(ServeUntil([&] { return host.ActiveWindow() == window; }, 5000));
    window->Show(ShowCommand::Hide);
    EXPECT_FALSE(window->IsVisible());
}

} // namespace
} // namespace zarvo
