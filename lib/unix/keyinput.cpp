// The key route of this process, chosen once at start-up from the session, the key device and the user's
// wish; and the notice that goes with it.
#include "../keyinput.h"

#include "../key_route.h"
#include "key_sender.h"

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class NoKeySender : public KeySender {
  public:
    void Send(uint8_t, bool) override {
        throw std::runtime_error("no way to send keys was found at start-up");
    }
};

struct ChosenRoute {
    KeyRouteChoice choice;
    std::unique_ptr<KeySender> sender;
};

std::unique_ptr<KeySender> NewSender(KeyRoute route) {
    switch (route) {
    case KeyRoute::Uinput:
        return NewUinputSender();
    case KeyRoute::XTest:
        return NewXTestSender();
    case KeyRoute::None:
        break;
    }
    return std::make_unique<NoKeySender>();
}

ChosenRoute ChooseAtStartup() {
    KeyRouteFacts facts{SessionKindOf(Environment("WAYLAND_DISPLAY"), Environment("XDG_SESSION_TYPE")),
                        UinputUsable(), !Environment("DISPLAY").empty(),
                        ForcedKeyRoute(Environment("TIMEDKEY_KEY_ROUTE"))};
    KeyRouteChoice choice = ChooseKeyRoute(facts);
    try {
        return {choice, NewSender(choice.route)};
    } catch (const std::exception&) {
        // The device opened but could not be set up: choose as if it had not opened.
        facts.uinputUsable = false;
        choice = ChooseKeyRoute(facts);
        return {choice, NewSender(choice.route)};
    }
}

ChosenRoute& Chosen() {
    static ChosenRoute chosen = ChooseAtStartup();
    return chosen;
}

// Chosen when the program loads: the virtual keyboard then exists, and the display server has taken it in,
// well before the first press; the XTest route has its connection and keymap ready.
const ChosenRoute& chosenAtLoad = Chosen();

} // namespace

KeySender& ActiveKeySender() {
    return *Chosen().sender;
}

std::u16string KeyInputNotice() {
    return KeyNoticeText(Chosen().choice.notice,
                         KeyDeviceRuleInstalled() ? KeyDeviceRule::Installed : KeyDeviceRule::NotInstalled);
}
