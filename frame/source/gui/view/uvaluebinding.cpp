// UValueBinding: taking, dropping and forgetting the followed value.
#include "gui/view/uvaluebinding.h"

#include "gui/values/uvalue.h"

namespace vorn {

void UValueBinding::bind(UValue* value)
{
    if (value)
        value->addRef();
    if (value_) {
        FObject::removeDependent(static_cast<IDependent*>(value_), owner_);
        value_->release();
    }
    value_ = value;
    if (value_)
        value_->addDependent(owner_);
}

void UValueBinding::forget()
{
    if (value_)
        FObject::removeDependent(static_cast<IDependent*>(value_), owner_);
    value_ = nullptr;
}

bool UValueBinding::takeReport(const CmObject* changed, int32_t message)
{
    if (!is(changed))
        return false;
    if (message == 2) {
        forget();
        return false;
    }
    return true;
}

bool UValueBinding::is(const CmObject* object) const
{
    return value_ && object == static_cast<const CmObject*>(value_);
}

} // namespace vorn
