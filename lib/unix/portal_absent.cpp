// The portal route where this build lacks libei or libportal: never offered, never made.
#include "key_sender.h"

#include <stdexcept>

bool PortalRouteBuilt() {
    return false;
}

unsigned PortalRemoteDesktopVersion() {
    return 0;
}

std::unique_ptr<KeySender> NewPortalSender(std::function<void(PortalWithdrawn)>) {
    throw std::runtime_error("this build has no portal route (it needs libei and libportal)");
}
