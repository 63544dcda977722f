// Tests of reading tree entries of the oldest binary form, whose children are one archived list.
#include "graphed/gtree.h"

#include "base/classfactory.h"
#include "collect/cmilinkedlist.h"
#include "collect/cmstring.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// The class record an entry of the oldest form was written under; not registered.
MetaClass oldEntryRecord("GTreeEntry", nullptr, nullptr, nullptr, 1);

// Writes itself as such an entry: no object, the flags, its children as one list (none: a null
// record), its name.
class OldEntry : public CmIDLink
{
public:
    OldEntry(const char* name, uint16_t flags) : name_(name), flags_(flags) {}
    const MetaClass* getMetaClass() const override { return &oldEntryRecord; }
    // Takes over the caller's reference.
    OldEntry* add(CmIDLink* child)
    {
        if (!children_) {
            children_ = IPtr<CmIDLinkedList>::adopt(new CmIDLinkedList);
            children_->setOwnership(CmContainer::kTakesOver);
        }
        children_->add(child);
        return this;
    }
    bool writeBinary(CmStreamContext& archive) const override
    {
        FStreamer& streamer = archive.getStreamer();
        return archive.writeObject(nullptr) && streamer.writeInt16(int16_t(flags_)) &&
               archive.writeObject(children_.get()) && writeArchivedString(streamer, ConstString(name_.c_str()));
    }

protected:
    ~OldEntry() override = default;

private:
    std::string name_;
    uint16_t flags_;
    IPtr<CmIDLinkedList> children_;
};

IPtr<GTreeEntry> readEntry(const CmObject& written)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive archive(*stream, true);
        EXPECT_TRUE(archive.writeObject(&written));
    }
    stream->rewind();
    CmObjectArchive archive(*stream, false);
    return IPtr<GTreeEntry>::adopt(static_cast<GTreeEntry*>(archive.readObject("GTreeEntry")));
}

TEST(GTreeEntry, TheOldestFormGivesTheChildrenOfItsListInOrderWithTheirParents)
{
    IPtr<OldEntry> root = IPtr<OldEntry>::adopt(new OldEntry("Root", GTreeEntry::kEditable));
    auto* drums = new OldEntry("Drums", GTreeEntry::kAcceptsChildren);
    drums->add(new OldEntry("Kick", 0));
    root->add(drums)->add(new OldEntry("Bass", GTreeEntry::kSorted));
    // An item of the list that is no entry is no child.
    root->add(new CmIDLink);

    IPtr<GTreeEntry> back = readEntry(*root);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getName().text8(), std::string("Root"));
    EXPECT_EQ(back->getFlags(), GTreeEntry::kEditable);
    EXPECT_EQ(back->getID(), 0);
    ASSERT_EQ(back->countSubEntries(), 2);
    GTreeEntry* first = back->getSubEntry(0);
    GTreeEntry* second = back->getSubEntry(1);
    EXPECT_EQ(first->getName().text8(), std::string("Drums"));
    EXPECT_EQ(first->getFlags(), GTreeEntry::kAcceptsChildren);
    EXPECT_EQ(first->getParent(), back.get());
    EXPECT_EQ(second->getName().text8(), std::string("Bass"));
    EXPECT_EQ(second->getParent(), back.get());
    ASSERT_EQ(first->countSubEntries(), 1);
    EXPECT_EQ(first->getSubEntry(0)->getName().text8(), std::string("Kick"));
    EXPECT_EQ(first->getSubEntry(0)->getParent(), first);
    EXPECT_EQ(back->countSubEntries(true), 3);
}

TEST(GTreeEntry, AnEntryOfTheOldestFormWithoutChildrenHasNone)
{
    IPtr<OldEntry> leaf = IPtr<OldEntry>::adopt(new OldEntry("Leaf", GTreeEntry::kEditable));
    IPtr<GTreeEntry> back = readEntry(*leaf);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getName().text8(), std::string("Leaf"));
    EXPECT_EQ(back->countSubEntries(), 0);
}

} // namespace
} // namespace vorn
