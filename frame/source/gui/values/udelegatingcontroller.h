// UDelegatingController, a controller that hands every request to another controller, which can
// be exchanged while views stay bound to it.
#pragma once

#include "base/fobject.h"
#include "gui/values/fcontroller.h"

namespace vorn {

// Without a delegate every request answers 0 or null, and viewCreated gives views back as they
// are. Interface queries other than its own go to the delegate. GUI thread only.
class UDelegatingController : public CmObject, public IController
{
public:
    VORN_DECLARE_TYPE(UDelegatingController, CmObject)

    // delegate may be null; it is retained.
    explicit UDelegatingController(IController* delegate = nullptr);
    UDelegatingController(const UDelegatingController&) = delete;
    UDelegatingController& operator=(const UDelegatingController&) = delete;

    // Releases the old delegate and retains the new one (null allowed).
    void setDelegate(IController* delegate);
    // Not referenced for the caller.
    IController* getDelegate() const { return delegate_; }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    int64_t notify(FMessage* message) override;
    UValue* getValue(const char* name) override;
    bool testCondition(const char* name) override;
    IController* getSubController(const char* name) override;
    UView* createView(FTagNode* element, UIDescription* description) override;
    UView* verifyView(UView* view, FTagNode* element) override;
    void viewCreated(UView* view, FTagNode* element) override;
    void viewsCreated(UView* top, FTagNode* templateElement) override;

protected:
    ~UDelegatingController() override;

private:
    IController* delegate_ = nullptr;
};

} // namespace vorn
