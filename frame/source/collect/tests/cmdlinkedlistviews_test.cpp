// Tests of the doubly linked list's operations that the view tree uses: size, addAll and the
// index of an iterator's item.
#include "collect/cmdlinkedlist.h"

#include "collect/tests/probeset.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

using containertest::ContainerProbe;
using containertest::keysOf;
using containertest::makeProbes;
using containertest::refCountsOf;
using containertest::releaseAll;

} // namespace

TEST(CmDLinkedList, AddAllAppendsInOrderAndAddsReferencesInModeTwo)
{
    std::vector<ContainerProbe*> probes = makeProbes({4, 7, 1});
    CmDLinkedList source;
    for (ContainerProbe* p : probes)
        source.add(p);
    CmDLinkedList target;
    target.setOwnership(CmContainer::kAddsReference);
    target.add(probes[2]);
    EXPECT_TRUE(target.addAll(source));
    EXPECT_EQ(target.size(), 4);
    EXPECT_EQ(target.size(), target.count());
    EXPECT_EQ(keysOf(target), (std::vector<int32_t>{1, 4, 7, 1}));
    EXPECT_EQ(target.getOwnership(), CmContainer::kAddsReference);
    // The probes start with their creation reference, and the source, in its default mode, adds
    // none. Keys 4 and 7 gain one from the target; the last probe gains two, because the target
    // holds it twice.
    EXPECT_EQ(refCountsOf(probes), (std::vector<int32_t>{2, 2, 3}));
    target.removeAll();
    releaseAll(probes);
}

TEST(CmDLinkedList, IndexOfCurrentGoesByIdentity)
{
    std::vector<ContainerProbe*> probes = makeProbes({3, 3, 5});
    CmDLinkedList list;
    for (ContainerProbe* p : probes)
        list.add(p);
    std::unique_ptr<CmIterator> it(list.newIterator());
    it->next();
    // The first two items are equal, so a search by equality would answer 0 here. The 1 shows that
    // the item itself is looked for.
    EXPECT_EQ(list.indexOfCurrent(*it), 1);
    it->next();
    it->next();
    // Two more steps lead past the third item, and an iterator without a current item has the
    // index -1.
    EXPECT_EQ(list.indexOfCurrent(*it), -1);
    list.removeAll();
    releaseAll(probes);
}

} // namespace vorn
