// What a line given to one of the tests' typers means as keys of a US keyboard.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The chords that type line: a named key ("Tab", "space", "Escape", "Return", "F5") or a chord of names and
// characters joined by "+" ("ctrl+a", "alt+i") is one chord; any other line is text of lower-case letters,
// digits, "=" and ";", one chord per character. A chord's keys (input event codes) are pressed in order and
// released in reverse.
std::vector<std::vector<int>> ChordsOf(const std::string& line);

// Types line through emit (an input event code, and whether pressed), at a human pace, so that the compositor
// and the client see each key on its own.
void TypeLine(const std::string& line, const std::function<void(int code, bool pressed)>& emit);
