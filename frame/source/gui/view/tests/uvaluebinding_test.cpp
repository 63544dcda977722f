// Tests of the value binding of views: the owner hears the bound value only, a rebind drops the
// old value, and the binding holds its own reference.
#include "gui/view/uvaluebinding.h"

#include "base/updatehandler.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Notes the sender of every change and ignores the message code, so a test can count reports and
// tell which object sent them. The pointers it keeps hold no references.
class Listener : public CmObject
{
public:
    void onChanged(CmObject* changed, int32_t message) override { heard.push_back(changed); }
    std::vector<CmObject*> heard;
};

TEST(UValueBinding, OwnerHearsTheBoundValueOnlyAndTheBindingKeepsItAlive)
{
    UpdateHandler::instance(true);
    IPtr<Listener> owner = IPtr<Listener>::adopt(new Listener());
    auto first = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    auto second = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    // Immediate values report from inside setInt, so the tests can check the owner right after
    // each change without running a message loop.
    first->setImmediate(true);
    second->setImmediate(true);
    {
        UValueBinding binding(owner.get());
        binding.bind(first.get());
        // One reference belongs to the local pointer and one to the binding.
        EXPECT_EQ(first->getRefCount(), 2);
        EXPECT_TRUE(binding.is(first.get()));
        first->setInt(3);
        ASSERT_EQ(owner->heard.size(), 1u);
        EXPECT_EQ(owner->heard[0], first.get());

        binding.bind(second.get());
        EXPECT_EQ(first->getRefCount(), 1) << "the old value is released";
        first->setInt(4);
        EXPECT_EQ(owner->heard.size(), 1u) << "and no longer heard";
        second->setInt(5);
        EXPECT_EQ(owner->heard.size(), 2u);
        EXPECT_FALSE(binding.is(first.get()));
    }
    EXPECT_EQ(second->getRefCount(), 1) << "the binding's end releases the value";
    second->setInt(6);
    EXPECT_EQ(owner->heard.size(), 2u);
}

TEST(UValueBinding, ForgetStopsHearingWithoutReleasing)
{
    UpdateHandler::instance(true);
    IPtr<Listener> owner = IPtr<Listener>::adopt(new Listener());
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    value->setImmediate(true);
    UValueBinding binding(owner.get());
    binding.bind(value.get());
    // takeReport answers whether the report concerns the bound value. It does not pass it on to
    // the owner, which is why heard is still empty at the end.
    EXPECT_TRUE(binding.takeReport(value.get(), 1));
    EXPECT_FALSE(binding.takeReport(owner.get(), 1)) << "another object's report";
    // Message 2 makes the binding drop its pointer without a release, so the count stays at 2.
    EXPECT_FALSE(binding.takeReport(value.get(), 2)) << "the value is being destroyed";
    EXPECT_FALSE(binding);
    EXPECT_EQ(value->getRefCount(), 2) << "the reference of a value being destroyed is not released again";
    value->setInt(2);
    EXPECT_TRUE(owner->heard.empty());
    // Gives back by hand the reference that bind took; otherwise the local pointer's release would
    // leave the value alive.
    value->release();
}

} // namespace
} // namespace vorn
