// Tests of the file-filter registry: index bounds, lookup by type and by class, registration order.
#include "gui/dialogs/ufilefilter.h"

#include "collect/ffiletype.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// A filter of one type and object class that imports and exports nothing.
class ProbeFileFilter : public UFileFilter
{
public:
    VORN_DECLARE_TYPE(ProbeFileFilter, UFileFilter)

    ProbeFileFilter(const FFileType& type, const char* objectClass) : type_(type), objectClass_(objectClass) {}

    bool importFile(FPath*, CmObject*, int32_t) override { return false; }
    bool canImport() override { return true; }
    bool exportFile(CmObject*, FPath*, int32_t) override { return false; }
    bool canExport() override { return false; }
    const FFileType* getFileType() override { return &type_; }
    const char* getObjectClass() override { return objectClass_; }

private:
    ~ProbeFileFilter() override = default;

    FFileType type_;
    const char* objectClass_;
};

FFileType typeOf(const char16_t* extension, const char16_t* unixType = nullptr)
{
    return FFileType(u"Probe", nullptr, extension, unixType, nullptr);
}

// The registry is process-wide: every test registers filters of its own, distinct types and
// classes, and looks only for those.
IPtr<ProbeFileFilter> registered(const FFileType& type, const char* objectClass)
{
    IPtr<ProbeFileFilter> filter = IPtr<ProbeFileFilter>::adopt(new ProbeFileFilter(type, objectClass));
    addFileFilter(filter.get());
    return filter;
}

TEST(UFileFilter, AnswersItsTypeNames)
{
    IPtr<ProbeFileFilter> filter = IPtr<ProbeFileFilter>::adopt(new ProbeFileFilter(typeOf(u"prb"), "X"));
    for (const char* name : {"UFileFilter", "CmObject", "FObject"})
        EXPECT_TRUE(filter->isTypeOf(name, true)) << name;
}

TEST(FileFilterRegistry, RetainsFiltersAndAnswersThemByIndex)
{
    const int32_t before = countFileFilters();
    IPtr<ProbeFileFilter> filter = registered(typeOf(u"idx1"), "IndexClass");
    EXPECT_EQ(filter->getRefCount(), 2);
    EXPECT_EQ(countFileFilters(), before + 1);
    EXPECT_EQ(getFileFilter(before), filter.get());
    for (int32_t index : {-1, countFileFilters(), countFileFilters() + 5})
        EXPECT_EQ(getFileFilter(index), nullptr) << index;
    addFileFilter(nullptr);
    EXPECT_EQ(countFileFilters(), before + 1);
}

TEST(FileFilterRegistry, FindsTheFirstFilterRegisteredForAType)
{
    // The registry keeps every filter for the process: a fresh one holds only this test's.
    runInFreshProcess([] {
        IPtr<ProbeFileFilter> first = registered(typeOf(u"dup1", u"dup1"), "DupClass1");
        IPtr<ProbeFileFilter> second = registered(typeOf(u"other1", u"dup1"), "DupClass2");
        // Shares the Unix type with both; the first registered wins.
        EXPECT_EQ(findFileFilter(typeOf(nullptr, u"dup1")), first.get());
        EXPECT_EQ(findFileFilter(typeOf(u"other1")), second.get());
        EXPECT_EQ(findFileFilter(typeOf(u"none1")), nullptr);
        EXPECT_EQ(findFileFilter(FFileType()), nullptr);
    });
}

TEST(FileFilterRegistry, FilterRegisteredTwiceIsFoundAtItsFirstPosition)
{
    // The registry keeps every filter for the process: a fresh one holds only this test's.
    runInFreshProcess([] {
        IPtr<ProbeFileFilter> filter = registered(typeOf(u"twice1"), "TwiceClass");
        const int32_t first = countFileFilters() - 1;
        addFileFilter(filter.get());
        EXPECT_EQ(getFileFilter(first), filter.get());
        EXPECT_EQ(getFileFilter(first + 1), filter.get());
        EXPECT_EQ(findFileFilter(typeOf(u"twice1")), filter.get());
        EXPECT_EQ(filter->getRefCount(), 3);
    });
}

TEST(FileFilterRegistry, FindsByObjectClassCharacterByCharacter)
{
    // The registry keeps every filter for the process: a fresh one holds only this test's.
    runInFreshProcess([] {
        IPtr<ProbeFileFilter> nameless = registered(typeOf(u"cls0"), nullptr);
        IPtr<ProbeFileFilter> first = registered(typeOf(u"cls1"), "ClassLookup");
        IPtr<ProbeFileFilter> second = registered(typeOf(u"cls2"), "ClassLookup");
        EXPECT_EQ(findFileFilterForClass("ClassLookup"), first.get());
        EXPECT_EQ(findFileFilterForClass("classlookup"), nullptr);
        EXPECT_EQ(findFileFilterForClass("ClassLookupX"), nullptr);
        EXPECT_EQ(findFileFilterForClass(nullptr), nullptr);
    });
}

} // namespace
} // namespace vorn
