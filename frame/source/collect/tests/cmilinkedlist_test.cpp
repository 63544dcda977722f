// Tests of the intrusive object lists: linking and unlinking, the link test, references by mode,
// splicing and taking over, the equality scans, replacement and the cursors.
#include "collect/cmilinkedlist.h"

#include "collect/cmlinkedlist.h"
#include "collect/tests/probeset.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace vorn {
namespace {

using containertest::ContainerProbe;
using containertest::newMemoryStream;
using containertest::refCountsOf;
using containertest::releaseAll;
using containertest::TestArchive;

// A doubly linked item with a key; equal and ordered by key.
class DLinkProbe : public CmIDLink
{
public:
    // The tag takes no part in equality or comparison; it only tells apart probes that have the
    // same key.
    explicit DLinkProbe(int32_t key = 0, int32_t tag = 0) : key(key), tag(tag) {}
    VORN_DECLARE_TYPE(DLinkProbe, CmIDLink)

    static const DLinkProbe* cast(const CmObject* object)
    {
        // The type name is checked before the static_cast, so null and objects of other classes
        // give null.
        return object && object->isTypeOf("DLinkProbe") ? static_cast<const DLinkProbe*>(object) : nullptr;
    }
    bool isEqual(const CmObject* other) const override
    {
        const DLinkProbe* probe = cast(other);
        return probe && probe->key == key;
    }
    int32_t compare(const CmObject* other) const override
    {
        const DLinkProbe* probe = cast(other);
        // Null or an object of another class counts as greater, so this item would sort before it.
        // Otherwise the keys decide: 3 against 5 gives -1.
        return !probe ? -1 : key < probe->key ? -1 : key > probe->key ? 1 : 0;
    }
    CmObject* clone() const override { return new DLinkProbe(*this); }
    // Only the key goes into the archive, so a probe read back has the tag 0 of its constructor.
    bool writeBinary(CmStreamContext& archive) const override { return archive.getStreamer().writeInt32(key); }
    bool readBinary(CmStreamContext& archive) override { return archive.getStreamer().readInt32(key); }

    static int& destroyed()
    {
        // A running total for the whole program; tests take its value before and after a step and
        // compare the difference.
        static int count = 0;
        return count;
    }

    int32_t key;
    int32_t tag;

protected:
    // Protected, so that a probe can end only through its reference count and not by delete or as
    // a local variable.
    ~DLinkProbe() override { ++destroyed(); }
};

// A singly linked item with a key.
class LinkProbe : public CmILink
{
public:
    explicit LinkProbe(int32_t key = 0) : key(key) {}
    VORN_DECLARE_TYPE(LinkProbe, CmILink)
    bool isEqual(const CmObject* other) const override
    {
        return other && other->isTypeOf("LinkProbe") && static_cast<const LinkProbe*>(other)->key == key;
    }
    CmObject* clone() const override { return new LinkProbe(*this); }

    int32_t key;
};

// Gives the class record in the round trip test a way to make an empty probe, whose key is then
// read in.
FUnknown* createDLinkProbe() { return new DLinkProbe; }

template <class Probe>
std::vector<Probe*> makeLinks(const std::vector<int32_t>& keys)
{
    // The vector holds plain pointers. Each probe has its creation reference, which the caller
    // must release or leave to a list in mode 1.
    std::vector<Probe*> probes;
    for (int32_t key : keys)
        probes.push_back(new Probe(key));
    return probes;
}

template <class Item>
std::vector<int32_t> keysOf(const CmContainer& list)
{
    std::vector<int32_t> keys;
    std::unique_ptr<CmIterator> it(list.newIterator());
    // The cast is unchecked, so Item must be the class of all the items in the list.
    while (!it->done())
        keys.push_back(static_cast<const Item*>(it->next())->key);
    return keys;
}

// The keys walked from the tail through the items' own links.
std::vector<int32_t> keysBackward(const CmIDLinkedList& list)
{
    std::vector<int32_t> keys;
    std::unique_ptr<CmIterator> it(list.newIterator());
    it->last();
    // The iterator only finds the tail; from there the walk follows the items' own back links. A
    // wrong back link thus shows here even when the forward walk is right.
    for (const CmIDLink* item = static_cast<const CmIDLink*>(it->current()); item; item = item->getPrevious())
        keys.push_back(DLinkProbe::cast(item)->key);
    return keys;
}

TEST(CmIDLinkedList, ClassRecordsOfTheListsAndTheirItems)
{
    struct Record
    {
        const char* name;
        const char* base;
    };
    const Record records[] = {{"CmIDLinkedList", "CmContainer"},
                              {"CmILinkedList", "CmContainer"},
                              {"CmIDLink", "CmObject"},
                              {"CmILink", "CmObject"}};
    for (const Record& record : records) {
        SCOPED_TRACE(record.name);
        // The object is made by name alone, which works only if the class has a record with a
        // creator in the factory.
        FUnknown* created = ClassFactory::instance()->createInstanceByName(record.name);
        CmObject* object = toCmObject(created);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->className(), record.name);
        EXPECT_TRUE(object->isTypeOf(record.base));
        EXPECT_STREQ(object->getMetaClass()->base->className, record.base);
        created->release();
    }
    CmIDLinkedList list;
    EXPECT_TRUE(list.isTypeOf("FObject"));
    // With false the question covers only the object's own class, so even the direct base is
    // refused. Without it the chain of bases is searched, as for FObject above.
    EXPECT_FALSE(list.isTypeOf("CmContainer", false));
}

TEST(CmIDLinkedList, ContainerRemoveFindsNothingWhileTheListsOwnRemoveUnlinks)
{
    std::vector<DLinkProbe*> probes = makeLinks<DLinkProbe>({1, 2, 3});
    CmIDLinkedList list;
    for (DLinkProbe* probe : probes)
        ASSERT_TRUE(list.add(probe));
    CmContainer& container = list;
    // Through the base reference the call reaches the container's remove, which takes any object
    // and relies on contains. The list leaves contains without an answer, so nothing is unlinked.
    EXPECT_FALSE(container.remove(probes[1]));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(container.find(probes[1]), nullptr);
    EXPECT_FALSE(container.contains(probes[1]));
    EXPECT_EQ(container.countEqual(probes[1]), 0);
    // The search by identity does work on the list, unlike the lookups by key above.
    EXPECT_TRUE(container.containsObject(probes[1]));

    // The cast chooses the list's own remove, which takes a link rather than any object.
    EXPECT_TRUE(list.remove(static_cast<CmIDLink*>(probes[1])));
    EXPECT_EQ(keysOf<DLinkProbe>(list), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(keysBackward(list), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(probes[1]->getNext(), nullptr);
    EXPECT_EQ(probes[1]->getPrevious(), nullptr);
    // Removal cleared both links, so the list recognises the item as not its own and refuses a
    // second removal.
    EXPECT_FALSE(list.remove(static_cast<CmIDLink*>(probes[1])));
    // The list has to let go before the probes are released: the links lie inside the items, and
    // the list would otherwise point into freed memory.
    list.removeAll();
    releaseAll(probes);
}

TEST(CmILinkedList, ContainerRemoveFindsNothingWhileTheListsOwnRemoveUnlinks)
{
    std::vector<LinkProbe*> probes = makeLinks<LinkProbe>({1, 2, 3});
    CmILinkedList list;
    for (LinkProbe* probe : probes)
        ASSERT_TRUE(list.add(probe));
    CmContainer& container = list;
    EXPECT_FALSE(container.remove(probes[2]));
    EXPECT_EQ(list.count(), 3);
    // The removed item is the tail, so the list has to find the item before it, end the chain
    // there and make it the new tail.
    EXPECT_TRUE(list.remove(static_cast<CmILink*>(probes[2])));
    EXPECT_EQ(keysOf<LinkProbe>(list), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(probes[1]->getNext(), nullptr); // the new tail
    EXPECT_FALSE(list.remove(static_cast<CmILink*>(probes[2])));
    list.removeAll();
    releaseAll(probes);
}

// A list that answers contains by identity, which makes the container's remove work.
class TrackList : public CmIDLinkedList
{
public:
    bool contains(const CmObject* key) const override { return containsObject(key); }
};

TEST(CmIDLinkedList, DerivedListAnsweringContainsMakesContainerRemoveWork)
{
    std::vector<DLinkProbe*> probes = makeLinks<DLinkProbe>({1, 2});
    TrackList list;
    list.add(probes[0]);
    list.add(probes[1]);
    CmContainer& container = list;
    // The same base call that found nothing on a plain list now gets a yes from contains and goes
    // on to unlink the item.
    EXPECT_TRUE(container.remove(probes[0]));
    EXPECT_EQ(keysOf<DLinkProbe>(list), (std::vector<int32_t>{2}));
    list.removeAll();
    releaseAll(probes);
}

// The ways in which an item can leave a list. All of them must treat its reference and its links
// alike.
enum class Removal
{
    Own,
    RemoveAt,
    RemoveAtIterator,
    RemoveAll,
    Destruction,
};

TEST(CmIDLinkedList, OwnershipModesGovernReferencesOnAddAndEveryRemoval)
{
    const Removal removals[] = {Removal::Own, Removal::RemoveAt, Removal::RemoveAtIterator, Removal::RemoveAll,
                                Removal::Destruction};
    // Fifteen combinations, each with new probes and a new list, so no reference count carries
    // over from the one before.
    for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)})
        for (Removal removal : removals) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", removal " << int(removal));
            std::vector<DLinkProbe*> probes = makeLinks<DLinkProbe>({1, 2, 3});
            // Held by pointer so that the list can be destroyed in the middle of the test as one
            // of the removals.
            auto list = std::make_unique<CmIDLinkedList>();
            list->setOwnership(mode);
            for (DLinkProbe* probe : probes)
                ASSERT_TRUE(list->add(probe));
            // Only mode 2 adds a reference. Mode 1 takes over the one from creation, and mode 0
            // leaves it with the test.
            EXPECT_EQ(probes[1]->getRefCount(), mode == 2 ? 2 : 1);
            const int destroyedBefore = DLinkProbe::destroyed();
            // The three single removals take only the middle item; the other two cases raise this
            // to 3.
            int removed = 1;
            switch (removal) {
            case Removal::Own:
                EXPECT_TRUE(list->remove(static_cast<CmIDLink*>(probes[1])));
                break;
            case Removal::RemoveAt:
                EXPECT_TRUE(list->removeAt(1));
                break;
            case Removal::RemoveAtIterator: {
                std::unique_ptr<CmIterator> it(list->newIterator());
                it->next();
                EXPECT_TRUE(list->removeAtIterator(*it));
                // After the removal the iterator stands on the item that followed, so a loop that
                // removes must not also step forward.
                EXPECT_EQ(it->current(), probes[2]);
                break;
            }
            case Removal::RemoveAll:
                list->removeAll();
                removed = 3;
                break;
            case Removal::Destruction:
                list.reset();
                removed = 3;
                break;
            }
            // After the destruction case the pointer is null and there is no list left to ask.
            if (list) {
                EXPECT_EQ(list->count(), 3 - removed);
            }
            // In mode 1 the middle probe no longer exists, so only the counter can be asked. The
            // checks of counts and links below need a living probe.
            if (mode == 1) {
                EXPECT_EQ(DLinkProbe::destroyed() - destroyedBefore, removed);
            } else {
                EXPECT_EQ(DLinkProbe::destroyed() - destroyedBefore, 0);
                EXPECT_EQ(probes[1]->getRefCount(), 1);
                // Whatever removed it, the item leaves unlinked and can join another list.
                EXPECT_EQ(probes[1]->getNext(), nullptr);
                EXPECT_EQ(probes[1]->getPrevious(), nullptr);
                CmIDLinkedList other;
                EXPECT_TRUE(other.append(probes[1]));
                other.removeAll();
                // After a single removal the list still links the first and third probes, and in
                // mode 2 holds a reference to each. It has to go before they are released.
                list.reset();
                releaseAll(probes);
            }
        }
}

TEST(CmILinkedList, OnlyAppendAddsAReferenceInModeTwo)
{
    std::vector<LinkProbe*> probes = makeLinks<LinkProbe>({1, 2, 3, 4, 5, 6});
    CmILinkedList list;
    list.setOwnership(2);
    // The steps build [3], [1 3], [1 2 3] and [5 1 2 3]. The iterator then stands on the new head
    // 5, and 6 goes in behind it.
    EXPECT_TRUE(list.append(probes[2]));
    EXPECT_TRUE(list.prepend(probes[0]));
    EXPECT_TRUE(list.insertAfter(probes[0], probes[1]));
    EXPECT_TRUE(list.insertBefore(probes[0], probes[4]));
    std::unique_ptr<CmIterator> it(list.newIterator());
    EXPECT_TRUE(list.insertAfterIterator(*it, probes[5]));
    EXPECT_EQ(keysOf<LinkProbe>(list), (std::vector<int32_t>{5, 6, 1, 2, 3}));
    EXPECT_TRUE(list.add(probes[3]));
    // Keys 3 and 4, which came by append and add, have a second reference; the four inserted by
    // other ways have only their own.
    EXPECT_EQ(refCountsOf(probes), (std::vector<int32_t>{1, 1, 2, 2, 1, 1}));
    // Mode 2 releases every item on removal: the references handed over by the other insertions.
    for (LinkProbe* probe : {probes[0], probes[1], probes[4], probes[5]})
        probe->addRef();
    // All six probes now have two references, so giving one back per item leaves them alive for
    // the release at the end.
    list.removeAll();
    EXPECT_EQ(refCountsOf(probes), (std::vector<int32_t>{1, 1, 1, 1, 1, 1}));
    releaseAll(probes);
}

TEST(CmILinkedList, InsertAtNeverAppendsAndRemovingEndsClearsTheLink)
{
    std::vector<LinkProbe*> probes = makeLinks<LinkProbe>({1, 2, 3, 4});
    CmILinkedList list;
    // insertAt puts the item in front of an existing one. An empty list has none at 0, and a list
    // of one has none at 1, so both calls are refused.
    EXPECT_FALSE(list.insertAt(0, probes[0]));
    list.append(probes[1]);
    EXPECT_FALSE(list.insertAt(1, probes[0]));
    EXPECT_TRUE(list.insertAt(0, probes[0]));
    list.append(probes[3]);
    // Position 2 of [1 2 4] is the 4, so the 3 goes in front of it.
    EXPECT_TRUE(list.insertAt(2, probes[2]));
    EXPECT_FALSE(list.insertAt(-1, probes[2]));
    EXPECT_EQ(keysOf<LinkProbe>(list), (std::vector<int32_t>{1, 2, 3, 4}));

    // Both calls hand back the unlinked item. In mode 0 its reference was with the test all along.
    CmILink* first = list.removeFirst();
    CmILink* last = list.removeLast();
    EXPECT_EQ(first, probes[0]);
    EXPECT_EQ(last, probes[3]);
    EXPECT_EQ(first->getNext(), nullptr);
    EXPECT_EQ(probes[2]->getNext(), nullptr);
    EXPECT_EQ(keysOf<LinkProbe>(list), (std::vector<int32_t>{2, 3}));
    // The append lands behind the 3 only if removing the last item also moved the tail back.
    list.append(probes[3]);
    EXPECT_EQ(keysOf<LinkProbe>(list), (std::vector<int32_t>{2, 3, 4}));

    std::unique_ptr<CmIterator> it(list.newIterator());
    it->last();
    // The iterator walks backward although the items are linked only forward; previous() answers
    // the current item and then moves.
    EXPECT_EQ(it->previous(), probes[3]);
    EXPECT_EQ(it->previous(), probes[2]);
    EXPECT_EQ(it->previous(), probes[1]);
    EXPECT_TRUE(it->done());
    list.removeAll();
    EXPECT_EQ(list.removeFirst(), nullptr);
    EXPECT_EQ(list.removeLast(), nullptr);
    releaseAll(probes);
}

TEST(CmILinkedList, ReplaceAtLinksTheNewItemInPlaceAtEveryPosition)
{
    // Head, middle and tail differ in what has to be relinked: the list's start, only the
    // neighbour's link, or the list's end.
    for (int32_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        std::vector<LinkProbe*> probes = makeLinks<LinkProbe>({1, 2, 3, 9});
        CmILinkedList list;
        // The list owns its items here, so nothing is released by hand.
        list.setOwnership(1);
        for (int32_t i = 0; i < 3; ++i)
            list.append(probes[size_t(i)]);
        // Index 3 is one past the last item; replacing does not append.
        EXPECT_FALSE(list.replaceAt(3, probes[3]));
        EXPECT_FALSE(list.replaceAt(0, probes[1])); // linked already
        EXPECT_TRUE(list.replaceAt(index, probes[3]));
        std::vector<int32_t> expected = {1, 2, 3};
        expected[size_t(index)] = 9;
        EXPECT_EQ(keysOf<LinkProbe>(list), expected);
        // The tail follows: appending goes behind the replaced last item.
        LinkProbe* extra = new LinkProbe(7);
        list.append(extra);
        expected.push_back(7);
        EXPECT_EQ(keysOf<LinkProbe>(list), expected);
        EXPECT_EQ(list.count(), 4);
    }
}

TEST(CmIDLinkedList, ReplaceAtLinksTheNewItemAndRetainsIt)
{
    std::vector<DLinkProbe*> probes = makeLinks<DLinkProbe>({1, 2, 3, 9});
    CmIDLinkedList list;
    list.setOwnership(2);
    for (int32_t i = 0; i < 3; ++i)
        list.append(probes[size_t(i)]);
    // The tail is replaced, so the back link of the new item and the end of the list must both be
    // set, which the backward walk below confirms.
    EXPECT_TRUE(list.replaceAt(2, probes[3]));
    EXPECT_FALSE(list.replaceAt(3, probes[2]));
    EXPECT_FALSE(list.replaceAt(0, probes[3])); // linked already
    EXPECT_EQ(keysOf<DLinkProbe>(list), (std::vector<int32_t>{1, 2, 9}));
    EXPECT_EQ(keysBackward(list), (std::vector<int32_t>{9, 2, 1}));
    // The replaced 3 has lost the list's reference and is back at one, while 9 has gained it.
    EXPECT_EQ(refCountsOf(probes), (std::vector<int32_t>{2, 2, 1, 2}));
    EXPECT_EQ(probes[2]->getPrevious(), nullptr);
    list.removeAll();
    releaseAll(probes);
}

TEST(CmIDLinkedList, InsertionsLinkWhereTheySayAndRefuseLinkedItems)
{
    std::vector<DLinkProbe*> probes = makeLinks<DLinkProbe>({1, 2, 3, 4, 5, 6});
    CmIDLinkedList list;
    // Here an index equal to the count appends, as the next two lines show, but one beyond it is
    // refused: the list is empty and 1 is too far.
    EXPECT_FALSE(list.insertAt(1, probes[0]));
    EXPECT_TRUE(list.insertAt(0, probes[2]));             // [3]
    EXPECT_TRUE(list.insertAt(1, probes[5]));             // [3 6]
    EXPECT_TRUE(list.insertBefore(probes[2], probes[0])); // [1 3 6]
    EXPECT_TRUE(list.insertAfter(probes[2], probes[4]));  // [1 3 5 6]
    std::unique_ptr<CmIterator> it(list.newIterator());
    it->setTo(probes[2]);
    // The iterator stays on the 3 while items are linked on both sides of it, so its index is 2
    // once 1 and 2 stand in front.
    EXPECT_TRUE(list.insertBeforeIterator(*it, probes[1])); // [1 2 3 5 6]
    EXPECT_TRUE(list.insertAfterIterator(*it, probes[3]));  // [1 2 3 4 5 6]
    EXPECT_EQ(keysOf<DLinkProbe>(list), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(keysBackward(list), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(list.indexOfIterator(*it), 2);

    DLinkProbe* loose = new DLinkProbe(8);
    DLinkProbe* extra = new DLinkProbe(9);
    ContainerProbe* notALink = new ContainerProbe(1);
    // The place is given by an item that is in no list, so there is nothing to insert next to.
    EXPECT_FALSE(list.insertAfter(loose, extra));
    EXPECT_FALSE(list.insertBefore(loose, extra));
    // An item already linked is refused, even by its own list. To move one, it has to be removed
    // first; linking it twice would break the chain.
    EXPECT_FALSE(list.append(probes[0]));
    EXPECT_FALSE(list.prepend(probes[5]));
    EXPECT_FALSE(list.insertAfter(probes[1], probes[3]));
    EXPECT_FALSE(list.insertAt(0, probes[3]));
    // add() takes any object, but only one derived from the link class carries the links that the
    // list needs.
    EXPECT_FALSE(list.add(notALink));
    EXPECT_FALSE(list.append(nullptr));
    EXPECT_EQ(list.indexOfEqual(loose), -1);
    std::unique_ptr<CmIterator> done(list.newIterator());
    // Six steps lead past the last of six items. Without a current item there is no place to
    // insert and no index.
    done->skipForward(6);
    EXPECT_FALSE(list.insertAfterIterator(*done, extra));
    EXPECT_EQ(list.indexOfIterator(*done), -1);
    EXPECT_EQ(list.count(), 6);
    // The refused calls must not have changed a link on the way.
    EXPECT_EQ(keysBackward(list), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
    list.removeAll();
    releaseAll(probes);
    // The list took none of these three, so each has just the reference from its creation.
    for (CmObject* object : std::initializer_list<CmObject*>{loose, extra, notALink})
        object->release();
}

TEST(CmIDLinkedList, AddSortedPutsEqualItemsBehindExceptAtTheHead)
{
    CmIDLinkedList list;
    list.setOwnership(1);
    int32_t tag = 0;
    // Traced as key/tag: 5/0, then 1/1 in front, 3/2 between them. 1/3 equals the head and goes in
    // front of it, while 5/4 and 3/5 go behind their equals. The tags then read 3, 1, 2, 5, 0, 4.
    for (int32_t key : {5, 1, 3, 1, 5, 3})
        ASSERT_TRUE(list.addSorted(new DLinkProbe(key, tag++)));
    std::vector<int32_t> tags;
    std::unique_ptr<CmIterator> it(list.newIterator());
    while (!it->done())
        tags.push_back(DLinkProbe::cast(it->next())->tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{3, 1, 2, 5, 0, 4}));
    EXPECT_EQ(keysBackward(list), (std::vector<int32_t>{5, 5, 3, 3, 1, 1}));
}

TEST(CmIDLinkedList, AppendListIntoAnEmptyListTakesOverTheOthersMode)
{
    const int destroyedBefore = DLinkProbe::destroyed();
    std::vector<DLinkProbe*> probes = makeLinks<DLinkProbe>({0, 1, 2, 3});
    CmIDLinkedList list;
    CmIDLinkedList owning;
    owning.setOwnership(1);
    owning.append(probes[1]);
    owning.append(probes[2]);
    // The items move rather than being copied: the other list ends empty. As this list was empty
    // too, it also takes over mode 1 and with it the duty to release.
    EXPECT_TRUE(list.appendList(owning));
    EXPECT_EQ(list.getOwnership(), 1);
    EXPECT_EQ(keysOf<DLinkProbe>(list), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(owning.isEmpty());
    EXPECT_EQ(owning.at(0), nullptr);

    CmIDLinkedList referencing;
    referencing.setOwnership(2);
    referencing.append(probes[3]);
    // A list that already has items keeps its own mode. The item comes with the reference it was
    // given in mode 2, so its count stays 2.
    EXPECT_TRUE(list.appendList(referencing));
    EXPECT_EQ(list.getOwnership(), 1);
    EXPECT_EQ(probes[3]->getRefCount(), 2);
    EXPECT_TRUE(referencing.isEmpty());

    CmIDLinkedList plain;
    plain.append(probes[0]);
    EXPECT_TRUE(list.prependList(plain));
    // The first call emptied the plain list, and appending an empty list still succeeds and
    // changes nothing.
    EXPECT_TRUE(list.appendList(plain));
    // A list spliced into itself would close its chain into a ring, so the call is refused.
    EXPECT_FALSE(list.appendList(list));
    EXPECT_FALSE(list.prependList(list));
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(keysOf<DLinkProbe>(list), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(keysBackward(list), (std::vector<int32_t>{3, 2, 1, 0}));

    // Items moved with their references: mode 1 now releases each once.
    list.removeAll();
    // Items 0, 1 and 2 had a single reference and are destroyed. Item 3 still had the one added in
    // mode 2, drops from 2 to 1 and is left for the test to release.
    EXPECT_EQ(DLinkProbe::destroyed() - destroyedBefore, 3);
    EXPECT_EQ(probes[3]->getRefCount(), 1);
    probes[3]->release();
}

TEST(CmIDLinkedList, TakeOverAndSwapMoveItemsCountsAndModes)
{
    const int destroyedBefore = DLinkProbe::destroyed();
    std::vector<DLinkProbe*> probes = makeLinks<DLinkProbe>({1, 2, 3});
    CmIDLinkedList first;
    first.setOwnership(1);
    first.append(probes[0]);
    first.append(probes[1]);
    CmIDLinkedList second;
    second.setOwnership(2);
    second.append(probes[2]);
    EXPECT_FALSE(first.takeOver(first));
    // The list first drops its own two items, which mode 1 destroys, and then takes the other's
    // items together with their mode.
    EXPECT_TRUE(first.takeOver(second));
    EXPECT_EQ(DLinkProbe::destroyed() - destroyedBefore, 2);
    EXPECT_EQ(first.getOwnership(), 2);
    EXPECT_EQ(keysOf<DLinkProbe>(first), (std::vector<int32_t>{3}));
    EXPECT_TRUE(second.isEmpty());
    // Moving adds no reference: creation and the second list's append account for both.
    EXPECT_EQ(probes[2]->getRefCount(), 2);

    CmIDLinkedList third;
    EXPECT_FALSE(third.swap(third));
    // A swap exchanges modes as well as items. The empty third list had mode 0, which now belongs
    // to the first.
    EXPECT_TRUE(third.swap(first));
    EXPECT_EQ(third.getOwnership(), 2);
    EXPECT_EQ(first.getOwnership(), 0);
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(keysOf<DLinkProbe>(third), (std::vector<int32_t>{3}));
    third.removeAll();
    EXPECT_EQ(probes[2]->getRefCount(), 1);
    probes[2]->release();
}

TEST(CmIDLinkedList, CopiesInModeOneHoldUnlinkedClones)
{
    std::vector<DLinkProbe*> probes = makeLinks<DLinkProbe>({1, 2, 3});
    CmIDLinkedList list;
    for (DLinkProbe* probe : probes)
        list.append(probe);
    // The cloned probe stands in the middle of a list, so both its links are set; the clone must
    // not carry them over.
    CmObject* clone = probes[1]->clone();
    ASSERT_NE(DLinkProbe::cast(clone), nullptr);
    EXPECT_EQ(DLinkProbe::cast(clone)->key, 2);
    EXPECT_EQ(static_cast<CmIDLink*>(clone)->getNext(), nullptr);
    EXPECT_EQ(static_cast<CmIDLink*>(clone)->getPrevious(), nullptr);
    clone->release();

    // In mode 0 the items belong to the source list: a copy cannot link them and stays empty.
    CmIDLinkedList plainCopy(list);
    EXPECT_TRUE(plainCopy.isEmpty());
    EXPECT_EQ(keysOf<DLinkProbe>(list), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(keysBackward(list), (std::vector<int32_t>{3, 2, 1}));

    // Changing the mode on a filled list hands it the references the test had until now, so the
    // probes are not released at the end.
    list.setOwnership(1);
    CmObject* copy = list.clone();
    ASSERT_NE(copy, nullptr);
    // The class name is asserted first, because the static_cast below does not check it.
    ASSERT_STREQ(copy->className(), "CmIDLinkedList");
    CmIDLinkedList* copied = static_cast<CmIDLinkedList*>(copy);
    EXPECT_EQ(copied->getOwnership(), 1);
    EXPECT_EQ(keysOf<DLinkProbe>(*copied), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(keysBackward(*copied), (std::vector<int32_t>{3, 2, 1}));
    // The list holds copies of the items and not the items, so both lists can own and release
    // their own.
    EXPECT_FALSE(copied->containsObject(probes[0]));
    copy->release();

    CmILinkedList singly;
    singly.setOwnership(1);
    singly.append(new LinkProbe(4));
    CmILinkedList singlyCopy(singly);
    EXPECT_EQ(keysOf<LinkProbe>(singlyCopy), (std::vector<int32_t>{4}));
    EXPECT_NE(singlyCopy.at(0), singly.at(0));
}

TEST(CmIDLinkedList, CopiesInModesZeroAndTwoStayEmptyAndLeaveTheSourceIntact)
{
    for (uint16_t mode : {uint16_t(0), uint16_t(2)}) {
        SCOPED_TRACE(mode);
        // A lone item looks unlinked by its links alone: the copy must still leave it alone.
        DLinkProbe* only = new DLinkProbe(1);
        CmIDLinkedList source;
        source.setOwnership(mode);
        source.append(only);
        CmIDLinkedList copy(source);
        // The mode is copied even though no item could be.
        EXPECT_EQ(copy.getOwnership(), mode);
        EXPECT_TRUE(copy.isEmpty());
        DLinkProbe* extra = new DLinkProbe(2);
        copy.append(extra);
        // Had the copy linked the lone item, appending to the copy would have written into that
        // item's link, and the source would now show two keys.
        EXPECT_EQ(keysOf<DLinkProbe>(source), (std::vector<int32_t>{1}));
        EXPECT_EQ(only->getNext(), nullptr);
        // The copy added no reference either: the second one in mode 2 is the source's.
        EXPECT_EQ(only->getRefCount(), mode == 2 ? 2 : 1);
        copy.removeAll();
        source.removeAll();
        only->release();
        extra->release();

        CmILinkedList singlySource;
        singlySource.setOwnership(mode);
        LinkProbe* link = new LinkProbe(3);
        singlySource.append(link);
        CmILinkedList singlyCopy(singlySource);
        EXPECT_TRUE(singlyCopy.isEmpty());
        singlySource.removeAll();
        link->release();
    }
    // Items of a container that does not link them join the list themselves.
    std::vector<DLinkProbe*> probes = makeLinks<DLinkProbe>({4, 5});
    // CmLinkedList does not use the links inside the items, so these are free, and the same
    // objects can be in the holder and in an intrusive list at once.
    CmLinkedList holder;
    for (DLinkProbe* probe : probes)
        holder.add(probe);
    CmIDLinkedList list;
    list.copyItemsFrom(holder);
    EXPECT_EQ(keysOf<DLinkProbe>(list), (std::vector<int32_t>{4, 5}));
    // Both lists are in mode 0 and only forget the probes, whose references are still the test's.
    list.removeAll();
    holder.removeAll();
    releaseAll(probes);
}

// Fills an empty list of the given kind from the holder, by a copy or by appending in mode 1.
template <class List>
void fillOwning(List& list, const CmContainer& holder, bool append)
{
    if (append) {
        // The mode is set before the items come in, so that they arrive in an owning list.
        // copyItemsFrom is given no mode, as the holder is already in mode 1.
        list.setOwnership(CmContainer::kTakesOver);
        list.appendAll(holder);
    } else {
        list.copyItemsFrom(holder);
    }
}

template <class List, class Probe>
void expectAFreshLinkForEachPlace(bool append)
{
    // The copies of a link held twice were the one copy twice, which the list refused the second
    // time: the copied list came out a link short.
    SCOPED_TRACE(append ? "appendAll" : "copyItemsFrom");
    auto* link = new Probe(6);
    CmLinkedList holder;
    holder.setOwnership(CmContainer::kTakesOver);
    // The holder in mode 1 releases the link once for each of its two places, so it needs a second
    // reference besides the one from creation.
    link->addRef();
    ASSERT_TRUE(holder.add(link) && holder.add(link));
    ASSERT_TRUE(holder.add(new Probe(7)));
    List list;
    fillOwning(list, holder, append);
    EXPECT_EQ(keysOf<Probe>(list), (std::vector<int32_t>{6, 6, 7}));
    ASSERT_EQ(list.count(), 3);
    // The two places must hold separate copies, since one object has links for only one place; the
    // loop below also rules out the original.
    EXPECT_NE(list.at(0), list.at(1));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NE(list.at(i), link) << i;
}

TEST(CmIDLinkedList, AnOwningCopyOfALinkHeldTwiceElsewhereLinksAFreshCopyForEachPlace)
{
    for (bool append : {false, true}) {
        expectAFreshLinkForEachPlace<CmIDLinkedList, DLinkProbe>(append);
        expectAFreshLinkForEachPlace<CmILinkedList, LinkProbe>(append);
    }
}

TEST(CmIDLinkedList, EqualityScansAskTheItems)
{
    std::vector<DLinkProbe*> probes = makeLinks<DLinkProbe>({4, 5, 4});
    CmIDLinkedList list;
    for (DLinkProbe* probe : probes)
        list.append(probe);
    DLinkProbe* four = new DLinkProbe(4);
    EXPECT_EQ(list.findEqual(four), probes[0]);
    EXPECT_TRUE(list.containsEqual(four));
    EXPECT_EQ(list.countEqualItems(four), 2);
    // The keys are 4, 5, 4, so the only 5 has the index 1.
    EXPECT_EQ(list.indexOfEqual(probes[1]), 1);
    // Null equals no item; the scans answer it with their ordinary result for nothing found.
    EXPECT_EQ(list.findEqual(nullptr), nullptr);
    EXPECT_FALSE(list.containsEqual(nullptr));
    EXPECT_EQ(list.countEqualItems(nullptr), 0);
    EXPECT_EQ(list.indexOfEqual(nullptr), -1);
    // removeEqual removes the item itself, so an equal object not in the list removes nothing.
    EXPECT_FALSE(list.removeEqual(four));
    // The first item is equal to this one but stays. Had it been taken instead, the keys would
    // read 5, 4.
    EXPECT_TRUE(list.removeEqual(probes[2]));
    EXPECT_EQ(keysOf<DLinkProbe>(list), (std::vector<int32_t>{4, 5}));
    four->release();
    list.removeAll();
    releaseAll(probes);
}

TEST(CmILinkedList, EqualityScansAndInsertionsBySearch)
{
    std::vector<LinkProbe*> probes = makeLinks<LinkProbe>({4, 5, 4, 6});
    CmILinkedList list;
    for (int32_t i = 0; i < 3; ++i)
        list.append(probes[size_t(i)]);
    LinkProbe* four = new LinkProbe(4);
    EXPECT_EQ(list.findEqual(four), probes[0]);
    EXPECT_EQ(list.countEqualItems(four), 2);
    EXPECT_EQ(list.indexOfEqual(probes[1]), 1);
    EXPECT_FALSE(list.removeEqual(four));
    // The place is found by identity, not by equality: a loose 4 marks no place although the list
    // holds two items equal to it.
    EXPECT_FALSE(list.insertBefore(four, probes[3]));
    EXPECT_FALSE(list.insertAfter(four, probes[3]));
    EXPECT_TRUE(list.insertAfter(probes[2], probes[3]));
    std::unique_ptr<CmIterator> it(list.newIterator());
    it->next();
    EXPECT_EQ(list.indexOfIterator(*it), 1);
    // The 5 at index 1 goes, and the iterator moves on to the 4 behind it.
    EXPECT_TRUE(list.removeAtIterator(*it));
    EXPECT_EQ(it->current(), probes[2]);
    EXPECT_EQ(keysOf<LinkProbe>(list), (std::vector<int32_t>{4, 4, 6}));
    EXPECT_TRUE(list.removeEqual(probes[2]));
    EXPECT_EQ(keysOf<LinkProbe>(list), (std::vector<int32_t>{4, 6}));
    four->release();
    list.removeAll();
    releaseAll(probes);
}

TEST(CmIDLinkedListIterator, SetToTakesAnyLinkAndRefusesOtherObjects)
{
    std::vector<DLinkProbe*> probes = makeLinks<DLinkProbe>({1, 2});
    CmIDLinkedList list;
    list.append(probes[0]);
    list.append(probes[1]);
    ContainerProbe* other = new ContainerProbe(1);
    CmIDLinkedListIterator it(&list);
    EXPECT_TRUE(it.setTo(probes[1]));
    EXPECT_EQ(it.current(), probes[1]);
    // previous() answers the item under the cursor before it moves, so the second probe comes once
    // more and the first is current afterwards.
    EXPECT_EQ(it.previous(), probes[1]);
    EXPECT_EQ(it.current(), probes[0]);
    // The answer is true even for an object that is no link, but the cursor is left without an
    // item. A caller has to ask done() to know whether it stands on something.
    EXPECT_TRUE(it.setTo(other));
    EXPECT_TRUE(it.done());
    // An iterator without an item can be used again: last() puts it back on the tail, and one step
    // leads past the end.
    it.last();
    EXPECT_EQ(it.next(), probes[1]);
    EXPECT_TRUE(it.done());
    other->release();
    list.removeAll();
    releaseAll(probes);
}

TEST(CmIDLinkedList, BinaryRoundTripRelinksTheItemsRead)
{
    // Reading makes each item from its class name, so the probe class needs a record with a
    // creator. Static storage keeps the record alive beyond this test.
    static MetaClass record("DLinkProbe", &createDLinkProbe, nullptr, &CmIDLink::metaClass);
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        // The scope ends the list and its items before anything is read, so what the copy holds
        // can only come from the stream.
        CmIDLinkedList list;
        list.setOwnership(1);
        for (DLinkProbe* probe : makeLinks<DLinkProbe>({7, 8, 9}))
            list.append(probe);
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(list.writeBinary(writer));
    }
    // Writing left the position at the end of the data.
    stream->rewind();
    CmIDLinkedList copy;
    TestArchive reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(copy.readBinary(reader));
    // The mode is stored with the items, and the copy, made in mode 0, takes it over. It therefore
    // owns the probes that were read.
    EXPECT_EQ(copy.getOwnership(), 1);
    EXPECT_EQ(keysOf<DLinkProbe>(copy), (std::vector<int32_t>{7, 8, 9}));
    // No links are stored; they are set anew as each item read is appended.
    EXPECT_EQ(keysBackward(copy), (std::vector<int32_t>{9, 8, 7}));

    // An archive of objects that are no links is refused item by item.
    IPtr<FMemoryStream> foreign = newMemoryStream();
    {
        TestArchive writer(*foreign, CmStreamContext::kWriting);
        ContainerProbe* probe = new ContainerProbe(1);
        // The layout of a stored list is written by hand: the mode in 16 bits, the item count in
        // 32 bits, then the objects.
        ASSERT_TRUE(writer.getStreamer().writeInt16u(1));
        ASSERT_TRUE(writer.getStreamer().writeInt32(1));
        ASSERT_TRUE(writer.writeObject(probe, true));
        probe->release();
    }
    foreign->rewind();
    // Taken after the written probe was released, so the difference counts only the one made by
    // reading.
    const int destroyedBefore = ContainerProbe::destroyed();
    CmIDLinkedList refusing;
    TestArchive foreignReader(*foreign, CmStreamContext::kReading);
    EXPECT_FALSE(refusing.readBinary(foreignReader));
    EXPECT_TRUE(refusing.isEmpty());
    // The object that was read and refused has no owner, so the list has to release it itself or
    // it would leak.
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 1);
}

} // namespace
} // namespace vorn
