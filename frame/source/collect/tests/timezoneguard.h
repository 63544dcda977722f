// A test helper that sets the process's time zone (TZ) for one scope and restores it afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace vorn {

class TimeZoneGuard
{
public:
    explicit TimeZoneGuard(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            hadZone_ = true;
            oldZone_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneGuard()
    {
        if (hadZone_)
            setenv("TZ", oldZone_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
    bool hadZone_ = false;
    std::string oldZone_;
};

// Zones given by rule, so that they hold without the machine's zone database.
constexpr const char* kZoneUtc = "UTC0";
constexpr const char* kZoneCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kZoneUsEastern = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kZoneSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
constexpr const char* kZonePlusOneNoDaylight = "XST-1";

} // namespace vorn
