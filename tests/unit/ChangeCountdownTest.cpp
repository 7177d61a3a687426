/*
 * Checks the countdown between changes: its hours : minutes : seconds text, Interval on stored
 * settings, Tick over whole intervals, After as a shortcut for many ticks, and ticking on from a
 * time left.
 */
#include "engine/ChangeCountdown.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace zarvo {
namespace {

// Each character is narrowed to one char, which holds for the digits, spaces and colons of these
// texts.
std::string Ascii(const WString& text) {
    return std::string(text.begin(), text.end());
}

TEST(ChangeCountdownTest, TextGivesEachNumberAtLeastTwoDigits) {
    const struct {
        ChangeCountdown countdown;
        const char* text;
    } cases[] = {
        {{0, 0, 0}, "00 : 00 : 00"},
        {{5, 9, 1}, "05 : 09 : 01"},
        {{10, 59, 30}, "10 : 59 : 30"},
        {{100, 0, 0}, "100 : 00 : 00"},
        {{999, 59, 59}, "999 : 59 : 59"},
        {{-3, 0, 0}, "00 : 00 : 00"},
        {{INT_MAX, 0, 0}, "2147483647 : 00 : 00"},
    };
    // Negative hours show as 00, and INT_MAX keeps all ten of its digits.
    for (const auto& c : cases) {
        EXPECT_EQ(Ascii(c.countdown.Text()), c.text);
    }
}

TEST(ChangeCountdownTest, IntervalKeepsTamperedSettingsCountable) {
    EXPECT_EQ(ChangeCountdown::Interval(2, 5), (ChangeCountdown{2, 5, 0}));
    // The largest unsigned settings come out as INT_MAX hours and minutes.
    EXPECT_EQ(ChangeCountdown::Interval(0xFFFFFFFFu, 0xFFFFFFFFu), (ChangeCountdown{INT_MAX, INT_MAX, 0}));
}

// Runs two whole intervals second by second, as the changer does, and checks
// the first text, the text at each change, and that a change comes every
// interval plus one tick.
TEST(ChangeCountdownTest, TicksThroughWholeIntervals) {
    const struct {
        int hours;
        int minutes;
        const char* first;
        const char* atChange;
        long period;
    } cases[] = {
        {0, 0, "00 : 00 : 29", "00 : 00 : 30", 31},
        {0, 1, "00 : 00 : 59", "00 : 01 : 00", 61},
        {1, 0, "00 : 59 : 59", "01 : 00 : 00", 3601},
        {2, 5, "02 : 04 : 59", "02 : 05 : 00", 7501},
        {100, 0, "99 : 59 : 59", "100 : 00 : 00", 360001},
        {0, 75, "00 : 74 : 59", "00 : 75 : 00", 4501}, // minutes beyond 59 count as they are
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const ChangeCountdown interval{c.hours, c.minutes, 0};
        ChangeCountdown left = interval.Restarted();
        // With one hour the period is 3601 ticks: tick 1 shows 00 : 59 : 59, tick 3600 shows 00 :
        // 00 : 00, and tick 3601 reports the change and shows 01 : 00 : 00.
        for (long tick = 1; tick <= 2 * c.period; ++tick) {
            const bool due = left.Tick(interval);
            if (tick == 1) {
                EXPECT_EQ(Ascii(left.Text()), c.first);
            }
            ASSERT_EQ(due, tick % c.period == 0) << "tick " << tick;
            if (due) {
                EXPECT_EQ(Ascii(left.Text()), c.atChange);
            }
            if (tick % c.period == c.period - 1) {
                EXPECT_EQ(Ascii(left.Text()), "00 : 00 : 00");
            }
        }
    }
}

// What the window shows a number of seconds on is what as many ticks would
// leave, until zero, where it stays.
TEST(ChangeCountdownTest, AfterIsWhatAsManyTicksLeaveAndStopsAtZero) {
    const ChangeCountdown starts[] = {{0, 0, 30}, {0, 1, 0}, {2, 5, 0}, {1, 0, 7}, {0, 75, 0}, {2, 75, 3}};
    for (const auto& start : starts) {
        SCOPED_TRACE(Ascii(start.Text()));
        ChangeCountdown ticked = start;
        // After(ticks) must equal a copy ticked as many times, from 0 up to TotalSeconds; past
        // that it stays at zero, and -1 leaves the start unchanged.
        for (std::int64_t ticks = 0; ticks <= start.TotalSeconds(); ++ticks) {
            ASSERT_EQ(start.After(ticks), ticked) << ticks << " ticks";
            ticked.Tick(start);
        }
        EXPECT_EQ(start.After(start.TotalSeconds() + 5), (ChangeCountdown{0, 0, 0}));
        EXPECT_EQ(start.After(-1), start);
    }
}

TEST(ChangeCountdownTest, ResumedTimeCountsOnFromTheSecondsLeft) {
    ChangeCountdown left{0, 12, 34};
    // Ticked against a larger interval, 12 : 34 still counts down to 12 : 33, and an hour left
    // becomes 00 : 59 : 59.
    left.Tick(ChangeCountdown{1, 0, 0});
    EXPECT_EQ(Ascii(left.Text()), "00 : 12 : 33");
    ChangeCountdown hourLeft{1, 0, 0};
    hourLeft.Tick(ChangeCountdown{1, 0, 0});
    EXPECT_EQ(Ascii(hourLeft.Text()), "00 : 59 : 59");
}

} // namespace
} // namespace zarvo
