// The keeper of our background as the program runs it (the program serves
// the same switch), for tests that cannot start the program itself.
#include "platform/linux/desktops/layershell/LayerKeeper.h"

#include <string_view>

int main(int argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]) != zarvo::LayerKeeper::kSwitch) {
        return 64;
    }
    return zarvo::LayerKeeper::Main(argc - 2, argv + 2);
}
