// The delegating controller.
#include "gui/values/udelegatingcontroller.h"

namespace vorn {

UDelegatingController::UDelegatingController(IController* delegate) { setDelegate(delegate); }

UDelegatingController::~UDelegatingController() { setDelegate(nullptr); }

void UDelegatingController::setDelegate(IController* delegate)
{
    if (delegate)
        delegate->addRef();
    if (delegate_)
        delegate_->release();
    delegate_ = delegate;
}

tresult UDelegatingController::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IController>(this, iid, obj) || answerInterface<FUnknown>(static_cast<CmObject*>(this), iid, obj))
        return kResultOk;
    if (delegate_)
        return delegate_->queryInterface(iid, obj);
    *obj = nullptr;
    return kNoInterface;
}

int64_t UDelegatingController::notify(FMessage* message) { return delegate_ ? delegate_->notify(message) : 0; }

UValue* UDelegatingController::getValue(const char* name) { return delegate_ ? delegate_->getValue(name) : nullptr; }

bool UDelegatingController::testCondition(const char* name) { return delegate_ && delegate_->testCondition(name); }

IController* UDelegatingController::getSubController(const char* name)
{
    return delegate_ ? delegate_->getSubController(name) : nullptr;
}

UView* UDelegatingController::createView(FTagNode* element, UIDescription* description)
{
    return delegate_ ? delegate_->createView(element, description) : nullptr;
}

UView* UDelegatingController::verifyView(UView* view, FTagNode* element)
{
    return delegate_ ? delegate_->verifyView(view, element) : view;
}

void UDelegatingController::viewCreated(UView* view, FTagNode* element)
{
    if (delegate_)
        delegate_->viewCreated(view, element);
}

void UDelegatingController::viewsCreated(UView* top, FTagNode* templateElement)
{
    if (delegate_)
        delegate_->viewsCreated(top, templateElement);
}

} // namespace vorn
