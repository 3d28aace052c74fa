// The uinput key route: a virtual keyboard of the kernel's own. Every display server takes such a device in
// like a plugged-in keyboard, so its keys reach X11 and Wayland programs alike.
#include "key_sender.h"

#include "event_codes.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace {

constexpr char kDevicePath[] = "/dev/uinput";
constexpr char kDeviceName[] = "timedkey virtual keyboard";

class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

void Check(int result, const char* what) {
    if (result < 0) throw std::system_error(errno, std::generic_category(), what);
}

// The created device, for the signal handlers, which may touch nothing else.
std::atomic<int> liveDevice{-1};

void DestroyLiveDevice() {
    const int fd = liveDevice.exchange(-1);
    if (fd >= 0) ioctl(fd, UI_DEV_DESTROY);
}

// SIGINT and SIGTERM end the process without running destructors: the device goes first, as at a normal
// exit, then the signal takes its usual course. (The kernel also destroys the device with its last
// descriptor, which is what covers SIGKILL; either way it releases a key that is still down.)
void DestroyDeviceAndDie(int signal) {
    DestroyLiveDevice();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void DestroyDeviceOnTerminateSignals() {
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        // A signal the parent chose to ignore stays ignored.
        if (current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = DestroyDeviceAndDie;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

class UinputSender : public KeySender {
  public:
    UinputSender()
        : codes_(EventCodesInForce()), device_(open(kDevicePath, O_WRONLY | O_NONBLOCK | O_CLOEXEC)) {
        Check(device_.get(), "cannot open /dev/uinput");
        Check(ioctl(device_.get(), UI_SET_EVBIT, EV_KEY), "UI_SET_EVBIT");
        Check(ioctl(device_.get(), UI_SET_EVBIT, EV_SYN), "UI_SET_EVBIT");
        // Announcing every key it may send lets the display server treat it as a full keyboard from the
        // start.
        for (uint16_t code : codes_)
            if (code != 0) Check(ioctl(device_.get(), UI_SET_KEYBIT, code), "UI_SET_KEYBIT");
        uinput_setup setup{};
        setup.id.bustype = BUS_VIRTUAL;
        setup.id.version = 1;
        std::strncpy(setup.name, kDeviceName, UINPUT_MAX_NAME_SIZE - 1);
        Check(ioctl(device_.get(), UI_DEV_SETUP, &setup), "UI_DEV_SETUP");
        Check(ioctl(device_.get(), UI_DEV_CREATE), "UI_DEV_CREATE");
        liveDevice = device_.get();
        DestroyDeviceOnTerminateSignals();
    }
    ~UinputSender() override { DestroyLiveDevice(); }

    // One key event and its sync report, so that the event reaches readers on its own.
    void Send(uint8_t virtualKey, bool down) override {
        const uint16_t code = codes_[virtualKey];
        if (code == 0) throw std::runtime_error("the virtual key has no key on this keyboard layout");
        input_event events[2]{};
        events[0].type = EV_KEY;
        events[0].code = code;
        events[0].value = down ? 1 : 0;
        events[1].type = EV_SYN;
        events[1].code = SYN_REPORT;
        const ssize_t written = write(device_.get(), events, sizeof events);
        Check(static_cast<int>(written), "cannot write to /dev/uinput");
        if (written != static_cast<ssize_t>(sizeof events))
            throw std::runtime_error("short write to /dev/uinput");
    }

  private:
    EventCodeTable codes_;
    UniqueFd device_;
};

} // namespace

bool UinputUsable() {
    return UniqueFd(open(kDevicePath, O_WRONLY | O_NONBLOCK | O_CLOEXEC)).get() >= 0;
}

std::unique_ptr<KeySender> NewUinputSender() {
    return std::make_unique<UinputSender>();
}
