// The Linux program's entry: the Qt application on this (the user-interface)
// thread, the platform objects, and the portable run, whose result is the
// exit code.
#include "app/ExitCodes.h"
#include "app/ProgramServices.h"
#include "app/RemoteCommand.h"
#include "app/RunProgram.h"
#include "app/StartSwitch.h"
#include "common/Clock.h"
#include "common/Product.h"
#include "platform/Desktop.h"
#include "platform/DirectoryReader.h"
#include "platform/FileOps.h"
#include "platform/PlatformFactory.h"
#include "platform/linux/desktops/layershell/LayerKeeper.h"
#include "platform/linux/desktops/plasma/PlasmaDesktop.h"
#include "platform/linux/session/DesktopNotification.h"
#include "platform/linux/session/DisplayProbe.h"
#include "platform/linux/session/RuntimeDirectory.h"
#include "platform/linux/session/SessionWakeWatch.h"
#include "platform/linux/session/SignalPipe.h"
#include "platform/qt/QtDialogHost.h"
#include "platform/qt/QtQuietRepaint.h"
#include "platform/qt/QtUserInterface.h"

#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kNoDisplay[] = "no display to show its windows on (neither Wayland nor X11 is reachable)";

// Where a start without a display is told: on the terminal or in the
// session's log, and as a notification where the session has a service for
// them (a login start on a session whose display went away). Then the end.
[[noreturn]] void EndWithoutDisplay() {
    std::fprintf(stderr, "%s: %s\n", ZARVO_PRODUCT_NAME, kNoDisplay);
    std::fflush(stderr);
    zarvo::DesktopNotification::Send(ZARVO_APPLICATION_ID, ZARVO_PRODUCT_NAME, kNoDisplay);
    std::fflush(nullptr);
    std::_Exit(zarvo::exitcode::NoDisplay);
}

// While QApplication opens the display: Qt's fatal message there means it
// found none it could use after all, and would abort.
QtMessageHandler qtHandler = nullptr;
void EndOnFatalOpen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        EndWithoutDisplay();
    }
    if (qtHandler != nullptr) {
        qtHandler(type, context, text);
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace zarvo;
    // The process that keeps our background up after we end: no window, no
    // settings, no instance of the program.
    if (argc > 1 && std::string_view(argv[1]) == LayerKeeper::kSwitch) {
        return LayerKeeper::Main(argc - 2, argv + 2);
    }
    // Started again as the same binary, even one replaced on disk meanwhile.
    LayerKeeper::ServedBy("/proc/self/exe");
    // A command to the running instance, --help and --version need no
    // display: they are served before Qt looks for one.
    const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.action != ParsedCommandLine::Action::Run) {
        std::string out;
        std::string err;
        const int code = RunCommandLine(parsed, *CreateInstanceGuard(), out, err);
        std::fputs(out.c_str(), stdout);
        std::fputs(err.c_str(), stderr);
        return code;
    }
    // How sessions, `kill`, `systemctl --user stop` and Ctrl+C end a program:
    // for us each is the end of the session.
    SignalPipe endSignals({SIGTERM, SIGHUP, SIGINT});
    ProvideRuntimeDirectory();
    if (!DisplayProbe::AnyReachable(std::vector<std::string>(argv + 1, argv + argc))) {
        EndWithoutDisplay();
    }
    PrepareQuietRepaints();
    // Qt takes its own options (-platform, -display, ...) out of the arguments.
    qtHandler = qInstallMessageHandler(EndOnFatalOpen);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtHandler);
    WidenDisplaySocket();
    QApplication::setApplicationName(QStringLiteral(ZARVO_PRODUCT_NAME));
    QApplication::setDesktopFileName(QStringLiteral(ZARVO_APPLICATION_ID));

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }

    const auto registry = CreateUserRegistry();
    const auto system = CreateSystemInfo();
    const auto guard = CreateInstanceGuard();
    PlasmaDesktop::Provide();
    const auto desktop = CreateDesktop();
    const auto files = CreateFileOps();
    const auto reader = CreateDirectoryReader();
    QtUserInterface ui;
    QtDialogHost host;
    std::unique_ptr<QSocketNotifier> endNotifier;
    if (endSignals.fd() >= 0) {
        endNotifier = std::make_unique<QSocketNotifier>(endSignals.fd(), QSocketNotifier::Read);
        QObject::connect(endNotifier.get(), &QSocketNotifier::activated, [&endSignals, &host] {
            endSignals.Take();
            host.EndSession();
        });
    }
    // Monitors that come, go or move, as the X server (RandR) or the
    // compositor (its outputs) tells Qt.
    const auto watchScreen = [&host](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, [&host] { host.ScreensChanged(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
    QObject::connect(qApp, &QGuiApplication::screenAdded, [&host, watchScreen](QScreen* screen) {
        watchScreen(screen);
        host.ScreensChanged();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, [&host] { host.ScreensChanged(); });
    // Heard on the watch's thread, told to the windows on theirs.
    SessionWakeWatch wakeWatch([&host] { host.dispatcher().Post([&host] { host.SessionResumed(); }); });
    ProgramServices services{*registry, *system, *guard, *desktop, *files, *reader, ui, host, SystemClock()};
    return RunProgram(services, CommandLineFromArguments(arguments));
}
