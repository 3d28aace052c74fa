// The desktop's RemoteDesktop portal key route (GNOME, KDE): the desktop asks the user once, then hands over
// a libei connection whose keyboard types into the focused window.
#include "portal_route.h"

#include "eis_keyboard.h"
#include "glib_handles.h"
#include "portal_session.h"

#include <memory>
#include <string>
#include <utility>

namespace {

// The session goes with the process: the desktop ends it, and releases whatever its keyboard holds, when
// the connection closes, however the process ends. A press goes out whole anyway, down and up in one frame
// each, sent together, so none is held in between.
class PortalSender : public KeySender {
  public:
    explicit PortalSender(SenderGaveWayCall gaveWay)
        : gaveWay_(std::move(gaveWay)),
          session_(std::make_unique<PortalSession>([this](int fd) { Connect(fd); },
                                                   [this](const std::string& reason) { GiveWay(reason); })) {}

    void TakeKeymapInForce() override {
        // A new keymap comes with a new keyboard device, among the events.
        if (keyboard_ && !gaveWayTold_) keyboard_->TakeEvents();
    }

    uint16_t Send(uint8_t virtualKey, bool down) override {
        if (gaveWayTold_) throw KeyRouteError("the portal has given way: " + reason_);
        if (!keyboard_) throw KeyRouteError("the desktop has not allowed keys");
        return keyboard_->Send(virtualKey, down);
    }

  private:
    void Connect(int fd) {
        try {
            keyboard_ = std::make_unique<EisKeyboard>(
                fd, [this] { GiveWay("the desktop ended the libei connection"); });
        } catch (const std::exception& error) {
            GiveWay(std::string("the libei connection cannot be set up: ") + error.what());
        }
    }

    // The user refused, or the session ended: the sender is done, and says so at the event loop's next step,
    // where its parts go, outside their own calls, and its owner is told. A session that had handed over its
    // keyboard was ended by the desktop, not refused.
    void GiveWay(const std::string& reason) {
        if (std::exchange(gaveWayTold_, true)) return;
        how_ = keyboard_ ? SenderWithdrawal::Ended : SenderWithdrawal::Refused;
        reason_ = reason;
        tell_.Set(g_idle_add(TellGaveWay, this));
    }

    static gboolean TellGaveWay(gpointer data) {
        auto* self = static_cast<PortalSender*>(data);
        self->tell_.Forget();
        self->keyboard_.reset();
        self->session_.reset();
        self->gaveWay_(self->how_, self->reason_);
        return G_SOURCE_REMOVE;
    }

    SenderGaveWayCall gaveWay_;
    std::unique_ptr<PortalSession> session_;
    // After the session, so that it goes first.
    std::unique_ptr<EisKeyboard> keyboard_;
    LoopSource tell_;
    bool gaveWayTold_ = false;
    SenderWithdrawal how_ = SenderWithdrawal::Refused;
    std::string reason_;
};

} // namespace

void AfterPortalLoopStep(std::function<void()> task) {
    auto* posted = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        posted, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::unique_ptr<KeySender> NewPortalSender(SenderGaveWayCall gaveWay) {
    return std::make_unique<PortalSender>(std::move(gaveWay));
}
