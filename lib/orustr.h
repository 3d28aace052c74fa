// Text routines of the studio's utility library.
#pragma once

#include <string>
#include <string_view>

// Cuts Source at the first LeftDelim and the first RightDelim after it: Between is the field in between,
// Rest what follows the RightDelim. Without a LeftDelim, Between is empty and Rest is all of Source.
void ExtractBetween(std::u16string_view Source, std::u16string_view LeftDelim, std::u16string_view RightDelim,
                    std::u16string& Between, std::u16string& Rest);
