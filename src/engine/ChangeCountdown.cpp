/*
 * Counts a job's interval down second by second and shows it as text. Interval builds the starting
 * value from the stored settings. Tick moves it on one second and begins again from Restarted once
 * the time is up. After works out in one step where that many Ticks would leave the count. Text
 * prints the three fields.
 */
#include "engine/ChangeCountdown.h"

#include <algorithm>
#include <climits>

namespace zarvo {

namespace {

int ToCount(std::uint32_t value) {
    return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX));
}

void AppendNumber(WString& text, int value) {
    // Zero and any negative field both print as "00".
    if (value < 1) {
        text += u"00";
        return;
    }
    if (value < 10) {
        text += u'0';
    }
    text += ToDecimal(value);
}

} // namespace

ChangeCountdown ChangeCountdown::Interval(std::uint32_t hours, std::uint32_t minutes) {
    return ChangeCountdown{ToCount(hours), ToCount(minutes), 0};
}

ChangeCountdown ChangeCountdown::Restarted() const {
    return ChangeCountdown{hours, minutes, hours == 0 && minutes == 0 ? 30 : 0};
}

bool ChangeCountdown::Tick(const ChangeCountdown& interval) {
    if (seconds > 0) {
        --seconds;
        return false;
    }
    // Borrows from the larger fields once the seconds run out: 1:00:00 becomes 0:59:59.
    if (hours != 0 || minutes != 0) {
        seconds = 59;
        if (minutes != 0) {
            --minutes;
        } else {
            minutes = 59;
            if (hours > 0) {
                --hours;
            }
        }
        return false;
    }
    *this = interval.Restarted();
    return true;
}

ChangeCountdown ChangeCountdown::After(std::int64_t ticks) const {
    const std::int64_t left = std::max<std::int64_t>(0, TotalSeconds() - std::max<std::int64_t>(0, ticks));
    // Within the first hour the minutes count down from what they were, even
    // beyond 59; once the hours count down, every hour has 60 minutes again.
    const std::int64_t wholeHours = std::int64_t{std::max(hours, 0)} * 3600;
    // For example, 1 hour 90 minutes is 9000 seconds, and 100 ticks leave 8900. That is at least
    // 3600, so hours stay 1, and the remaining 5300 seconds give 88 minutes 20 seconds, as the
    // Ticks would.
    const std::int64_t hoursLeft = left >= wholeHours ? std::max(hours, 0) : left / 3600;
    const std::int64_t rest = left - hoursLeft * 3600;
    return ChangeCountdown{static_cast<int>(hoursLeft), static_cast<int>(rest / 60), static_cast<int>(rest % 60)};
}

std::int64_t ChangeCountdown::TotalSeconds() const {
    return std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + seconds;
}

WString ChangeCountdown::Text() const {
    WString text;
    AppendNumber(text, hours);
    text += u" : ";
    AppendNumber(text, minutes);
    text += u" : ";
    AppendNumber(text, seconds);
    return text;
}

} // namespace zarvo
