// Key events made whole presses before a Linux key route sends them.
#include "whole_presses.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Event {
    uint16_t key;
    bool down;
};

// A send that writes "action key;" to `sent`.
auto RecordInto(std::string& sent) {
    return [&sent](uint16_t key, KeyAction action) {
        const char* names[] = {"down", "up", "press"};
        sent += std::string(names[static_cast<int>(action)]) + " " + std::to_string(key) + ";";
    };
}

// What goes out for the events.
std::string Sent(const std::vector<Event>& events) {
    WholePresses presses;
    std::string sent;
    for (const Event& event : events)
        presses.Take(event.key, event.down, RecordInto(sent));
    return sent;
}

TEST(WholePresses, ADownWaitsForItsUpAndUnpairedEventsGoOutAsTheyCome) {
    const std::pair<std::vector<Event>, std::string> cases[] = {
        {{{30, true}}, ""},
        {{{30, true}, {30, false}}, "press 30;"},
        {{{30, true}, {30, false}, {30, true}, {30, false}}, "press 30;press 30;"},
        {{{30, false}}, "up 30;"},
        // Another key's event sends the held-back down first, in the order they came.
        {{{30, true}, {48, true}, {48, false}}, "down 30;press 48;"},
        {{{30, true}, {48, false}}, "down 30;up 48;"},
        {{{30, true}, {30, true}, {30, false}}, "down 30;press 30;"},
    };
    for (const auto& [events, sent] : cases)
        EXPECT_EQ(Sent(events), sent) << sent;
}

// A send that fails leaves nothing held back: the next key-up does not complete a press that never began.
TEST(WholePresses, AFailedSendHoldsNothingBack) {
    WholePresses presses;
    std::string sent;
    presses.Take(30, true, [](uint16_t, KeyAction) {});
    EXPECT_THROW(presses.Take(48, true, [](uint16_t, KeyAction) { throw std::runtime_error("lost"); }),
                 std::runtime_error);
    presses.Take(30, false, RecordInto(sent));
    EXPECT_EQ(sent, "up 30;");
}

} // namespace
