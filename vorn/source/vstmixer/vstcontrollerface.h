// VstControllerFace, the controller face a mixer object keeps as a member: the values,
// conditions and sub-controllers its owner answers by name, the rest neutral.
#pragma once

#include "gui/values/fcontroller.h"

#include <type_traits>

namespace vorn {

// The owner's reference count and messages serve the face. Value, a member function of the
// owner, answers the named values; Condition and Sub, when given, the conditions and
// sub-controllers (else false and none).
template <class Owner, auto Value, auto Condition = nullptr, auto Sub = nullptr>
class VstControllerFace final : public IController
{
public:
    explicit VstControllerFace(Owner& owner) : owner_(owner) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
    uint32_t addRef() override { return owner_.addRef(); }
    uint32_t release() override { return owner_.release(); }
    int64_t notify(FMessage* message) override { return owner_.notify(message); }
    UValue* getValue(const char* name) override { return (owner_.*Value)(name); }
    bool testCondition(const char* name) override
    {
        if constexpr (!std::is_null_pointer_v<decltype(Condition)>)
            return (owner_.*Condition)(name);
        else
            return false;
    }
    IController* getSubController(const char* name) override
    {
        if constexpr (!std::is_null_pointer_v<decltype(Sub)>)
            return (owner_.*Sub)(name);
        else
            return nullptr;
    }
    UView* createView(FTagNode* element, UIDescription* description) override { return nullptr; }
    UView* verifyView(UView* view, FTagNode* element) override { return view; }
    void viewCreated(UView* view, FTagNode* element) override {}
    void viewsCreated(UView* top, FTagNode* templateElement) override {}

private:
    Owner& owner_;
};

} // namespace vorn
