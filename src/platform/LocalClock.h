// The wall clock as the save files stamp it: local date and time in days
// since 30 December 1899, the fraction the time of day, to the millisecond.
// Tests and replays fix it so that a save's bytes do not depend on when it
// was made.
#pragma once

#include <optional>

// The fixed value when one is set, else the local time now.
double LocalNowDays();

// Every later LocalNowDays gives `days`; std::nullopt follows the real clock
// again.
void FixLocalClock(std::optional<double> days);

// Days since 30 December 1899 of a local calendar time (month 1..12).
double LocalDays(int year, int month, int day, int hour, int minute, int second, int millisecond);
