#pragma once

#include "common/Text.h"

#include <cstdint>

namespace zarvo {

// Hours, minutes and seconds of a job's countdown. While a changer runs,
// hours and minutes are the interval; once it has ended, the three fields are
// the time that was left.
struct ChangeCountdown {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;

    // The interval from the stored settings. Values beyond what an int holds
    // are taken as the largest one, so a tampered setting cannot turn negative
    // and stop the count.
    static ChangeCountdown Interval(std::uint32_t hours, std::uint32_t minutes);

    // The time to count down from at the start of an interval: 30 seconds
    // when hours and minutes are both 0.
    ChangeCountdown Restarted() const;

    // One second of the countdown. When the time was already up, the count
    // starts again from interval and the result is true: the wallpaper is due.
    bool Tick(const ChangeCountdown& interval);

    // The countdown ticks seconds later, as that many Ticks would leave it,
    // but never past zero: it stays at zero instead of starting again.
    ChangeCountdown After(std::int64_t ticks) const;

    // The seconds the three fields add up to.
    std::int64_t TotalSeconds() const;

    // "HH : MM : SS"; each number has at least two digits (100 hours: "100").
    WString Text() const;

    bool operator==(const ChangeCountdown&) const = default;
};

} // namespace zarvo
