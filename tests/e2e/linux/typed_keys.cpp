// The keys of the typers' lines: names and characters to the input event codes of a US keyboard.
#include "typed_keys.h"

#include <linux/input-event-codes.h>

#include <chrono>
#include <string_view>
#include <thread>

namespace {

struct NamedKey {
    std::string_view name;
    int code;
};

// Matched exactly, case included: "Tab" is a key, "tab" is not.
constexpr NamedKey kNamedKeys[] = {
    {"ctrl", KEY_LEFTCTRL}, {"alt", KEY_LEFTALT}, {"shift", KEY_LEFTSHIFT}, {"Tab", KEY_TAB},
    {"space", KEY_SPACE},   {"Escape", KEY_ESC},  {"Return", KEY_ENTER},    {"F5", KEY_F5},
};

// Event codes follow the rows of the keyboard, not the alphabet (KEY_A is 30, KEY_B is 48), so
// they can't be computed from the letter.
constexpr int kLetterCodes[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
// Indexed by the digit's value; KEY_0 comes after KEY_9 in the event codes.
constexpr int kDigitCodes[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};

int CharacterCode(char c) {
    if (c >= 'a' && c <= 'z') return kLetterCodes[c - 'a'];
    if (c >= '0' && c <= '9') return kDigitCodes[c - '0'];
    if (c == '=') return KEY_EQUAL;
    if (c == ';') return KEY_SEMICOLON;
    return -1;
}

// Returns -1 for an empty or unknown key, which callers test for since valid codes here are
// positive.
int CodeOf(std::string_view key) {
    for (const NamedKey& named : kNamedKeys)
        if (named.name == key) return named.code;
    return key.size() == 1 ? CharacterCode(key[0]) : -1;
}

} // namespace

std::vector<std::vector<int>> ChordsOf(const std::string& line) {
    // Tried first, so that "Tab" is one key and not text.
    if (const int code = CodeOf(line); code >= 0) return {{code}};
    std::vector<std::vector<int>> chords;
    if (line.find('+') != std::string::npos && line.size() > 1) {
        std::vector<int> chord;
        // For "ctrl+a" the first round takes "ctrl" (29) and leaves "a"; the second finds no plus,
        // takes "a" (30) and ends: {{29, 30}}. Parts without a code are left out.
        for (std::string_view rest = line; !rest.empty();) {
            const auto plus = rest.find('+');
            if (const int code = CodeOf(rest.substr(0, plus)); code >= 0) chord.push_back(code);
            rest = plus == std::string_view::npos ? std::string_view{} : rest.substr(plus + 1);
        }
        chords.push_back(chord);
        return chords;
    }
    // Characters without a code are skipped, so an empty line gives no chords.
    for (char c : line)
        if (const int code = CharacterCode(c); code >= 0) chords.push_back({code});
    return chords;
}

void TypeLine(const std::string& line, const std::function<void(int code, bool pressed)>& emit) {
    // Pauses after releases too, so "ctrl+a" makes four events and takes about 120 ms.
    const auto emitAtPace = [&emit](int code, bool pressed) {
        emit(code, pressed);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    };
    for (const std::vector<int>& chord : ChordsOf(line)) {
        for (int code : chord)
            emitAtPace(code, true);
        // Reverse order keeps a modifier held until the key it modifies is up.
        for (auto it = chord.rbegin(); it != chord.rend(); ++it)
            emitAtPace(*it, false);
    }
}
