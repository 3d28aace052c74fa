// What start-up found out about the way synthesised keys reach other programs; each platform answers.
#pragma once

#include <string>

// A notice to show the user once at start-up, in the language of the window; empty when keys go where they
// should.
std::u16string KeyInputNotice();
