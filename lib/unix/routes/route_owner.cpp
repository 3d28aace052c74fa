// The route in use, the next one where it fails or is withdrawn, the portal again where its session ended,
// and what the user is told.
#include "route_owner.h"

#include "trace.h"
#include "utf8.h"

#include <string>
#include <utility>

namespace {

class NoKeySender : public KeySender {
  public:
    explicit NoKeySender(std::string reason) : reason_(std::move(reason)) {}
    void TakeKeymapInForce() override {}
    uint16_t Send(uint8_t, bool) override { throw KeyRouteError(reason_); }

  private:
    std::string reason_;
};

std::string NoKeysBecause(const std::string& failure) {
    return failure.empty() ? "no way to send keys was found" : "no way to send keys is left: " + failure;
}

} // namespace

KeyRoutes::KeyRoutes(const KeyRouteFacts& facts, KeyRouteMakers makers)
    : makers_(std::move(makers)), found_(facts), facts_(facts) {
    Trace("found: " + DescribeKeyRouteFacts(facts));
    Choose(facts);
}

KeyRoutes::~KeyRoutes() {
    *self_ = nullptr;
}

uint16_t KeyRoutes::Send(uint8_t virtualKey, bool down) {
    auto event = [&] { return "key " + TraceHex(virtualKey) + (down ? " down" : " up"); };
    const std::string_view route = KeyRouteName(choice_.route);
    try {
        const uint16_t code = sender_->Send(virtualKey, down);
        if (Tracing())
            Trace(event() + ": key code " + std::to_string(code) + " via " + std::string(route) + ": sent");
        return code;
    } catch (const std::exception& error) {
        Trace(event() + " via " + std::string(route) + ": failed: " + error.what());
        throw;
    }
}

std::u16string KeyRoutes::Notice() const {
    KeyRouteFacts found = found_;
    found.portalWithdrawn = facts_.portalWithdrawn;
    std::u16string text = KeyNoticeText(choice_.notice, found);
    if (!text.empty() && !failure_.empty()) text += u"\n\n原因：" + FromUtf8(failure_);
    return text;
}

// Only an ended session is asked for again: a refusal was the user's answer, which a question at every click
// would only repeat, and which stands until the program starts again. Presses before the new session is ready
// fail, as at start-up.
void KeyRoutes::RunStarts() {
    if (facts_.portalWithdrawn == PortalWithdrawn::Ended) {
        KeyRouteFacts again = facts_;
        again.portalWithdrawn = PortalWithdrawn::No;
        sender_.reset();
        failure_.clear();
        Choose(again);
        TellLater();
    }
    sender_->TakeKeymapInForce();
}

void KeyRoutes::OnLaterNotice(std::function<void(const std::u16string&)> show) {
    laterNotice_ = std::move(show);
}

// A route that was on offer but could not be set up (a compositor that refuses the keyboard, a device that
// opens but cannot be made) gives way to the next; one that would be chosen again leaves none. Each route is
// taken away once tried, so none is made twice. The reasons of those that failed go with the notice.
void KeyRoutes::Choose(KeyRouteFacts facts) {
    for (;;) {
        choice_ = ChooseKeyRoute(facts);
        facts_ = facts;
        try {
            sender_ = Make(choice_.route);
            TraceChoice();
            return;
        } catch (const std::exception& error) {
            Failed(choice_.route, "not set up", error.what());
            const KeyRouteFacts without = WithoutRoute(facts, choice_.route);
            if (ChooseKeyRoute(without) == choice_) {
                // The one route there was failed: the user must hear of it, though nothing else is missing.
                if (choice_.notice == KeyNotice::None) choice_.notice = KeyNotice::RouteNotSetUp;
                choice_.route = KeyRoute::None;
                sender_ = std::make_unique<NoKeySender>(NoKeysBecause(failure_));
                TraceChoice();
                return;
            }
            facts = without;
        }
    }
}

std::unique_ptr<KeySender> KeyRoutes::Make(KeyRoute route) {
    switch (route) {
    case KeyRoute::VirtualKeyboard:
        return makers_.virtualKeyboard();
    case KeyRoute::Uinput:
        return makers_.uinput();
    case KeyRoute::Portal:
        // The sender goes with this object, and its calls with it.
        return makers_.portal(
            [this](SenderWithdrawal how, const std::string& reason) { PortalGaveWay(how, reason); });
    case KeyRoute::XTest:
        return makers_.xtest();
    case KeyRoute::None:
        break;
    }
    return std::make_unique<NoKeySender>(NoKeysBecause(failure_));
}

// The desktop said no, or ended the session: the next route, and the notice that says so, once. The portal's
// sender is inside its own call here: it goes at the event loop's next step.
void KeyRoutes::PortalGaveWay(SenderWithdrawal how, const std::string& reason) {
    withdrawn_ = std::move(sender_);
    makers_.later([self = std::weak_ptr<KeyRoutes*>(self_)] {
        if (const auto routes = self.lock(); routes && *routes) (*routes)->withdrawn_.reset();
    });
    const bool ended = how == SenderWithdrawal::Ended;
    Failed(KeyRoute::Portal, ended ? "ended" : "refused", reason);
    KeyRouteFacts without = facts_;
    without.portalWithdrawn = ended ? PortalWithdrawn::Ended : PortalWithdrawn::Refused;
    Choose(without);
    TellLater();
}

void KeyRoutes::Failed(KeyRoute route, const char* how, const std::string& reason) {
    const std::string name(KeyRouteName(route));
    Trace("route " + name + " " + how + ": " + reason);
    if (!failure_.empty()) failure_ += "; ";
    failure_ += name + ": " + reason;
}

void KeyRoutes::TraceChoice() const {
    if (!Tracing()) return;
    Trace("route chosen: " + std::string(KeyRouteName(choice_.route)) +
          (choice_.notice == KeyNotice::None ? "" : ", with a notice to the user"));
}

void KeyRoutes::TellLater() const {
    if (const std::u16string notice = Notice(); !notice.empty() && laterNotice_) laterNotice_(notice);
}
