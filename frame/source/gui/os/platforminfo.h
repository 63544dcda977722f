// PlatformInfo: the facts about the machine and its screens (monitors, desktop, frame sizes,
// colour depth, user, computer and system names), offered through IPlatformInfo.
#pragma once

#include "base/fobject.h"
#include "base/rect.h"

namespace vorn {

class String;

class IPlatformInfo : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t countMonitors() = 0;
    // 0 with at most one monitor; else the first primary monitor's index, 0 when none is primary.
    virtual int32_t getPrimaryMonitorIndex() = 0;
    // The monitor's work area or whole rectangle; false for an index outside the list.
    virtual bool getMonitorRect(int32_t index, bool workArea, Rect& out) = 0;
    // (0, 0, screen size) with one monitor, else the box around all monitors; true.
    virtual bool getDesktopRect(Rect& out) = 0;
    // The area for document windows; true.
    virtual bool getDocumentArea(Rect& out) = 0;
    // The frame around a window's client area (type 0 to 3, style bit 0x80 framed); false and out
    // unchanged otherwise.
    virtual bool getFrameInsets(int32_t windowType, int32_t styleBits, Rect& out) = 0;
    // 32 for an index of 0 or more; the screen's bits per pixel for a negative index.
    virtual int32_t getColorDepth(int32_t screenIndex) = 0;
    // Append to text; false when the name cannot be found (text unchanged).
    virtual bool getUserName(String& text) = 0;
    virtual bool getComputerName(String& text) = 0;
    virtual bool getPlatformName(String& text) = 0;
    virtual bool getOSName(String& text) = 0;
    virtual bool getOSVersion(int32_t& major, int32_t& minor, int32_t& build) = 0;
};

class PlatformInfo : public CmObject, public IPlatformInfo
{
public:
    VORN_DECLARE_CMCLASS(PlatformInfo, CmObject)

    // Version codes of the detected system; kUnknownVersion is detected again on every request.
    enum VersionCode : int32_t
    {
        kWindows95 = 0,
        kWindowsNT3 = 1,
        kWindowsNT4 = 2,
        kWindows98 = 3,
        kWindowsME = 4,
        kWindows2000 = 5,
        kWindowsXP = 6,
        kWindowsVista = 7,
        kWindows7 = 8,
        kUnknownVersion = 9,
    };
    // Platform identifiers of a version report.
    enum VersionPlatform : int32_t
    {
        kPlatformOther = 0,
        kPlatformWindows = 1, // the Windows 95 line
        kPlatformNT = 2,
    };

    // The process-wide instance, made on first use and destroyed at exit; no reference is added.
    // GUI thread.
    static IPlatformInfo* instance();
    // The version code of a version report.
    static VersionCode versionCodeFor(VersionPlatform platform, int32_t major, int32_t minor);

    PlatformInfo() = default;
    ~PlatformInfo() override = default;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override;

    int32_t countMonitors() override;
    int32_t getPrimaryMonitorIndex() override;
    bool getMonitorRect(int32_t index, bool workArea, Rect& out) override;
    bool getDesktopRect(Rect& out) override;
    bool getDocumentArea(Rect& out) override;
    bool getFrameInsets(int32_t windowType, int32_t styleBits, Rect& out) override;
    int32_t getColorDepth(int32_t screenIndex) override;
    bool getUserName(String& text) override;
    bool getComputerName(String& text) override;
    bool getPlatformName(String& text) override;
    bool getOSName(String& text) override;
    bool getOSVersion(int32_t& major, int32_t& minor, int32_t& build) override;
};

} // namespace vorn
