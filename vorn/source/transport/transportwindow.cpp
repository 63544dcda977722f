// The transport window, its controller and its window factory.
#include "transport/transportwindow.h"

#include "base/onetimeprocedure.h"
#include "collect/cmarray.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/graphics/urect.h"
#include "gui/menus/gaction.h"
#include "gui/os/osdisplay.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"
#include "gui/view/ubaseview.h"
#include "gui/view/ucustomview.h"
#include "storage/fdefaultpool.h"
#include "transport/transportcommands.h"
#include "transport/transportdevice.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Builds the transport window from its skin template and runs it through a controller that stands
// between the skin, the transport device and the mixer. The factory reuses an open window or calls
// createTransportWindow, which makes the controller, lets the wizard build the view with it, turns
// the view into a window and sends "Before Open" so that it is placed before it is shown. While
// the window lives, getValue joins the controller's own values with those of the mixer and the
// device, and notify handles window messages and input commands, handing others to the device and
// the base class. Mixer changes arrive in onChanged and rebind meters, clip lights and volumes.
constexpr const char* kTemplate = "TransportBar";
constexpr const char* kDefaultsSection = "TransportWindow";
// Posted to the controller by the close value.
constexpr const char* kCloseMessage = "Close Transport Window";

// False means that the factory could not be allocated.
bool startTransportWindow()
{
    return TransportWindowFactory::install() != nullptr;
}

// Constructed with the other static objects of the program, which is how the factory gets
// installed without a call from elsewhere in this code.
const OneTimeProcedure gStart(true, &startTransportWindow, "TransportWindow", 50);

// The input commands and the value whose field each focuses.
constexpr struct
{
    const char* command;
    const char* value;
} kInputCommands[] = {
    {"Input Position", "time"},
    {"Input Left Locator", "cycleLeftTime"},
    {"Input Right Locator", "cycleRightTime"},
};

} // namespace

MetaClass TransportWindowController::metaClass("TransportWindowController", nullptr, nullptr, &FController::metaClass);

TransportWindowController::TransportWindowController(TransportDevice* model)
    : model_(model), closeValue_(IPtr<UValue>::adopt(new UValue())),
      inputVolume_(IPtr<UValueProxy>::adopt(new UValueProxy())),
      outputVolume_(IPtr<UValueProxy>::adopt(new UValueProxy()))
{
    // Makes the controller the receiver of the close value's changes, which onChanged waits for.
    closeValue_->setController(this, 0, false);
    mixer_ = VSTMixerDevice::getMixerDevice();
    if (mixer_)
        FObject::addDependent(mixer_, this);
    // No view exists yet, so the channel controls are still empty and this pass just points the
    // two volume proxies at their channels.
    updateMixerBindings();
}

TransportWindowController::~TransportWindowController()
{
    // A close message may still be queued for this object; delivered after the destructor it would
    // reach freed memory.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    // The close value is reference counted and may outlive the controller, so its way back is cut.
    closeValue_->setController(nullptr, 0, false);
    // mixer_ is already null if the mixer went first, because onChanged clears it on
    // kMsgDestroyed.
    if (mixer_)
        FObject::removeDependent(mixer_, this);
}

namespace {

// The channel's value of that name; null without the channel.
UValue* channelValue(VSTChannel* channel, const char* name)
{
    return channel ? channel->getValueByName(name) : nullptr;
}

// The meters and clip lights of the mixer's main input and output channels, in the order of the
// controller's channel controls.
constexpr struct
{
    const char* name;
    bool input;
    const char* channelValue;
} kChannelValues[] = {{"audioInputMeter", true, "meter"},
                      {"audioOutputMeter", false, "meter"},
                      {"audioInputClip", true, "clip"},
                      {"audioOutputClip", false, "clip"}};

// The main channel's value of the entry; null without the mixer or the channel.
UValue* mainChannelValue(VSTMixerDevice* mixer, size_t entry)
{
    if (!mixer)
        return nullptr;
    // The entry is not range checked and must be a valid index of kChannelValues. Entry 2,
    // "audioInputClip", leads to the default input channel and its "clip" value.
    const auto& wanted = kChannelValues[entry];
    return channelValue(wanted.input ? static_cast<VSTChannel*>(mixer->getDefaultInputChannel())
                                     : static_cast<VSTChannel*>(mixer->getDefaultOutputChannel()),
                        wanted.channelValue);
}

} // namespace

// Brings the bindings in line with the mixer's current default channels. It can be run at any
// time, also with mixer_ null, when the volume proxies lose their targets.
void TransportWindowController::updateMixerBindings()
{
    for (size_t i = 0; i < std::size(channelControls_); ++i) {
        ChannelControl& bound = channelControls_[i];
        if (!bound.control)
            continue;
        // With a value, the control is changed if it shows a different one. Without a value, it is
        // emptied only if it still shows what was last bound here, so a value it got from
        // elsewhere stays.
        UValue* value = mainChannelValue(mixer_, i);
        // A control whose channel went gets an empty value of its own rather than keep showing
        // the gone channel's last level or clip.
        if (value ? bound.control->getValue() != value
                  : bound.channelValue && bound.control->getValue() == bound.channelValue)
            bound.control->setValue(value);
        // Remembered for the comparison in the next pass, which is what recognises a control still
        // showing a channel that has gone.
        bound.channelValue = value;
    }
    VSTChannel* input = mixer_ ? mixer_->getDefaultInputChannel() : nullptr;
    VSTChannel* output = mixer_ ? mixer_->getDefaultOutputChannel() : nullptr;
    // Skin controls bind to the proxies, which stay the same objects while their targets change.
    // That is why the volumes need no record of their controls, unlike the meters and clip lights.
    inputVolume_->setTarget(channelValue(input, "volume"));
    outputVolume_->setTarget(channelValue(output, "volume"));
}

tresult TransportWindowController::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IViewStorage>(this, iid, obj))
        return kResultOk;
    return FController::queryInterface(iid, obj);
}

namespace {

// The settings of the one custom view below the view; null without one, with several, or when
// it has none.
UCustomViewSettings* soleCustomViewSettings(UView* view)
{
    // With two custom views the single "Settings" entry could not tell whose arrangement it holds,
    // so anything but exactly one counts as none.
    CmArray found;
    if (!view || view->collectSubViewsOfType("UCustomView", found, true) != 1)
        return nullptr;
    return static_cast<UCustomView*>(found.at(0))->getSettings();
}

} // namespace

bool TransportWindowController::storeViewState(UView* view, FAttributes& attributes)
{
    if (UCustomViewSettings* settings = soleCustomViewSettings(view)) {
        // The new attributes end up with one owner: handed to the stored state when there was
        // something to store, released otherwise.
        auto* arrangement = new FAttributes();
        if (settings->storeItems(*arrangement))
            attributes.setObject("Settings", arrangement, true);
        else
            arrangement->release();
    }
    return true;
}

bool TransportWindowController::restoreViewState(UView* view, const FAttributes& attributes)
{
    // Reads the "Settings" entry that storeViewState writes. Without it, or without a sole custom
    // view, the view stays as the template built it.
    UCustomViewSettings* settings = soleCustomViewSettings(view);
    if (FAttributes* arrangement = settings ? attributes.getAttributes("Settings") : nullptr)
        settings->applyPresetObject(nullptr, arrangement);
    return true;
}

// Picks out the meters and clip lights by view name while the template is being built, so that
// later mixer changes can reach them. If two controls share a name, the later one takes the entry.
void TransportWindowController::viewCreated(UView* view, FTagNode*)
{
    if (!view || !view->isTypeOf("UControl", true))
        return;
    const ConstString name(view->getName());
    for (size_t i = 0; i < std::size(kChannelValues); ++i)
        if (name.compare(ConstString(kChannelValues[i].name)) == 0) {
            auto* control = static_cast<UControl*>(view);
            UValue* value = mainChannelValue(mixer_, i);
            // The channel value is noted only if the control really shows it. Otherwise null is
            // stored, and updateMixerBindings will not empty a control that it never bound.
            channelControls_[i] = {control, control->getValue() == value ? value : nullptr};
        }
}

// The controller's own names come first and hide equal names of the device. "audioInputVolume"
// ends here with the proxy, while "time" falls through to the device.
UValue* TransportWindowController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "audioInputVolume") == 0)
        return inputVolume_.get();
    if (std::strcmp(name, "audioOutputVolume") == 0)
        return outputVolume_.get();
    if (std::strcmp(name, "close") == 0)
        return closeValue_.get();
    for (size_t i = 0; i < std::size(kChannelValues); ++i)
        if (std::strcmp(name, kChannelValues[i].name) == 0)
            return mainChannelValue(mixer_, i);
    return model_ ? model_->getValue(name) : nullptr;
}

bool TransportWindowController::testCondition(const char* name)
{
    return name && std::strcmp(name, "scrub_refactoring") == 0;
}

UWindow* TransportWindowController::findOwnWindow() const
{
    UDesktop* desktop = UDesktop::peek();
    // The route through CmObject yields the same base pointer that createTransportWindow hands to
    // setController. The class has several bases, so a direct cast could give a different address
    // and the search would miss.
    return desktop ? desktop->findWindowByController(static_cast<FUnknown*>(const_cast<CmObject*>(static_cast<const CmObject*>(this)))) : nullptr;
}

// The answer tells whether the value exists, not whether a field took the focus. Several fields
// may show one value; the first visible one gets it, and hidden ones are passed over.
bool TransportWindowController::focusFieldOf(const char* valueName)
{
    UValue* value = getValue(valueName);
    if (!value)
        return false;
    if (UWindow* window = findOwnWindow()) {
        CmArray found;
        window->collectSubViewsOfType("UTextDisplay", found, true);
        for (int32_t i = 0; i < found.count(); ++i) {
            auto* display = static_cast<UTextDisplay*>(found.at(i));
            if (display && display->isVisible() && display->getValue() == value) {
                display->takeFocus();
                break;
            }
        }
    }
    return true;
}

void TransportWindowController::placeAtBottomCentre(UWindow* window)
{
    // A window given a layout's state, or shown before, keeps its place.
    if (window->getState() & UWindow::kStoredStateApplied)
        return;
    FDefaults* section = window->getDefaultsSection(false);
    if (section && section->getObject("Location", "UPoint"))
        return;
    const std::vector<OsMonitor> monitors = OsDisplay::instance().monitors();
    if (monitors.empty())
        return;
    const Rect& area = monitors.front().workArea;
    // With a work area from 0 to 1920 and a window 800 wide, x is 0 + 1120 / 2 = 560. Adding the
    // left edge keeps this right when the area does not start at 0. A bottom of 1040 and a height
    // of 60 put the top at 980.
    const int32_t x = area.left + (area.getWidth() - window->getWidth()) / 2;
    window->setPosition(UPoint(x, area.bottom - window->getHeight()));
}

int64_t TransportWindowController::notify(FMessage* message)
{
    if (!message)
        return 0;
    // Only the input commands of the transport category are taken: "Input Left Locator" focuses
    // the field of "cycleLeftTime". Other actions go to the base class and skip the device.
    if (message->isId("Interpret")) {
        CmObject* object = message->getObject("Action");
        if (object && object->isTypeOf("GAction")) {
            auto* action = static_cast<GAction*>(object);
            if (action->getCategory().compare(ConstString(TransportCommands::kCategory)) == 0) {
                const std::string name = action->getName().text8();
                for (const auto& input : kInputCommands)
                    if (name == input.command && focusFieldOf(input.value))
                        return 1;
            }
        }
        return FController::notify(message);
    }
    if (message->isId(kCloseMessage)) {
        closeTransportWindow(findOwnWindow());
        return 1;
    }
    // A window closed by another than its close value (the quit closes every window) still
    // holds its own reference: it goes with its views and surfaces at the next idle.
    UWindow::cancelOnceClosedBy(message);
    // The recorded controls are dropped with the view state, so a mixer change arriving afterwards
    // finds empty entries and touches no old view.
    if (message->isId("Reset State") || message->isId("Close State")) {
        for (ChannelControl& bound : channelControls_)
            bound = ChannelControl();
        return 1;
    }
    // Compares object identity, answering whether this controller already serves the given device.
    if (message->isId("ModelCompare"))
        return message->getObject("Model") == static_cast<CmObject*>(model_) ? 1 : 0;
    // Messages not handled above go to the device first; the base class sees them if the device
    // answers 0.
    if (!message->isId("Before Open")) {
        if (model_)
            if (const int64_t answer = model_->notify(message); answer != 0)
                return answer;
        return FController::notify(message);
    }
    CmObject* window = message->getObject("Window");
    if (window && window->isTypeOf("UWindow"))
        placeAtBottomCentre(static_cast<UWindow*>(window));
    return 1;
}

void TransportWindowController::onChanged(CmObject* changedObject, int32_t message)
{
    if (mixer_ && changedObject == mixer_) {
        if (message == kMsgDestroyed) {
            FObject::removeDependent(mixer_, this);
            // Cleared before the update below, which then finds no channels and takes the gone
            // mixer's values off controls and proxies.
            mixer_ = nullptr;
        }
        updateMixerBindings();
        return;
    }
    // Closing is posted rather than done here, because this call comes from the close value while
    // the control that changed it may still be at work in the window. The return of the value to 0
    // posts nothing.
    if (changedObject == closeValue_.get() && closeValue_->getInt() > 0)
        if (FMessenger* messenger = FMessenger::instance())
            messenger->postMessage(static_cast<CmObject*>(this), new FMessage(kCloseMessage));
}

// Accepts null, so callers may pass a failed search straight in. A window whose close is refused
// is not cancelled and stays open.
void closeTransportWindow(UWindow* window)
{
    // A closed window keeps its own reference until it is cancelled.
    if (window && window->close())
        window->cancel();
}

// Searches by controller class and so finds a transport window of any controller, whereas
// findOwnWindow looks for one particular instance.
UWindow* findTransportWindow()
{
    UDesktop* desktop = UDesktop::peek();
    return desktop ? desktop->findWindowByControllerClass("TransportWindowController") : nullptr;
}

UWindow* createTransportWindow(TransportDevice* model, bool show)
{
    UIWizard* wizard = UIWizard::getGlobal();
    if (!wizard || !model)
        return nullptr;
    // The controller has to exist before the view, since the wizard asks it for values and reports
    // the new controls to viewCreated during the build.
    IPtr<TransportWindowController> controller =
        IPtr<TransportWindowController>::adopt(new TransportWindowController(model));
    UView* view = wizard->createView(kTemplate, controller->asController());
    if (!view)
        return nullptr;
    if (!view->isTypeOf("UBaseView")) {
        view->release();
        return nullptr;
    }
    auto* base = static_cast<UBaseView*>(view);
    // The built view is named after the template; the window shows the template's title.
    if (UIDescription* description = wizard->getDescription())
        if (FTagNode* found = description->findTemplate(kTemplate); found && found->getKind() == kTagTemplate)
            base->setName(static_cast<FTemplateNode*>(found)->getTitle());
    // This is the object that findOwnWindow searches for and whose class ownsWindow and
    // findTransportWindow check.
    base->setController(static_cast<CmObject*>(controller.get()));
    // The window takes over the view's reference.
    UWindow* window = base->setWindowType(UBaseView::kPanel, false, false, nullptr);
    // The view's reference was not taken over, so it is given back here.
    if (!window) {
        view->release();
        return nullptr;
    }
    // Delivered by a direct call and not posted, so the message can live on the stack and the
    // window is in place before show makes it visible.
    FMessage open("Before Open");
    open.setObject("Window", window, false);
    controller->notify(&open);
    if (show)
        window->show();
    return window;
}

TransportWindowFactory* TransportWindowFactory::install()
{
    // The static initialiser runs once: the stored default section is removed before the factory
    // exists, and later calls return the same pointer, also when it is null.
    static TransportWindowFactory* factory = [] {
        FDefaultPool::instance().removeSection(kDefaultsSection, 0);
        return new (std::nothrow) TransportWindowFactory();
    }();
    return factory;
}

bool TransportWindowFactory::ownsWindow(UWindow* window) const
{
    CmObject* controller = window ? toCmObject(window->getController()) : nullptr;
    return controller && controller->isTypeOf("TransportWindowController");
}

// Keeps the transport window single by returning one that is already open. A new one comes back
// hidden, leaving it to the caller to show it, and null results if there is no device.
UWindow* TransportWindowFactory::createWindow(CmObject* context)
{
    if (UWindow* open = findTransportWindow())
        return open;
    return createTransportWindow(TransportDevice::instance(), false);
}

} // namespace vorn
