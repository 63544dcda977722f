// Tests of the object selection list: its cursor walks the selected objects in the order they
// were added, and a repeated add changes nothing.
#include "graphed/gselection.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn {
namespace {

TEST(GSelectionList, TheSelectionCursorWalksTheObjectsInTheirOrder)
{
    IPtr<GSelectionList> selection = IPtr<GSelectionList>::adopt(new GSelectionList);
    std::vector<IPtr<CmObject>> objects;
    for (int i = 0; i < 3; ++i)
        objects.push_back(IPtr<CmObject>::adopt(new CmObject));
    for (int i : {2, 0, 1})
        ASSERT_TRUE(selection->add(objects[size_t(i)].get()));
    EXPECT_FALSE(selection->add(objects[0].get()));
    std::unique_ptr<CmIterator> it(selection->newSelectionIterator());
    ASSERT_TRUE(it);
    std::vector<CmObject*> walked;
    while (!it->done())
        walked.push_back(it->next());
    EXPECT_EQ(walked, (std::vector<CmObject*>{objects[2].get(), objects[0].get(), objects[1].get()}));
    selection->removeAll();
    std::unique_ptr<CmIterator> empty(selection->newSelectionIterator());
    EXPECT_TRUE(empty->done());
}

} // namespace
} // namespace vorn
