// The form's timer on the platform's own message loop: the first event one interval after it is enabled,
// then one each interval; none once it is disabled; a full interval again when it is enabled anew.
#include "ExtCtrls.h"
#include "Forms.h"
#include "event_pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr ComponentDesign kTimerDesign[] = {
    {.kind = ComponentKind::Timer, .name = "tmr1", .interval = 1000, .enabled = false}};
constexpr FormDesign kFormDesign{.name = "Form_timer",
                                 .caption = u"timer",
                                 .clientWidth = 100,
                                 .clientHeight = 100,
                                 .font = {u"宋体", 16, kDefaultColor, false},
                                 .components = kTimerDesign};

constexpr milliseconds kInterval{1000};
// An event may come this much before its due time: the system timer's own granularity (15.6 ms on
// Windows) and the whole milliseconds it is armed with.
constexpr milliseconds kEarly{50};
// How late an event may come on a machine busy with other work before the test gives up waiting for it.
constexpr milliseconds kLate{2000};

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        timer->OnTimer = [this](TObject*) { events.push_back(Clock::now()); };
    }

    // Enables the timer and returns when it was enabled.
    Clock::time_point Enable() {
        const Clock::time_point at = Clock::now();
        timer->SetEnabled(true);
        return at;
    }
    // Delivers events until `count` timer events have come, or for `limit` at most.
    bool PumpUntilEvents(size_t count, milliseconds limit) {
        return PumpEventsUntil(Clock::now() + limit, [&] { return events.size() >= count; });
    }
    static milliseconds Since(Clock::time_point start, Clock::time_point event) {
        return std::chrono::duration_cast<milliseconds>(event - start);
    }

    // The timer hands its events to the application's dispatch, which must be there first.
    const ApplicationOwner application;
    TForm form{kFormDesign};
    TTimer* timer = form.Component<TTimer>("tmr1");
    std::vector<Clock::time_point> events;
};

TEST_F(TimerTest, FirstEventComesOneIntervalAfterTheEnableThenOneEachInterval) {
    ASSERT_NE(timer, nullptr);
    const Clock::time_point start = Enable();
    ASSERT_TRUE(PumpUntilEvents(2, 2 * kInterval + kLate)) << events.size() << " events";
    EXPECT_GE(Since(start, events[0]), kInterval - kEarly) << "the first event came too early";
    EXPECT_GE(Since(start, events[1]), 2 * kInterval - kEarly) << "the second event came too early";
}

TEST_F(TimerTest, DisablingStopsTheEvents) {
    Enable();
    ASSERT_TRUE(PumpUntilEvents(1, kInterval + kLate));
    timer->SetEnabled(false);
    EXPECT_FALSE(timer->Enabled());
    PumpUntilEvents(2, kInterval + kInterval / 2);
    EXPECT_EQ(events.size(), 1u) << "events came after the timer was disabled";
}

TEST_F(TimerTest, EnablingAgainWaitsAFullIntervalFromTheNewEnable) {
    Enable();
    PumpUntilEvents(1, kInterval / 2);
    ASSERT_TRUE(events.empty()) << "an event came within half an interval of the enable";
    timer->SetEnabled(false);
    const Clock::time_point restart = Enable();
    ASSERT_TRUE(PumpUntilEvents(1, kInterval + kLate));
    EXPECT_GE(Since(restart, events[0]), kInterval - kEarly)
        << "the first event kept the earlier enable's time";
}

} // namespace
