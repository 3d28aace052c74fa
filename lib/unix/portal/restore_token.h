// The desktop portal's memory of the user's answer, kept between program starts: the one thing the program
// keeps, in one file under the user's state folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the token is kept: $XDG_STATE_HOME/timedkey/portal-restore-token, where XDG_STATE_HOME is unset or
// not absolute under $HOME/.local/state; empty where neither names a folder.
std::string RestoreTokenPath(std::string_view stateHome, std::string_view home);

// The token kept last, or nothing where there is none or it cannot be read as one: then the desktop asks.
std::optional<std::string> ReadRestoreToken();

// Keeps `token` for the next start, readable by the user alone; a token that cannot be kept is let go, and
// the desktop asks again next time.
void KeepRestoreToken(std::string_view token);
