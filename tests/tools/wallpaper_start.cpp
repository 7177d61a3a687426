// Does what the program does at start and on its first change, through the
// desktop of the session it runs in, then waits to be killed: the
// wallpaper state is recorded, the picture given as argument is set, and
// "ready" is printed.
#include "platform/Desktop.h"
#ifdef ZARVO_HAVE_PLASMA
#include "platform/linux/desktops/plasma/PlasmaDesktop.h"
#endif

#include <csignal>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
#ifdef ZARVO_HAVE_PLASMA
    zarvo::PlasmaDesktop::Provide();
#endif
    auto desktop = zarvo::CreateDesktop();
    desktop->RecordState(true);
    if (!desktop->SetWallpaper(argv[1], 1)) {
        std::cout << "refused" << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;
    for (;;) {
        ::pause();
    }
}
