/*
 * Builds a Qt dialog from a DialogTemplate and connects it to a DialogHandler. Build turns the
 * template's dialog units into pixels from the dialog font's metrics and makes one widget per
 * control, keeping those with an id in items_ so that every id-based getter and setter can find
 * them. Qt signals and events become Messages passed through Deliver: commands for clicks and
 * changes, notifications carrying a stack NotifyHeader, and paint, mouse, show, hide and size
 * messages. Destroy, EndModal and the modalRunning_ flag work with the host's RunModal, which runs
 * exec. Controls given edges are moved in resizeEvent by how far the dialog has grown from its
 * built size.
 */
#include "platform/qt/QtDialogWindow.h"

#include "platform/qt/QtAccessibleRoles.h"
#include "platform/qt/QtClickLabel.h"
#include "platform/qt/QtImages.h"
#include "platform/qt/QtListView.h"
#include "platform/qt/QtManualRadioButton.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtUpDown.h"
#include "ui/AccessibleNames.h"
#include "ui/ControlIds.h"
#include "ui/WindowStyles.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>

namespace zarvo {
namespace {

// The side SetItemIcon uses when it is asked for size -1.
constexpr int kSmallIconSize = 16;

// Puts x in the low 16 bits and y in the next 16, each cut to 16 bits, so negative values keep
// their 16-bit two's-complement form: x=-1 and y=2 give 0x0002FFFF.
std::intptr_t MakePoint(int x, int y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                                      static_cast<std::uint16_t>(x));
}

// Keeps the application font and takes the template's face only if it is installed. The template's
// point size is applied in every case.
QFont DialogFont(const DialogTemplate& dialogTemplate) {
    // The Windows dialog faces are not on a Linux desktop; the desktop's own
    // face at the template's size looks at home there.
    QFont font = QApplication::font();
    const QString face = QString::fromUtf16(dialogTemplate.fontFace);
    if (QFontDatabase::families().contains(face)) {
        font.setFamily(face);
    }
    font.setPointSize(dialogTemplate.fontPointSize);
    return font;
}

// Decorative kinds. MakeControl makes them take no focus and, unless they have ss::Notify, lets
// clicks pass through them to the dialog.
bool IsTransparentStatic(ControlKind kind) {
    switch (kind) {
    case ControlKind::Text:
    case ControlKind::Icon:
    case ControlKind::GroupBox:
    case ControlKind::BlackFrame:
    case ControlKind::EtchedFrame:
    case ControlKind::EtchedHorizontalLine:
    case ControlKind::EtchedVerticalLine:
        return true;
    default:
        return false;
    }
}

} // namespace

// The owner becomes the QDialog parent. Build reads that parent to choose between Qt::Dialog and
// Qt::Window.
QtDialogWindow::QtDialogWindow(const DialogTemplate& dialogTemplate, DialogHandler& handler, QtDialogWindow* owner)
    : QDialog(owner), handler_(handler), templateId_(dialogTemplate.id) {
    InstallAccessibleRoles();
    setObjectName(QString::number(dialogTemplate.id));
    Build(dialogTemplate);
}

QtDialogWindow::~QtDialogWindow() = default;

void QtDialogWindow::Build(const DialogTemplate& dialogTemplate) {
    const std::uint32_t style = dialogTemplate.style;
    Qt::WindowFlags flags = parentWidget() != nullptr ? Qt::Dialog : Qt::Window;
    // All the bits of ws::Caption must be set. The system menu, minimise and maximise hints are
    // only looked at when the window has a caption.
    if ((style & ws::Caption) == ws::Caption) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if ((style & ws::SysMenu) != 0) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if ((style & ws::MinimizeBox) != 0) {
                flags |= Qt::WindowMinimizeButtonHint;
            }
            if ((style & ws::MaximizeBox) != 0) {
                flags |= Qt::WindowMaximizeButtonHint;
            }
        }
    } else {
        // A window with no caption gets no frame from the window manager.
        flags |= Qt::FramelessWindowHint;
    }
    if ((dialogTemplate.exStyle & wsex::Topmost) != 0) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    setWindowFlags(flags);
    setWindowTitle(QString::fromUtf16(dialogTemplate.caption));

    const QFont font = DialogFont(dialogTemplate);
    setFont(font);
    const QFontMetrics metrics(font);
    // The 52 letters give twice the average character width, and the +1 before halving rounds it
    // to the nearest pixel. A 364 px advance gives 364/26 = 14, then (14+1)/2 = 7 px. The floor of
    // 1 stops ToPixels from collapsing every size to 0.
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseWidth_ = std::max(1, (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2);
    baseHeight_ = std::max(1, metrics.height());

    // Each control receives the widget made before it, for radio grouping and the up-down buddy.
    QWidget* previous = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        previous = MakeControl(control, previous);
    }
    // Group boxes and frames come late in the tab order but lie beneath the
    // controls they surround.
    for (QObject* child : children()) {
        if (auto* widget = qobject_cast<QWidget*>(child);
            widget != nullptr && widget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            widget->lower();
        }
    }

    // The template's client size in pixels. Build sets initialSize_ before any resize here, so
    // every later resizeEvent measures growth from it.
    const QRect client = ToPixels(0, 0, dialogTemplate.width, dialogTemplate.height);
    initialSize_ = client.size();
    if (IsResizable(dialogTemplate)) {
        resize(initialSize_);
        setMinimumSize(initialSize_);
        setSizeGripEnabled(true);
    } else {
        // A fixed-size dialog never grows, so it has nothing to move.
        setFixedSize(initialSize_);
        followers_.clear();
    }
}

// X values are quarters of the base width and Y values eighths of the base height, and each is
// truncated. With bases of 7 and 16, x=10 gives 70/4 = 17 px and a height of 14 gives 28 px.
QRect QtDialogWindow::ToPixels(int x, int y, int width, int height) const {
    return QRect(x * baseWidth_ / 4, y * baseHeight_ / 8, width * baseWidth_ / 4, height * baseHeight_ / 8);
}

// Makes the widget, places it, sets its visibility, enabled state and focus, and registers it
// under its id. The widget it returns becomes the next control's previous.
QWidget* QtDialogWindow::MakeControl(const ControlTemplate& control, QWidget* previous) {
    const QString text = QString::fromUtf16(control.text);
    const int id = control.id;
    QWidget* widget = nullptr;
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto* button = new QPushButton(text, this);
        // Qt's auto-default would let a focused button take Enter on its own. keyPressEvent
        // applies its own rule instead, and only the template's default button is marked as
        // default.
        button->setAutoDefault(false);
        if (control.kind == ControlKind::DefaultPushButton) {
            button->setDefault(true);
            defaultButton_ = button;
        }
        connect(button, &QPushButton::clicked, this, [this, id] { DeliverCommand(id, notify::Clicked); });
        widget = button;
        break;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(text, this);
        connect(box, &QCheckBox::clicked, this, [this, id] { DeliverCommand(id, notify::Clicked); });
        widget = box;
        break;
    }
    case ControlKind::RadioButton: {
        // A radio button without the group style joins the group of the one before it.
        auto* before = dynamic_cast<QtManualRadioButton*>(previous);
        // A button with ws::Group starts a new group. The new button joins the previous one's
        // group only if that previous widget is a QtManualRadioButton.
        auto* radio = new QtManualRadioButton(this, (control.style & ws::Group) != 0 ? nullptr : before);
        radio->setText(text);
        connect(radio, &QRadioButton::clicked, this, [this, id] { DeliverCommand(id, notify::Clicked); });
        widget = radio;
        break;
    }
    case ControlKind::ListBox: {
        auto* list = new QListWidget(this);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSortingEnabled(false);
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, id] { DeliverCommand(id, notify::ListDoubleClick); });
        widget = list;
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(this);
        combo->setEditable(false);
        // activated comes from a user's choice, not from setCurrentIndex, so selections the
        // program makes itself send no ComboSelChange.
        connect(combo, &QComboBox::activated, this, [this, id] { DeliverCommand(id, notify::ComboSelChange); });
        widget = combo;
        break;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, this);
        edit->setReadOnly((control.style & es::ReadOnly) != 0);
        // Every change of the text is told, the program's own included.
        connect(edit, &QLineEdit::textChanged, this, [this, id] { DeliverCommand(id, notify::EditChange); });
        widget = edit;
        break;
    }
    case ControlKind::UpDown: {
        auto* upDown = new QtUpDown(this, [this, id](int) {
            // The handler may refuse a step by answering non-zero.
            return DeliverNotify(id, notify::UpDownDelta) == 0;
        });
        // The up-down is tied to its buddy only when the control just before it is a line edit and
        // the template asks for uds::AutoBuddy.
        if (auto* buddy = dynamic_cast<QLineEdit*>(previous);
            buddy != nullptr && (control.style & uds::AutoBuddy) != 0) {
            upDown->SetBuddy(buddy);
        }
        widget = upDown;
        break;
    }
    case ControlKind::Text: {
        QLabel* label = nullptr;
        if ((control.style & ss::Notify) != 0) {
            label = new QtClickLabel(this, [this, id] { DeliverCommand(id, notify::Clicked); });
        } else {
            label = new QLabel(this);
        }
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        // The low five style bits choose the static type. Only ss::Left and ss::Center wrap, and
        // every other type shows one left-aligned line.
        const std::uint32_t type = control.style & 0x1F;
        label->setAlignment((type == ss::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        label->setWordWrap(type == ss::Left || type == ss::Center);
        widget = label;
        break;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(this);
        // Icons are drawn at least 32 px square, or larger if the stored image is larger.
        const int size = std::max(32, QtImages::StoredIconSize(control.iconId));
        label->setPixmap(QtImages::Icon(control.iconId).pixmap(size, size));
        widget = label;
        break;
    }
    case ControlKind::GroupBox:
        widget = new QGroupBox(text, this);
        break;
    case ControlKind::BlackFrame:
    case ControlKind::EtchedFrame:
    case ControlKind::EtchedHorizontalLine:
    case ControlKind::EtchedVerticalLine: {
        auto* frame = new QFrame(this);
        if (control.kind == ControlKind::BlackFrame) {
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            QPalette palette = frame->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            frame->setPalette(palette);
        } else if (control.kind == ControlKind::EtchedFrame) {
            frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        } else {
            frame->setFrameStyle((control.kind == ControlKind::EtchedHorizontalLine ? QFrame::HLine : QFrame::VLine) |
                                 QFrame::Sunken);
        }
        widget = frame;
        break;
    }
    case ControlKind::ListView: {
        widget = new QtListView(this, [this, id](int code) { DeliverNotify(id, code); });
        break;
    }
    }

    QRect place = ToPixels(control.x, control.y, control.width, control.height);
    if (control.kind == ControlKind::EtchedHorizontalLine) {
        // A thin line from the template still gets two pixels, so the sunken line has room to
        // draw.
        place.setHeight(std::max(place.height(), 2));
    } else if (control.kind == ControlKind::EtchedVerticalLine) {
        place.setWidth(std::max(place.width(), 2));
    } else if (control.kind == ControlKind::ComboBox) {
        // The template's height includes the dropped-down list.
        place.setHeight(ToPixels(0, 0, 0, 14).height());
    }
    widget->setGeometry(place);
    // The control is shown only if the template sets ws::Visible, and it is disabled if the
    // template sets ws::Disabled.
    widget->setVisible((control.style & ws::Visible) != 0);
    widget->setEnabled((control.style & ws::Disabled) == 0);
    // Statics without Notify are click-through and take no focus. Statics with Notify receive
    // clicks but still take no focus.
    if (IsTransparentStatic(control.kind) && (control.style & ss::Notify) == 0) {
        // Like the platform's static controls: clicks reach the dialog.
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->setFocusPolicy(Qt::NoFocus);
    } else if (IsTransparentStatic(control.kind)) {
        widget->setFocusPolicy(Qt::NoFocus);
    } else if (control.kind == ControlKind::RadioButton) {
        // Its focus follows its check (QtManualRadioButton).
    } else {
        // Only ws::TabStop controls can be reached with Tab. The rest take focus only on a click.
        widget->setFocusPolicy((control.style & ws::TabStop) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // Controls with idc::Static are not registered, so Item returns null for them and every
    // id-based call ignores them. A repeated id replaces the earlier widget in items_.
    if (id != idc::Static) {
        widget->setObjectName(QString::number(id));
        items_[id] = widget;
        NameItem(id);
    }
    if (control.edges != follow::None) {
        // QRect's right and bottom are the last pixel inside; a ControlPlace's lie just outside.
        followers_.push_back({widget,
                              {place.left(), place.top(), place.left() + place.width(), place.top() + place.height()},
                              control.edges});
    }
    return widget;
}

// Null for an id that was never registered.
QWidget* QtDialogWindow::Item(int id) const {
    const auto found = items_.find(id);
    return found == items_.end() ? nullptr : found->second;
}

// Walks up from the focused widget towards the dialog and checks each ancestor against items_.
// Returns 0 when the focus is outside every registered control.
int QtDialogWindow::FocusedItem() const {
    // The focus may rest on a part of a control (a spin box's line edit).
    for (const QWidget* widget = QApplication::focusWidget(); widget != nullptr && widget != this;
         widget = widget->parentWidget()) {
        for (const auto& [id, item] : items_) {
            if (item == widget) {
                return id;
            }
        }
    }
    return 0;
}

// After Destroy, the handler is no longer called and false is returned. The answer is 0 unless the
// handler sets it, and it is copied out only if result is given.
bool QtDialogWindow::Deliver(const Message& message, std::intptr_t* result) {
    if (destroyed_) {
        return false;
    }
    std::intptr_t answer = 0;
    const bool handled = handler_.HandleMessage(*this, message, &answer);
    if (result != nullptr) {
        *result = answer;
    }
    return handled;
}

void QtDialogWindow::DeliverCommand(int id, int code) {
    Deliver(Message{msg::Command, MakeCommand(id, code), 0});
}

// The header lives on this stack frame, so it is valid only while the handler runs. Its sender is
// null for an unregistered id.
std::intptr_t QtDialogWindow::DeliverNotify(int id, int code) {
    QWidget* from = Item(id);
    NotifyHeader header{from, static_cast<std::uintptr_t>(id), static_cast<unsigned>(code)};
    std::intptr_t answer = 0;
    Deliver(Message{msg::Notify, static_cast<std::uintptr_t>(id), reinterpret_cast<std::intptr_t>(&header)}, &answer);
    return answer;
}

// --- The window.

void QtDialogWindow::Show(ShowCommand command) {
    switch (command) {
    case ShowCommand::Hide:
        hide();
        break;
    case ShowCommand::ShowNormal:
    case ShowCommand::Restore:
        showNormal();
        break;
    case ShowCommand::Show:
    case ShowCommand::ShowDefault:
        show();
        break;
    case ShowCommand::Minimize:
        showMinimized();
        break;
    case ShowCommand::ShowMinNoActive: {
        // The window is minimised without being activated, and the earlier
        // WA_ShowWithoutActivating setting is then restored.
        const bool quiet = testAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_ShowWithoutActivating);
        showMinimized();
        setAttribute(Qt::WA_ShowWithoutActivating, quiet);
        break;
    }
    }
}

// Owned windows are destroyed first. The handler receives msg::Destroy before destroyed_ is set,
// so anything it delivers during that call still arrives; from then on Deliver drops messages. A
// running exec is ended with result 0.
void QtDialogWindow::Destroy() {
    if (destroyed_) {
        return;
    }
    // The windows it owns go first, as their owner's end takes them along.
    for (QtDialogWindow* owned : findChildren<QtDialogWindow*>(Qt::FindDirectChildrenOnly)) {
        owned->Destroy();
    }
    std::intptr_t ignored = 0;
    handler_.HandleMessage(*this, Message{msg::Destroy, 0, 0}, &ignored);
    destroyed_ = true;
    hide();
    if (modalRunning_) {
        QDialog::done(0);
    }
    // Later, because the call may come from inside one of this window's own events.
    deleteLater();
}

// Called before exec starts (during msg::InitDialog, for example), it only records the result.
// RunModal then sees endModalAsked and never enters the loop.
void QtDialogWindow::EndModal(int result) {
    endModalAsked_ = true;
    modalResult_ = result;
    if (modalRunning_) {
        QDialog::done(result);
    }
}

void QtDialogWindow::SetTitle(WStringView title) {
    setWindowTitle(ToQString(title));
}

void QtDialogWindow::CenterOnOwnerOrScreen() {
    QWidget* owner = parentWidget();
    QRect area;
    // Centres over the owner only while the owner is shown and not minimised. Otherwise it uses
    // the available area of the owner's screen, this window's screen or the primary screen, and
    // stays where it is if there is none.
    if (owner != nullptr && owner->isVisible() && !owner->isMinimized()) {
        area = owner->frameGeometry();
    } else {
        QScreen* screen = owner != nullptr ? owner->screen() : this->screen();
        if (screen == nullptr) {
            screen = QGuiApplication::primaryScreen();
        }
        if (screen == nullptr) {
            return;
        }
        area = screen->availableGeometry();
    }
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void QtDialogWindow::BringToForeground() {
    // Like the platform's foreground call: a hidden window stays hidden and a
    // minimised one minimised (window managers restore a window asked to be
    // active); restoring is the caller's own step.
    if (isHidden() || isMinimized()) {
        return;
    }
    raise();
    activateWindow();
}

// --- Any control.

void QtDialogWindow::SetItemText(int id, WStringView text) {
    // Widget types are tried in this order. For a combo box, the text selects the matching item,
    // and a text with no match clears the selection through index -1. A link label's HTML is then
    // rebuilt from its stored text.
    const QString value = ToQString(text);
    if (auto* button = As<QAbstractButton>(id)) {
        button->setText(value);
    } else if (auto* label = As<QLabel>(id)) {
        label->setText(value);
        if (links_.count(id) != 0) {
            SetLinkText(id);
        }
    } else if (auto* edit = As<QLineEdit>(id)) {
        edit->setText(value);
    } else if (auto* group = As<QGroupBox>(id)) {
        group->setTitle(value);
    } else if (auto* combo = As<QComboBox>(id)) {
        combo->setCurrentIndex(combo->findText(value));
    }
    NameItem(id);
}

// Gives an accessible name only to buttons, line edits, combo boxes, item views and up-downs. Only
// a button adds its own text as the caption. The name is set only when it changes.
void QtDialogWindow::NameItem(int id) {
    QWidget* widget = Item(id);
    // Labels, frames and group boxes are read by their own text.
    QString caption;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        caption = button->text();
    } else if (widget == nullptr || (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget) &&
                                     !qobject_cast<QAbstractItemView*>(widget) && !dynamic_cast<QtUpDown*>(widget))) {
        return;
    }
    const auto icon = icons_.find(id);
    const QString name =
        ToQString(AccessibleName(templateId_, id, FromQString(caption), icon != icons_.end() ? icon->second : 0));
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // On the Linux accessibility bus a combo box's name is its value; a
        // screen reader says the label that names it as its buddy. The group
        // box around it is no such label, so it gets one that is never shown.
        auto* label = combo->property("zarvoLabel").value<QLabel*>();
        // The hidden label is made once per combo box and is found again through the zarvoLabel
        // property.
        if (label == nullptr) {
            label = new QLabel(this);
            label->hide();
            label->setBuddy(combo);
            combo->setProperty("zarvoLabel", QVariant::fromValue(label));
        }
        label->setText(name);
    }
}

WString QtDialogWindow::ItemText(int id) const {
    if (auto* button = As<QAbstractButton>(id)) {
        return FromQString(button->text());
    }
    if (auto* label = As<QLabel>(id)) {
        // A link label returns the raw text kept in zarvoText, with its <a> tags, not the HTML it
        // shows.
        const auto link = links_.find(id);
        return FromQString(link != links_.end() ? label->property("zarvoText").toString() : label->text());
    }
    if (auto* edit = As<QLineEdit>(id)) {
        return FromQString(edit->text());
    }
    if (auto* group = As<QGroupBox>(id)) {
        return FromQString(group->title());
    }
    if (auto* combo = As<QComboBox>(id)) {
        return FromQString(combo->currentText());
    }
    return {};
}

void QtDialogWindow::ShowItem(int id, bool visible) {
    if (QWidget* widget = Item(id)) {
        widget->setVisible(visible);
    }
}

bool QtDialogWindow::IsItemVisible(int id) const {
    const QWidget* widget = Item(id);
    // Reports the control's own hidden flag, so it can be true while the dialog itself is hidden.
    return widget != nullptr && !widget->isHidden();
}

void QtDialogWindow::EnableItem(int id, bool enabled) {
    if (QWidget* widget = Item(id)) {
        widget->setEnabled(enabled);
    }
}

bool QtDialogWindow::IsItemEnabled(int id) const {
    const QWidget* widget = Item(id);
    return widget != nullptr && widget->isEnabled();
}

void QtDialogWindow::SetItemIcon(int id, int iconId, int size) {
    const QIcon icon = QtImages::Icon(iconId);
    // A size of -1 means the small 16 px icon. A size of 0 or below means the icon's stored size.
    int side = size == -1 ? kSmallIconSize : size;
    if (side <= 0) {
        side = QtImages::StoredIconSize(iconId);
    }
    if (auto* button = As<QAbstractButton>(id)) {
        button->setIcon(icon);
        // The platform draws a large icon clipped to its button; here it is shrunk to fit.
        const QSize room = button->size() - QSize(4, 4);
        button->setIconSize(QSize(side, side).boundedTo(room.expandedTo(QSize(8, 8))));
    } else if (auto* label = As<QLabel>(id)) {
        // A null icon clears the picture.
        label->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(side, side));
    }
    // Kept so that NameItem can include the icon in the accessible name.
    icons_[id] = iconId;
    NameItem(id);
}

bool QtDialogWindow::SetItemFont(int id, const FontRequest& request) {
    QWidget* widget = Item(id);
    if (widget == nullptr) {
        return false;
    }
    QFont font = this->font();
    if (!request.face.empty()) {
        const QString face = ToQString(request.face);
        // A face that is not installed leaves the widget's font unchanged and returns false.
        if (!QFontDatabase::families().contains(face)) {
            return false;
        }
        font = QFont(face, request.pointSize > 0 ? request.pointSize : font.pointSize());
    } else {
        if (request.pixelHeight > 0) {
            // The request is a cell height; the pixel size Qt takes is the em height.
            font.setPixelSize(request.pixelHeight);
            const int cell = QFontMetrics(font).height();
            if (cell > 0 && cell != request.pixelHeight) {
                // The size is scaled so that the cell height matches the request. Asking for 20
                // gives a 24 px cell at pixel size 20, so the size becomes 20*20/24 = 16.
                font.setPixelSize(std::max(1, request.pixelHeight * request.pixelHeight / cell));
            }
        }
        if (request.averageWidth > 0) {
            const int natural = QFontMetrics(font).averageCharWidth();
            if (natural > 0) {
                // The stretch is a percentage of the natural width: asking for 6 where the font
                // gives 8 yields 75. It is kept between 1 and 4000.
                font.setStretch(std::clamp(100 * request.averageWidth / natural, 1, 4000));
            }
        }
    }
    widget->setFont(font);
    return true;
}

ScreenRect QtDialogWindow::ItemScreenRect(int id) const {
    const QWidget* widget = Item(id);
    if (widget == nullptr) {
        return {};
    }
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    // The right and bottom edges lie just outside the control, as left plus width and top plus
    // height.
    return {topLeft.x(), topLeft.y(), topLeft.x() + widget->width(), topLeft.y() + widget->height()};
}

// --- Check boxes and radio buttons.

void QtDialogWindow::SetCheck(int id, bool checked) {
    if (auto* button = As<QAbstractButton>(id)) {
        // setChecked does not emit clicked, so no command is delivered.
        button->setChecked(checked);
    }
}

bool QtDialogWindow::IsChecked(int id) const {
    const auto* button = As<QAbstractButton>(id);
    return button != nullptr && button->isChecked();
}

// --- List boxes.

int QtDialogWindow::ListCount(int id) const {
    const auto* list = As<QListWidget>(id);
    return list != nullptr ? list->count() : 0;
}

WString QtDialogWindow::ListText(int id, int index) const {
    const auto* list = As<QListWidget>(id);
    const QListWidgetItem* item = list != nullptr ? list->item(index) : nullptr;
    return item != nullptr ? FromQString(item->text()) : WString();
}

void QtDialogWindow::ListInsert(int id, int index, WStringView text) {
    if (auto* list = As<QListWidget>(id)) {
        // A negative or too-large index adds the text at the end.
        list->insertItem(index < 0 || index > list->count() ? list->count() : index, ToQString(text));
    }
}

void QtDialogWindow::ListDelete(int id, int index) {
    if (auto* list = As<QListWidget>(id)) {
        // An invalid index takes nothing, and deleting the resulting null has no effect.
        delete list->takeItem(index);
    }
}

void QtDialogWindow::ListReset(int id) {
    if (auto* list = As<QListWidget>(id)) {
        list->clear();
    }
}

int QtDialogWindow::ListSelection(int id) const {
    const auto* list = As<QListWidget>(id);
    if (list == nullptr) {
        return -1;
    }
    const auto selected = list->selectedItems();
    // The row of the first selected item, or -1 if nothing is selected.
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

void QtDialogWindow::ListSetSelection(int id, int index) {
    if (auto* list = As<QListWidget>(id)) {
        // An out-of-range index clears both the selection and the current row.
        if (index < 0 || index >= list->count()) {
            list->clearSelection();
            list->setCurrentRow(-1);
        } else {
            list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
            list->scrollToItem(list->item(index));
        }
    }
}

// --- Combo boxes.

void QtDialogWindow::ComboInsert(int id, int index, WStringView text) {
    if (auto* combo = As<QComboBox>(id)) {
        const int current = combo->currentIndex();
        combo->insertItem(index < 0 || index > combo->count() ? combo->count() : index, ToQString(text));
        // A list gains no selection by growing.
        if (current == -1) {
            combo->setCurrentIndex(-1);
        }
    }
}

int QtDialogWindow::ComboCount(int id) const {
    const auto* combo = As<QComboBox>(id);
    return combo != nullptr ? combo->count() : 0;
}

void QtDialogWindow::ComboSetSelection(int id, int index) {
    if (auto* combo = As<QComboBox>(id)) {
        // Any index outside the items clears the selection.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
}

int QtDialogWindow::ComboSelection(int id) const {
    const auto* combo = As<QComboBox>(id);
    return combo != nullptr ? combo->currentIndex() : -1;
}

// --- Up-down controls.

void QtDialogWindow::UpDownSetRange(int id, int lowest, int highest) {
    if (auto* upDown = As<QtUpDown>(id)) {
        upDown->SetRange(lowest, highest);
    }
}

void QtDialogWindow::UpDownSetPos(int id, int position) {
    if (auto* upDown = As<QtUpDown>(id)) {
        upDown->SetPos(position);
    }
}

int QtDialogWindow::UpDownPos(int id) const {
    const auto* upDown = As<QtUpDown>(id);
    return upDown != nullptr ? upDown->Pos() : 0;
}

void QtDialogWindow::EditSetLimit(int id, int characters) {
    if (auto* edit = As<QLineEdit>(id)) {
        // A limit of 0 or below gives the 32767 maximum.
        edit->setMaxLength(characters > 0 ? characters : 32767);
    }
}

// --- List views.

void QtDialogWindow::ListViewSetColumns(int id, const std::vector<ListColumn>& columns) {
    if (auto* view = As<QtListView>(id)) {
        view->SetColumns(columns);
    }
}

void QtDialogWindow::ListViewFitColumn(int id, int column, WStringView widestText) {
    if (auto* view = As<QtListView>(id)) {
        view->FitColumn(column, ToQString(widestText));
    }
}

void QtDialogWindow::ListViewSetRowSource(int id, std::function<WString(int, int)> source) {
    if (auto* view = As<QtListView>(id)) {
        view->model().SetSource(std::move(source));
    }
}

void QtDialogWindow::ListViewSetRowCount(int id, int rows) {
    if (auto* view = As<QtListView>(id)) {
        view->model().SetRowCount(rows);
    }
}

int QtDialogWindow::ListViewRowCount(int id) const {
    auto* view = As<QtListView>(id);
    // An empty parent index counts the top-level rows.
    return view != nullptr ? view->model().rowCount({}) : 0;
}

void QtDialogWindow::ListViewSetRowSelected(int id, int row, bool selected) {
    if (auto* view = As<QtListView>(id)) {
        view->SetRowSelected(row, selected);
    }
}

bool QtDialogWindow::ListViewIsRowSelected(int id, int row) const {
    const auto* view = As<QtListView>(id);
    return view != nullptr && view->IsRowSelected(row);
}

void QtDialogWindow::ListViewSetSelectionMark(int id, int row) {
    if (auto* view = As<QtListView>(id)) {
        view->SetSelectionMark(row);
    }
}

int QtDialogWindow::ListViewSelectionMark(int id) const {
    const auto* view = As<QtListView>(id);
    return view != nullptr ? view->SelectionMark() : -1;
}

// --- Tips, links and pictures.

void QtDialogWindow::AddTip(int id, WStringView text) {
    if (QWidget* widget = Item(id)) {
        // Plain text, so that "\n" breaks the line and "&" shows as itself.
        widget->setToolTip(ToQString(text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
        // A click-through widget gets no hover events, so its tip would never appear. From now on
        // it also takes its own clicks.
        if (widget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            widget->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        }
    }
}

void QtDialogWindow::MakeLink(int id, WStringView target, std::uint32_t rgb, bool tipShowsTarget) {
    auto* label = As<QLabel>(id);
    if (label == nullptr) {
        return;
    }
    links_[id] = Link{ToQString(target), QColor::fromRgb(rgb).name()};
    SetLinkText(id);
    // A link keeps to its one line; what does not fit is cut off, as the platform's static text does.
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(tipShowsTarget ? ToQString(target) : QString());
    // Drops the connection from any earlier call, so a link opens only once. The handler looks the
    // target up at click time, so a later MakeLink changes where the link goes.
    disconnect(label, &QLabel::linkActivated, nullptr, nullptr);
    connect(label, &QLabel::linkActivated, this, [this, id] {
        const auto link = links_.find(id);
        if (link != links_.end()) {
            QDesktopServices::openUrl(QUrl(link->second.target));
        }
    });
}

void QtDialogWindow::SetLinkText(int id) {
    auto* label = As<QLabel>(id);
    const Link& link = links_.at(id);
    // The text keeps its tags; only what stands between them is drawn as the link.
    QString text = label->textFormat() == Qt::RichText ? label->property("zarvoText").toString() : label->text();
    label->setProperty("zarvoText", text);
    QString html;
    // Only the first <a>…</a> pair is matched, ignoring case, and everything around it is escaped.
    // "See <a>help</a>." becomes "See ", a coloured anchor "help", then ".". Without a pair, the
    // whole text is escaped and there is no link.
    const int open = text.indexOf(QLatin1String("<a>"), 0, Qt::CaseInsensitive);
    const int close = open < 0 ? -1 : text.indexOf(QLatin1String("</a>"), open + 3, Qt::CaseInsensitive);
    if (open >= 0 && close >= 0) {
        html = text.left(open).toHtmlEscaped() + QStringLiteral("<a href=\"#\" style=\"color:%1\">").arg(link.colour) +
               text.mid(open + 3, close - open - 3).toHtmlEscaped() + QStringLiteral("</a>") +
               text.mid(close + 4).toHtmlEscaped();
    } else {
        html = text.toHtmlEscaped();
    }
    label->setTextFormat(Qt::RichText);
    label->setText(html);
}

void QtDialogWindow::PaintBitmap(int bitmapId, int x, int y, std::uint32_t transparentRgb) {
    // Drawing works only while paintEvent is delivering msg::Paint. Calls at any other time do
    // nothing.
    if (painter_ == nullptr) {
        return;
    }
    QImage picture = QtImages::Bitmap(bitmapId).convertToFormat(QImage::Format_ARGB32);
    // Only fully opaque pixels that exactly match the colour are cleared: 0xFF00FF matches
    // 0xFFFF00FF and nothing else.
    const QRgb clear = 0xFF000000u | (transparentRgb & 0xFFFFFFu);
    for (int row = 0; row < picture.height(); ++row) {
        auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(row));
        for (int column = 0; column < picture.width(); ++column) {
            if (pixels[column] == clear) {
                pixels[column] = 0;
            }
        }
    }
    painter_->drawImage(QPoint(x, y), picture);
}

// --- Native events.

void QtDialogWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    // The painter lives on this stack frame, so painter_ is cleared once the handler returns.
    painter_ = &painter;
    Deliver(Message{msg::Paint, 0, 0});
    painter_ = nullptr;
}

void QtDialogWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // The position is in this dialog's coordinates, packed by MakePoint. Other buttons are
        // accepted without a message.
        Deliver(Message{msg::LButtonDown, 1, MakePoint(at.x(), at.y())});
    } else if (event->button() == Qt::RightButton) {
        Deliver(Message{msg::RButtonDown, 2, MakePoint(at.x(), at.y())});
    }
    event->accept();
}

void QtDialogWindow::closeEvent(QCloseEvent* event) {
    // The close box is the cancel command; the handler decides what closes.
    event->ignore();
    DeliverCommand(cmd::Cancel, notify::Clicked);
}

void QtDialogWindow::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control left alone: Esc cancels, Enter is the default button's.
    switch (event->key()) {
    case Qt::Key_Escape:
        // This runs in place of QDialog's handler, so Escape never rejects or hides the dialog on
        // its own.
        DeliverCommand(cmd::Cancel, notify::Clicked);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // As in the platform's dialogs, a push button with the focus stands in
        // for the default one, so that the keyboard can press every button.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
            focused != nullptr && focused->isVisible() && focused->isEnabled()) {
            // Clicking emits clicked, which delivers the button's own command.
            focused->click();
        } else if (defaultButton_ == nullptr) {
            // A dialog without a default button sends cmd::Ok. A default button that is hidden or
            // disabled makes Enter do nothing.
            DeliverCommand(cmd::Ok, notify::Clicked);
        } else if (defaultButton_->isVisible() && defaultButton_->isEnabled()) {
            defaultButton_->click();
        }
        break;
    default:
        // QDialog's own key handling is skipped. The ignored key goes on to the parent widget, as
        // Qt passes ignored events.
        event->ignore();
        return;
    }
    event->accept();
}

// Shown, hidden and minimised as Windows tells a dialog, so that a dialog can
// stop work that only matters while someone sees it.
void QtDialogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // wParam is 1 when the dialog is shown and 0 when it is hidden.
    Deliver(Message{msg::ShowWindow, 1, 0});
}

void QtDialogWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    Deliver(Message{msg::ShowWindow, 0, 0});
}

void QtDialogWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // wParam is msg::SizeMinimized while the dialog is minimised and 0 for any other state. No
        // size is sent.
        Deliver(Message{msg::Size, isMinimized() ? msg::SizeMinimized : 0, 0});
    }
}

void QtDialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // initialSize_ stays empty until Build sets it. A template of zero width or height keeps it
    // empty, and then no control ever follows.
    if (initialSize_.isEmpty()) {
        return; // still being built
    }
    // A dialog built at 300×200 and now 340×260 has grown by 40×60. Each follower is placed from
    // its position at build time, so the moves do not add up over repeated resizes.
    const QSize grown = size() - initialSize_;
    for (const Follower& follower : followers_) {
        const ControlPlace place = FollowDialogSize(follower.made, follower.edges, grown.width(), grown.height());
        follower.widget->setGeometry(place.left, place.top, place.right - place.left, place.bottom - place.top);
    }
}

} // namespace zarvo
