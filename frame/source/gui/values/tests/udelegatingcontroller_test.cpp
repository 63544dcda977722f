// Tests of the delegating controller: requests go to the delegate, which can be exchanged, and
// without one every request answers nothing.
#include "gui/values/udelegatingcontroller.h"

#include "collect/fmessage.h"
#include "gui/values/uvalue.h"
#include "gui/view/uview.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// An interface only the delegate offers.
class ISpecial : public FUnknown
{
public:
    static const FUID& iid()
    {
        static const FUID id = FUID::fromInts(0x3A1F22C4, 0x51B24E0D, 0x9C6E7F10, 0x2B3C4D5E);
        return id;
    }
};

// Both bases declare the reference counting methods, so the overrides forward to FController and a
// single count serves pointers of either type.
class Delegate : public FController, public ISpecial
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // The added interface is tried first; any other id falls through to FController, which
        // keeps the controller's interfaces reachable.
        if (answerInterface<ISpecial>(this, iid, obj))
            return kResultOk;
        return FController::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return FController::addRef(); }
    uint32_t release() override { return FController::release(); }
    // 7 differs from the 0 that a controller without a delegate returns, so the answer shows who
    // handled the message.
    int64_t notify(FMessage* message) override { return 7; }
    // The pointer is lent: the member keeps owning the value, and a test can compare addresses
    // with it.
    UValue* getValue(const char* name) override { return value.get(); }
    bool testCondition(const char* name) override { return true; }

    IPtr<UValue> value = IPtr<UValue>::adopt(new UValue);
};

TEST(UDelegatingController, WithoutADelegateAnswersNothing)
{
    auto controller = IPtr<UDelegatingController>::adopt(new UDelegatingController());
    FMessage message("Anything");
    EXPECT_EQ(controller->notify(&message), 0);
    EXPECT_EQ(controller->getValue("level"), nullptr);
    EXPECT_FALSE(controller->testCondition("shown"));
    EXPECT_EQ(controller->getSubController("sub"), nullptr);
    EXPECT_EQ(controller->createView(nullptr, nullptr), nullptr);
    auto view = IPtr<UView>::adopt(new UView());
    EXPECT_EQ(controller->verifyView(view, nullptr), view.get()) << "views come back as they are";
    // The query has no delegate to turn to, so an interface the controller lacks comes back as an
    // empty pointer.
    IPtr<ISpecial> special = queryInterface<ISpecial>(static_cast<CmObject*>(controller.get()));
    EXPECT_FALSE(special);
    IPtr<IController> own = queryInterface<IController>(static_cast<CmObject*>(controller.get()));
    EXPECT_EQ(own.get(), static_cast<IController*>(controller.get()));
}

TEST(UDelegatingController, RequestsGoToTheDelegate)
{
    auto delegate = IPtr<Delegate>::adopt(new Delegate());
    auto controller = IPtr<UDelegatingController>::adopt(new UDelegatingController());
    controller->setDelegate(delegate->asController());
    FMessage message("Anything");
    EXPECT_EQ(controller->notify(&message), 7);
    EXPECT_EQ(controller->getValue("level"), delegate->value.get());
    EXPECT_TRUE(controller->testCondition("shown"));
    IPtr<ISpecial> special = queryInterface<ISpecial>(static_cast<CmObject*>(controller.get()));
    EXPECT_EQ(special.get(), static_cast<ISpecial*>(delegate.get())) << "the delegate's interface";
    // The controller answers for IController itself even though the delegate offers that interface
    // too. Otherwise a caller would get the delegate and bypass the controller.
    IPtr<IController> own = queryInterface<IController>(static_cast<CmObject*>(controller.get()));
    EXPECT_EQ(own.get(), static_cast<IController*>(controller.get())) << "its own controller interface";

    // The queried pointer refers to the delegate, so it is dropped before the count is read.
    special = nullptr;
    const int32_t held = delegate->getRefCount();
    controller->setDelegate(nullptr);
    EXPECT_EQ(controller->notify(&message), 0);
    // The controller held exactly one reference and gives it up when the delegate is exchanged.
    // The delegate itself lives on through the test's own pointer.
    EXPECT_EQ(delegate->getRefCount(), held - 1);
}

} // namespace
} // namespace vorn
