// Records how it was started: its arguments, one per line with the length
// first, into the file named by ZARVO_ARGS_OUT. The autostart test starts it
// through a desktop launcher to see how the launcher read the Exec line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* out = std::getenv("ZARVO_ARGS_OUT");
    if (out == nullptr) {
        return 1;
    }
    const std::string temp = std::string(out) + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr) {
        return 1;
    }
    for (int i = 0; i < argc; ++i) {
        std::fprintf(file, "%zu:%s\n", std::strlen(argv[i]), argv[i]);
    }
    std::fclose(file);
    // Appears whole or not at all.
    return std::rename(temp.c_str(), out) == 0 ? 0 : 1;
}
