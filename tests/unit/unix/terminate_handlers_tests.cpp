// The terminate signals' handlers of the key device: in place while the device lives, put back after.
#include "terminate_handlers.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Its address is all that matters here: the test raises no signal and only compares which handler
// is installed.
void Handler(int) {}

using SignalHandler = void (*)(int);

// With a null new action, sigaction only reports the current one, so asking changes nothing.
SignalHandler HandlerOf(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

TEST(TerminateHandlers, AreInPlaceWhileTheyLiveAndPutBackAfterAnIgnoredSignalStaysIgnored) {
    struct Case {
        SignalHandler before;
        SignalHandler during;
    };
    const Case cases[] = {{SIG_DFL, Handler}, {SIG_IGN, SIG_IGN}};
    for (const Case& c : cases) {
        for (int signal : {SIGINT, SIGTERM})
            std::signal(signal, c.before);
        {
            // The inner block ends this object's life before the last two checks, which therefore
            // see what its destructor left.
            const TerminateHandlers handlers(Handler);
            EXPECT_EQ(HandlerOf(SIGINT), c.during);
            EXPECT_EQ(HandlerOf(SIGTERM), c.during);
        }
        EXPECT_EQ(HandlerOf(SIGINT), c.before);
        EXPECT_EQ(HandlerOf(SIGTERM), c.before);
    }
    // The last case leaves both signals ignored, which would otherwise outlast this test in the
    // process.
    for (int signal : {SIGINT, SIGTERM})
        std::signal(signal, SIG_DFL);
}

} // namespace
