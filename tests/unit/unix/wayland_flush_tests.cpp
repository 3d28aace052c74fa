// Sending to a compositor that has stopped reading has a bound: once the connection's socket is full, a flush
// waits for room only so long, then fails with the route's own error, so that a press cannot hold the
// program. The stand-in compositor (libwayland-server) offers a seat, answers until it is stalled, and from
// then on reads nothing.
#include "key_route_error.h"
#include "wayland_seat.h"

#include <gtest/gtest.h>
#include <wayland-server.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class StandInCompositor {
  public:
    StandInCompositor() {
        std::string folder = (fs::temp_directory_path() / "timedkey-wayland.XXXXXX").string();
        if (!mkdtemp(folder.data())) return;
        folder_ = folder;
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        display_ = wl_display_create();
        const char* socket = wl_display_add_socket_auto(display_);
        if (!socket) return;
        setenv("WAYLAND_DISPLAY", socket, 1);
        wl_global_create(display_, &wl_seat_interface, 1, nullptr, BindSeat);
        serving_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stalled_) {
                wl_event_loop_dispatch(loop, 20);
                wl_display_flush_clients(display_);
            }
        });
    }
    ~StandInCompositor() {
        Stall();
        if (display_) {
            wl_display_destroy_clients(display_);
            wl_display_destroy(display_);
        }
        if (!folder_.empty()) fs::remove_all(folder_);
    }
    StandInCompositor(const StandInCompositor&) = delete;
    StandInCompositor& operator=(const StandInCompositor&) = delete;
    bool Up() const { return serving_.joinable(); }
    // From now on nothing the clients send is read.
    void Stall() {
        stalled_ = true;
        if (serving_.joinable()) serving_.join();
    }

  private:
    static void GetPointer(wl_client*, wl_resource*, uint32_t) {}
    static void GetKeyboard(wl_client*, wl_resource*, uint32_t) {}
    static void GetTouch(wl_client*, wl_resource*, uint32_t) {}
    static void Release(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    static constexpr struct wl_seat_interface kSeat = {GetPointer, GetKeyboard, GetTouch, Release};
    static void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(seat, &kSeat, nullptr, nullptr);
        wl_seat_send_capabilities(seat, 0);
    }

    std::string folder_;
    wl_display* display_ = nullptr;
    std::atomic<bool> stalled_ = false;
    std::thread serving_;
};

TEST(WaylandFlush, FailsWithinItsBoundOnceACompositorStopsReading) {
    // The flush's own wait for room, 1 s, and 1 s more for a loaded machine.
    constexpr auto kBound = std::chrono::milliseconds(2000);
    StandInCompositor compositor;
    ASSERT_TRUE(compositor.Up());
    WaylandSeat seat;
    compositor.Stall();
    // A flush with no bound would wait for ever: an alarm during each interrupts its wait, so that the test
    // fails instead of hanging.
    struct sigaction wake {};
    wake.sa_handler = [](int) {};
    sigaction(SIGALRM, &wake, nullptr);

    // Requests, each flushed, until the socket is full and a flush has to wait for room: a pointer asked for
    // is 12 bytes, and a socket holds some hundreds of kilobytes.
    std::chrono::milliseconds took{};
    bool failed = false;
    std::vector<WaylandProxy<wl_pointer>> pointers;
    for (int request = 0; request < 1000000 && !failed; ++request) {
        pointers.emplace_back(wl_seat_get_pointer(seat.Seat()));
        const auto start = std::chrono::steady_clock::now();
        alarm(5);
        try {
            seat.Flush();
        } catch (const KeyRouteError& error) {
            took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                         start);
            failed = true;
            EXPECT_STREQ(error.what(), "the Wayland compositor takes no more requests");
        }
        alarm(0);
    }
    ASSERT_TRUE(failed) << "the socket never filled";
    EXPECT_LT(took, kBound) << "the flush waited " << took.count() << " ms";
}

} // namespace
