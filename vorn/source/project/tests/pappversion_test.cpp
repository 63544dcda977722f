// Tests of the version record: the running application's record, comparison, and its binary
// and attribute forms in every stored version.
#include "project/pappversion.h"

#include "collect/fattributes.h"
#include "project/tests/projecttesting.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

std::string text8(const String& text) { return String(text).text8(); }

// Only the name, version and number are given, so whatever the tests read beyond these three is
// filled in by the record itself.
IPtr<PAppVersion> writer()
{
    return IPtr<PAppVersion>::adopt(new PAppVersion(ConstString("Vorn"), ConstString("1.0.2"), 412));
}

TEST(PAppVersion, TheRunningApplicationsRecordNamesItsBuildPlatformAndEncoding)
{
    IPtr<PAppVersion> record = writer();
    EXPECT_EQ(text8(record->getApplication()), "Vorn");
    EXPECT_EQ(text8(record->getVersion()), "1.0.2");
    EXPECT_EQ(record->getInternalNumber(), 412);
    EXPECT_EQ(text8(record->getBuildDate()), "Mar 13 2012");
    EXPECT_EQ(text8(record->getPlatform()), "WIN64");
    EXPECT_TRUE(record->getFlavour().isEmpty());
    EXPECT_EQ(text8(record->getEncoding()), "UTF-8");
    // The length is checked in place of a value, so the test holds on a machine of another
    // language.
    EXPECT_EQ(record->getLanguage().length(), 2);
    String shown;
    EXPECT_TRUE(record->getDisplayText(shown));
    EXPECT_EQ(text8(shown), "Vorn 1.0.2");
}

TEST(PAppVersion, SameVersionCountsTheCaseOfEveryLetter)
{
    // The suffix letter gives the version a case to compare: "1.0a" must differ from "1.0A", and
    // "1.0" must not match as a mere beginning of it.
    IPtr<PAppVersion> record = IPtr<PAppVersion>::adopt(new PAppVersion(ConstString("Vorn"), ConstString("1.0a"), 1));
    EXPECT_TRUE(record->isSameVersion(ConstString("Vorn"), ConstString("1.0a")));
    EXPECT_FALSE(record->isSameVersion(ConstString("Vorn"), ConstString("1.0A")));
    EXPECT_FALSE(record->isSameVersion(ConstString("vorn"), ConstString("1.0a")));
    EXPECT_FALSE(record->isSameVersion(ConstString("Vorn"), ConstString("1.0")));
}

// Both records are stored as attributes and compared key by key, so a text lost by the binary form
// shows under its own name.
TEST(PAppVersion, TheBinaryFormReadsBackEveryField)
{
    IPtr<PAppVersion> record = writer();
    IPtr<PAppVersion> back = readBack<PAppVersion>(archived(record.get()), "PAppVersion");
    ASSERT_TRUE(back);
    IPtr<FAttributes> mine = IPtr<FAttributes>::adopt(new FAttributes);
    IPtr<FAttributes> theirs = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(record->store(*mine));
    ASSERT_TRUE(back->store(*theirs));
    for (const char* key : {"Application", "Version", "BuildDate", "Platform", "Encoding", "Language"}) {
        String a, b;
        // The answer for the copy is checked, that for the original is not: a key missing there
        // leaves the text empty and fails the comparison below.
        EXPECT_TRUE(theirs->getString(key, b)) << key;
        mine->getString(key, a);
        EXPECT_EQ(text8(a), text8(b)) << key;
    }
    // The number is no text and so is not in the list of keys; it is compared through its getter.
    EXPECT_EQ(back->getInternalNumber(), 412);
}

// An older record is made from a current one: its version number is replaced and the trailing
// bytes that version did not have are cut off.
TEST(PAppVersion, OlderBinaryVersionsLeaveTheLaterTextsEmpty)
{
    IPtr<PAppVersion> record = writer();
    // The sizes are taken from this record's own texts, since the cut must end exactly at a text's
    // border; the empty flavour is counted too.
    const size_t lastThree = test::archivedSize(record->getFlavour()) + test::archivedSize(record->getEncoding())
                             + test::archivedSize(record->getLanguage());
    const size_t platform = test::archivedSize(record->getPlatform());
    struct Case
    {
        int16_t version;
        size_t missing;
        bool hasPlatform;
    };
    // Version 0 ends before the platform, so four texts are cut; version 1 has the platform and
    // lacks the three after it.
    for (const Case& c : {Case{0, lastThree + platform, false}, Case{1, lastThree, true}}) {
        SCOPED_TRACE(c.version);
        IPtr<PAppVersion> back = readBack<PAppVersion>(
            asOlderVersion(archived(record.get()), "Application Version", c.version, c.missing), "PAppVersion");
        ASSERT_TRUE(back);
        EXPECT_EQ(text8(back->getApplication()), "Vorn");
        EXPECT_EQ(back->getInternalNumber(), 412);
        EXPECT_EQ(text8(back->getPlatform()), c.hasPlatform ? "WIN64" : "");
        EXPECT_TRUE(back->getEncoding().isEmpty());
        EXPECT_TRUE(back->getLanguage().isEmpty());
    }
}

TEST(PAppVersion, AnEmptyFlavourIsNotStoredAndRestoresEmpty)
{
    IPtr<PAppVersion> record = writer();
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(record->store(*stored));
    // The key is left out for an empty flavour, so the restore below must accept a set without it
    // and still read the rest.
    EXPECT_FALSE(stored->hasAttribute("Flavour"));
    IPtr<PAppVersion> back = IPtr<PAppVersion>::adopt(new PAppVersion);
    ASSERT_TRUE(back->restore(*stored));
    EXPECT_TRUE(back->getFlavour().isEmpty());
    EXPECT_EQ(text8(back->getEncoding()), "UTF-8");
    EXPECT_EQ(back->getInternalNumber(), 412);
}

TEST(PAppVersion, RestoringWithoutApplicationOrVersionFailsAndChangesNothing)
{
    // Each round removes one required key from an otherwise complete set. The number 412 is still
    // in it, so a restore that assigned fields before it had checked both keys would show in the
    // last expectation.
    for (const char* missing : {"Application", "Version"}) {
        SCOPED_TRACE(missing);
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(writer()->store(*stored));
        stored->removeAttribute(missing);
        IPtr<PAppVersion> back = IPtr<PAppVersion>::adopt(new PAppVersion);
        EXPECT_FALSE(back->restore(*stored));
        EXPECT_TRUE(back->getApplication().isEmpty());
        EXPECT_EQ(back->getInternalNumber(), 0);
    }
}

} // namespace
} // namespace vorn
