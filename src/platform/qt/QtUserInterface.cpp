#include "platform/qt/QtUserInterface.h"

#include "platform/qt/QtDialogWindow.h"
#include "platform/qt/QtText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace zarvo {
namespace {

QWidget* WidgetOf(DialogWindow* owner) {
    auto* window = dynamic_cast<QtDialogWindow*>(owner);
    return window != nullptr && !window->destroyed() ? window : nullptr;
}

QMessageBox::Icon IconOf(unsigned flags) {
    switch (flags & 0xF0u) {
    case mb::IconError:
        return QMessageBox::Critical;
    case mb::IconQuestion:
        return QMessageBox::Question;
    case mb::IconWarning:
        return QMessageBox::Warning;
    case mb::IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Paths cross to Qt as the bytes of the file system, so a name that is not
// valid UTF-8 still reaches the right file.
QString PathToQString(WStringView path) {
    return QFile::decodeName(QByteArray::fromStdString(ToUtf8(path)));
}

WString PathFromQString(const QString& path) {
    return FromUtf8(QFile::encodeName(path).toStdString());
}

} // namespace

int QtUserInterface::ShowMessage(DialogWindow* owner, WStringView text, WStringView caption, unsigned flags) {
    if (QThread::currentThread() == qApp->thread()) {
        return ShowMessageHere(owner, text, caption, flags);
    }
    int answer = answer::Cancel;
    const WString ownText(text);
    const WString ownCaption(caption);
    QMetaObject::invokeMethod(
        qApp, [&] { answer = ShowMessageHere(owner, ownText, ownCaption, flags); }, Qt::BlockingQueuedConnection);
    return answer;
}

int QtUserInterface::ShowMessageHere(DialogWindow* owner, WStringView text, WStringView caption, unsigned flags) {
    const bool yesNo = (flags & 0xFu) == mb::YesNo;
    // A hidden or minimised owner (the program in the tray, or a login start)
    // has no place on the screen to centre on: the box goes to the middle of
    // the screen instead of a corner.
    QWidget* parent = WidgetOf(owner);
    const bool ownerShown = parent != nullptr && parent->isVisible() && !parent->isMinimized();
    QMessageBox box(IconOf(flags), ToQString(caption), ToQString(text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    if (!ownerShown) {
        // Its size is known only once it is shown, so it moves right after.
        QTimer::singleShot(0, &box, [&box] {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QRect frame = box.frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                box.move(frame.topLeft());
            }
        });
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return answer::Yes;
    case QMessageBox::No:
        return answer::No;
    case QMessageBox::Ok:
        return answer::Ok;
    default:
        // Closed without a button: a question counts as No.
        return yesNo ? answer::No : answer::Ok;
    }
}

std::optional<WString> QtUserInterface::BrowseForFolder(DialogWindow* owner, WStringView title) {
    const QString folder = QFileDialog::getExistingDirectory(WidgetOf(owner), ToQString(title));
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return PathFromQString(folder);
}

std::optional<WString> QtUserInterface::AskSaveFile(DialogWindow* owner, const SaveFileRequest& request) {
    QFileDialog dialog(WidgetOf(owner));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString filter = ToQString(request.filterName);
    if (!filter.contains(QLatin1Char('('))) {
        filter += QStringLiteral(" (%1)").arg(ToQString(request.filterPattern));
    }
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(ToQString(request.defaultExtension));
    dialog.selectFile(ToQString(request.initialName));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return PathFromQString(dialog.selectedFiles().front());
}

bool QtUserInterface::OpenPath(WStringView path) {
    // A local file URL: the desktop opens it with its own program, no shell
    // between. False when no opener (xdg-open, the portal) could be started.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(PathToQString(path)));
}

} // namespace zarvo
