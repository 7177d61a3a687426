#include "platform/qt/QtQuietRepaint.h"

#include "platform/qt/QtXcbConnection.h"

#include <QGuiApplication>
#include <sys/socket.h>

namespace zarvo {
namespace {

// Asked for; the kernel doubles it, within its own limit (at least 425,984
// bytes). A local socket counts as writable while no more than a quarter of
// its buffer is unread, so a repaint of 100 KB or so no longer holds up the
// request after it; the default lets barely 53 KB through.
constexpr int kDisplaySendBuffer = 256 * 1024;

} // namespace

void PrepareQuietRepaints() {
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
}

void WidenDisplaySocket() {
    xcb_connection_t* connection = QtXcbConnection();
    const int fd = connection != nullptr ? xcb_get_file_descriptor(connection) : -1;
    int size = 0;
    socklen_t length = sizeof size;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0 || size >= 2 * kDisplaySendBuffer) {
        return;
    }
    size = kDisplaySendBuffer;
    // A refusal leaves the default: repaints wait a little, nothing worse.
    (void)setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

} // namespace zarvo
