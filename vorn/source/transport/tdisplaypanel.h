// The parts the transport's floating number displays share: TDisplayPanel, a small resizable
// panel whose one text display fills it with digits as large as the window allows, in colours of
// the user's choice, and TDisplaySetupView, the page on which the user picks those colours.
// Device settings are kept in the user defaults under the device's name.
#pragma once

#include "base/fstring.h"
#include "gui/shell/udocwindow.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class UMenuValue;
class UValue;
class UStringValue;
class UTextDisplay;

// An integer setting of the device of that name; the default when it has none.
int32_t readDisplaySetting(const char* deviceName, const char* key, int32_t fallback);
void writeDisplaySetting(const char* deviceName, const char* key, int32_t value);
// The start-up defaults of a display window's section: "Width" 300, "Height" 80 and "Location"
// (300, 300) where they are missing.
void initDisplayWindowDefaults(const char* section);

// GUI thread only. The open panel keeps itself until it closes.
class TDisplayPanel : public UPanel
{
public:
    VORN_DECLARE_CMCLASS(TDisplayPanel, UPanel)

    // The font never shrinks below this size.
    static constexpr int32_t kSmallestFont = 11;

    // A panel of the size stored as "Width" and "Height" in the section (300 x 80 when missing),
    // held to 130 x 25 .. 550 x 110, with the text display attached to all its edges.
    explicit TDisplayPanel(const char* sizeSection);

    UTextDisplay* getDisplay() const { return display_; }
    // The display's text; with fit the font is fitted to the window again.
    void setDisplayText(const ConstString& text, bool fit);
    // The font as high as the window, made smaller (not below 11) until the text fits its width.
    void fitFont();
    // Standard colour indices (0 to 32; others are held to that range).
    void applyColors(int32_t textColor, int32_t backColor);
    // A resize fits the font again.
    bool sizeChanged(const URect& previousSize) override;
    // A closed display gives up its own reference at the next idle unless it is open again by
    // then: it goes with its views and stops hearing its devices and the idle.
    bool close(bool byUser = false) override;

protected:
    // Stores the size in the section.
    ~TDisplayPanel() override;

private:
    FString sizeSection_;
    IPtr<UStringValue> text_;
    UTextDisplay* display_ = nullptr;
};

// The colour page of a display device: the menus "Display Color" (tag 0) and "Background Color"
// (tag 1) showing the device's "textColor" (default 1) and "backColor" (default 0); "Apply"
// writes them (and what a derived page adds) and reports a change of the device. GUI thread.
class TDisplaySetupView : public UView
{
public:
    VORN_DECLARE_CMCLASS(TDisplaySetupView, UView)

    // The device is referenced while the page lives: devices announce no destruction, and an
    // Apply after its owner let it go still reports the change of it.
    TDisplaySetupView(CmObject* device, const char* deviceName);

    UMenuValue* getTextColor() const { return textColor_.get(); }
    UMenuValue* getBackColor() const { return backColor_.get(); }

    // "Apply": 1; other messages 0.
    int64_t notify(FMessage* message) override;
    // A change of a menu value is a change of the page.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~TDisplaySetupView() override;
    // A further menu below the others, as wide as the page; the page grows to hold it.
    void addMenu(UValue* value, const char16_t* title, int32_t tag);
    // What a derived page writes besides the colours.
    virtual void applySettings() {}
    const std::string& getDeviceName() const { return deviceName_; }

private:
    IPtr<CmObject> device_;
    std::string deviceName_;
    IPtr<UMenuValue> textColor_;
    IPtr<UMenuValue> backColor_;
    // The values of the menus, whose changes the page hears.
    std::vector<UValue*> menus_;
    int32_t nextTop_ = 0;
};

} // namespace vorn
