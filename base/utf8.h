// UTF-8 <-> UTF-16, for texts that cross into narrow-character APIs; used by the library and the form layer.
#pragma once

#include <string>
#include <string_view>

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
