// Key route choice: the route, and which notice goes with it.
#include "route_choice.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

bool PortalOffered(const KeyRouteFacts& facts) {
    return facts.portalBuilt && facts.portalVersion >= kPortalVersionWithEis &&
           facts.portalWithdrawn == PortalWithdrawn::No;
}

// The routes a user may ask for by name, what start-up must have found for each, how a route that turned
// out not to work is taken away, and what is said where it is missing.
struct NamedRoute {
    std::string_view name;
    KeyRoute route;
    bool (*available)(const KeyRouteFacts&);
    void (*withdraw)(KeyRouteFacts&);
    KeyNotice unavailable;
};

constexpr NamedRoute kNamedRoutes[] = {
    {"virtual-keyboard", KeyRoute::VirtualKeyboard,
     [](const KeyRouteFacts& f) { return f.virtualKeyboardOffered; },
     [](KeyRouteFacts& f) { f.virtualKeyboardOffered = false; }, KeyNotice::ForcedVirtualKeyboardUnavailable},
    {"uinput", KeyRoute::Uinput, [](const KeyRouteFacts& f) { return f.uinputUsable; },
     [](KeyRouteFacts& f) { f.uinputUsable = false; }, KeyNotice::ForcedUinputUnavailable},
    {"portal", KeyRoute::Portal, PortalOffered,
     [](KeyRouteFacts& f) { f.portalWithdrawn = PortalWithdrawn::Refused; },
     KeyNotice::ForcedPortalUnavailable},
    {"xtest", KeyRoute::XTest, [](const KeyRouteFacts& f) { return f.xDisplay; },
     [](KeyRouteFacts& f) { f.xDisplay = false; }, KeyNotice::ForcedXTestUnavailable},
};

const NamedRoute* Named(KeyRoute route) {
    const auto* it = std::find_if(std::begin(kNamedRoutes), std::end(kNamedRoutes),
                                  [route](const NamedRoute& entry) { return entry.route == route; });
    return it == std::end(kNamedRoutes) ? nullptr : it;
}

// The notice where the portal is gone, by how it went; `otherwise` where it was never there.
KeyNotice AfterPortal(const KeyRouteFacts& facts, KeyNotice otherwise, KeyNotice refused, KeyNotice ended) {
    switch (facts.portalWithdrawn) {
    case PortalWithdrawn::Refused:
        return refused;
    case PortalWithdrawn::Ended:
        return ended;
    case PortalWithdrawn::No:
        break;
    }
    return otherwise;
}

} // namespace

KeyRouteChoice ChooseKeyRoute(const KeyRouteFacts& facts) {
    if (const NamedRoute* forced = facts.forced ? Named(*facts.forced) : nullptr) {
        if (forced->available(facts)) return {forced->route, KeyNotice::None};
        if (forced->route != KeyRoute::Portal) return {KeyRoute::None, forced->unavailable};
        return {KeyRoute::None, AfterPortal(facts, forced->unavailable, KeyNotice::ForcedPortalRefused,
                                            KeyNotice::ForcedPortalEnded)};
    }
    // On X11 the X server's keymap already gives each key its character, and XTest needs no rights.
    if (facts.session == SessionKind::X11) return {KeyRoute::XTest, KeyNotice::None};
    // The compositor's own way asks for nothing; a usable key device is one the user chose to allow; the
    // portal asks the user once.
    if (facts.virtualKeyboardOffered) return {KeyRoute::VirtualKeyboard, KeyNotice::None};
    if (facts.uinputUsable) return {KeyRoute::Uinput, KeyNotice::None};
    if (PortalOffered(facts)) return {KeyRoute::Portal, KeyNotice::None};
    // Where the compositor asks before XTest keys, a desktop that has withdrawn the portal is not asked
    // again that way: a user who refused would be asked at every key, and keys go nowhere until answered.
    if (facts.xDisplay && (facts.portalWithdrawn == PortalWithdrawn::No || !facts.xtestAsksUser))
        return {KeyRoute::XTest,
                AfterPortal(facts, KeyNotice::X11ProgramsOnly, KeyNotice::PortalRefusedX11ProgramsOnly,
                            KeyNotice::PortalEndedX11ProgramsOnly)};
    return {KeyRoute::None, AfterPortal(facts, KeyNotice::NoKeys, KeyNotice::PortalRefusedNoKeys,
                                        KeyNotice::PortalEndedNoKeys)};
}

bool PortalWorthAsking(const KeyRouteFacts& facts) {
    if (!facts.portalBuilt) return false;
    if (facts.forced) return *facts.forced == KeyRoute::Portal;
    return facts.session == SessionKind::Wayland && !facts.virtualKeyboardOffered && !facts.uinputUsable;
}

KeyRouteFacts WithoutRoute(KeyRouteFacts facts, KeyRoute route) {
    if (const NamedRoute* named = Named(route)) named->withdraw(facts);
    return facts;
}

SessionKind SessionKindOf(std::string_view waylandDisplay, std::string_view sessionType) {
    return !waylandDisplay.empty() || sessionType == "wayland" ? SessionKind::Wayland : SessionKind::X11;
}

bool GnomeDesktop(std::string_view currentDesktop) {
    for (size_t start = 0; start <= currentDesktop.size();) {
        const size_t end = std::min(currentDesktop.find(':', start), currentDesktop.size());
        if (currentDesktop.substr(start, end - start) == "GNOME") return true;
        start = end + 1;
    }
    return false;
}

std::optional<KeyRoute> ForcedKeyRoute(std::string_view name) {
    const auto* it = std::find_if(std::begin(kNamedRoutes), std::end(kNamedRoutes),
                                  [name](const NamedRoute& entry) { return entry.name == name; });
    if (it == std::end(kNamedRoutes)) return std::nullopt;
    return it->route;
}

std::string DescribeKeyRouteFacts(const KeyRouteFacts& facts) {
    auto yesNo = [](bool fact) { return fact ? "yes" : "no"; };
    constexpr const char* kWithdrawn[] = {"no", "refused", "ended"};
    std::string text = facts.session == SessionKind::Wayland ? "session wayland" : "session x11";
    text += std::string(", virtual keyboard offered ") + yesNo(facts.virtualKeyboardOffered);
    text += std::string(", uinput usable ") + yesNo(facts.uinputUsable);
    text += std::string(", portal built ") + yesNo(facts.portalBuilt);
    text += ", portal version " + std::to_string(facts.portalVersion);
    text += std::string(", portal withdrawn ") + kWithdrawn[static_cast<int>(facts.portalWithdrawn)];
    text += std::string(", X display ") + yesNo(facts.xDisplay);
    text +=
        std::string(", key device rule installed ") + yesNo(facts.keyDeviceRule == KeyDeviceRule::Installed);
    text += std::string(", GNOME on Xorg offered ") + yesNo(facts.gnomeOnXorg);
    text += ", route asked for " + std::string(facts.forced ? KeyRouteName(*facts.forced) : "none");
    return text;
}

std::string_view KeyRouteName(KeyRoute route) {
    const NamedRoute* named = Named(route);
    return named ? named->name : "none";
}
