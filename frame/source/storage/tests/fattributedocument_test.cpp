// Tests of attribute document files: safe saving beside the previous version and loading.
#include "storage/fattributedocument.h"

#include "collect/fattributes.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Stores one integer, or fails to store.
class Stored : public CmObject
{
public:
    explicit Stored(int64_t value, bool fail = false) : value_(value), fail_(fail) {}
    bool store(FAttributes& set) const override
    {
        if (fail_)
            return false;
        set.setInt("v", value_);
        return true;
    }
    bool restore(const FAttributes& set) override { return set.getInt64("v", value_); }
    int64_t value() const { return value_; }

private:
    int64_t value_;
    bool fail_;
};

bool gAnswer = false;
int gAsked = 0;
String gQuestion, gReplaceTitle, gCancelTitle;
bool answerQuestion(const String& question, const String& replaceButton, const String& cancelButton)
{
    ++gAsked;
    gQuestion = question;
    gReplaceTitle = replaceButton;
    gCancelTitle = cancelButton;
    return gAnswer;
}

TEST(FAttributesDocument, SavesWithTheExtensionOnceAndLoadsBack)
{
    SettingsSandbox sandbox;
    auto saved = IPtr<Stored>::adopt(new Stored(42));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *saved, false));
    EXPECT_TRUE(fileExists(sandbox.settingsFile("Prefs.xml")));
    EXPECT_FALSE(fileExists(sandbox.settingsFile("Prefs_old.xml")));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Other.xml", "Root", *saved, false));
    EXPECT_TRUE(fileExists(sandbox.settingsFile("Other.xml")));
    EXPECT_FALSE(fileExists(sandbox.settingsFile("Other.xml.xml")));

    auto loaded = IPtr<Stored>::adopt(new Stored(0));
    ASSERT_TRUE(FAttributes::loadObjectFromXml("Prefs", "Root", *loaded));
    EXPECT_EQ(loaded->value(), 42);
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_FALSE(FAttributes::loadFromXmlFile("Prefs", "WrongRoot", *set));
    EXPECT_FALSE(FAttributes::loadFromXmlFile("Missing", "Root", *set));
}

TEST(FAttributesDocument, FailedSaveLeavesThePreviousFileAndNoCopy)
{
    SettingsSandbox sandbox;
    auto first = IPtr<Stored>::adopt(new Stored(1));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *first, false));
    const std::string before = readFile(sandbox.settingsFile("Prefs.xml"));
    ASSERT_FALSE(before.empty());

    auto failing = IPtr<Stored>::adopt(new Stored(2, true));
    EXPECT_FALSE(FAttributes::saveObjectAsXml("Prefs", "Root", *failing, false));
    EXPECT_EQ(readFile(sandbox.settingsFile("Prefs.xml")), before);
    EXPECT_FALSE(fileExists(sandbox.settingsFile("Prefs_old.xml")));

    EXPECT_FALSE(FAttributes::saveObjectAsXml("New", "Root", *failing, false));
    EXPECT_FALSE(fileExists(sandbox.settingsFile("New.xml")));
}

TEST(FAttributesDocument, ReplacingAsksAndADeclineChangesNothing)
{
    SettingsSandbox sandbox;
    auto first = IPtr<Stored>::adopt(new Stored(1));
    auto second = IPtr<Stored>::adopt(new Stored(2));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *first, true));
    const std::string before = readFile(sandbox.settingsFile("Prefs.xml"));

    setReplaceQuestion(nullptr);
    EXPECT_FALSE(FAttributes::saveObjectAsXml("Prefs", "Root", *second, true));
    setReplaceQuestion(&answerQuestion);
    gAnswer = false;
    gAsked = 0;
    EXPECT_FALSE(FAttributes::saveObjectAsXml("Prefs", "Root", *second, true));
    EXPECT_EQ(gAsked, 1);
    EXPECT_EQ(gQuestion.compare(ConstString("Do you want to replace Prefs?")), 0);
    EXPECT_EQ(gReplaceTitle.compare(ConstString("Replace")), 0);
    EXPECT_EQ(gCancelTitle.compare(ConstString("Cancel")), 0);
    EXPECT_EQ(readFile(sandbox.settingsFile("Prefs.xml")), before);
    gAnswer = true;
    EXPECT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *second, true));
    setReplaceQuestion(nullptr);
    auto loaded = IPtr<Stored>::adopt(new Stored(0));
    ASSERT_TRUE(FAttributes::loadObjectFromXml("Prefs", "Root", *loaded));
    EXPECT_EQ(loaded->value(), 2);
}

TEST(FAttributesDocument, SaveIntoAReadOnlyFolderFailsAndKeepsTheFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    SettingsSandbox sandbox;
    auto first = IPtr<Stored>::adopt(new Stored(1));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *first, false));
    const std::string file = sandbox.settingsFile("Prefs.xml");
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string before = readFile(file);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    auto second = IPtr<Stored>::adopt(new Stored(2));
    EXPECT_FALSE(FAttributes::saveObjectAsXml("Prefs", "Root", *second, false));
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(readFile(file), before);
    EXPECT_FALSE(fileExists(sandbox.settingsFile("Prefs_old.xml")));
}

TEST(FAttributesDocument, AnInterruptedSaveIsReadFromTheCopy)
{
    SettingsSandbox sandbox;
    auto first = IPtr<Stored>::adopt(new Stored(5));
    ASSERT_TRUE(FAttributes::saveObjectAsXml("Prefs", "Root", *first, false));
    // What a save cut off between keeping the copy and putting the new file in place leaves.
    ASSERT_EQ(::rename(sandbox.settingsFile("Prefs.xml").c_str(), sandbox.settingsFile("Prefs_old.xml").c_str()), 0);
    auto loaded = IPtr<Stored>::adopt(new Stored(0));
    ASSERT_TRUE(FAttributes::loadObjectFromXml("Prefs", "Root", *loaded));
    EXPECT_EQ(loaded->value(), 5);
}

} // namespace
} // namespace vorn
