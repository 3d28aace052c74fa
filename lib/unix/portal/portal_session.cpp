// The RemoteDesktop session through libportal: created with the kept restore token, started, its new token
// kept, and its libei connection handed over.
#include "portal_session.h"

#include "key_route_error.h"
#include "restore_token.h"

#include <optional>
#include <string>
#include <utility>

PortalSession::PortalSession(std::function<void(int fd)> connected,
                             std::function<void(const std::string& reason)> ended)
    : connected_(std::move(connected)), ended_(std::move(ended)),
      self_(std::make_shared<PortalSession*>(this)), cancellable_(g_cancellable_new()) {
    GError* error = nullptr;
    portal_.reset(xdp_portal_initable_new(&error));
    if (!portal_) {
        const std::string reason = error ? error->message : "no session bus";
        g_clear_error(&error);
        throw KeyRouteError("the desktop portal cannot be reached: " + reason);
    }
    // The desktop's question comes over the window: once the event loop runs, the window is open.
    ask_.Set(g_idle_add(Ask, this));
}

namespace {

// The reason of a failed step: the step, and the error's own message where there is one. The error is freed.
std::string Failed(const char* step, GError*& error) {
    std::string reason = step;
    if (error) reason += std::string(": ") + error->message;
    g_clear_error(&error);
    return reason;
}

} // namespace

PortalSession::~PortalSession() {
    *self_ = nullptr;
    g_cancellable_cancel(cancellable_.get());
    ask_.Remove();
    if (session_) {
        g_signal_handlers_disconnect_by_data(session_.get(), this);
        xdp_session_close(session_.get());
    }
}

PortalSession* PortalSession::Take(gpointer data) {
    const std::unique_ptr<Handle> handle(static_cast<Handle*>(data));
    return **handle;
}

gpointer PortalSession::NewHandle() const {
    return new Handle(self_);
}

gboolean PortalSession::Ask(gpointer data) {
    auto* self = static_cast<PortalSession*>(data);
    self->ask_.Forget();
    const std::optional<std::string> token = ReadRestoreToken();
    xdp_portal_create_remote_desktop_session_full(
        self->portal_.get(), XDP_DEVICE_KEYBOARD, XDP_OUTPUT_NONE, XDP_REMOTE_DESKTOP_FLAG_NONE,
        XDP_CURSOR_MODE_HIDDEN, XDP_PERSIST_MODE_PERSISTENT, token ? token->c_str() : nullptr,
        self->cancellable_.get(), OnCreated, self->NewHandle());
    return G_SOURCE_REMOVE;
}

void PortalSession::OnCreated(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GObjectPtr<XdpSession> session(
        xdp_portal_create_remote_desktop_session_finish(XDP_PORTAL(source), result, &error));
    const std::string reason = Failed("the desktop made no RemoteDesktop session", error);
    PortalSession* self = Take(data);
    if (!self) return;
    if (!session) return self->End(reason);
    self->session_ = std::move(session);
    g_signal_connect(self->session_.get(), "closed", G_CALLBACK(OnClosed), self);
    xdp_session_start(self->session_.get(), nullptr, self->cancellable_.get(), OnStarted, self->NewHandle());
}

void PortalSession::OnStarted(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    const bool started = xdp_session_start_finish(XDP_SESSION(source), result, &error);
    const std::string reason =
        Failed("the session was not started (the user refused, or the desktop)", error);
    PortalSession* self = Take(data);
    if (!self) return;
    if (!started) return self->End(reason);
    // The desktop's memory of the user's answer, presented next time so that it need not ask again.
    if (char* token = xdp_session_get_restore_token(self->session_.get())) {
        KeepRestoreToken(token);
        g_free(token);
    }
    const int fd = xdp_session_connect_to_eis(self->session_.get(), &error);
    if (fd < 0) return self->End(Failed("the session handed over no libei connection", error));
    g_clear_error(&error);
    self->connected_(fd);
}

void PortalSession::OnClosed(XdpSession*, gpointer data) {
    static_cast<PortalSession*>(data)->End("the desktop closed the session");
}

void PortalSession::End(const std::string& reason) {
    ended_(reason);
}
