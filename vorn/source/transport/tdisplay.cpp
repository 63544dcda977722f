// The time display device, its window and its settings page.
#include "transport/tdisplay.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "base/textconvert.h"
#include "collect/utranslator.h"
#include "devices/pstudio.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/urect.h"
#include "gui/menus/umenu.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"
#include "transport/ttimedomainvalue.h"
#include "transport/ttimevalue.h"

#include <new>
#include <string>

namespace vorn {

namespace {

// The name stays untranslated because it is both the search key in the studio and the section of
// the device's settings; only the title goes through the translator.
constexpr const char* kName = "Time Display";
constexpr const char* kWindowSection = "TimeDisplayWindow";

FUnknown* createTimeDisplayDevice()
{
    return static_cast<CmObject*>(new (std::nothrow) TimeDisplayDevice());
}

bool startTimeDisplayDevice()
{
    return TimeDisplayDevice::startUp();
}

bool startTimeDisplayWindow()
{
    initDisplayWindowDefaults(kWindowSection);
    return true;
}

const OneTimeProcedure gDeviceStart(true, &startTimeDisplayDevice, "TimeDisplayDevice", 50);
const OneTimeProcedure gWindowStart(true, &startTimeDisplayWindow, "TimeDisplayWindow", 50);

int32_t transportDisplayKind()
{
    TGTransport* transport = TGTransport::instance();
    return transport ? transport->getDisplayDomain().getKind() : kTimeSeconds;
}

} // namespace

// ---- the device ----

MetaClass TimeDisplayDevice::metaClass("TimeDisplayDevice", &createTimeDisplayDevice, nullptr, &PDevice::metaClass);

// The base already carries the plain name, so the first device only needs its title. With "Time
// Display" and "Time Display 3" present, the loop finds number 2 free and stops there. Settings
// are keyed by name, so a device that takes a freed number also takes over the settings stored
// under it.
TimeDisplayDevice::TimeDisplayDevice() : PDevice(kName)
{
    PStudio* studio = PStudio::instance();
    // The title in UTF-8, the form device node names take.
    String title(UTranslator::translateText(u"Time Display"));
    title.toMultiByte(kCodePageUtf8);
    if (!studio || !studio->findDeviceByName(kName)) {
        setDeviceNodeName(title.text8());
        return;
    }
    for (int32_t number = 2;; ++number) {
        const std::string name = std::string(kName) + " " + std::to_string(number);
        if (!studio->findDeviceByName(name.c_str())) {
            setName(name.c_str());
            setDeviceNodeName((std::string(title.text8()) + " " + std::to_string(number)).c_str());
            return;
        }
    }
}

bool TimeDisplayDevice::startUp()
{
    PStudio* studio = PStudio::instance();
    if (!studio)
        return true;
    auto* device = new (std::nothrow) TimeDisplayDevice();
    // Only a refused device gives up its creating reference here. The procedure answers true in
    // each case, even without a studio.
    if (device && !studio->addDevice(device, PDeviceNode::kBuiltIn))
        device->release();
    return true;
}

CmObject* TimeDisplayDevice::createView(int32_t kind, TransportDevice* transport)
{
    if (kind == 0 && transport) {
        auto* window = new (std::nothrow) TimeDisplayWindow(this, transport);
        return window && window->isOpen() ? window : nullptr;
    }
    if (kind == 100)
        return new (std::nothrow) TimeDisplaySetupView(this);
    return nullptr;
}

int32_t TimeDisplayDevice::getTimeFormat() const
{
    // A stored number that names no time kind (damaged settings) counts as none: the window
    // would show it as a nameless unit of one second.
    const int32_t kind = readDisplaySetting(getName(), "timeFormat", transportDisplayKind());
    // Kinds run from 0 to kTimeKindCount - 1. The fallback is not written back, so a display
    // without a stored format keeps following the transport until setTimeFormat stores one.
    return kind >= 0 && kind < kTimeKindCount ? kind : transportDisplayKind();
}

// Stores the number unchecked; getTimeFormat tests the range on reading. Reporting the change is
// left to the caller.
void TimeDisplayDevice::setTimeFormat(int32_t kind)
{
    writeDisplaySetting(getName(), "timeFormat", kind);
}

void TimeDisplayDevice::getWindowTitle(String& out) const
{
    IPtr<TTimeDomainValue> format = IPtr<TTimeDomainValue>::adopt(new TTimeDomainValue());
    format->selectKind(getTimeFormat());
    String kindName;
    format->toString(kindName);
    out.assignUtf8(getDeviceNodeName());
    out.append(ConstString(u" - "));
    out.append(kindName);
}

// ---- the window ----

MetaClass TimeDisplayWindow::metaClass("TimeDisplayWindow", nullptr, nullptr, &TDisplayPanel::metaClass);

TimeDisplayWindow::TimeDisplayWindow(TimeDisplayDevice* device, TransportDevice* transport)
    : TDisplayPanel(kWindowSection), device_(device), transport_(transport)
{
    if (device_)
        FObject::addDependent(static_cast<CmObject*>(device_.get()), this);
    getDisplay()->setAlignment(UTextDisplay::kAlignRight);
    // Colours and text are set before show, so the window first appears with its content, and the
    // transport device learns only of a window that really opened.
    refresh();
    if (show() && transport_)
        transport_->addTransportDisplay(this);
}

TimeDisplayWindow::~TimeDisplayWindow()
{
    // Both references are members and are released only after this body, so the window can still
    // unregister from them. The removal from the transport also runs for a window whose show
    // failed and which was not added.
    if (device_)
        FObject::removeDependent(static_cast<CmObject*>(device_.get()), this);
    if (transport_)
        transport_->removeTransportDisplay(this);
}

void TimeDisplayWindow::refresh()
{
    if (!device_)
        return;
    // The fallbacks 1 and 0 have to agree with those of the settings page, or the page would show
    // other colours than a window without stored settings.
    applyColors(readDisplaySetting(device_->getName(), "textColor", 1),
                readDisplaySetting(device_->getName(), "backColor", 0));
    showPosition(transport_ ? transport_->getPosition() : 0.0);
}

void TimeDisplayWindow::showPosition(double seconds)
{
    if (!device_)
        return;
    // The format is read anew for each position, so a changed setting shows with the next call.
    // The seconds become a time of the seconds domain, which the TTimeValue, made with the chosen
    // format's domain, turns into text.
    IPtr<TTimeDomainValue> format = IPtr<TTimeDomainValue>::adopt(new TTimeDomainValue());
    format->selectKind(device_->getTimeFormat());
    IPtr<TTimeValue> time = IPtr<TTimeValue>::adopt(new TTimeValue(format->getDomain(), false));
    time->setTime(TTime(TTimeDomain::secondsDomain(), seconds));
    String text;
    time->toString(text);
    setDisplayText(text, true);
    // Without a format of its own the display follows the transport's, which can change under
    // it: the title names the format shown.
    String title;
    device_->getWindowTitle(title);
    // This runs for every position the transport reports, so the title is set only when its text
    // differs.
    if (title.compare(getTitle()) != 0)
        setTitle(title);
}

bool TimeDisplayWindow::mouseDown(const UPoint& point)
{
    // The right button picks the time format; the other clicks are the window's.
    constexpr uint32_t kRightButton = 4;
    UController* controller = UController::instance();
    if (!controller || controller->getClickButtons() != kRightButton || !device_)
        return TDisplayPanel::mouseDown(point);
    // The window could be closed while the menu is up; this reference keeps it and its members
    // alive until the method is done.
    IPtr<TimeDisplayWindow> keep(this);
    IPtr<TTimeDomainValue> kinds = IPtr<TTimeDomainValue>::adopt(new TTimeDomainValue());
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu(ConstString(UTranslator::translateText(u"Time Format"))));
    // getMax is the last index, hence the <=. The items carry the time kind instead of the menu
    // index, so that the chosen and the preselected entry are both given as kinds.
    for (int32_t i = 0; i <= kinds->getMax(); ++i) {
        kinds->setInt(i);
        String name;
        kinds->toString(name);
        menu->appendItem(name.text16(), kinds->kindAtIndex(i), nullptr);
    }
    UPoint where(point);
    localToScreen(where);
    int32_t kind = 0;
    if (menu->popup(where, -1, &kind, device_->getTimeFormat()) >= 0 && device_) {
        // The device's other windows show the same format: its change report refreshes them all,
        // this one included.
        device_->setTimeFormat(kind);
        device_->changed(kMsgChanged);
    } else {
        refresh();
    }
    return true;
}

void TimeDisplayWindow::onChanged(CmObject* changedObject, int32_t message)
{
    if (!device_ || changedObject != static_cast<CmObject*>(device_.get())) {
        TDisplayPanel::onChanged(changedObject, message);
        return;
    }
    refresh();
}

// ---- the settings page ----

MetaClass TimeDisplaySetupView::metaClass("TimeDisplaySetupView", nullptr, nullptr, &TDisplaySetupView::metaClass);

TimeDisplaySetupView::TimeDisplaySetupView(TimeDisplayDevice* device)
    : TDisplaySetupView(device, device ? device->getName() : ""), device_(device),
      timeFormat_(IPtr<TTimeDomainValue>::adopt(new TTimeDomainValue()))
{
    // The transport's domain is only the starting value: a device's own format replaces it. Both
    // are set before addMenu makes the page a dependent, so filling in the value is not passed on
    // as a change of the page.
    if (TGTransport* transport = TGTransport::instance())
        timeFormat_->setDomain(transport->getDisplayDomain());
    if (device_) {
        timeFormat_->selectKind(device_->getTimeFormat());
        FObject::addDependent(static_cast<CmObject*>(device_.get()), this);
    }
    addMenu(timeFormat_.get(), u"Time Format", 2);
}

TimeDisplaySetupView::~TimeDisplaySetupView()
{
    if (device_)
        FObject::removeDependent(static_cast<CmObject*>(device_.get()), this);
}

void TimeDisplaySetupView::onChanged(CmObject* changedObject, int32_t message)
{
    if (!device_ || changedObject != static_cast<CmObject*>(device_.get())) {
        TDisplaySetupView::onChanged(changedObject, message);
        return;
    }
    // The page shows the format the device has now, so that its "Apply" does not write an
    // older one back over a format chosen in the device's window.
    timeFormat_->selectKind(device_->getTimeFormat());
}

void TimeDisplaySetupView::applySettings()
{
    // The base's notify calls this after storing the colours and before the device reports its
    // change, so no report is made here. Apply stores the format even when the user left it alone;
    // from then on the display no longer follows the transport's.
    if (device_)
        device_->setTimeFormat(timeFormat_->getDomain().getKind());
}

} // namespace vorn
