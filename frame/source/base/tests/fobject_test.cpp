// Tests of the object model: reference counts, interface queries, type tests, singletons.
#include "base/fobject.h"

#include "base/classfactory.h"
#include "base/iupdatehandler.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorn {
namespace {

// Checks reference-counted objects through two small subclasses: one counts its own destruction
// and records the notifications it receives, the other derives straight from the plain base. An
// object starts with one reference, so a test either releases it by hand or gives that reference
// to an IPtr with adopt, which leaves the count at 1. The private destructor keeps tests from
// deleting a Probe directly, so it dies through release. The update handler is set through static
// functions and shared, so the test that removes it puts it back.
class Probe : public CmObject
{
public:
    explicit Probe(int* destroyed = nullptr) : destroyed_(destroyed) {}
    VORN_DECLARE_TYPE(Probe, CmObject)

    void updateDone(int32_t message) override { doneMessages.push_back(message); }
    void onChanged(CmObject* object, int32_t message) override { changes.emplace_back(object, message); }

    std::vector<int32_t> doneMessages;
    std::vector<std::pair<CmObject*, int32_t>> changes;

private:
    ~Probe() override
    {
        // The counter is optional; where a test passes one, a second destruction would show as 2.
        if (destroyed_)
            ++*destroyed_;
        // Reference traffic inside the destructor must not destroy the object again.
        addRef();
        release();
    }
    int* destroyed_;
};

class PlainObject : public FObject
{
public:
    VORN_DECLARE_TYPE(PlainObject, FObject)
};

TEST(FObject, ReleaseOfLastReferenceDestroysOnce)
{
    int destroyed = 0;
    Probe* probe = new Probe(&destroyed);
    EXPECT_EQ(probe->getRefCount(), 1);
    EXPECT_EQ(probe->addRef(), 2u);
    EXPECT_EQ(probe->release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->release(), 0u);
    // Still 1 although the destructor itself takes and drops a reference: that inner release must
    // not start another destruction.
    EXPECT_EQ(destroyed, 1);
}

TEST(FObject, ConcurrentReferencesBalanceOut)
{
    int destroyed = 0;
    Probe* probe = new Probe(&destroyed);
    std::vector<std::thread> threads;
    // The creator's reference is held throughout, so no thread can bring the count to 0. Eight
    // threads with 20000 balanced pairs must end at 1 again; lost updates would leave another
    // number.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([probe] {
            for (int i = 0; i < 20000; ++i) {
                probe->addRef();
                probe->release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(probe->getRefCount(), 1);
    EXPECT_EQ(destroyed, 0);
    probe->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(FObject, QueryAnswersKnownInterfacesWithAReference)
{
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe);
    const FUID* known[] = {&FUnknown::iid(), &IDependent::iid(), &FObject::iid()};
    for (const FUID* id : known) {
        void* obj = nullptr;
        ASSERT_EQ(probe->queryInterface(id->data(), &obj), kResultOk);
        EXPECT_NE(obj, nullptr);
        EXPECT_EQ(probe->getRefCount(), 2);
        // A successful query hands over a reference. Without this release the second round would
        // see a count of 3 instead of 2.
        static_cast<FUnknown*>(obj)->release();
    }
}

TEST(FObject, QueryWithForeignIdentifierFails)
{
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe);
    FUID other;
    ASSERT_TRUE(other.generate());
    // Starts non-null, so the null seen afterwards proves that the failed query overwrote it.
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(probe->queryInterface(other.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(probe->getRefCount(), 1);
    EXPECT_TRUE(FObject::iid().isValid());
}

TEST(FObject, TypeTestsFollowTheBaseChain)
{
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe);
    // Without askBase only the object's own name matches; with it the chain Probe, CmObject,
    // FObject is searched. Names match whole and with their case, and a null name matches nothing.
    struct Case
    {
        const char* name;
        bool askBase;
        bool expected;
    } cases[] = {
        {"Probe", false, true},   {"CmObject", false, false}, {"CmObject", true, true},
        {"FObject", false, false}, {"FObject", true, true},    {nullptr, true, false},
        {"Prob", true, false},    {"probe", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe->isTypeOf(c.name, c.askBase), c.expected) << (c.name ? c.name : "null");
    EXPECT_TRUE(probe->isA("Probe"));
    EXPECT_FALSE(probe->isA("CmObject"));
    EXPECT_STREQ(probe->className(), "Probe");
}

TEST(FObject, ToCmObjectOnlyForCatalogued)
{
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe);
    IPtr<PlainObject> plain = IPtr<PlainObject>::adopt(new PlainObject);
    EXPECT_EQ(toCmObject(static_cast<IDependent*>(probe.get())), probe.get());
    // The conversion answers a borrowed pointer: the count stays 1 and there is nothing to
    // release.
    EXPECT_EQ(probe->getRefCount(), 1);
    EXPECT_EQ(toCmObject(static_cast<IDependent*>(plain.get())), nullptr);
    EXPECT_EQ(plain->getRefCount(), 1);
    EXPECT_EQ(toCmObject(nullptr), nullptr);
}

TEST(FObject, ChangedWithoutHubCallsUpdateDone)
{
    IUpdateHandler* installed = FObject::getUpdateHandler();
    FObject::setUpdateHandler(nullptr);
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe);
    probe->changed(5);
    probe->deferUpdate(7);
    // Later tests share this handler, so it must be back in place before the test ends.
    FObject::setUpdateHandler(installed);
    EXPECT_EQ(probe->doneMessages, (std::vector<int32_t>{5, 7}));
}

TEST(CmObject, UpdatePassesOnlyCataloguedChanges)
{
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe);
    IPtr<Probe> other = IPtr<Probe>::adopt(new Probe);
    IPtr<PlainObject> plain = IPtr<PlainObject>::adopt(new PlainObject);
    probe->update(static_cast<IDependent*>(other.get()), 3);
    // This sender does not convert to a CmObject, so message 4 never reaches onChanged and one
    // entry remains.
    probe->update(static_cast<IDependent*>(plain.get()), 4);
    ASSERT_EQ(probe->changes.size(), 1u);
    EXPECT_EQ(probe->changes[0].first, other.get());
    EXPECT_EQ(probe->changes[0].second, 3);
}

TEST(CmObject, DefaultIdentityOrderingAndHash)
{
    IPtr<Probe> a = IPtr<Probe>::adopt(new Probe);
    IPtr<Probe> b = IPtr<Probe>::adopt(new Probe);
    EXPECT_TRUE(a->isEqual(a.get()));
    EXPECT_FALSE(a->isEqual(b.get()));
    EXPECT_EQ(a->compare(a.get()), 0);
    // Which object comes first is not fixed; only the flip of the sign when the operands change
    // places is.
    EXPECT_EQ(a->compare(b.get()), -b->compare(a.get()));
    // The hash is the address divided by 16, modulo the given size: address 0x1000 would give 256
    // % 7 = 4.
    EXPECT_EQ(a->hash(7), uint32_t((reinterpret_cast<uintptr_t>(a.get()) / 16) % 7));
    // Probe brings no meta class of its own, so the inherited one answers, while className gives
    // "Probe".
    EXPECT_STREQ(a->getMetaClass()->className, "CmObject");
}

TEST(CmObject, CloneIsANewPlainObject)
{
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe);
    // Probe does not override clone, so the inherited version makes a bare CmObject. Its single
    // reference belongs to the caller.
    CmObject* copy = probe->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, probe.get());
    EXPECT_EQ(copy->getRefCount(), 1);
    EXPECT_STREQ(copy->className(), "CmObject");
    copy->release();
}

TEST(IPtr, HoldsOneReference)
{
    Probe* probe = new Probe;
    {
        // Building from a raw pointer adds a reference, unlike adopt, so the creator's own one
        // remains and is released at the end.
        IPtr<Probe> first(probe);
        EXPECT_EQ(probe->getRefCount(), 2);
        IPtr<Probe> second = first;
        EXPECT_EQ(probe->getRefCount(), 3);
        second.reset();
        EXPECT_EQ(probe->getRefCount(), 2);
    }
    EXPECT_EQ(probe->getRefCount(), 1);
    probe->release();
}

} // namespace
} // namespace vorn
