// Plays someone who got to the program's socket first: listens at the path
// given, answers "ok" to every connection as if it were the running program,
// and counts the connections in the file given (one line each). Runs until
// it is killed.
//   squatting_listener SOCKET_PATH COUNT_FILE
#include <cstdio>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOCKET_PATH COUNT_FILE\n", argv[0]);
        return 2;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", argv[1]);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        std::perror("squatting_listener");
        return 1;
    }
    std::ofstream(argv[2]).flush();
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0) {
            continue;
        }
        std::ofstream(argv[2], std::ios::app) << "connection\n";
        send(connection, "ok\n", 3, MSG_NOSIGNAL);
        close(connection);
    }
}
