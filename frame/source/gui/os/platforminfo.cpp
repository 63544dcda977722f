// PlatformInfo: monitors and desktop from the display, window frame sizes from the metrics,
// user, computer and system names from the operating system.
#include "gui/os/platforminfo.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "gui/os/osdisplay.h"
#include "storage/applicationfolders.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vorn {

namespace {

FUnknown* createPlatformInfo()
{
    return static_cast<CmObject*>(new PlatformInfo());
}

// The detected version code, kept once a version was recognised.
PlatformInfo::VersionCode gVersionCode = PlatformInfo::kUnknownVersion;

struct VersionReport
{
    PlatformInfo::VersionPlatform platform = PlatformInfo::kPlatformOther;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
};

// This system's version report: a platform other than Windows, numbered by its kernel release.
VersionReport currentVersion()
{
    VersionReport report;
    utsname names;
    if (uname(&names) == 0)
        std::sscanf(names.release, "%d.%d.%d", &report.major, &report.minor, &report.build);
    return report;
}

PlatformInfo::VersionCode detectVersion()
{
    if (gVersionCode == PlatformInfo::kUnknownVersion) {
        VersionReport report = currentVersion();
        gVersionCode = PlatformInfo::versionCodeFor(report.platform, report.major, report.minor);
    }
    return gVersionCode;
}

// Appends at most 256 characters of a UTF-8 name.
void appendName(String& text, const char* name)
{
    String decoded;
    decoded.assignUtf8(name);
    text.append(decoded, 256);
}

} // namespace

MetaClass PlatformInfo::metaClass("PlatformInfo", &createPlatformInfo, nullptr, &CmObject::metaClass);

namespace {

bool queryUserName(String& out)
{
    IPlatformInfo* info = PlatformInfo::instance();
    return info && info->getUserName(out);
}

bool queryComputerName(String& out)
{
    IPlatformInfo* info = PlatformInfo::instance();
    return info && info->getComputerName(out);
}

// The application folders answer the user's and the computer's names through this service.
const bool gNameQueriesInstalled = (setNameQueries(&queryUserName, &queryComputerName), true);

} // namespace

const FUID& IPlatformInfo::iid()
{
    static const FUID id = FUID::fromInts(0x62500DD3, 0x6F164BFA, 0xA4360878, 0xBED83119);
    return id;
}

IPlatformInfo* PlatformInfo::instance()
{
    static PlatformInfo info;
    return &info;
}

PlatformInfo::VersionCode PlatformInfo::versionCodeFor(VersionPlatform platform, int32_t major, int32_t minor)
{
    if (platform == kPlatformWindows) {
        switch (minor) {
        case 0:
            return kWindows95;
        case 10:
            return kWindows98;
        case 90:
            return kWindowsME;
        default:
            return kUnknownVersion;
        }
    }
    if (platform == kPlatformNT) {
        if (major == 3)
            return kWindowsNT3;
        if (major == 4)
            return kWindowsNT4;
        if (major == 5 && minor == 0)
            return kWindows2000;
        if (major == 5 && minor == 1)
            return kWindowsXP;
        if (major == 6 && minor == 0)
            return kWindowsVista;
        if (major == 6 && minor == 1)
            return kWindows7;
    }
    return kUnknownVersion;
}

tresult PlatformInfo::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (IPlatformInfo::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IPlatformInfo*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

CmObject* PlatformInfo::clone() const
{
    return new PlatformInfo();
}

int32_t PlatformInfo::countMonitors()
{
    return int32_t(OsDisplay::instance().monitors().size());
}

int32_t PlatformInfo::getPrimaryMonitorIndex()
{
    std::vector<OsMonitor> monitors = OsDisplay::instance().monitors();
    if (monitors.size() <= 1)
        return 0;
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary)
            return int32_t(i);
    return 0;
}

bool PlatformInfo::getMonitorRect(int32_t index, bool workArea, Rect& out)
{
    std::vector<OsMonitor> monitors = OsDisplay::instance().monitors();
    if (index < 0 || size_t(index) >= monitors.size())
        return false;
    out = workArea ? monitors[size_t(index)].workArea : monitors[size_t(index)].rect;
    return true;
}

bool PlatformInfo::getDesktopRect(Rect& out)
{
    OsDisplay& display = OsDisplay::instance();
    std::vector<OsMonitor> monitors = display.monitors();
    if (monitors.size() == 1) {
        out = Rect(0, 0, monitors[0].rect.getWidth(), monitors[0].rect.getHeight());
        return true;
    }
    out = display.virtualScreen();
    return true;
}

bool PlatformInfo::getDocumentArea(Rect& out)
{
    // Without an application frame of its own the document area is the desktop.
    return getDesktopRect(out);
}

bool PlatformInfo::getFrameInsets(int32_t windowType, int32_t styleBits, Rect& out)
{
    if (!(styleBits & 0x80) || windowType < 0 || windowType > 3)
        return false;
    bool edges = windowType == 0 || windowType == 2;
    int32_t side = OsMetric::kFrame + (edges ? OsMetric::kEdge : OsMetric::kBorder);
    int32_t bottom = OsMetric::kFrame + (edges ? OsMetric::kEdge : OsMetric::kBorder);
    out = Rect(side, bottom + OsMetric::kCaption, side, bottom);
    return true;
}

int32_t PlatformInfo::getColorDepth(int32_t screenIndex)
{
    if (screenIndex >= 0)
        return 32;
    return OsDisplay::instance().colorDepth();
}

bool PlatformInfo::getUserName(String& text)
{
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        *found->pw_name) {
        appendName(text, found->pw_name);
        return true;
    }
    for (const char* variable : {"USER", "LOGNAME"}) {
        const char* name = std::getenv(variable);
        if (name && *name) {
            appendName(text, name);
            return true;
        }
    }
    return false;
}

bool PlatformInfo::getComputerName(String& text)
{
    char name[257] = {};
    if (gethostname(name, sizeof(name) - 1) != 0 || !*name)
        return false;
    appendName(text, name);
    return true;
}

bool PlatformInfo::getPlatformName(String& text)
{
    text.append8("Win64");
    return true;
}

bool PlatformInfo::getOSName(String& text)
{
    static const char* const kSuffixes[] = {" 95", " NT 3", " NT 4", " 98", " ME", " 2000", " XP", " Vista", " 7"};
    text.append8("Windows");
    VersionCode code = detectVersion();
    if (code != kUnknownVersion)
        text.append8(kSuffixes[code]);
    return true;
}

bool PlatformInfo::getOSVersion(int32_t& major, int32_t& minor, int32_t& build)
{
    VersionReport report = currentVersion();
    major = report.major;
    minor = report.minor;
    build = report.build;
    return true;
}

} // namespace vorn
