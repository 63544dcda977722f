// Test helpers for the values: a dependent and a controller that record what they hear, the
// flush of queued change announcements, and the making and reading of values.
#pragma once

#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"

#include <string>
#include <vector>

namespace vorn::valuetest {

// Takes over the one reference a new object comes with.
template <class T>
IPtr<T> make(T* object)
{
    return IPtr<T>::adopt(object);
}

// The value's text.
inline std::u16string textOf(UValue& value)
{
    String text;
    value.toString(text);
    return std::u16string(text.text16());
}

// Delivers every queued change announcement, as the GUI thread's idle pass does.
inline void flushChanges() { UpdateHandler::instance()->triggerDeferedUpdates(nullptr); }

// Records the messages its values announce; leaves every registration when destroyed.
class Recorder : public CmObject
{
public:
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
        else if (message == kMsgDestroyed)
            ++destroyed;
    }
    int changes = 0;
    int destroyed = 0;

protected:
    ~Recorder() override { FObject::removeDependent(nullptr, this); }
};

// Records edits (onChanged with the value and its tag) and the messages it is sent.
class RecordingController : public FController
{
public:
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        if (changedObject && changedObject->isTypeOf("UValue", true)) {
            UValue* value = static_cast<UValue*>(changedObject);
            edits.push_back(value->getTag());
            failedFlags.push_back(value->hasFlag(UValue::kGestureFailed));
        }
    }
    int64_t notify(FMessage* message) override
    {
        if (!message)
            return 0;
        messages.push_back(message->getId().text8());
        return answer;
    }
    std::vector<int32_t> edits;
    std::vector<bool> failedFlags;
    std::vector<std::string> messages;
    int64_t answer = 0;

protected:
    ~RecordingController() override = default;
};

} // namespace vorn::valuetest
