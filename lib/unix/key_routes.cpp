// The route in use, the next one where it fails or is withdrawn, the portal again where its session ended,
// and what the user is told.
#include "key_routes.h"

#include <stdexcept>
#include <utility>

namespace {

class NoKeySender : public KeySender {
  public:
    void TakeKeymapInForce() override {}
    void Send(uint8_t, bool) override { throw std::runtime_error("no way to send keys was found"); }
};

} // namespace

KeyRoutes::KeyRoutes(const KeyRouteFacts& facts, KeyRouteMakers makers)
    : makers_(std::move(makers)), facts_(facts) {
    Choose(facts);
}

KeySender& KeyRoutes::Sender() {
    return *sender_;
}

std::u16string KeyRoutes::Notice() const {
    return KeyNoticeText(choice_.notice, makers_.keyDeviceRule());
}

// Only an ended session is asked for again: a refusal was the user's answer, which a question at every click
// would only repeat, and which stands until the program starts again. Presses before the new session is ready
// fail, as at start-up.
void KeyRoutes::RunStarts() {
    if (facts_.portalWithdrawn == PortalWithdrawn::Ended) {
        KeyRouteFacts again = facts_;
        again.portalWithdrawn = PortalWithdrawn::No;
        sender_.reset();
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
// taken away once tried, so none is made twice.
void KeyRoutes::Choose(KeyRouteFacts facts) {
    for (;;) {
        choice_ = ChooseKeyRoute(facts);
        facts_ = facts;
        try {
            sender_ = Make(choice_.route);
            return;
        } catch (const std::exception&) {
            const KeyRouteFacts without = WithoutRoute(facts, choice_.route);
            if (ChooseKeyRoute(without) == choice_) {
                sender_ = std::make_unique<NoKeySender>();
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
        return makers_.portal([this](PortalWithdrawn how) { PortalGaveWay(how); });
    case KeyRoute::XTest:
        return makers_.xtest();
    case KeyRoute::None:
        break;
    }
    return std::make_unique<NoKeySender>();
}

// The desktop said no, or ended the session: the next route, and the notice that says so, once. The portal's
// sender goes here, inside its own call, which touches nothing of it after.
void KeyRoutes::PortalGaveWay(PortalWithdrawn how) {
    sender_.reset();
    KeyRouteFacts without = facts_;
    without.portalWithdrawn = how;
    Choose(without);
    TellLater();
}

void KeyRoutes::TellLater() const {
    if (const std::u16string notice = Notice(); !notice.empty() && laterNotice_) laterNotice_(notice);
}
