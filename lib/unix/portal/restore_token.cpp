// The portal's restore token, read and kept in the user's state folder.
#include "restore_token.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Portals hand out short printable tokens; anything else in the file is not one of theirs.
constexpr size_t kLongestToken = 512;

bool LooksLikeToken(std::string_view text) {
    // Bytes from 0x80 up fail whether char is signed or not: as negatives they miss the first
    // bound, as positives the second.
    return !text.empty() && text.size() <= kLongestToken &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string PathHere() {
    return RestoreTokenPath(Environment("XDG_STATE_HOME"), Environment("HOME"));
}

} // namespace

// A relative folder counts as unset: "state" with home "/home/u" gives
// /home/u/.local/state/timedkey/portal-restore-token.
std::string RestoreTokenPath(std::string_view stateHome, std::string_view home) {
    fs::path folder;
    if (!stateHome.empty() && stateHome.front() == '/')
        folder = fs::path(stateHome);
    else if (!home.empty() && home.front() == '/')
        folder = fs::path(home) / ".local" / "state";
    else
        return {};
    return (folder / "timedkey" / "portal-restore-token").string();
}

std::optional<std::string> ReadRestoreToken() {
    const std::string path = PathHere();
    if (path.empty()) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::string text;
    char c;
    // Stops at 513 characters, one past the limit: room for a 512-character token and its newline,
    // while a longer text still fails the check below instead of passing cut short.
    while (text.size() <= kLongestToken && file.get(c))
        text += c;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!LooksLikeToken(text)) return std::nullopt;
    return text;
}

void KeepRestoreToken(std::string_view token) {
    const std::string path = PathHere();
    if (path.empty() || !LooksLikeToken(token)) return;
    const fs::path target(path), folder = target.parent_path(), fresh = target.string() + ".new";
    std::error_code error;
    // Errors here do not throw and are not checked: without the folder the stream below fails to
    // open, and its flush reports that.
    fs::create_directories(folder, error);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    {
        std::ofstream file(fresh, std::ios::binary | std::ios::trunc);
        // Set while the file is still empty, so that the token is written only after this step.
        fs::permissions(fresh, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                        error);
        file << token << '\n';
        if (!file.flush()) {
            fs::remove(fresh, error);
            return;
        }
    }
    // Whole or not at all: the next start never reads half a token.
    fs::rename(fresh, target, error);
    // A successful rename clears what earlier steps left in error, so this sees the rename's own
    // failure alone; the token kept before then stays.
    if (error) fs::remove(fresh, error);
}
