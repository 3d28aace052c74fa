// The portal's host registry: a program outside a sandbox names the desktop file it was installed with, so
// that the desktop's dialogs name the program and keep its grants under that name.
#pragma once

#include "app_id.h"

#include <string>
#include <string_view>

// What became of the registration, from the D-Bus error of the Register call (an empty name and message
// where it succeeded; an empty name with a message where the call failed here, a timeout say).
enum class Registration { Registered, NoRegistry, NotTaken };
Registration RegistrationOf(bool succeeded, std::string_view errorName);

// The trace's line for that outcome, with the error's own words where there are some. The program goes on
// the same way whatever it says: the desktop then finds a name itself, from the process, or shows none.
std::string RegistrationTrace(bool succeeded, std::string_view errorName, std::string_view message);

// Registers the program on the session bus connection that the portal's parts share (GLib's, which
// libportal uses too), before anything asks the portal for anything: a later registration is refused, and
// the registration holds for that connection alone, which is therefore kept open while the process lives;
// a second registration is refused. Fails never: the trace tells what became of it. False where the portal
// did not answer within its bound (or there is no session bus), which then is not asked anything more.
bool RegisterWithPortal();
