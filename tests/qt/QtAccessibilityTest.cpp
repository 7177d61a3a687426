// The Qt host's settings windows as assistive tools and the keyboard meet
// them: a name and a role for each control, and a tab chain in template order.
#include "host/TabOrderExpectations.h"
#include "platform/qt/QtDialogHost.h"
#include "platform/qt/QtDialogWindow.h"
#include "qt/QtWait.h"
#include "qt/RecordingHandler.h"
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

namespace zarvo {
namespace {

using test::RecordingHandler;
using test::ServeUntil;

// The accessible interface of a control, looked up by its id through the window.
QAccessibleInterface* Accessible(QtDialogWindow& window, int id) {
    return QAccessible::queryAccessibleInterface(window.Item(id));
}

// What a screen reader says: a combo box's own name is its value on the Linux
// bus; the label that names it is its buddy.
QString SpokenName(QAccessibleInterface* control) {
    // A combo box is named through its Label relation, so the name of the first labelling control
    // is read; with no label the name is empty.
    if (control->role() == QAccessible::ComboBox) {
        const auto labels = control->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.front().first->text(QAccessible::Name);
    }
    return control->text(QAccessible::Name);
}

// Each window gets its own RecordingHandler in a deque, whose elements keep their addresses as
// more are added at the back, so references handed to the host stay valid. Windows are held as
// QPointer, so the destructor skips those already deleted.
class QtAccessibilityTest : public testing::Test {
protected:
    ~QtAccessibilityTest() override {
        for (auto& window : windows_) {
            if (!window.isNull()) {
                window->Destroy();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens a dialog template modeless with a fresh recording handler. The window is not shown, so
    // tests that need focus show it themselves.
    QtDialogWindow& Open(int templateId) {
        auto* window =
            dynamic_cast<QtDialogWindow*>(host.CreateModeless(templateId, handlers_.emplace_back(), nullptr));
        windows_.emplace_back(window);
        return *window;
    }

    RecordingHandler& LastHandler() { return handlers_.back(); }

    QtDialogHost host;

private:
    std::deque<RecordingHandler> handlers_;
    std::vector<QPointer<QtDialogWindow>> windows_;
};

// Spoken names carry no leading blank even where the caption has one, e.g. " By Name" is spoken as
// "By Name"; each edit shares its name with its up-down control.
TEST_F(QtAccessibilityTest, EveryControlIsNamedWithoutPaddingAndAnnouncedAsWhatItIs) {
    struct Case {
        int dialogId;
        int id;
        const char* name;
        QAccessible::Role role;
    } cases[] = {
        {idd::Main, idc::StartButton, "Start", QAccessible::Button},
        {idd::Main, idc::PreviousButton, "Previous", QAccessible::Button},
        {idd::Main, idc::NextButton, "Next", QAccessible::Button},
        {idd::Main, idc::PauseButton, "Pause", QAccessible::Button},
        {idd::Main, idc::DirectoryListBox, "Background directories", QAccessible::List},
        {idd::Main, idc::MoveUpButton, "Move up", QAccessible::Button},
        {idd::Main, idc::MoveDownButton, "Move down", QAccessible::Button},
        {idd::Main, idc::PositionCombo, "Position", QAccessible::ComboBox},
        {idd::Main, idc::ByNameRadio, "By Name", QAccessible::RadioButton},
        {idd::Main, idc::ShuffleRadio, "Shuffle", QAccessible::RadioButton},
        {idd::Main, idc::RunOnLoginCheck, "Run On Login", QAccessible::CheckBox},
        {idd::Main, idc::SubDirectoriesCheck, "Include SubDires", QAccessible::CheckBox},
        {idd::Main, idc::ManageArrow, "Manage", QAccessible::Button},
        {idd::Main, idc::OpenImageButton, "Open current image", QAccessible::Button},
        {idd::Main, idc::OpenDirectoryButton, "Open current background directory", QAccessible::Button},
        {idd::Main, idc::HoursEdit, "Hours", QAccessible::EditableText},
        {idd::Main, idc::HoursUpDown, "Hours", QAccessible::SpinBox},
        {idd::Main, idc::MinutesEdit, "Minutes", QAccessible::EditableText},
        {idd::Main, idc::MinutesUpDown, "Minutes", QAccessible::SpinBox},
        {idd::BackgroundsList, idc::BackgroundsListView, "Backgrounds", QAccessible::Table},
        {idd::BackgroundsList, idc::PreviewButton, "Preview", QAccessible::Button},
    };
    // One window per template, both opened before the cases are checked.
    std::map<int, QtDialogWindow*> windows;
    for (int dialogId : {idd::Main, idd::BackgroundsList}) {
        windows[dialogId] = &Open(dialogId);
    }
    // What the main dialog shows on its glyph button where Marlett is missing.
    windows[idd::Main]->SetItemText(idc::ManageArrow, u"\u25BC");
    // Even with the glyph set as its text, the Manage button must still be named "Manage", so its
    // name does not come from its caption.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* control = Accessible(*windows[c.dialogId], c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(SpokenName(control), QString::fromUtf8(c.name));
        EXPECT_EQ(control->role(), c.role);
    }
}

TEST_F(QtAccessibilityTest, NamesFollowWhatTheButtonsShowAndDo) {
    QtDialogWindow& window = Open(idd::Main);
    // The Pause button's name follows the icon it shows, Resume or Pause, and the Start button's
    // name follows the text set on it.
    window.SetItemIcon(idc::PauseButton, idi::Resume, -1);
    EXPECT_EQ(Accessible(window, idc::PauseButton)->text(QAccessible::Name), "Resume");
    window.SetItemIcon(idc::PauseButton, idi::Pause, -1);
    EXPECT_EQ(Accessible(window, idc::PauseButton)->text(QAccessible::Name), "Pause");
    window.SetItemText(idc::StartButton, u"Stop");
    EXPECT_EQ(Accessible(window, idc::StartButton)->text(QAccessible::Name), "Stop");
    // The caption on screen keeps its blank; only the name loses it.
    EXPECT_EQ(window.ItemText(idc::ByNameRadio), u" By Name");
    // Checking Shuffle must leave By Name unchecked, as in a radio group.
    window.SetCheck(idc::ShuffleRadio, true);
    EXPECT_TRUE(Accessible(window, idc::ShuffleRadio)->state().checked);
    EXPECT_FALSE(Accessible(window, idc::ByNameRadio)->state().checked);
}

TEST_F(QtAccessibilityTest, TabFollowsTheTemplateAndReachesTheCheckedSortChoice) {
    // ShuffleRadio is passed as the checked sort choice and is checked in the main dialog, so the
    // walked chain must reach that radio.
    for (const test::TabOrder& c : test::ExpectedTabOrders(idc::ShuffleRadio)) {
        SCOPED_TRACE(c.dialogId);
        QtDialogWindow& window = Open(c.dialogId);
        if (c.dialogId == idd::Main) {
            window.SetCheck(idc::ShuffleRadio, true);
        }
        std::vector<int> walked;
        QWidget* start = window.Item(c.order.front());
        QWidget* at = start;
        // Walks the focus chain once round from the first expected control, collecting the ids of
        // widgets that take Tab focus; the cap of 100 ends a chain that never comes back to the
        // start.
        do {
            if (at->focusPolicy() & Qt::TabFocus) {
                walked.push_back(at->objectName().toInt());
            }
            at = at->nextInFocusChain();
        } while (at != start && walked.size() < 100);
        EXPECT_EQ(walked, c.order);
    }
}

TEST_F(QtAccessibilityTest, ArrowsMoveBetweenTheSortChoicesAndClickTheOneReached) {
    QtDialogWindow& window = Open(idd::Main);
    RecordingHandler& handler = LastHandler();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // By Name is checked and focused, and events are served until focus has really arrived, for up
    // to 5000 ms, before any key is sent.
    window.SetCheck(idc::ByNameRadio, true);
    window.Item(idc::ByNameRadio)->setFocus();
    ASSERT_TRUE(ServeUntil([&] { return QApplication::focusWidget() == window.Item(idc::ByNameRadio); }, 5000));
    // Commands recorded while opening are dropped, so only the key's command is compared.
    handler.seen.clear();
    QTest::keyClick(window.Item(idc::ByNameRadio), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), window.Item(idc::ShuffleRadio));
    // Down moves focus to Shuffle and sends Shuffle's clicked command.
    EXPECT_EQ(handler.Commands(), std::vector<std::uintptr_t>{MakeCommand(idc::ShuffleRadio, notify::Clicked)});
    // Checking is the handler's: this one checks nothing.
    EXPECT_TRUE(window.IsChecked(idc::ByNameRadio));
    QTest::keyClick(window.Item(idc::ShuffleRadio), Qt::Key_Down); // the group wraps round
    EXPECT_EQ(QApplication::focusWidget(), window.Item(idc::ByNameRadio));
}

TEST_F(QtAccessibilityTest, EnterPressesTheFocusedButton) {
    QtDialogWindow& window = Open(idd::Main);
    RecordingHandler& handler = LastHandler();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    window.Item(idc::NextButton)->setFocus();
    ASSERT_TRUE(ServeUntil([&] { return QApplication::focusWidget() == window.Item(idc::NextButton); }, 5000));
    handler.seen.clear();
    // Return on the focused button sends its clicked command, as a mouse click would.
    QTest::keyClick(window.Item(idc::NextButton), Qt::Key_Return);
    EXPECT_EQ(handler.Commands(), std::vector<std::uintptr_t>{MakeCommand(idc::NextButton, notify::Clicked)});
}

} // namespace
} // namespace zarvo
