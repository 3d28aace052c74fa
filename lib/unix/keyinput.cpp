// The key route of this process, chosen once at start-up from the session, the key device, the desktop's
// portal and the user's wish, when the program asks, and again should the desktop withdraw it; and the
// notices that go with it.
#include "../keyinput.h"

#include "../key_route.h"
#include "key_sender.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class NoKeySender : public KeySender {
  public:
    void TakeKeymapInForce() override {}
    void Send(uint8_t, bool) override {
        throw std::runtime_error("no way to send keys was found at start-up");
    }
};

struct ChosenRoute {
    KeyRouteFacts facts;
    KeyRouteChoice choice;
    std::unique_ptr<KeySender> sender;
};

void PortalGaveWay();

std::unique_ptr<KeySender> NewSender(KeyRoute route) {
    switch (route) {
    case KeyRoute::VirtualKeyboard:
        return NewVirtualKeyboardSender();
    case KeyRoute::Uinput:
        return NewUinputSender();
    case KeyRoute::Portal:
        return NewPortalSender(PortalGaveWay);
    case KeyRoute::XTest:
        return NewXTestSender();
    case KeyRoute::None:
        break;
    }
    return std::make_unique<NoKeySender>();
}

// A route that was on offer but could not be set up (a compositor that refuses the keyboard, a device that
// opens but cannot be made) gives way to the next; one that would be chosen again leaves none.
ChosenRoute Choose(KeyRouteFacts facts) {
    for (;;) {
        const KeyRouteChoice choice = ChooseKeyRoute(facts);
        try {
            return {facts, choice, NewSender(choice.route)};
        } catch (const std::exception&) {
            const KeyRouteFacts without = WithoutRoute(facts, choice.route);
            if (ChooseKeyRoute(without) == choice) return {facts, choice, std::make_unique<NoKeySender>()};
            facts = without;
        }
    }
}

ChosenRoute ChooseAtStartup() {
    KeyRouteFacts facts{SessionKindOf(Environment("WAYLAND_DISPLAY"), Environment("XDG_SESSION_TYPE")),
                        VirtualKeyboardOffered(),
                        UinputUsable(),
                        PortalRouteBuilt(),
                        0,
                        false,
                        !Environment("DISPLAY").empty(),
                        ForcedKeyRoute(Environment("TIMEDKEY_KEY_ROUTE"))};
    if (PortalWorthAsking(facts)) facts.portalVersion = PortalRemoteDesktopVersion();
    return Choose(facts);
}

std::optional<ChosenRoute>& Chosen() {
    static std::optional<ChosenRoute> chosen;
    return chosen;
}

std::function<void(const std::u16string&)>& LaterNotice() {
    static std::function<void(const std::u16string&)> show;
    return show;
}

std::u16string NoticeOf(const ChosenRoute& chosen) {
    return KeyNoticeText(chosen.choice.notice,
                         KeyDeviceRuleInstalled() ? KeyDeviceRule::Installed : KeyDeviceRule::NotInstalled);
}

// The desktop said no, or ended the session: the next route, and the notice that says so, once.
void PortalGaveWay() {
    ChosenRoute& chosen = *Chosen();
    chosen = Choose(WithoutRoute(chosen.facts, KeyRoute::Portal));
    if (const std::u16string notice = NoticeOf(chosen); !notice.empty() && LaterNotice())
        LaterNotice()(notice);
}

// A press before the explicit start (a program that only links the library) asks for it all the same.
ChosenRoute& Started() {
    StartKeyInput();
    return *Chosen();
}

} // namespace

void StartKeyInput() {
    if (!Chosen()) Chosen() = ChooseAtStartup();
}

void KeyInputRunStarts() {
    // Starting a run never fails: without the keymap, the presses fail on their own, as they would anyway.
    try {
        Started().sender->TakeKeymapInForce();
    } catch (const std::exception&) {
    }
}

KeySender& ActiveKeySender() {
    return *Started().sender;
}

std::u16string KeyInputNotice() {
    return NoticeOf(Started());
}

void OnLaterKeyInputNotice(std::function<void(const std::u16string&)> show) {
    LaterNotice() = std::move(show);
}
