// Tests of UColumn and UColumnList: numbering, flags, layout queries, changes and their messages,
// the archive and attribute forms and the stored column setup.
#include "gui/matrix/ucolumnlist.h"

#include "base/bitset.h"
#include "base/fstreamer.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"
#include "storage/cmobjectarchive.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Counts the change messages the list sends, at once and deferred.
class CountingList : public UColumnList
{
public:
    using UColumnList::UColumnList;
    void changed(int32_t message) override
    {
        ++immediate;
        flagsAtChange.push_back(getFlags());
        UColumnList::changed(message);
    }
    void deferUpdate(int32_t message) override
    {
        ++deferred;
        UColumnList::deferUpdate(message);
    }
    int32_t immediate = 0;
    int32_t deferred = 0;
    std::vector<uint16_t> flagsAtChange;
};

IPtr<CountingList> listOf(uint16_t flags, std::initializer_list<int32_t> widths, uint32_t addFlags = 0)
{
    auto list = IPtr<CountingList>::adopt(new CountingList(flags));
    for (int32_t width : widths)
        list->addColumn(width, ConstString("c"), -1, addFlags);
    return list;
}

std::vector<int32_t> numbersInOrder(const UColumnList& list)
{
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < list.getColumnCount(); ++i)
        numbers.push_back(list.getColumn(i)->getNumber());
    return numbers;
}

TEST(UColumnList, AddedColumnsAreNumberedInOrderAndTakeTheListFlags)
{
    struct Case
    {
        uint16_t listFlags;
        uint32_t addFlags;
        uint32_t expected;
    } cases[] = {
        {0, 0, UColumn::kVisible | UColumn::kUntranslated},
        {UColumnList::kMovable, 0, UColumn::kMovable | UColumn::kVisible | UColumn::kUntranslated},
        {UColumnList::kMovable, UColumnList::kAddNotMovable, UColumn::kVisible | UColumn::kUntranslated},
        {UColumnList::kSortable | UColumnList::kHideable, 0,
         UColumn::kVisible | UColumn::kUntranslated | UColumn::kSortable | UColumn::kHideable},
        {UColumnList::kSortable | UColumnList::kHideable, UColumnList::kAddNotSortable | UColumnList::kAddNotHideable,
         UColumn::kVisible | UColumn::kUntranslated},
        {UColumnList::kTranslated, UColumnList::kAddFixedWidth, UColumn::kVisible | UColumn::kFixedWidth},
        {UColumnList::kTranslated, UColumnList::kAddUntranslated, UColumn::kVisible | UColumn::kUntranslated},
    };
    for (const Case& c : cases) {
        auto list = listOf(c.listFlags, {10, 20, 30}, c.addFlags);
        ASSERT_EQ(list->getColumnCount(), 3);
        EXPECT_EQ(numbersInOrder(*list), (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(list->getColumn(1)->getFlags(), c.expected) << c.listFlags << " " << c.addFlags;
        EXPECT_EQ(list->getColumn(1)->getMinWidth(), 20);
    }
}

TEST(UColumnList, AddingRefusesEmptyWidthsAndMeasuresTitledOnes)
{
    auto list = listOf(0, {});
    EXPECT_EQ(list->addColumn(0, ConstString("x")), nullptr);
    EXPECT_EQ(list->addColumn(-1, ConstString()), nullptr);
    EXPECT_EQ(list->insertColumn(0, 0, ConstString("x")), nullptr);
    EXPECT_EQ(list->getColumnCount(), 0);
    UColumn* narrow = list->addColumn(-1, ConstString("i"));
    UColumn* wide = list->addColumn(-1, ConstString("A much longer title"));
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_GT(narrow->getWidth(), 11);
    EXPECT_GT(wide->getWidth(), narrow->getWidth());
}

TEST(UColumnList, InsertedColumnsNumberAboveTheHighest)
{
    auto list = listOf(UColumnList::kMovable, {10, 20});
    UColumn* inserted = list->insertColumn(1, 15, ConstString("n"), -1, UColumnList::kAddFixedWidth);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->getNumber(), 2);
    EXPECT_FALSE(inserted->isFixedWidth());
    EXPECT_EQ(numbersInOrder(*list), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(list->addColumnAt(5, ConstString("f"))->getNumber(), 3);
    EXPECT_EQ(list->getColumn(0)->getNumber(), 3);
}

TEST(UColumnList, SpansAndHitsSkipHiddenColumns)
{
    auto list = listOf(UColumnList::kHideable, {10, 20, 30});
    ASSERT_TRUE(list->setColumnVisible(1, false));
    int32_t left = -1;
    int32_t right = -1;
    ASSERT_TRUE(list->getColumnSpan(2, left, right));
    EXPECT_EQ(left, 10);
    EXPECT_EQ(right, 40);
    ASSERT_TRUE(list->getColumnSpan(1, left, right));
    EXPECT_EQ(left, 10);
    EXPECT_EQ(right, 30);
    EXPECT_FALSE(list->getColumnSpan(3, left, right));
    EXPECT_EQ(list->totalVisibleWidth(), 40);
    EXPECT_EQ(list->countVisible(), 2);
    const struct
    {
        int32_t x;
        int32_t index;
        int32_t number;
    } hits[] = {{0, 0, 0}, {9, 0, 0}, {10, 1, 2}, {39, 1, 2}, {40, -1, -1}};
    for (const auto& hit : hits) {
        EXPECT_EQ(list->visibleIndexAtX(hit.x), hit.index) << hit.x;
        EXPECT_EQ(list->columnNumberAtX(hit.x), hit.number) << hit.x;
    }
    EXPECT_EQ(list->visibleIndexOf(1), -1);
    EXPECT_EQ(list->visibleIndexOf(2), 1);
    EXPECT_EQ(list->columnNumberOfVisible(1), 2);
    BitSet visible;
    list->getVisibleColumns(visible);
    EXPECT_EQ(visible.getSize(), 3u);
    EXPECT_TRUE(visible.getBit(0));
    EXPECT_FALSE(visible.getBit(1));
    EXPECT_TRUE(visible.getBit(2));
}

TEST(UColumnList, RemovingAVisibleColumnRenumbersAndMovesTheSortingColumn)
{
    auto list = listOf(UColumnList::kSortable, {10, 20, 30});
    list->setSortingColumn(2);
    ASSERT_TRUE(list->removeVisibleColumn(0));
    EXPECT_EQ(numbersInOrder(*list), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(list->getSortingColumn(), 1);
    EXPECT_EQ(list->immediate, 1);
    EXPECT_FALSE(list->removeVisibleColumn(2));
    EXPECT_FALSE(list->removeVisibleColumn(-1));
}

TEST(UColumnList, RemovingTheColumnBelowTheSortingColumnKeepsItsSort)
{
    auto list = listOf(UColumnList::kSortable | UColumnList::kMovable, {10, 20, 30});
    list->setSortingColumn(1);
    // Column 2 first: the fallback would pick it if the sorting column were lost.
    ASSERT_TRUE(list->moveColumn(2, 0));
    ASSERT_TRUE(list->removeVisibleColumn(1));
    EXPECT_EQ(list->getSortingColumn(), 0);
    EXPECT_EQ(list->getColumn(1)->getWidth(), 20);
}

TEST(UColumnList, RemovingTheSortingColumnFallsBackToTheFirstSortable)
{
    auto list = listOf(UColumnList::kSortable, {10, 20, 30});
    list->setSortingColumn(0);
    ASSERT_TRUE(list->removeVisibleColumn(0));
    EXPECT_EQ(list->getSortingColumn(), 0);
    auto plain = listOf(0, {10, 20});
    plain->setSortingColumn(1);
    ASSERT_TRUE(plain->removeVisibleColumn(1));
    EXPECT_EQ(plain->getSortingColumn(), -1);
    EXPECT_EQ(plain->immediate, 1);
}

TEST(UColumnList, RemovingTheSortingColumnReportsTheNewOneThatTakesItsNumber)
{
    auto list = listOf(UColumnList::kSortable, {10, 20, 30});
    list->getColumn(0)->setFlag(UColumn::kSortable, false);
    list->setSortingColumn(1);
    ASSERT_TRUE(list->removeVisibleColumn(1));
    ASSERT_EQ(list->getSortingColumn(), 1) << "the former column 2, renumbered";
    EXPECT_EQ(list->getColumn(1)->getWidth(), 30);
    ASSERT_EQ(list->flagsAtChange.size(), 1u) << "the list is sorted by another column now";
    EXPECT_TRUE(list->flagsAtChange[0] & UColumnList::kSortChanged);
}

TEST(UColumnList, HidingTheSortingColumnChoosesTheFirstVisibleSortableOrNone)
{
    auto list = listOf(UColumnList::kSortable | UColumnList::kHideable, {10, 20, 30});
    list->getColumn(0)->setFlag(UColumn::kSortable, false);
    list->setSortingColumn(1);
    ASSERT_TRUE(list->setColumnVisible(1, false));
    EXPECT_EQ(list->getSortingColumn(), 2);
    ASSERT_EQ(list->flagsAtChange.size(), 1u);
    EXPECT_TRUE(list->flagsAtChange[0] & UColumnList::kVisibilityChanged);
    EXPECT_TRUE(list->flagsAtChange[0] & UColumnList::kSortChanged);
    // Delivered: the change flags are gone.
    EXPECT_FALSE(list->hasFlag(UColumnList::kVisibilityChanged | UColumnList::kSortChanged));
    ASSERT_TRUE(list->setColumnVisible(2, false));
    EXPECT_EQ(list->getSortingColumn(), -1);
}

TEST(UColumnList, ANonHideableColumnStaysVisibleAndReportsNoChange)
{
    auto list = listOf(0, {10, 20});
    EXPECT_FALSE(list->setColumnVisible(1, false));
    EXPECT_TRUE(list->getColumn(1)->isVisible());
    EXPECT_EQ(list->immediate, 0);
    auto mixed = listOf(UColumnList::kHideable, {10, 20, 30});
    mixed->getColumn(0)->setFlag(UColumn::kHideable, false);
    BitSet none(3);
    EXPECT_TRUE(mixed->setVisibleColumns(none));
    EXPECT_EQ(mixed->countVisible(), 1);
    EXPECT_TRUE(mixed->getColumn(0)->isVisible());
    EXPECT_EQ(mixed->immediate, 1);
    EXPECT_TRUE(mixed->setVisibleColumns(none));
    EXPECT_EQ(mixed->immediate, 1);
}

TEST(UColumnList, MovingNeedsMovableColumnsAllTheWay)
{
    auto list = listOf(UColumnList::kMovable, {10, 20, 30, 40});
    list->getColumn(2)->setFlag(UColumn::kMovable, false);
    const struct
    {
        int32_t from;
        int32_t to;
    } refused[] = {{0, 3}, {3, 1}, {2, 0}, {1, 1}, {4, 0}, {0, 4}, {-1, 0}};
    for (const auto& move : refused)
        EXPECT_FALSE(list->moveColumn(move.from, move.to)) << move.from << "->" << move.to;
    EXPECT_EQ(numbersInOrder(*list), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(list->immediate, 0);
    ASSERT_TRUE(list->moveColumn(1, 0));
    EXPECT_EQ(numbersInOrder(*list), (std::vector<int32_t>{1, 0, 2, 3}));
    EXPECT_EQ(list->immediate, 1);
}

TEST(UColumnList, WidthsKeepToTheMinimumAndOnlyChangesAreSent)
{
    auto list = listOf(0, {50});
    list->getColumn(0)->setMinWidth(30);
    ASSERT_TRUE(list->setColumnWidth(0, 10));
    EXPECT_EQ(list->getColumn(0)->getWidth(), 30);
    EXPECT_EQ(list->deferred, 1);
    ASSERT_TRUE(list->setColumnWidth(0, 30));
    EXPECT_EQ(list->deferred, 1);
    EXPECT_FALSE(list->setColumnWidth(7, 30));
    ASSERT_TRUE(list->setMinWidth(0, 45));
    EXPECT_EQ(list->getColumn(0)->getWidth(), 45);
    EXPECT_EQ(list->immediate, 1);
}

TEST(UColumn, RestoreFillsMissingWidthsAndKeepsMissingFlags)
{
    auto column = IPtr<UColumn>::adopt(new UColumn());
    column->setFlags(UColumn::kVisible | UColumn::kUntranslated);
    column->setNumber(4);
    auto empty = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(column->restore(*empty));
    EXPECT_EQ(column->getWidth(), 100);
    EXPECT_EQ(column->getMinWidth(), 50);
    EXPECT_EQ(column->getNumber(), 4);
    EXPECT_EQ(column->getFlags(), uint32_t(UColumn::kVisible | UColumn::kUntranslated));

    auto source = IPtr<UColumn>::adopt(new UColumn(70, ConstString("Name"), 20, false, ConstString("tip")));
    source->setNumber(3);
    source->getAttributes().setInt("extra", 9);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source->store(*stored));
    auto copy = IPtr<UColumn>::adopt(new UColumn());
    ASSERT_TRUE(copy->restore(*stored));
    EXPECT_EQ(copy->getWidth(), 70);
    EXPECT_EQ(copy->getMinWidth(), 20);
    EXPECT_EQ(copy->getNumber(), 3);
    EXPECT_EQ(copy->getTitle().compare(ConstString("Name")), 0);
    EXPECT_EQ(copy->getTooltip().compare(ConstString("tip")), 0);
    EXPECT_EQ(copy->getAttributes().getIntValue("extra"), 9);
}

TEST(UColumnList, AttributeFormKeepsColumnsFlagsAndSortingColumn)
{
    auto list = listOf(UColumnList::kSortable | UColumnList::kHideMenu, {10, 20});
    list->setSortingColumn(1);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(list->store(*stored));
    auto copy = IPtr<UColumnList>::adopt(new UColumnList(0));
    copy->addColumn(99, ConstString("gone"));
    ASSERT_TRUE(copy->restore(*stored));
    EXPECT_EQ(copy->getColumnCount(), 2);
    EXPECT_EQ(copy->getColumn(1)->getWidth(), 20);
    EXPECT_EQ(copy->getFlags(), list->getFlags());
    EXPECT_EQ(copy->getSortingColumn(), 1);
}

// The stored set refers to the live columns: reading it back must not free them first.
TEST(UColumnList, RestoringFromItsOwnStoredSetKeepsItsColumns)
{
    auto list = listOf(UColumnList::kSortable, {10, 20, 30});
    list->setSortingColumn(2);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(list->store(*stored));
    ASSERT_TRUE(list->restore(*stored));
    ASSERT_EQ(list->getColumnCount(), 3);
    EXPECT_EQ(list->getColumn(0)->getWidth(), 10);
    EXPECT_EQ(list->getColumn(2)->getWidth(), 30);
    EXPECT_EQ(numbersInOrder(*list), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(list->getSortingColumn(), 2);
}

TEST(UColumnList, BinaryFormRoundTripsThroughAnObjectArchive)
{
    auto list = listOf(UColumnList::kMovable | UColumnList::kSortable, {10, 20, 30});
    list->setSortingColumn(2);
    list->getColumn(1)->getAttributes().setInt("kept", 5);
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeObject(list));
    }
    stream->rewind();
    CmObjectArchive reader(*stream, false);
    auto read = IPtr<CmObject>::adopt(reader.readObject("UColumnList"));
    ASSERT_TRUE(read);
    auto* copy = static_cast<UColumnList*>(read.get());
    EXPECT_EQ(numbersInOrder(*copy), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(copy->getColumn(2)->getWidth(), 30);
    EXPECT_EQ(copy->getColumn(1)->getAttributes().getIntValue("kept"), 5);
    EXPECT_EQ(copy->getSortingColumn(), 2);
    EXPECT_EQ(copy->getFlags(), uint16_t(UColumnList::kMovable | UColumnList::kSortable | UColumnList::kTranslated));
}

// A context at a chosen class version, for the older forms.
class VersionedContext : public PlainStreamContext
{
public:
    VersionedContext(FStream& stream, int16_t version) : PlainStreamContext(stream, kReading) { setVersion(version); }
};

TEST(UColumnList, VersionZeroArchiveHasSortingColumnZeroAndTranslates)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        FStreamer& out = writer.getStreamer();
        out.writeInt16u(1);
        out.writeInt32(0);
        out.writeInt32(0x10003);
    }
    stream->rewind();
    auto list = listOf(0, {});
    list->setSortingColumn(5);
    VersionedContext reader(*stream, 0);
    ASSERT_TRUE(list->readBinary(reader));
    EXPECT_EQ(list->getSortingColumn(), 0);
    EXPECT_EQ(list->getFlags(), uint16_t(0x3 | UColumnList::kTranslated));
}

TEST(UColumnList, ShortArchiveFails)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        FStreamer& out = writer.getStreamer();
        out.writeInt16u(1);
        out.writeInt32(0);
        out.writeInt8u(3);
    }
    stream->rewind();
    auto list = listOf(0, {});
    VersionedContext reader(*stream, 1);
    EXPECT_FALSE(list->readBinary(reader));
}

TEST(UColumn, VersionZeroReadsTheMovableBoolean)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        FStreamer& out = writer.getStreamer();
        out.writeInt32(40);
        out.writeInt32(12);
        out.writeInt32(0);
        out.writeInt32(6);
        out.writeBool(false);
    }
    stream->rewind();
    auto column = IPtr<UColumn>::adopt(new UColumn());
    VersionedContext reader(*stream, 0);
    ASSERT_TRUE(column->readBinary(reader));
    EXPECT_EQ(column->getWidth(), 40);
    EXPECT_EQ(column->getMinWidth(), 12);
    EXPECT_EQ(column->getNumber(), 6);
    EXPECT_FALSE(column->isMovable());
    EXPECT_TRUE(column->isVisible());
}

// Widths and minimum widths read from attributes, archives and the stored setup are held within
// 0 .. kMaxStoredWidth, so that the widths of a damaged file add up to a layout.
TEST(UColumn, WidthsReadFromStoredFormsAreHeldWithinTheLargestWidth)
{
    const struct
    {
        int32_t stored;
        int32_t read;
    } cases[] = {{300, 300},
                   {-5, 0},
                   {UColumn::kMaxStoredWidth + 1, UColumn::kMaxStoredWidth},
                   {2000000000, UColumn::kMaxStoredWidth}};
    for (const auto& c : cases) {
        auto attributes = IPtr<FAttributes>::adopt(new FAttributes());
        attributes->setInt("Width", c.stored);
        attributes->setInt("MinWidth", c.stored);
        auto restored = IPtr<UColumn>::adopt(new UColumn());
        ASSERT_TRUE(restored->restore(*attributes));
        EXPECT_EQ(restored->getWidth(), c.read) << c.stored;
        EXPECT_EQ(restored->getMinWidth(), c.read) << c.stored;

        IPtr<FMemoryStream> stream = newMemoryStream();
        {
            PlainStreamContext writer(*stream, CmStreamContext::kWriting);
            FStreamer& out = writer.getStreamer();
            out.writeInt32(c.stored);
            out.writeInt32(c.stored);
            writeArchivedString(out, String("Name"));
            out.writeInt32(0);
            out.writeInt32(int32_t(UColumn::kVisible));
        }
        stream->rewind();
        auto read = IPtr<UColumn>::adopt(new UColumn());
        VersionedContext reader(*stream, 1);
        ASSERT_TRUE(read->readBinary(reader)) << c.stored;
        EXPECT_EQ(read->getWidth(), c.read) << c.stored;
        EXPECT_EQ(read->getMinWidth(), c.read) << c.stored;

        auto columns = IPtr<FAttributes>::adopt(new FAttributes());
        columns->addObject("Columns", restored, false);
        columns->addObject("Columns", read, false);
        auto list = IPtr<UColumnList>::adopt(new UColumnList(0));
        ASSERT_TRUE(list->restore(*columns));
        ASSERT_EQ(list->countVisible(), 2);
        EXPECT_EQ(list->totalVisibleWidth(), 2 * c.read) << c.stored;
    }
}

class UColumnListSetup : public ::testing::Test
{
protected:
    static constexpr const char* kSection = "ColumnListSetupTest";
    void TearDown() override { FDefaultPool::instance().removeSection(kSection, 0); }
};

TEST_F(UColumnListSetup, StoredSetupOrdersNamedColumnsFirst)
{
    auto setup = IPtr<FAttributes>::adopt(new FAttributes());
    const struct
    {
        int32_t number;
        int32_t width;
        int32_t visible;
    } entries[] = {{2, 77, 0}, {9, 10, 1}, {0, 5, 1}};
    for (const auto& e : entries) {
        auto* entry = new FAttributes();
        entry->setInt("number", e.number);
        entry->setInt("width", e.width);
        entry->setInt("visible", e.visible);
        setup->addSubAttributes("columns", entry);
    }
    FDefaultPool::instance().setObject(kSection, "ColumnListSetup", setup.detach(), 0);

    auto list = listOf(0, {10, 20, 30, 40});
    list->setSetupName(ConstString(kSection));
    EXPECT_EQ(numbersInOrder(*list), (std::vector<int32_t>{2, 0, 1, 3}));
    EXPECT_EQ(list->findColumn(2)->getWidth(), 77);
    EXPECT_FALSE(list->findColumn(2)->isVisible());
    EXPECT_EQ(list->findColumn(0)->getWidth(), 5);
    EXPECT_EQ(list->immediate + list->deferred, 0);
}

TEST_F(UColumnListSetup, StoredWidthsAreHeldWithinTheLargestWidth)
{
    auto setup = IPtr<FAttributes>::adopt(new FAttributes());
    const int32_t widths[] = {2000000000, 2000000000, -3};
    for (int32_t number = 0; number < 3; ++number) {
        auto* entry = new FAttributes();
        entry->setInt("number", number);
        entry->setInt("width", widths[number]);
        setup->addSubAttributes("columns", entry);
    }
    FDefaultPool::instance().setObject(kSection, "ColumnListSetup", setup.detach(), 0);

    auto list = listOf(0, {10, 20, 30});
    list->setSetupName(ConstString(kSection));
    EXPECT_EQ(list->findColumn(0)->getWidth(), UColumn::kMaxStoredWidth);
    EXPECT_EQ(list->findColumn(2)->getWidth(), 0);
    EXPECT_EQ(list->totalVisibleWidth(), 2 * UColumn::kMaxStoredWidth);
}

TEST_F(UColumnListSetup, SavedSetupLoadsIntoAFreshList)
{
    auto list = listOf(UColumnList::kMovable | UColumnList::kHideable, {10, 20, 30});
    list->setSetupName(ConstString(kSection));
    ASSERT_TRUE(list->moveColumn(2, 0));
    ASSERT_TRUE(list->setColumnWidth(1, 55));
    ASSERT_TRUE(list->setColumnVisible(0, false));
    list->saveSetup();

    auto fresh = listOf(UColumnList::kMovable | UColumnList::kHideable, {10, 20, 30});
    fresh->setSetupName(ConstString(kSection));
    EXPECT_EQ(numbersInOrder(*fresh), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(fresh->findColumn(1)->getWidth(), 55);
    EXPECT_FALSE(fresh->findColumn(0)->isVisible());
}

TEST_F(UColumnListSetup, NoNameOrNoStoredSetupChangesNothing)
{
    auto list = listOf(0, {10, 20});
    list->loadSetup();
    list->setSetupName(ConstString(kSection));
    EXPECT_EQ(numbersInOrder(*list), (std::vector<int32_t>{0, 1}));
    FDefaultPool::instance().setObject(kSection, "ColumnListSetup", new UColumn(), 0);
    list->loadSetup();
    EXPECT_EQ(numbersInOrder(*list), (std::vector<int32_t>{0, 1}));
}

} // namespace
} // namespace vorn
