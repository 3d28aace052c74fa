// What a Register call's answer means: registered, a portal without the registry, or a refusal.
#include "host_registry.h"

#include <array>
#include <string>

namespace {

// What a portal older than the registry (xdg-desktop-portal before 1.19.4), or no portal at all, answers.
constexpr std::array<std::string_view, 4> kNoRegistry = {
    "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownInterface",
    "org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.ServiceUnknown"};

} // namespace

Registration RegistrationOf(bool succeeded, std::string_view errorName) {
    if (succeeded) return Registration::Registered;
    for (std::string_view name : kNoRegistry)
        if (errorName == name) return Registration::NoRegistry;
    return Registration::NotTaken;
}

std::string RegistrationTrace(bool succeeded, std::string_view errorName, std::string_view message) {
    const std::string id(kAppId);
    std::string why(errorName);
    if (!message.empty()) why += (why.empty() ? "" : ": ") + std::string(message);
    switch (RegistrationOf(succeeded, errorName)) {
    case Registration::Registered:
        return "the portal's host registry knows the program as " + id;
    case Registration::NoRegistry:
        return "the portal has no host registry, the program is not registered as " + id + " (" + why + ")";
    case Registration::NotTaken:
        break;
    }
    return "the portal's host registry did not register the program as " + id + " (" + why + ")";
}
