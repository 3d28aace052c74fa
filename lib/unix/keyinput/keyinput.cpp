// The key routes of this process, chosen at start-up from the session, the key device, the desktop's portal
// and the user's wish, and held from then until the program lets them go.
#include "keyinput.h"

#include "active_routes.h"
#include "key_senders.h"
#include "portal_route.h"
#include "route_probes.h"
#include "trace.h"
#include "xtest_prompt.h"

#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

KeyRouteFacts FactsAtStartup() {
    KeyRouteFacts facts{
        .session = SessionKindOf(Environment("WAYLAND_DISPLAY"), Environment("XDG_SESSION_TYPE")),
        .virtualKeyboardOffered = VirtualKeyboardOffered(),
        .uinputUsable = UinputUsable(),
        .portalBuilt = PortalRouteBuilt(),
        .xDisplay = !Environment("DISPLAY").empty(),
        .keyDeviceRule = KeyDeviceRuleInstalled() ? KeyDeviceRule::Installed : KeyDeviceRule::NotInstalled,
        .gnomeOnXorg = GnomeDesktop(Environment("XDG_CURRENT_DESKTOP")) && GnomeXorgSessionInstalled(),
        .forced = ForcedKeyRoute(Environment("TIMEDKEY_KEY_ROUTE"))};
    if (PortalWorthAsking(facts)) {
        facts.portalVersion = PortalRemoteDesktopVersion();
        // What is left should the desktop withdraw the portal.
        if (facts.portalVersion != 0 && facts.xDisplay) facts.xtestAsksUser = XTestAsksUser();
    }
    return facts;
}

KeyRouteMakers SystemMakers() {
    return {NewVirtualKeyboardSender, NewUinputSender, NewPortalSender, NewXTestSender, AfterPortalLoopStep};
}

// The routes of the program's key input while it lives: the presses and the runs' starts reach them.
KeyRoutes* active = nullptr;

class RoutedKeyInput : public KeyInput {
  public:
    RoutedKeyInput() : routes_(FactsAtStartup(), SystemMakers()) { active = &routes_; }
    RoutedKeyInput(const RoutedKeyInput&) = delete;
    RoutedKeyInput& operator=(const RoutedKeyInput&) = delete;
    ~RoutedKeyInput() override { active = nullptr; }

    std::u16string Notice() const override { return routes_.Notice(); }
    void OnLaterNotice(std::function<void(const std::u16string&)> show) override {
        routes_.OnLaterNotice(std::move(show));
    }

  private:
    KeyRoutes routes_;
};

} // namespace

std::unique_ptr<KeyInput> StartKeyInput() {
    return std::make_unique<RoutedKeyInput>();
}

void KeyInputRunStarts() {
    // Starting a run never fails: without the keymap, the presses fail on their own, as they would anyway,
    // each with its reason in the trace.
    try {
        if (active) active->RunStarts();
    } catch (const std::exception& error) {
        Trace(std::string("the run's keymap cannot be had: ") + error.what());
    }
}

KeyRoutes& ActiveKeyRoutes() {
    if (!active) throw KeyRouteError("key input has not been started, or has ended");
    return *active;
}
