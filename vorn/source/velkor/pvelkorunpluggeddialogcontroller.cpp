// PVelkorUnpluggedDialogController: the message, the driver choice and the close at idle.
#include "velkor/pvelkorunpluggeddialogcontroller.h"

#include "velkor/pvelkordevice.h"
#include "velkor/pvelkordevicevalue.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/uwindow.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/uview.h"

namespace vorn {

// Fills the dialog with a driver choice and a message built once at construction, then waits on
// idle messages for the lost device to return. The constructor registers for idle and the
// destructor unregisters, so the controller's lifetime bounds the polling. Closing also needs the
// top view handed over by viewsCreated; until then idle does nothing.
MetaClass PVelkorUnpluggedDialogController::metaClass("PVelkorUnpluggedDialogController", nullptr, nullptr,
                                                      &UValueContainer::metaClass);

PVelkorUnpluggedDialogController::PVelkorUnpluggedDialogController(PVelkorDevice* device, int32_t deviceIndex)
    : device_(device)
{
    addValue(new PVelkorDeviceValue(deviceIndex), this, kDriverTag, "velkorDevice");
    // The node name is UTF-8: widened as such, not read byte by byte in the system code page.
    String name;
    name.assignUtf8(device_ ? device_->getDeviceNodeName() : "");
    String text;
    // A translation must keep exactly one %s, as the UTF-16 name is the sole argument; with a null
    // device the name is empty.
    text.printf16(UTranslator::translateText(u"[ASIO MESSAGE: Device %s removed]"), name.text16());
    addUntaggedValue(new UStringValue(text.text16()), "message");
    if (UController* controller = UController::instance())
        controller->addIdleClient(this);
}

PVelkorUnpluggedDialogController::~PVelkorUnpluggedDialogController()
{
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
}

int64_t PVelkorUnpluggedDialogController::notify(FMessage* message)
{
    // With a null device this never passes, so only the user can end the dialog.
    if (!message || !message->isId("Idle") || !device_ || !device_->getDriverDevice() || !top_)
        return 0;
    if (UWindow* window = top_->getWindow())
        window->close();
    // Makes the close happen once: later idles fail the top_ test and return 0, even if no window
    // was found.
    top_ = nullptr;
    return 1;
}

int32_t PVelkorUnpluggedDialogController::getChosenDriver()
{
    return getInt(kDriverTag);
}

} // namespace vorn
