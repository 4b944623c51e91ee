/*
 * Converts calendar fields to a day count with a fraction, and reads the present local time in
 * that form. LocalNowDays returns the fixed value if its flag is set; otherwise it splits the
 * system time into local fields and passes them to LocalDays.
 */
#include "platform/LocalClock.h"

#include <atomic>
#include <ctime>

#include <sys/time.h>

namespace {

std::atomic<bool> gFixed{false};
std::atomic<double> gFixedDays{0.0};

// Days from 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last, so January and February belong
    // to the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// 1899-12-30 counted from 1970-01-01.
constexpr long long kEpochOffset = -25569;

}  // namespace

double LocalDays(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const long long days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        kEpochOffset;
    const long long ms =
        ((static_cast<long long>(hour) * 60 + minute) * 60 + second) * 1000LL + millisecond;
    return static_cast<double>(days) + static_cast<double>(ms) / 86400000.0;
}

double LocalNowDays() {
    if (gFixed.load()) return gFixedDays.load();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    return LocalDays(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

void FixLocalClock(std::optional<double> days) {
    // The value is stored before the flag, so a reader that sees the flag finds the value in
    // place.
    if (days) gFixedDays.store(*days);
    gFixed.store(days.has_value());
}
