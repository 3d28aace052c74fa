// The key routes of a running program: the route chosen at start-up, made once, the next one where it fails
// to set up or the desktop withdraws it, the portal again at a run's start where the desktop ended its
// session, and the notices that go with them.
#pragma once

#include "key_sender.h"
#include "route_choice.h"

#include <functional>
#include <memory>
#include <string>

// How each route's sender is made, each raising KeyRouteError where its route cannot be set up. The portal's
// sender is handed what to call, from the event loop, once the desktop has withdrawn it, with how and why.
struct KeyRouteMakers {
    std::function<std::unique_ptr<KeySender>()> virtualKeyboard;
    std::function<std::unique_ptr<KeySender>()> uinput;
    std::function<std::unique_ptr<KeySender>(SenderGaveWayCall gaveWay)> portal;
    std::function<std::unique_ptr<KeySender>()> xtest;
    // Runs a task one step of the event loop later: a withdrawn portal's sender goes then, not inside its
    // own call.
    std::function<void(std::function<void()> task)> later;
};

// Owns the sender in use: whatever it holds open (a display connection, a device, a portal session) closes
// when this goes.
class KeyRoutes {
  public:
    // Chooses from what start-up found, and makes the chosen route's sender, or the next route's where it
    // fails to set up.
    KeyRoutes(const KeyRouteFacts& facts, KeyRouteMakers makers);
    ~KeyRoutes();
    KeyRoutes(const KeyRoutes&) = delete;
    KeyRoutes& operator=(const KeyRoutes&) = delete;

    // Sends one key event through the route in use, as KeySender::Send does; where there is no route, every
    // key event fails.
    uint16_t Send(uint8_t virtualKey, bool down);

    // The notice of the route in use, in the language of the window, with the reason of the route that could
    // not be set up, or was withdrawn, where one was; empty when keys go where they should.
    std::u16string Notice() const;

    // A run starts: where the desktop ended the portal's session, the portal is made again, and asks the
    // desktop with the kept restore token; then the sender takes the keymap in force. Raises std::exception
    // where the keymap cannot be had.
    void RunStarts();

    // Where the desktop withdraws the portal, or asking it again fails, the notice goes to `show`; until this
    // is called it goes untold.
    void OnLaterNotice(std::function<void(const std::u16string&)> show);

  private:
    void Choose(KeyRouteFacts facts);
    std::unique_ptr<KeySender> Make(KeyRoute route);
    void PortalGaveWay(SenderWithdrawal how, const std::string& reason);
    void Failed(KeyRoute route, const char* how, const std::string& reason);
    void TraceChoice() const;
    void TellLater() const;

    KeyRouteMakers makers_;
    std::function<void(const std::u16string&)> laterNotice_;
    // As start-up found them: what the notices tell of, and advise on.
    const KeyRouteFacts found_;
    // As the last choice took them: without the routes that did not work.
    KeyRouteFacts facts_;
    KeyRouteChoice choice_{};
    // Why the routes tried since the last choice began are not in use: each could not be set up, or was
    // withdrawn.
    std::string failure_;
    // Tells a task posted to the event loop whether this still lives.
    std::shared_ptr<KeyRoutes*> self_ = std::make_shared<KeyRoutes*>(this);
    // The portal's sender that gave way, until the event loop's next step.
    std::unique_ptr<KeySender> withdrawn_;
    // Last, so that it goes first: a portal sender calls back into the rest.
    std::unique_ptr<KeySender> sender_;
};
