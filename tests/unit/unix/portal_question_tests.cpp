// The start-up's question whether the desktop's portal offers keyboards has a bound: a portal that takes the
// call and never answers (a hung portal) is taken as absent once the bound is over, with the reason in the
// trace. The stand-in portal owns the portal's name on a session bus of the test's own and answers nothing.
#include "portal_route.h"
#include "trace.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A session bus of the test's own for the test's lifetime, named in DBUS_SESSION_BUS_ADDRESS.
class OwnSessionBus {
  public:
    OwnSessionBus() {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!out) return;
        char line[512] = {};
        if (std::fgets(line, sizeof line, out)) address_ = std::string(line, std::string(line).find('\n'));
        if (std::fgets(line, sizeof line, out)) pid_ = std::atoi(line);
        pclose(out);
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~OwnSessionBus() {
        if (pid_ > 0) kill(pid_, SIGTERM);
    }
    OwnSessionBus(const OwnSessionBus&) = delete;
    OwnSessionBus& operator=(const OwnSessionBus&) = delete;
    const std::string& Address() const { return address_; }

  private:
    std::string address_;
    int pid_ = 0;
};

// Owns the portal's name and drops every call that reaches it, counting them.
class SilentPortal {
  public:
    explicit SilentPortal(const std::string& address) {
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!connection_) {
            why_ = error->message;
            g_clear_error(&error);
            return;
        }
        g_dbus_connection_add_filter(connection_, Drop, &calls_, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (!reply) {
            why_ = error->message;
            g_clear_error(&error);
            return;
        }
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        // 1: the primary owner.
        why_ = answer == 1 ? "" : "the portal's name is taken (" + std::to_string(answer) + ")";
    }
    ~SilentPortal() {
        if (connection_) g_object_unref(connection_);
    }
    SilentPortal(const SilentPortal&) = delete;
    SilentPortal& operator=(const SilentPortal&) = delete;
    // Empty once the name is owned.
    const std::string& Why() const { return why_; }
    int Calls() const { return calls_; }

  private:
    // Runs on GDBus's own thread.
    static GDBusMessage* Drop(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer calls) {
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
            return message;
        ++*static_cast<std::atomic<int>*>(calls);
        g_object_unref(message);
        return nullptr;
    }

    GDBusConnection* connection_ = nullptr;
    std::string why_ = "not connected";
    std::atomic<int> calls_ = 0;
};

TEST(PortalQuestion, APortalThatNeverAnswersIsTakenAsAbsentWithinTheBound) {
    // The question's own bound, 5 s, and 1 s more for a loaded machine.
    constexpr auto kBound = std::chrono::milliseconds(6000);
    // The cross-built arm64 root, whose tests run under emulation, has no bus daemon; the amd64 builds do.
    if (std::system("command -v dbus-daemon >/dev/null") != 0)
        GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
    OwnSessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    SilentPortal portal(bus.Address());
    ASSERT_EQ(portal.Why(), "");
    std::vector<std::string> trace;
    TraceTo([&trace](std::string_view line) { trace.emplace_back(line); });

    const auto start = std::chrono::steady_clock::now();
    const unsigned version = PortalRemoteDesktopVersion();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    TraceTo({});

    EXPECT_EQ(version, 0u);
    EXPECT_LT(took, kBound) << "the question took " << took.count() << " ms";
    // The question reached the stand-in and waited for it, rather than finding no portal at once; the first
    // one unanswered (the registration with the host registry), nothing more is asked.
    EXPECT_EQ(portal.Calls(), 1);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().rfind("portal not offered: the desktop portal does not answer", 0), 0u)
        << trace.back();
}

} // namespace
