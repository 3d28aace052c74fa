// Recording stand-ins of the system calls and key input hooks, so tests see what the library asked of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct User32Call {
    enum Kind { Map, KeyEvent } kind;
    uint32_t code;  // Map: uCode; KeyEvent: bVk
    uint32_t arg;   // Map: uMapType; KeyEvent: bScan
    uint32_t flags; // KeyEvent: dwFlags
    bool operator==(const User32Call&) const = default;
};

struct ShellRequest {
    void* owner;
    bool hasOperation;
    std::u16string file, parameters, directory;
    int show;
};

struct RecordingSystem {
    std::vector<User32Call> user32;
    std::vector<ShellRequest> shell;
    int failUser32Call = 0; // 1-based number of the user32 call that raises an error; 0 for none
    intptr_t shellResult = 42;
    int runStarts = 0; // calls of KeyInputRunStarts
    void Clear() { *this = RecordingSystem{}; }
};

RecordingSystem& Recorded();

// The key events recorded so far, as (virtual key, scan code, flags) rows.
std::vector<User32Call> RecordedKeyEvents();
