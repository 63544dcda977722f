// PMidiSetupView, the panel of a MIDI device that chooses the system MIDI input and output its
// ports connect to, and PMidiCustomSetupView, the same panel with captions the device gives.
#pragma once

#include "devices/pmididevice.h"
#include "gui/view/uview.h"

#include <vector>

namespace vorn {

class PPort;
class PPortValue;
class UOptionMenu;

// GUI thread only. A choice takes effect when the panel gets "Apply", or at once when the
// device's controller knows "ApplyPortSettings".
class PMidiSetupView : public UView
{
public:
    using UView::store;
    VORN_DECLARE_TYPE(PMidiSetupView, UView)

    enum Tag : int32_t
    {
        kInputTag = 1000,
        kOutputTag = 1001,
    };

    // 400 by 350 pixels; a menu for each side the device has a port on, showing the port it is
    // connected to, else the one its settings name.
    explicit PMidiSetupView(PMidiDevice* device);
    PMidiSetupView(const PMidiSetupView&) = delete;
    PMidiSetupView& operator=(const PMidiSetupView&) = delete;

    // "Apply" stores the choices and reconnects the device; answers 1. Other messages go to the
    // view.
    int64_t notify(FMessage* message) override;
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Stores "InputDevice", "InputPort", "OutputDevice" and "OutputPort" ("Not Connected" for
    // what is not chosen) in the device's settings and lets it connect to them. A side whose
    // menu shows no port as its stored port is not there (its device unplugged, before or since
    // the panel was made), and that the user made no choice on since the last apply, keeps that
    // port: the menu could not offer it, and the device connects to it once it is back.
    void apply();

    // Null for a side the device has no port on. Owned by the panel.
    PPortValue* getInputValue() const { return inputValue_; }
    PPortValue* getOutputValue() const { return outputValue_; }
    UOptionMenu* getInputMenu() const { return inputMenu_; }
    UOptionMenu* getOutputMenu() const { return outputMenu_; }

protected:
    ~PMidiSetupView() override;

    // The menus in order, input first.
    std::vector<UOptionMenu*> menus() const;

private:
    // The port's first connection, else the port its settings name.
    PPort* shownPeer(PPort* own, const char* deviceKey, const char* portKey) const;
    PPortValue* makeValue(PPort* own, int16_t direction, const char* deviceKey, const char* portKey);
    // own: the device's port of the side. The value is one made by makeValue.
    void store(PPortValue* value, const PPort* own, const char* deviceKey, const char* portKey) const;

    IPtr<PMidiDevice> device_;
    PPortValue* inputValue_ = nullptr;
    PPortValue* outputValue_ = nullptr;
    UOptionMenu* inputMenu_ = nullptr;
    UOptionMenu* outputMenu_ = nullptr;
};

class PMidiCustomSetupView : public PMidiSetupView
{
public:
    VORN_DECLARE_TYPE(PMidiCustomSetupView, PMidiSetupView)

    // A menu's caption (its title) and name (its tip).
    struct Caption
    {
        const char16_t* caption;
        const char16_t* name;
    };

    // The menus, one below the other, 300 pixels wide with 3 between them, each with the style,
    // the value width and the caption of its entry; menus without an entry keep theirs.
    PMidiCustomSetupView(PMidiDevice* device, const std::vector<Caption>& captions, uint32_t style, int32_t valueWidth);

protected:
    ~PMidiCustomSetupView() override = default;
};

} // namespace vorn
