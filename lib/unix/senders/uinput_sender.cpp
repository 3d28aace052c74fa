// The uinput key route: a virtual keyboard of the kernel's own. Every display server takes such a device in
// like a plugged-in keyboard, so its keys reach X11 and Wayland programs alike.
#include "key_senders.h"
#include "route_probes.h"

#include "event_codes.h"
#include "key_route_error.h"
#include "keytables.h"
#include "session_keymap.h"
#include "terminate_handlers.h"
#include "trace.h"
#include "unique_fd.h"
#include "whole_presses.h"
#include "xkb_handles.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr char kDevicePath[] = "/dev/uinput";
constexpr char kDeviceName[] = "timedkey virtual keyboard";

void Check(int result, const char* what) {
    if (result < 0) throw KeyRouteError(std::string(what) + ": " + std::strerror(errno));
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

// Every key place that a keymap may give (the codes below the buttons' range, as XKB keycodes up to 255
// reach them) and every fixed code, so that a new keymap needs no new device.
bool Announced(uint16_t code) {
    constexpr uint16_t kLastKeyboardCode = 255 - kEvdevOffset;
    if (code >= 1 && code <= kLastKeyboardCode) return true;
    for (uint32_t virtualKey = 0; virtualKey < 256; ++virtualKey)
        if (FixedEventCodeOfVirtualKey(virtualKey) == code) return true;
    return false;
}

input_event Event(uint16_t type, uint16_t code, int32_t value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

class UinputSender : public KeySender {
  public:
    UinputSender() : device_(open(kDevicePath, O_WRONLY | O_NONBLOCK | O_CLOEXEC)) {
        Check(device_.get(), "cannot open /dev/uinput");
        Check(ioctl(device_.get(), UI_SET_EVBIT, EV_KEY), "UI_SET_EVBIT");
        Check(ioctl(device_.get(), UI_SET_EVBIT, EV_SYN), "UI_SET_EVBIT");
        // Announcing every key it may send lets the display server treat it as a full keyboard from the
        // start.
        for (uint16_t code = 1; code < KEY_MAX; ++code)
            if (Announced(code)) Check(ioctl(device_.get(), UI_SET_KEYBIT, code), "UI_SET_KEYBIT");
        uinput_setup setup{};
        setup.id.bustype = BUS_VIRTUAL;
        setup.id.version = 1;
        std::strncpy(setup.name, kDeviceName, UINPUT_MAX_NAME_SIZE - 1);
        Check(ioctl(device_.get(), UI_DEV_SETUP, &setup), "UI_DEV_SETUP");
        Check(ioctl(device_.get(), UI_DEV_CREATE), "UI_DEV_CREATE");
        liveDevice = device_.get();
        handlers_.emplace(DestroyDeviceAndDie);
    }
    ~UinputSender() override { DestroyLiveDevice(); }

    void TakeKeymapInForce() override {
        codes_ = EventCodesInForce();
        keymapTaken_ = true;
    }

    // A layout switched during a run moves the keys: each press, never its up alone, takes the keymap in
    // force anew once the session's has changed.
    uint16_t Send(uint8_t virtualKey, bool down) override {
        if (!keymapTaken_ || (down && keymapWatch_.Changed())) TakeKeymapInForce();
        const uint16_t code = codes_[virtualKey];
        if (code == 0 || !Announced(code))
            throw KeyRouteError("the virtual key has no key on this keyboard layout");
        // Each write goes to the device whole.
        presses_.Take(code, down, [this](uint16_t key, KeyAction action) {
            switch (action) {
            case KeyAction::Press:
                return Write({Event(EV_KEY, key, 1), Event(EV_SYN, SYN_REPORT, 0), Event(EV_KEY, key, 0),
                              Event(EV_SYN, SYN_REPORT, 0)});
            case KeyAction::Down:
                return Write({Event(EV_KEY, key, 1), Event(EV_SYN, SYN_REPORT, 0)});
            case KeyAction::Up:
                return Write({Event(EV_KEY, key, 0), Event(EV_SYN, SYN_REPORT, 0)});
            }
        });
        return code;
    }

  private:
    void Write(std::initializer_list<input_event> events) {
        const auto size = static_cast<ssize_t>(events.size() * sizeof(input_event));
        const ssize_t written = write(device_.get(), std::data(events), static_cast<size_t>(size));
        Check(static_cast<int>(written), "cannot write to /dev/uinput");
        if (written != size) throw KeyRouteError("short write to /dev/uinput");
    }

    UniqueFd device_;
    // After the device, so that the handlers are put back before it closes.
    std::optional<TerminateHandlers> handlers_;
    SessionKeymapWatch keymapWatch_;
    EventCodeTable codes_{};
    bool keymapTaken_ = false;
    WholePresses presses_;
};

} // namespace

bool UinputUsable() {
    if (UniqueFd(open(kDevicePath, O_WRONLY | O_NONBLOCK | O_CLOEXEC)).get() >= 0) return true;
    Trace(std::string("uinput not usable: cannot open ") + kDevicePath + ": " + std::strerror(errno));
    return false;
}

std::unique_ptr<KeySender> NewUinputSender() {
    return std::make_unique<UinputSender>();
}
