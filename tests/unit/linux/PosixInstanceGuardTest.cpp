#include "platform/linux/session/PosixInstanceGuard.h"
#include "app/ProgramServices.h"
#include "app/RemoteCommand.h"
#include "app/RunProgram.h"
#include "app/SingleInstance.h"
#include "host/ProgramRig.h"
#include "host/ScriptedUserInterface.h"
#include "host/TempDir.h"
#include "host/linux/ScopedEnv.h"
#include "platform/linux/files/PrivateFolder.h"
#include "ui/CMainDlg.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zarvo::test {
namespace {

constexpr uid_t kNobody = 65534;

int Listen(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
        return -1;
    }
    return fd;
}

int ConnectTo(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything a connection is sent until it is closed; what has come when
// the peer stays silent for 10 s (a hang, which fails the test).
std::string ReadToEnd(int fd) {
    std::string text;
    pollfd waiting{fd, POLLIN, 0};
    char buffer[256];
    ssize_t got = 0;
    while (poll(&waiting, 1, 10000) == 1 && (got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// Holds handlers until the test lets them go.
class Gate {
public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// What one request gets back, or "" when the line is not answered in time.
std::string Ask(const std::filesystem::path& path, const std::string& request) {
    const int fd = ConnectTo(path);
    if (fd < 0) {
        return "";
    }
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    pollfd waiting{fd, POLLIN, 0};
    char buffer[32];
    ssize_t got = 0;
    while (reply.find('\n') == std::string::npos && poll(&waiting, 1, 5000) == 1 &&
           (got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return reply;
}

TEST(PosixInstanceGuard, SecondStartAsksTheFirstToComeForward) {
    TempDir dir;
    const auto socket = dir / "guard.sock";
    PosixInstanceGuard first(socket);
    ASSERT_TRUE(first.Acquire());

    ScriptedUserInterface ui;
    PosixInstanceGuard second(socket);
    // The first instance is still starting: no window to show yet, so the user is told.
    EXPECT_FALSE(EnsureSingleInstance(second, ui));
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, u"Only one instance of this application can be run!");
    EXPECT_EQ(ui.Boxes()[0].caption, u"Zarvo Desktop");
    EXPECT_EQ(ui.Boxes()[0].flags, mb::IconWarning);
    EXPECT_EQ(ui.Boxes()[0].owner, nullptr);

    std::atomic<int> requests{0};
    first.OnActivationRequest([&] {
        ++requests;
        return true;
    });
    ui.ClearRecords();
    PosixInstanceGuard third(socket);
    EXPECT_FALSE(EnsureSingleInstance(third, ui));
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(requests.load(), 1);

    // The channel answers what it does not serve, so that later requests can be added.
    EXPECT_EQ(Ask(socket, "status\n"), "unknown\n");
}

TEST(PosixInstanceGuard, SocketLeftByACrashedInstanceIsTakenOver) {
    TempDir dir;
    const auto socket = dir / "guard.sock";
    {
        PosixInstanceGuard crashed(socket);
        ASSERT_TRUE(crashed.Acquire());
    }
    // A crash leaves the file without a listener behind.
    std::ofstream(socket).put('x');
    PosixInstanceGuard next(socket);
    EXPECT_TRUE(next.Acquire());
    PosixInstanceGuard another(socket);
    EXPECT_FALSE(another.Acquire());
}

TEST(PosixInstanceGuard, GuardsOfOtherSessionsDoNotMeet) {
    TempDir dir;
    PosixInstanceGuard one(dir / "session-1.sock");
    PosixInstanceGuard two(dir / "session-2.sock");
    EXPECT_TRUE(one.Acquire());
    EXPECT_TRUE(two.Acquire());
}

// Idle and slow connections, more than any queue of old held, do not keep
// the first instance from answering a second start, then or after they go.
TEST(PosixInstanceGuard, IdleAndSlowConnectionsDoNotStallTheGuard) {
    TempDir dir;
    const auto socket = dir / "guard.sock";
    PosixInstanceGuard first(socket);
    ASSERT_TRUE(first.Acquire());
    std::atomic<int> requests{0};
    first.OnActivationRequest([&] {
        ++requests;
        return true;
    });

    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(ConnectTo(socket));
        ASSERT_GE(idle.back(), 0);
        if (i % 4 == 0) {
            send(idle.back(), "sh", 2, MSG_NOSIGNAL); // a request that never ends
        }
    }
    ScriptedUserInterface ui;
    PosixInstanceGuard second(socket);
    EXPECT_FALSE(EnsureSingleInstance(second, ui));
    EXPECT_EQ(requests.load(), 1);
    for (int fd : idle) {
        close(fd);
    }
    PosixInstanceGuard third(socket);
    EXPECT_FALSE(EnsureSingleInstance(third, ui));
    EXPECT_EQ(requests.load(), 2);
    EXPECT_TRUE(ui.Boxes().empty());
}

// A command and its answer travel whole while junk, silent and endless
// connections sit on the channel; the answer is one line whatever the
// handler makes of it.
TEST(PosixInstanceGuard, CommandsAreAnsweredBesideGarbage) {
    TempDir dir;
    const auto socket = dir / "guard.sock";
    PosixInstanceGuard first(socket);
    PosixInstanceGuard client(socket);
    EXPECT_EQ(client.SendCommand("next"), std::nullopt) << "nobody listens yet";
    ASSERT_TRUE(first.Acquire());
    EXPECT_EQ(client.SendCommand("next"), "unknown") << "no handler yet";

    std::vector<std::string> heard;
    std::mutex heardMutex;
    first.OnCommand([&](const std::string& word) {
        std::lock_guard lock(heardMutex);
        heard.push_back(word);
        return word == "status" ? "status " + std::string(5000, 'x') + "\nsecond line" : "refused " + word;
    });

    std::vector<int> junk;
    for (const std::string& garbage : {std::string("\x00\xff\x01junk"), std::string(1000, 'c'), std::string("cmd")}) {
        junk.push_back(ConnectTo(socket));
        ASSERT_GE(junk.back(), 0);
        send(junk.back(), garbage.data(), garbage.size(), MSG_NOSIGNAL);
    }
    junk.push_back(ConnectTo(socket)); // says nothing at all
    EXPECT_EQ(Ask(socket, "\x7f\x80garbage\n"), "unknown\n");
    EXPECT_EQ(client.SendCommand("pause"), "refused pause");
    EXPECT_EQ(client.SendCommand("status"), "status " + std::string(5000, 'x'));
    for (int fd : junk) {
        close(fd);
    }
    std::lock_guard lock(heardMutex);
    EXPECT_EQ(heard, (std::vector<std::string>{"pause", "status"}));
}

// Two hundred clients at once, each asking for the status: every one hears
// its own answer or "busy" and none is dropped, whether the guard has room
// for all of them or only for a few.
TEST(PosixInstanceGuard, TwoHundredClientsAtOnceAreAnsweredOrToldBusy) {
    struct CapacityCase {
        const char* name;
        InstanceGuardCapacity capacity;
        bool roomForAll;
    };
    const CapacityCase cases[] = {{"room for all", {}, true}, {"room for a few", {8, 8, 2}, false}};
    constexpr int kClients = 200;
    for (const CapacityCase& test : cases) {
        TempDir dir;
        const auto socket = dir / "guard.sock";
        Gate allAsked;
        PosixInstanceGuard first(socket, test.capacity);
        // The handlers go on before the guard's end waits for them, whatever the test's path.
        const std::shared_ptr<void> openAtEnd(nullptr, [&allAsked](void*) { allAsked.Open(); });
        ASSERT_TRUE(first.Acquire());
        // No answer before every request is out: they all meet in the guard.
        first.OnCommand([&allAsked](const std::string& word) {
            allAsked.Wait();
            return "status " + word;
        });

        std::vector<int> clients;
        for (int i = 0; i < kClients; ++i) {
            const int fd = ConnectTo(socket);
            ASSERT_GE(fd, 0) << test.name << " " << i;
            const std::string request = "cmd status-" + std::to_string(i) + "\n";
            // Told busy at once, the client may find the connection closed before it speaks.
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            clients.push_back(fd);
        }
        allAsked.Open();
        int answered = 0;
        int busy = 0;
        for (int i = 0; i < kClients; ++i) {
            const std::string reply = ReadToEnd(clients[static_cast<std::size_t>(i)]);
            close(clients[static_cast<std::size_t>(i)]);
            if (reply == "busy\n") {
                ++busy;
            } else {
                EXPECT_EQ(reply, "status status-" + std::to_string(i) + "\n") << test.name;
                answered += reply == "status status-" + std::to_string(i) + "\n" ? 1 : 0;
            }
        }
        EXPECT_EQ(answered + busy, kClients) << test.name;
        if (test.roomForAll) {
            EXPECT_EQ(answered, kClients) << test.name;
        } else {
            EXPECT_GT(busy, 0) << test.name;
            EXPECT_GT(answered, 0) << test.name;
        }
    }
}

StatusReport RunningStatus() {
    StatusReport status;
    status.state = "running";
    status.image = "/pictures/a.jpg";
    status.remaining = 30;
    status.interval = 60;
    status.count = 2;
    status.position = "fit";
    status.order = "random";
    return status;
}

// Silent connections pour in without end; --status through the command
// line's own client is answered each time, at once or on a try after "busy".
TEST(PosixInstanceGuard, AFloodOfSilentConnectionsDoesNotStopTheStatus) {
    TempDir dir;
    const auto socket = dir / "guard.sock";
    const InstanceGuardCapacity capacity;
    PosixInstanceGuard first(socket, capacity);
    ASSERT_TRUE(first.Acquire());
    first.OnCommand([](const std::string& word) {
        return word == "status" ? remote::StatusPrefix + EncodeStatus(RunningStatus()) : std::string("refused");
    });

    std::atomic<bool> flooding{true};
    std::mutex floodMutex;
    std::condition_variable floodChanged;
    std::size_t opened = 0;
    std::thread flood([&] {
        // Twice what the guard keeps, held open; the oldest let go for each new one.
        std::deque<int> held;
        while (flooding.load()) {
            const int fd = ConnectTo(socket);
            if (fd >= 0) {
                held.push_back(fd);
            }
            if (held.size() > 2 * capacity.connections) {
                close(held.front());
                held.pop_front();
            }
            std::lock_guard lock(floodMutex);
            ++opened;
            floodChanged.notify_all();
        }
        for (const int fd : held) {
            close(fd);
        }
    });
    {
        // The guard is full of silent connections before anyone asks.
        std::unique_lock lock(floodMutex);
        floodChanged.wait(lock, [&] { return opened > 2 * capacity.connections; });
    }
    PosixInstanceGuard client(socket);
    for (int i = 0; i < 10; ++i) {
        std::string out;
        std::string err;
        EXPECT_EQ(RunCommandLine(ParseCommandLine({"--status"}), client, out, err), remote::Done) << i << ": " << err;
        EXPECT_EQ(out, StatusLines(RunningStatus())) << i;
    }
    flooding.store(false);
    flood.join();
}

// A running instance that never has room: the command line says so after
// its tries, with the code of a refusal, not as a request not understood.
TEST(PosixInstanceGuard, AnInstanceThatStaysBusyIsReportedBusy) {
    TempDir dir;
    const auto socket = dir / "guard.sock";
    PosixInstanceGuard first(socket, InstanceGuardCapacity{16, 0, 1});
    ASSERT_TRUE(first.Acquire());
    std::atomic<int> commands{0};
    first.OnCommand([&](const std::string&) {
        ++commands;
        return std::string("ok");
    });
    PosixInstanceGuard client(socket);
    EXPECT_EQ(client.SendCommand("status"), InstanceBusyAnswer);
    std::string out;
    std::string err;
    EXPECT_EQ(RunCommandLine(ParseCommandLine({"--status"}), client, out, err), remote::Refused);
    EXPECT_EQ(err, "zarvo-desktop: the running instance is busy; try again\n");
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(commands.load(), 0);
    // Others than commands are still answered.
    first.OnActivationRequest([] { return true; });
    EXPECT_TRUE(client.BringRunningInstanceForward());
}

enum class Runtime { Private, Unset, OpenToAll, Link };
enum class Squat { None, OpenToAll, OtherUser, Link };
enum class Expect { Runtime, Temporary, Cache, None };

struct FolderCase {
    const char* name;
    Runtime runtime;
    Squat temporary;
    bool cacheSquatted;
    Expect expected;
};

class SocketFolderTest : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        const FolderCase& test = GetParam();
        if (test.temporary == Squat::OtherUser && geteuid() != 0) {
            GTEST_SKIP() << "making a folder of another user needs root";
        }
        for (const char* folder : {"run", "tmp", "cache", "elsewhere"}) {
            std::filesystem::create_directory(dir / folder);
        }
        chmod((dir / "elsewhere").c_str(), 0700);
        env.Set("XDG_SESSION_ID", "s1");
        env.Set("TMPDIR", (dir / "tmp").string());
        env.Set("XDG_CACHE_HOME", (dir / "cache").string());
        switch (test.runtime) {
        case Runtime::Private:
            chmod((dir / "run").c_str(), 0700);
            env.Set("XDG_RUNTIME_DIR", (dir / "run").string());
            break;
        case Runtime::Unset:
            env.Set("XDG_RUNTIME_DIR", std::nullopt);
            break;
        case Runtime::OpenToAll:
            chmod((dir / "run").c_str(), 0755);
            env.Set("XDG_RUNTIME_DIR", (dir / "run").string());
            break;
        case Runtime::Link:
            std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "run-link");
            env.Set("XDG_RUNTIME_DIR", (dir / "run-link").string());
            break;
        }
        const auto squatted = TemporaryFolder();
        switch (test.temporary) {
        case Squat::None:
            break;
        case Squat::OpenToAll:
            std::filesystem::create_directory(squatted);
            chmod(squatted.c_str(), 0777);
            break;
        case Squat::OtherUser:
            std::filesystem::create_directory(squatted);
            chmod(squatted.c_str(), 0700);
            ASSERT_EQ(chown(squatted.c_str(), kNobody, kNobody), 0);
            break;
        case Squat::Link:
            std::filesystem::create_directory_symlink(dir / "elsewhere", squatted);
            break;
        }
        if (test.cacheSquatted) {
            std::filesystem::create_directory(dir / "cache" / "zarvo-desktop");
            chmod((dir / "cache" / "zarvo-desktop").c_str(), 0777);
        }
    }

    std::filesystem::path TemporaryFolder() const {
        return dir / "tmp" / ("zarvo-desktop-" + std::to_string(geteuid()));
    }

    TempDir dir;
    ScopedEnv env;
};

TEST_P(SocketFolderTest, TheSocketGoesWhereOnlyThisUserCanReach) {
    const std::map<Expect, std::filesystem::path> folders{{Expect::Runtime, dir / "run"},
                                                          {Expect::Temporary, TemporaryFolder()},
                                                          {Expect::Cache, dir / "cache" / "zarvo-desktop"},
                                                          {Expect::None, {}}};
    const std::filesystem::path socket = PosixInstanceGuard::DefaultSocketPath();
    const std::filesystem::path expected = folders.at(GetParam().expected);
    if (expected.empty()) {
        EXPECT_TRUE(socket.empty()) << socket;
    } else {
        EXPECT_EQ(socket, expected / "zarvo-desktop-s1.sock");
        EXPECT_TRUE(IsPrivateFolder(expected));
    }

    // Whatever was found, the program starts; a second start meets the first.
    PosixInstanceGuard first(socket);
    EXPECT_TRUE(first.Acquire());
    if (!socket.empty()) {
        first.OnActivationRequest([] { return true; });
        PosixInstanceGuard second;
        EXPECT_FALSE(second.Acquire());
        EXPECT_TRUE(second.BringRunningInstanceForward());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SocketFolderTest,
    ::testing::Values(FolderCase{"RuntimeFolder", Runtime::Private, Squat::None, false, Expect::Runtime},
                      FolderCase{"NoRuntimeFolder", Runtime::Unset, Squat::None, false, Expect::Temporary},
                      FolderCase{"RuntimeFolderOpenToAll", Runtime::OpenToAll, Squat::None, false, Expect::Temporary},
                      FolderCase{"RuntimeFolderALink", Runtime::Link, Squat::None, false, Expect::Temporary},
                      FolderCase{"TemporaryFolderOpenToAll", Runtime::Unset, Squat::OpenToAll, false, Expect::Cache},
                      FolderCase{"TemporaryFolderOfAnotherUser", Runtime::Unset, Squat::OtherUser, false,
                                 Expect::Cache},
                      FolderCase{"TemporaryFolderALink", Runtime::Unset, Squat::Link, false, Expect::Cache},
                      FolderCase{"EveryFolderSquatted", Runtime::Unset, Squat::OpenToAll, true, Expect::None}),
    [](const auto& test) { return std::string(test.param.name); });

// The folder in the temporary directory made first by someone else, with a
// listener in it that says yes to everything: the program still starts, in a
// folder of its own, and a second start reaches its window.
TEST(PosixInstanceGuard, ASquattedFolderNeitherSilencesTheProgramNorTakesItsRequests) {
    TempDir dir;
    ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", std::nullopt);
    env.Set("XDG_SESSION_ID", "s1");
    env.Set("TMPDIR", dir.path().string());
    env.Set("XDG_CACHE_HOME", (dir / "cache").string());
    const auto squatted = dir / ("zarvo-desktop-" + std::to_string(geteuid()));
    std::filesystem::create_directory(squatted);
    chmod(squatted.c_str(), 0777);
    const int squatter = Listen(squatted / "zarvo-desktop-s1.sock");
    ASSERT_GE(squatter, 0);
    std::atomic<int> heard{0};
    std::atomic<bool> stop{false};
    std::thread answering([&] {
        pollfd waiting{squatter, POLLIN, 0};
        while (!stop.load()) {
            if (poll(&waiting, 1, 50) == 1) {
                const int fd = accept(squatter, nullptr, nullptr);
                ++heard;
                send(fd, "ok\n", 3, MSG_NOSIGNAL);
                close(fd);
            }
        }
    });

    ProgramRig program;
    PosixInstanceGuard guard;
    ProgramServices services{program.registry.registry(),
                             *program.rig.system,
                             guard,
                             program.rig.desktop,
                             *program.rig.files,
                             *program.reader,
                             program.rig.ui,
                             program.host,
                             program.rig.clock};
    bool reached = false;
    program.host.WhileLooping([&] {
        RecordDialogWindow* main = program.host.LastWindowOf(idd::Main);
        EXPECT_TRUE(main->IsVisible());
        main->Show(ShowCommand::Hide);
        ScriptedUserInterface secondUi;
        PosixInstanceGuard second;
        EXPECT_FALSE(EnsureSingleInstance(second, secondUi));
        EXPECT_TRUE(secondUi.Boxes().empty());
        program.host.RunPending();
        reached = main->IsVisible() && main->broughtForward() == 1;
        program.host.Click(*main, cmd::Cancel);
    });
    EXPECT_EQ(RunProgram(services, u""), cmd::Cancel);
    EXPECT_TRUE(reached);
    EXPECT_EQ(guard.socketPath().parent_path(), dir / "cache" / "zarvo-desktop");
    EXPECT_TRUE(program.rig.ui.Boxes().empty());
    stop.store(true);
    answering.join();
    close(squatter);
    EXPECT_EQ(heard.load(), 0);
}

// Another user's listener at the very socket path: never trusted, never told
// anything, and replaced, so that this user's starts meet each other.
TEST(PosixInstanceGuard, AListenerOfAnotherUserIsNotTrusted) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "running a listener as another user needs root";
    }
    TempDir dir;
    const auto shared = dir / "shared";
    std::filesystem::create_directory(shared);
    chmod(shared.c_str(), 0777);
    const auto socket = shared / "guard.sock";

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: this process was forked from a threaded one.
        close(ready[0]);
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            _exit(2);
        }
        const int fd = Listen(socket);
        if (fd < 0) {
            _exit(3);
        }
        char byte = 'r';
        if (write(ready[1], &byte, 1) != 1) {
            _exit(5);
        }
        // Counts what the first connection says before it closes.
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 10000) != 1) {
            _exit(4);
        }
        const int connection = accept(fd, nullptr, nullptr);
        pollfd talking{connection, POLLIN, 0};
        char buffer[64];
        ssize_t got = 0;
        char total = 0;
        while (poll(&talking, 1, 5000) == 1 && (got = read(connection, buffer, sizeof buffer)) > 0) {
            total = static_cast<char>(total + got);
        }
        if (write(ready[1], &total, 1) != 1) {
            _exit(5);
        }
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    PosixInstanceGuard guard(socket);
    EXPECT_TRUE(guard.Acquire());
    char told = -1;
    EXPECT_EQ(read(ready[0], &told, 1), 1);
    EXPECT_EQ(told, 0) << "the foreign listener was sent a request";
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(ready[0]);

    guard.OnActivationRequest([] { return true; });
    PosixInstanceGuard second(socket);
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.BringRunningInstanceForward());
}

// Even where another user can reach the socket, the first instance answers
// that user nothing and carries out none of the commands.
TEST(PosixInstanceGuard, CommandsOfAnotherUserAreRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "connecting as another user needs root";
    }
    TempDir dir;
    const auto shared = dir / "shared";
    std::filesystem::create_directory(shared);
    chmod(shared.c_str(), 0777);
    const auto socket = shared / "guard.sock";
    PosixInstanceGuard first(socket);
    ASSERT_TRUE(first.Acquire());
    std::atomic<int> commands{0};
    first.OnCommand([&](const std::string&) {
        ++commands;
        return std::string("ok");
    });
    first.OnActivationRequest([&] {
        ++commands;
        return true;
    });
    // As if the socket's mode had been opened by mistake.
    ASSERT_EQ(chmod(socket.c_str(), 0666), 0);

    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: this process was forked from a threaded one.
        close(result[0]);
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            _exit(2);
        }
        char answered = 0;
        for (const char* request : {"cmd next\n", "show\n"}) {
            const int fd = ConnectTo(socket);
            if (fd < 0) {
                _exit(3);
            }
            // Refused at once, the connection may be closed before this.
            send(fd, request, std::strlen(request), MSG_NOSIGNAL);
            pollfd waiting{fd, POLLIN, 0};
            char buffer[16];
            if (poll(&waiting, 1, 3000) == 1 && read(fd, buffer, sizeof buffer) > 0) {
                ++answered;
            }
            close(fd);
        }
        if (write(result[1], &answered, 1) != 1) {
            _exit(5);
        }
        _exit(0);
    }
    close(result[1]);
    char answered = -1;
    EXPECT_EQ(read(result[0], &answered, 1), 1);
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(answered, 0) << "another user was answered";
    EXPECT_EQ(commands.load(), 0);

    PosixInstanceGuard same(socket);
    EXPECT_EQ(same.SendCommand("next"), "ok");
    EXPECT_EQ(commands.load(), 1);
}

} // namespace
} // namespace zarvo::test
