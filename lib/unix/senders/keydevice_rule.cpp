// Whether the key device's udev rule is installed, by the package or by cmake --install.
#include "route_probes.h"

#include <filesystem>
#include <system_error>

namespace {

// Where udev reads rules from, packages' and the administrator's alike.
constexpr const char* kRuleFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                        "/usr/local/lib/udev/rules.d", "/usr/lib/udev/rules.d",
                                        "/lib/udev/rules.d"};

} // namespace

bool KeyDeviceRuleInstalled() {
    for (const char* folder : kRuleFolders) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(folder) / "70-timedkey-uinput.rules", error))
            return true;
    }
    return false;
}
