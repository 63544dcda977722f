// Tests of the alias value, which keeps its own binding while it stands for another value, of
// the value selector, which picks its target by an index, and of the proxy's binding of both.
#include "gui/controls/ualiasvalue.h"

#include "base/classfactory.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using controllertest::ControllerTest;

// Serves both as a controller, through setController, and as a dependent, through addDependent. In
// either role it counts the kMsgChanged messages that reach onChanged; a different message leaves
// the count alone, so the tests can ask for an exact number.
class Counter : public CmObject
{
public:
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
    }
    int changes = 0;
};

TEST(UAliasValue, KeepsItsOwnBindingWhileItShowsAndEditsTheTarget)
{
    auto targetOwner = IPtr<Counter>::adopt(new Counter());
    auto aliasOwner = IPtr<Counter>::adopt(new Counter());
    auto target = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    // The target gets a controller and a tag of its own, 3 against the alias's 9, so an alias that
    // answered with its target's binding would fail the checks below.
    target->setController(targetOwner, 3, false);
    auto alias = IPtr<UAliasValue>::adopt(new UAliasValue(target));
    alias->setController(aliasOwner, 9, false);
    EXPECT_EQ(alias->getControllerObject(), aliasOwner.get());
    EXPECT_EQ(alias->getTag(), 9);
    alias->setInt(4);
    EXPECT_EQ(target->getInt(), 4) << "it edits the target";
    EXPECT_EQ(alias->getInt(), 4);

    auto other = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    alias->setTarget(other);
    EXPECT_EQ(alias->getControllerObject(), aliasOwner.get()) << "the binding stays the alias's";
    EXPECT_EQ(alias->getTag(), 9);

    // On an alias this call passes the alias itself by, whereas on a plain proxy it binds both
    // objects, as SetControllerForBothBindsProxyAndTarget shows.
    alias->setControllerForBoth(targetOwner, 5);
    EXPECT_EQ(other->getControllerObject(), targetOwner.get()) << "only the target takes it";
    EXPECT_EQ(other->getTag(), 5);
    EXPECT_EQ(alias->getControllerObject(), aliasOwner.get());
    EXPECT_EQ(alias->getTag(), 9);

    // The clone points at the same target, not at a copy of it, and carries the tag 9 along. adopt
    // takes over the reference that clone() hands out, so the test has nothing to release.
    auto copy = IPtr<UAliasValue>::adopt(static_cast<UAliasValue*>(alias->clone()));
    EXPECT_EQ(copy->getTarget(), other.get());
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_STREQ(copy->className(), "UAliasValue");
    EXPECT_TRUE(copy->isTypeOf("UValueProxy"));
}

// Controls edit through the value interface; an alias over a value that nobody controls still
// tells its own controller, once, while a controlled target keeps the edit to its controller.
TEST(UAliasValue, EditsReachTheAliasControllerWhenTheTargetHasNone)
{
    // One way of editing through IValue2, with the name that a failure prints. The lambdas capture
    // nothing, which is what lets them convert to plain function pointers. Each has to bring a
    // value of range 0 to 10 to 4; for the normalized one that is 0.4 * 10.
    struct Edit
    {
        const char* how;
        void (*run)(IValue2* value);
    };
    const Edit edits[] = {
        {"editInt", [](IValue2* value) { value->editInt(4); }},
        {"setInt as an edit", [](IValue2* value) { value->setInt(4, true); }},
        {"setFloat as an edit", [](IValue2* value) { value->setFloat(4.0f, true); }},
        {"setNormalized as an edit", [](IValue2* value) { value->setNormalized(0.4f, true); }},
    };
    for (const Edit& edit : edits) {
        // Owners, target and alias are made anew in each round, so the counts start at 0 and the
        // target begins without a controller.
        auto aliasOwner = IPtr<Counter>::adopt(new Counter());
        auto target = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
        auto alias = IPtr<UAliasValue>::adopt(new UAliasValue(target));
        alias->setController(aliasOwner, 9, false);
        edit.run(alias.get());
        EXPECT_EQ(target->getInt(), 4) << edit.how;
        EXPECT_EQ(aliasOwner->changes, 1) << edit.how;

        auto targetOwner = IPtr<Counter>::adopt(new Counter());
        target->setController(targetOwner, 3, false);
        // The target already holds 4 when the same edit runs again, yet its controller hears of it
        // once: an edit is reported even if the number stays the same. The alias's count remains
        // at the 1 from the first run.
        edit.run(alias.get());
        EXPECT_EQ(targetOwner->changes, 1) << edit.how;
        EXPECT_EQ(aliasOwner->changes, 1) << edit.how << ": the target's controller has it";
    }

    auto aliasOwner = IPtr<Counter>::adopt(new Counter());
    auto target = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    auto alias = IPtr<UAliasValue>::adopt(new UAliasValue(target));
    alias->setController(aliasOwner, 9, false);
    // The target has no controller here either, as in the first half of the loop, so the count of
    // 0 comes from the false argument and not from a target that keeps the message to itself.
    alias->setInt(4, false);
    EXPECT_EQ(aliasOwner->changes, 0) << "a plain set is no edit";
}

TEST(UAliasValue, TargetReportsPassAndADestroyedTargetIsDropped)
{
    auto counter = IPtr<Counter>::adopt(new Counter());
    // A raw pointer, because the test ends this value's life by hand while the alias still points
    // at it.
    UIntValue* doomed = new UIntValue(0, 10);
    auto alias = IPtr<UAliasValue>::adopt(new UAliasValue(doomed));
    alias->addDependent(static_cast<IDependent*>(counter.get()));
    // The qualified name calls FObject's version directly, whatever a derived class overrides. No
    // deferred messages are flushed before the count is read, so the report has to pass through
    // the alias within this call.
    doomed->FObject::changed(kMsgChanged);
    EXPECT_EQ(counter->changes, 1) << "at once";
    // The first release gives back the test's reference and the second the one that still keeps
    // the value alive for the alias, so the value is destroyed under the alias. From here on
    // doomed must not be used.
    doomed->release();
    doomed->release();
    EXPECT_EQ(alias->getTarget(), nullptr);
    // The target's maximum was 10; 1 is what the alias answers from itself once it stands for
    // nothing.
    EXPECT_EQ(alias->getMax(), 1) << "its own state without target";
    FObject::removeDependent(static_cast<IDependent*>(alias.get()), counter);
}

TEST(UAliasValue, TheClassRegistryMakesAnEmptyAlias)
{
    // The factory returns a reference that the test owns and gives back through object->release().
    // The assertion ends the test on null, before the casts and calls below would use the pointer.
    FUnknown* made = ClassFactory::instance()->createInstanceByName("UAliasValue");
    ASSERT_NE(made, nullptr);
    auto* object = static_cast<CmObject*>(made);
    EXPECT_STREQ(object->className(), "UAliasValue");
    EXPECT_EQ(static_cast<UAliasValue*>(object)->getTarget(), nullptr);
    object->release();
}

TEST(UValueProxy, SetControllerForBothBindsProxyAndTarget)
{
    auto owner = IPtr<Counter>::adopt(new Counter());
    auto target = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    auto proxy = IPtr<UValueProxy>::adopt(new UValueProxy(target));
    auto counter = IPtr<Counter>::adopt(new Counter());
    // The counter hangs on the proxy alone. Two objects get a new binding in the next call, but a
    // dependent of the proxy has to see that as one change, not two.
    proxy->addDependent(static_cast<IDependent*>(counter.get()));
    proxy->setControllerForBoth(owner, 12);
    EXPECT_EQ(proxy->getControllerObject(), owner.get());
    EXPECT_EQ(proxy->getTag(), 12);
    EXPECT_EQ(target->getControllerObject(), owner.get());
    EXPECT_EQ(target->getTag(), 12);
    EXPECT_EQ(counter->changes, 1);
    // The counter is declared after the proxy and therefore goes first at the end of the test, so
    // the dependency is taken back while both still exist.
    FObject::removeDependent(static_cast<IDependent*>(proxy.get()), counter);
}

// An interface only the target offers.
class ITargetOnly : public FUnknown
{
public:
    // Callers name the interface by its type alone, so the id to compare with has to come from the
    // type. It is built on the first call and lives until the program ends, which keeps the
    // returned reference valid.
    static const FUID& iid()
    {
        static const FUID id = FUID::fromInts(0x5B0C2E71, 0x8A4D4F3E, 0x9D1A0B2C, 0x3E4F5A6B);
        return id;
    }
};

// A value with one interface more than UIntValue has. A proxy that answers a query for ITargetOnly
// can therefore have got the answer only from its target.
class SpecialValue : public UIntValue, public ITargetOnly
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // The extra interface is tried first and the rest is left to UIntValue, so the value still
        // answers for IValue2 and can be set as a target through it.
        if (answerInterface<ITargetOnly>(this, iid, obj))
            return kResultOk;
        return UIntValue::queryInterface(iid, obj);
    }
    // Both bases bring reference counting with them. Sending it to UIntValue gives the object a
    // single count, so a reference taken as ITargetOnly and one taken as a value keep the same
    // object alive.
    uint32_t addRef() override { return UIntValue::addRef(); }
    uint32_t release() override { return UIntValue::release(); }
};

TEST(UValueProxy, ComponentsReachTheTargetThroughInterfaces)
{
    auto target = IPtr<SpecialValue>::adopt(new SpecialValue());
    auto proxy = IPtr<UValueProxy>::adopt(new UValueProxy());
    IPtr<IValueProxy> face = queryInterface<IValueProxy>(static_cast<CmObject*>(proxy.get()));
    ASSERT_TRUE(face);
    EXPECT_FALSE(queryInterface<ITargetOnly>(static_cast<CmObject*>(proxy.get()))) << "no target yet";

    // retainParameter returns the interface together with a reference, which the test hands back
    // as soon as setTarget is done with it.
    IValue2* targetInterface = target->retainParameter();
    EXPECT_EQ(face->setTarget(targetInterface), kResultOk);
    targetInterface->release();
    EXPECT_EQ(proxy->getTarget(), target.get());
    IPtr<ITargetOnly> special = queryInterface<ITargetOnly>(static_cast<CmObject*>(proxy.get()));
    EXPECT_EQ(special.get(), static_cast<ITargetOnly*>(target.get())) << "asked of the target";
    // Through the interface, getTarget gives the caller a reference, hence the release below; the
    // class's own getTarget, used for comparison above, is not followed by one.
    IValue2* back = face->getTarget();
    EXPECT_EQ(back, static_cast<IValue2*>(target.get()));
    back->release();

    auto notAValue = IPtr<Counter>::adopt(new Counter());
    // A Counter is a CmObject but no value. Setting it does not leave the earlier target in place:
    // the proxy ends up with none.
    face->setTarget(static_cast<CmObject*>(notAValue.get()));
    EXPECT_EQ(proxy->getTarget(), nullptr) << "another object counts as null";
    EXPECT_EQ(face->getTarget(), nullptr);
    special = nullptr;
    face = nullptr;
}

TEST(UValueProxy, TheClassIdMakesAProxyForComponents)
{
    const FUID id = FUID::fromInts(0xE0D57FEA, 0x26C34C06, 0xAAD697C8, 0xD61F8B57);
    FUnknown* made = ClassFactory::instance()->createInstance(id.data());
    ASSERT_NE(made, nullptr);
    IPtr<IValueProxy> face = queryInterface<IValueProxy>(made);
    EXPECT_TRUE(face);
    IPtr<IValue2> value = queryInterface<IValue2>(made);
    EXPECT_TRUE(value);
    // This gives back the reference from creation only. The two interface pointers hold their own,
    // so the object lives until they go out of scope.
    made->release();
}

TEST(UValueProxy, TagAndReportSwitchesReachTheTargetButAnAliasKeepsItsTag)
{
    auto target = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    auto proxy = IPtr<UValueProxy>::adopt(new UValueProxy(target));
    proxy->setTag(21);
    EXPECT_EQ(proxy->getTag(), 21);
    EXPECT_EQ(target->getTag(), 21);
    proxy->setImmediate(true);
    EXPECT_TRUE(target->hasFlag(UValue::kImmediate));
    // Switch and flag run in opposite directions: turning notification off sets kNotifySuspended
    // on the target, and turning it on clears the flag.
    proxy->setNotify(false);
    EXPECT_TRUE(target->hasFlag(UValue::kNotifySuspended));
    proxy->setNotify(true);
    EXPECT_FALSE(target->hasFlag(UValue::kNotifySuspended));

    auto alias = IPtr<UAliasValue>::adopt(new UAliasValue(target));
    // The target still has the 21 that came through the proxy, so a tag passed on by the alias
    // would show there as 5.
    alias->setTag(5);
    EXPECT_EQ(alias->getTag(), 5);
    EXPECT_EQ(target->getTag(), 21) << "the alias's tag is its own";
}

TEST(UValueProxy, ARingOfProxiesIsRefused)
{
    auto plain = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    auto inner = IPtr<UValueProxy>::adopt(new UValueProxy(plain));
    auto outer = IPtr<UValueProxy>::adopt(new UValueProxy(inner));
    // The chain so far is outer to inner to plain. Pointing inner at outer would close it, so the
    // call changes nothing and inner keeps plain.
    inner->setTarget(outer);
    EXPECT_EQ(inner->getTarget(), plain.get()) << "the ring would never end";
    outer->setTarget(outer);
    EXPECT_EQ(outer->getTarget(), inner.get());
    // getTarget goes one step, from outer to inner, while getFinalTarget follows the chain to the
    // value at its end.
    EXPECT_EQ(outer->getFinalTarget(), plain.get());
    auto alias = IPtr<UAliasValue>::adopt(new UAliasValue(outer));
    // Here the ring would run over three links, inner to alias to outer and back to inner, so
    // comparing the new target with the proxy itself would not be enough to find it.
    inner->setTarget(alias);
    EXPECT_EQ(inner->getTarget(), plain.get());
    alias->setTarget(alias);
    EXPECT_EQ(alias->getTarget(), outer.get());
}

TEST(UValueSelector, TheIndexPicksTheTarget)
{
    auto selector = IPtr<UValueSelector>::adopt(new UValueSelector());
    UIntValue* values[3];
    for (int i = 0; i < 3; ++i) {
        values[i] = new UIntValue(0, 100);
        values[i]->setInt(10 * (i + 1));
        // The test does not release these values, nor the one created in the call further down,
        // because addValue takes over the reference from new. The array only keeps the addresses
        // for comparison.
        selector->addValue(values[i]);
    }
    EXPECT_EQ(selector->countValues(), 3);
    // The index counts from 0, so three values give a maximum of 2.
    EXPECT_EQ(selector->getIndexValue()->getMax(), 2);
    // Nothing in this test flushes deferred messages. The index value is made immediate so that
    // its change reaches the selector before the next line asks for the target.
    selector->getIndexValue()->setImmediate(true);
    selector->getIndexValue()->setInt(2, true);
    EXPECT_EQ(selector->getTarget(), values[2]);
    EXPECT_EQ(selector->getInt(), 30);
    selector->addValue(new UIntValue(0, 100));
    EXPECT_EQ(selector->getIndexValue()->getMax(), 3) << "a fourth value raises the maximum";
    selector->getIndexValue()->setInt(0, true);
    EXPECT_EQ(selector->getTarget(), values[0]);
    EXPECT_EQ(selector->getInt(), 10);
}

} // namespace
} // namespace vorn
