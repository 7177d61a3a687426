// Stands in for a desktop's command-line tool (swaymsg, xfconf-query) in
// tests: appends its arguments to the log named by ZARVO_STAND_IN_LOG (each
// argument ends with a NUL, each call with 0x1E), prints the reply file for
// its name and last argument from ZARVO_STAND_IN_REPLIES, and exits with
// ZARVO_STAND_IN_EXIT (default 0).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    std::string program = argv[0];
    const auto slash = program.rfind('/');
    if (slash != std::string::npos) {
        program = program.substr(slash + 1);
    }
    if (const char* log = std::getenv("ZARVO_STAND_IN_LOG")) {
        std::ofstream out(log, std::ios::binary | std::ios::app);
        out << program << '\0';
        for (int i = 1; i < argc; ++i) {
            out << argv[i] << '\0';
        }
        out << '\x1e';
    }
    if (const char* replies = std::getenv("ZARVO_STAND_IN_REPLIES")) {
        std::string name = program + "@" + (argc > 1 ? argv[argc - 1] : "");
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        std::ifstream in;
        if (name.size() < 200) {
            in.open(std::string(replies) + "/" + name, std::ios::binary);
        }
        if (!in) {
            in.open(std::string(replies) + "/" + program, std::ios::binary);
        }
        if (in) {
            std::cout << std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    }
    const char* exitCode = std::getenv("ZARVO_STAND_IN_EXIT");
    return exitCode != nullptr ? std::atoi(exitCode) : 0;
}
