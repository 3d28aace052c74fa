// What the portal's answer to the program's registration means: a portal without the registry is told
// apart from one that refused, and the trace keeps the error's own words.
#include "host_registry.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(HostRegistry, AnswersAreToldApart) {
    const std::tuple<bool, std::string_view, std::string_view, Registration> cases[] = {
        {true, "", "", Registration::Registered},
        // Portals before the registry (Debian 12's 1.16), and a bus with no portal at all.
        {false, "org.freedesktop.DBus.Error.UnknownMethod", "No such interface", Registration::NoRegistry},
        {false, "org.freedesktop.DBus.Error.UnknownInterface", "No such interface", Registration::NoRegistry},
        {false, "org.freedesktop.DBus.Error.UnknownObject", "No such object", Registration::NoRegistry},
        {false, "org.freedesktop.DBus.Error.ServiceUnknown", "not provided", Registration::NoRegistry},
        // A second registration, or one after another portal call on the connection.
        {false, "org.freedesktop.portal.Error.Failed", "Connection already associated",
         Registration::NotTaken},
        // The portal took too long: no error of its own.
        {false, "", "Timeout was reached", Registration::NotTaken},
    };
    for (const auto& [succeeded, name, message, expected] : cases) {
        EXPECT_EQ(RegistrationOf(succeeded, name), expected) << name << " " << message;
        const std::string trace = RegistrationTrace(succeeded, name, message);
        EXPECT_NE(trace.find("com.example.timedkey"), std::string::npos) << trace;
        EXPECT_NE(trace.find(std::string(name)), std::string::npos) << trace;
        EXPECT_NE(trace.find(std::string(message)), std::string::npos) << trace;
    }
}

} // namespace
