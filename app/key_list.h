// The rows of the key box: the built-in rows, and the letter and digit rows added when the form is created.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

std::span<const std::u16string_view> BuiltInKeyRows();

// "vk_A=65;" to "vk_Z=90;", then "vk_0=48;" to "vk_9=57;".
std::vector<std::u16string> LetterAndDigitKeyRows();
