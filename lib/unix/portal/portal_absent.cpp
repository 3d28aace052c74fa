// The portal route where this build lacks libei or libportal: never offered, never made.
#include "portal_route.h"
#include "xtest_prompt.h"

bool PortalRouteBuilt() {
    return false;
}

unsigned PortalRemoteDesktopVersion() {
    return 0;
}

// Without the portal nothing is withdrawn, and XTest is the way it always was.
bool XTestAsksUser() {
    return false;
}

// Never asked for: without the portal's sender, nothing gives way.
void AfterPortalLoopStep(std::function<void()>) {
    throw KeyRouteError("this build has no portal route (it needs libei and libportal)");
}

std::unique_ptr<KeySender> NewPortalSender(SenderGaveWayCall) {
    throw KeyRouteError("this build has no portal route (it needs libei and libportal)");
}
