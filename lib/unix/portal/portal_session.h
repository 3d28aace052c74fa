// The desktop's RemoteDesktop session with a keyboard: asked for once the event loop runs, with the desktop's
// memory of the user's last answer, and closed when this goes.
#pragma once

#include "glib_handles.h"

#include <libportal/portal.h>

#include <functional>
#include <memory>
#include <string>

class PortalSession {
  public:
    // Raises KeyRouteError where the portal cannot be reached. The desktop is asked once the event loop
    // runs, that is once the window has opened. Once it has started the session, `connected` is handed the
    // libei connection; where the user refuses, or the desktop ends the session or hands over none, `ended`
    // is called with why. Either comes last, from the event loop.
    PortalSession(std::function<void(int fd)> connected,
                  std::function<void(const std::string& reason)> ended);
    PortalSession(const PortalSession&) = delete;
    PortalSession& operator=(const PortalSession&) = delete;
    ~PortalSession();

  private:
    // What a callback of an operation that may outlive the session is handed: the session while it lives.
    using Handle = std::shared_ptr<PortalSession*>;
    static PortalSession* Take(gpointer data);
    gpointer NewHandle() const;

    static gboolean Ask(gpointer data);
    static void OnCreated(GObject* source, GAsyncResult* result, gpointer data);
    static void OnStarted(GObject* source, GAsyncResult* result, gpointer data);
    static void OnClosed(XdpSession*, gpointer data);
    void End(const std::string& reason);

    std::function<void(int fd)> connected_;
    std::function<void(const std::string& reason)> ended_;
    Handle self_;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<XdpPortal> portal_;
    GObjectPtr<XdpSession> session_;
    LoopSource ask_;
};
