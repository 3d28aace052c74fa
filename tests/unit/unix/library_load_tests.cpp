// Loading the system library sets up no key input: a program that links it and never asks connects to no
// display server. The probe runs with an X display and a Wayland display that are sockets of this test.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

class Listener {
  public:
    // An abstract socket name starts with a NUL, which name holds as '@'.
    explicit Listener(std::string name)
        : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.data(), name.size());
        if (name.front() == '@') address.sun_path[0] = '\0';
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
        listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd_, 4) == 0;
    }
    Listener(const Listener&) = delete;
    ~Listener() { close(fd_); }
    bool Listening() const { return listening_; }
    // Whether anyone has connected since it began to listen.
    bool Called() const {
        const int peer = accept(fd_, nullptr, nullptr);
        if (peer < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
        close(peer);
        return true;
    }

  private:
    int fd_;
    bool listening_ = false;
};

// Runs the probe with the environment variables given on top of this one's; its exit status, or -1 when it
// has not ended within 10 s (a program that waits for a display server's answer).
int RunProbe(const std::vector<std::string>& settings) {
    std::vector<std::string> environment(settings);
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = TIMEDKEY_LOAD_PROBE;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    for (int look = 0; look < 1000; ++look) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

TEST(LibraryLoad, ConnectsToNoDisplayServer) {
    char runtime[] = "/tmp/timedkey-load.XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    const std::string display = std::to_string(7000 + getpid() % 1000);
    const Listener x("@/tmp/.X11-unix/X" + display);
    const Listener wayland(std::string(runtime) + "/wayland-load");
    ASSERT_TRUE(x.Listening() && wayland.Listening());

    // Each way a session may look, and each route a user may force.
    const std::vector<std::vector<std::string>> sessions = {
        {"DISPLAY=:" + display},
        {"DISPLAY=:" + display, "TIMEDKEY_KEY_ROUTE=xtest"},
        {"DISPLAY=:" + display, "WAYLAND_DISPLAY=wayland-load", std::string("XDG_RUNTIME_DIR=") + runtime},
    };
    for (const auto& session : sessions) {
        SCOPED_TRACE(session.back());
        EXPECT_EQ(RunProbe(session), 0);
        EXPECT_FALSE(x.Called());
        EXPECT_FALSE(wayland.Called());
    }
    unlink((std::string(runtime) + "/wayland-load").c_str());
    rmdir(runtime);
}

} // namespace
