// Whether the compositor asks the user before an X11 program's XTest keys reach anything: KWin 6.7 and
// later show their own question for it, and until it is answered the keys are dropped while XTest reports
// them sent; denied, it asks again at the next key.
#pragma once

#include <string_view>

// From KWin's support information (org.kde.KWin.supportInformation), which names its version: "KWin version:
// 6.7.4". Another text, or none, is a compositor that does not ask.
bool KwinAsksBeforeXTest(std::string_view supportInformation);

// Asks the compositor on the session bus, once, at start-up; false where no KWin answers (the trace tells).
// False too where this build lacks the portal route, whose session bus it shares.
bool XTestAsksUser();
