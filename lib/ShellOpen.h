// Handing a document, program or web address to the shell for its default action.
#pragma once

#include <string>
#include <string_view>

// The prefix of target up to and including its last "\" or ":"; empty when it has neither.
std::u16string DirectoryPart(std::u16string_view target);

// Asks the shell to open Target, owned by the active window, in the directory part of Target.
// True when the shell accepted the request.
bool ShellOpen(std::u16string_view Target, std::u16string_view Parameters, int ShowCommand);
