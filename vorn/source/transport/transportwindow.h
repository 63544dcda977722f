// The transport window: the floating transport panel built from the skin template
// "TransportBar", its controller TransportWindowController, which binds the template to the
// transport device and keeps its custom view's arrangement in window layouts, and
// TransportWindowFactory, through which window layouts find and re-create it.
#pragma once

#include "gui/app/iviewstorage.h"
#include "gui/values/fcontroller.h"
#include "gui/workspace/uwindowfactory.h"

namespace vorn {

class TransportDevice;
class UControl;
class UValue;
class UValueProxy;
class VSTChannel;
class VSTMixerDevice;
class UWindow;

// Lives as long as the window's view tree holds it. GUI thread only.
class TransportWindowController : public FController, public IViewStorage
{
public:
    VORN_DECLARE_CMCLASS(TransportWindowController, FController)

    // The model is not referenced: the transport device outlives its windows.
    explicit TransportWindowController(TransportDevice* model);

    TransportDevice* getModel() const { return model_; }

    // "audioInputVolume", "audioOutputVolume" (proxies of the volumes of the mixer's main input
    // and output channels), "audioInputMeter", "audioOutputMeter", "audioInputClip",
    // "audioOutputClip" (those channels' "meter" and "clip", none without the channel), "close"
    // (1 closes the window), else the model's value of that name. No reference.
    UValue* getValue(const char* name) override;
    // The controls made for "audioInputMeter", "audioOutputMeter", "audioInputClip" and
    // "audioOutputClip" are held, to be bound again when the mixer's main channels change.
    void viewCreated(UView* view, FTagNode* element) override;
    // True for "scrub_refactoring" only.
    bool testCondition(const char* name) override;
    // The input commands of the "Transport" category focus the position or locator field; the
    // model answers the other messages; "Before Open" places a window without a stored
    // location at the bottom centre of the first monitor's work area, unless a layout's state
    // was applied to it or it was shown before.
    int64_t notify(FMessage* message) override;
    // A change of the close value above 0 closes the window later; a change of the mixer device
    // binds the meters and volumes to its main channels again.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // The volume proxies point at the "volume" of the mixer's main input and output channels
    // and the meter and clip controls show their "meter" and "clip"; no target without the
    // channel, and such a control then shows an empty value of its own.
    void updateMixerBindings();

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FController::addRef(); }
    uint32_t release() override { return FController::release(); }
    // The window's stored layout keeps the arrangement of its custom view, when the window
    // holds exactly one with settings, as the sub-set "Settings". Both answer true.
    bool storeViewState(UView* view, FAttributes& attributes) override;
    bool restoreViewState(UView* view, const FAttributes& attributes) override;

protected:
    ~TransportWindowController() override;

private:
    // The window the controller's views are in; null while there is none.
    UWindow* findOwnWindow() const;
    bool focusFieldOf(const char* valueName);
    void placeAtBottomCentre(UWindow* window);

    TransportDevice* model_;
    IPtr<UValue> closeValue_;
    IPtr<UValueProxy> inputVolume_;
    IPtr<UValueProxy> outputVolume_;
    // A meter or clip control of a main channel: not referenced (the view tree holds it),
    // forgotten at "Reset State" and "Close State".
    struct ChannelControl
    {
        UControl* control = nullptr;
        // The channel's value the control was given, compared only; null while it has none.
        UValue* channelValue = nullptr;
    };
    // In the order of the names above.
    ChannelControl channelControls_[4];
    // The mixer device whose dependent the controller is; null once it went.
    VSTMixerDevice* mixer_ = nullptr;
};

// The open transport window, or null.
UWindow* findTransportWindow();
// Closes the window and, when it closed, gives back its own reference.
void closeTransportWindow(UWindow* window);
// A new transport window for the device, shown when asked: null without a skin template
// "TransportBar" or without a device. The window lives while it is open (no reference for the
// caller).
UWindow* createTransportWindow(TransportDevice* model, bool show);

// The window kind "TransportWindow" of window layouts and workspaces. One instance, made by
// install (the start procedure "TransportWindow" calls it), lives for the run.
class TransportWindowFactory : public UWindowFactory
{
public:
    VORN_DECLARE_TYPE(TransportWindowFactory, UWindowFactory)

    // Makes and registers the factory once; also empties the defaults section "TransportWindow"
    // left by an earlier run. Answers the factory.
    static TransportWindowFactory* install();

    const char* getFactoryID() const override { return "TransportWindow"; }
    // True for a window whose controller is a TransportWindowController.
    bool ownsWindow(UWindow* window) const override;
    bool belongsToContext(UWindow* window, CmObject* context) const override { return false; }
    // The open transport window, else a new one for the transport device, not shown; null
    // without a transport device.
    UWindow* createWindow(CmObject* context) override;

protected:
    TransportWindowFactory() = default;
    ~TransportWindowFactory() override = default;
};

} // namespace vorn
