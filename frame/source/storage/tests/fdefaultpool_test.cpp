// Tests of the stored defaults: sections and their versions, typed keys, the defaults file with
// its entries and auto-savers, the saving switch and the pool's interfaces.
#include "storage/fdefaultpool.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorn {

namespace {

// A separate pool, counted normally, as the class registry makes it.
IPtr<FDefaultPool> newPool()
{
    // The instance arrives with one reference that belongs to the caller, so adopt takes it over
    // without adding another. The static_cast checks nothing: it relies on the class identifier
    // naming an FDefaultPool.
    FUnknown* made = ClassFactory::instance()->createInstance(FDefaultPool::separatePoolClassId().data());
    return IPtr<FDefaultPool>::adopt(static_cast<FDefaultPool*>(toCmObject(made)));
}

// Stores and restores one integer under its class name.
class Saver : public CmObject
{
public:
    // Keeps the pointer and not a copy, so the name has to outlive the saver; string literals do.
    explicit Saver(const char* name = "Saver") : name_(name) {}
    const char* className() const override { return name_; }
    bool store(FAttributes& attributes) const override
    {
        attributes.setInt("Level", level);
        return true;
    }
    bool restore(const FAttributes& attributes) override
    {
        // Counted before the value is read, so the count shows how often restore was called,
        // whether or not "Level" was found.
        ++restored;
        return attributes.getInt32("Level", level);
    }
    int32_t level = 0;
    int restored = 0;

private:
    const char* name_;
};

// A file that cannot be opened yields an empty string and no failure. The tests use this to
// compare a file that should not exist with "".
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files in a user settings folder of the test's own.
class DefaultsFile : public ::testing::Test
{
protected:
    // Saves the defaults file with a section "Window" and answers what the file holds.
    std::string saveWindowDefaults()
    {
        auto pool = newPool();
        pool->getSection("Window", 0, true)->setInt("Left", 12);
        // A new pool refuses to save until the loaded defaults have been applied, even when
        // nothing was loaded. Without this call the save below would answer false.
        pool->applyLoaded();
        // EXPECT and not ASSERT, because ASSERT macros return without a value and so need a
        // function returning void.
        EXPECT_TRUE(pool->save(false));
        return readWhole(sandbox_.settingsFile("Defaults.xml"));
    }

    // The test framework builds a new fixture for each test, so no test sees the defaults file
    // another one saved.
    SettingsSandbox sandbox_;
    static constexpr const char* kFile = "Defaults Pool Test";
    static constexpr const char* kRoot = "Defaults";
};

TEST(FDefaults, TypedKeysConvertOnReading)
{
    auto section = IPtr<FDefaults>::adopt(new FDefaults("S", 0));
    EXPECT_TRUE(section->isEmpty());
    // A key that is not there reads as 0, 0.0 or null, and reading it is no error.
    EXPECT_EQ(section->getInt("missing"), 0);
    EXPECT_EQ(section->getFloat("missing"), 0.0);
    EXPECT_EQ(section->getString("missing"), nullptr);
    section->setInt("i", 7);
    section->setFloat("f", 2.5);
    section->setString("s", u"42");
    section->setString8("a", "text");
    // The reader's type decides, not the stored one: the integer 7 reads as 7.0, and the text
    // u"42" reads as the integer 42.
    EXPECT_DOUBLE_EQ(section->getFloat("i"), 7.0);
    EXPECT_EQ(section->getInt("s"), 42);
    EXPECT_STREQ(section->getString8("a"), "text");
    // The init calls set a value just where the key is still missing: "i" stays 7 though 9 is
    // offered, while "j" was absent and becomes 9.
    section->initInt("i", 9);
    section->initInt("j", 9);
    section->initFloat("f", 1.0);
    section->initString("s", u"x");
    section->initString8("b", "new");
    EXPECT_EQ(section->getInt("i"), 7);
    EXPECT_EQ(section->getInt("j"), 9);
    EXPECT_DOUBLE_EQ(section->getFloat("f"), 2.5);
    // Wrapped in a u16string so that the characters are compared and not the two pointers.
    EXPECT_EQ(std::u16string(section->getString("s")), u"42");
    EXPECT_STREQ(section->getString8("b"), "new");
    EXPECT_TRUE(section->removeKey("j"));
    EXPECT_FALSE(section->hasKey("j"));
}

TEST(FDefaults, ObjectsAreOwnedAndTypeChecked)
{
    auto section = IPtr<FDefaults>::adopt(new FDefaults("S", 0));
    Saver* saver = new Saver;
    // The section takes over the reference that new made, so this test does not release the saver
    // itself.
    section->setObject("o", saver);
    EXPECT_EQ(section->getObject("o"), saver);
    // The class name given is a condition on the answer. A base class satisfies it, so "CmObject"
    // finds the Saver, while the unrelated "FDefaults" gives null though the key exists.
    EXPECT_EQ(section->getObject("o", "CmObject"), saver);
    EXPECT_EQ(section->getObject("o", "FDefaults"), nullptr);
    // Still the one reference from new: neither storing the object nor reading it back added any.
    EXPECT_EQ(saver->getRefCount(), 1);
}

TEST(FDefaultPool, OtherVersionReplacesTheSection)
{
    auto pool = newPool();
    FDefaults* old = pool->getSection("Mixer", 0, true);
    ASSERT_NE(old, nullptr);
    old->setInt("k", 1);
    // Asking for another version with the create flag set replaces the section of that name and
    // starts it empty. From here on the old pointer must not be used, and the test does not touch
    // it again.
    FDefaults* fresh = pool->getSection("Mixer", 1, true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getVersion(), 1);
    EXPECT_FALSE(fresh->hasKey("k"));
    EXPECT_EQ(pool->getSection("Mixer", 1, false), fresh);
    // Without the create flag a version that does not match answers null, and the version 1
    // section stays in place.
    EXPECT_EQ(pool->getSection("Mixer", 0, false), nullptr);
    // An empty or null name is refused even with the create flag set.
    EXPECT_EQ(pool->getSection("", 0, true), nullptr);
    EXPECT_EQ(pool->getSection(nullptr, 0, true), nullptr);
}

TEST(FDefaultPool, NamesAreCaseSensitiveButSortedWithoutCase)
{
    auto pool = newPool();
    FDefaults* lower = pool->getSection("b", 0, true);
    FDefaults* upper = pool->getSection("B", 0, true);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(pool->getSection("b", 0, false), lower);
    // Removal has to match the exact name. If it went by a comparison without case, it could take
    // "b", which the last check still expects to find.
    pool->removeSection("B", 0);
    EXPECT_EQ(pool->getSection("B", 0, false), nullptr);
    EXPECT_EQ(pool->getSection("b", 0, false), lower);
}

TEST(FDefaultPool, ClosedPoolHandsOutNothing)
{
    auto pool = newPool();
    pool->getSection("a", 0, true);
    pool->close();
    EXPECT_TRUE(pool->isClosed());
    // The create flag does not reopen a closed pool: neither the old section nor a new one is
    // handed out.
    EXPECT_EQ(pool->getSection("a", 0, true), nullptr);
    int32_t value = 0;
    EXPECT_FALSE(pool->getInt("a", "k", value));
}

TEST_F(DefaultsFile, FileHoldsSectionsWithValuesAndTheAutoSavers)
{
    auto pool = newPool();
    // The version is stored with the section, so the reading pool below has to ask for version 2
    // to find it.
    FDefaults* section = pool->getSection("Dialog", 2, true);
    section->setInt("Width", 300);
    section->setString("Title", u"Mix\u00e9");
    // A section without keys does not survive the round trip: the reading pool finds no "Empty"
    // below.
    pool->getSection("Empty", 0, true);
    Saver first;
    first.level = 5;
    // Both savers answer the class name "Saver", under which their state is stored, so they
    // compete for one name. The one added last wins: the reader ends with level 8, not 5.
    Saver twin;
    twin.level = 8;
    pool->addAutoSaver(&first);
    pool->addAutoSaver(&twin);
    ASSERT_TRUE(pool->saveFile(ConstString(kFile), kRoot));

    auto read = newPool();
    Saver late;
    read->addAutoSaver(&late);
    ASSERT_TRUE(read->loadFile(ConstString(kFile), kRoot));
    FDefaults* loaded = read->getSection("Dialog", 2, false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getInt("Width"), 300);
    EXPECT_EQ(std::u16string(loaded->getString("Title")), u"Mix\u00e9");
    EXPECT_EQ(read->getSection("Empty", 0, false), nullptr);
    // Loading just keeps the savers' entries. They are handed over by applyLoaded, which also
    // turns saving on, so a program can load early and add its savers before applying.
    EXPECT_EQ(late.restored, 0);
    EXPECT_FALSE(read->isSavingEnabled());
    EXPECT_TRUE(read->applyLoaded());
    // One call for one saver, although two savers of this name were added before the file was
    // written.
    EXPECT_EQ(late.restored, 1);
    EXPECT_EQ(late.level, 8);
    EXPECT_TRUE(read->isSavingEnabled());
}

TEST_F(DefaultsFile, MissingFileLeavesThePoolAsItWas)
{
    auto pool = newPool();
    pool->getSection("Kept", 0, true)->setInt("k", 1);
    EXPECT_FALSE(pool->loadFile(ConstString("No Such Defaults File"), kRoot));
    // The failed load must not clear the pool first: the section made before it is still there
    // with its value.
    EXPECT_EQ(pool->getSection("Kept", 0, false)->getInt("k"), 1);
}

TEST_F(DefaultsFile, SaveIsRefusedUntilAppliedAndThenWritesTheDefaultsFile)
{
    auto pool = newPool();
    pool->getSection("Window", 0, true)->setInt("Left", 12);
    EXPECT_FALSE(pool->save(false));
    auto reader = newPool();
    // Shows that the refused save left no file behind. The same reader loads successfully further
    // down, so a failed load does not spoil a pool for a later one.
    EXPECT_FALSE(reader->load());
    pool->applyLoaded();
    EXPECT_TRUE(pool->save(false));
    ASSERT_TRUE(reader->load());
    ASSERT_NE(reader->getSection("Window", 0, false), nullptr);
    EXPECT_EQ(reader->getSection("Window", 0, false)->getInt("Left"), 12);
}

TEST_F(DefaultsFile, ASaveThatCannotReplaceTheDefaultsFileAnswersFalse)
{
    auto pool = newPool();
    pool->getSection("Window", 0, true)->setInt("Left", 12);
    pool->applyLoaded();
    // A folder in the file's place: the written temporary file cannot be renamed over it.
    const std::string file = sandbox_.settingsFile("Defaults.xml");
    // On POSIX systems, rename fails when the target is a folder and the source is a file,
    // whatever rights the user has. The test therefore also works for root, unlike one that takes
    // away write permission.
    ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
    EXPECT_FALSE(pool->save(false));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The folder is still in place, so the failed save did not clear its target away to make room.
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(DefaultsFile, AnUnreadableDefaultsFileIsSetAsideAndNotWrittenOver)
{
    const std::string whole = saveWindowDefaults();
    const std::string file = sandbox_.settingsFile("Defaults.xml");
    // Makes sure that half of the file is neither empty nor the whole file.
    ASSERT_GT(whole.size(), 2u);
    const std::string damaged = whole.substr(0, whole.size() / 2);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the pool below opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

    auto reader = newPool();
    reader->getSection("Kept", 0, true)->setInt("k", 1);
    // The answer is not checked here; the test is about what the pool and the folder hold
    // afterwards.
    reader->load();
    EXPECT_EQ(reader->getSection("Window", 0, false), nullptr) << "nothing of the damaged file is taken";
    reader->applyLoaded();
    ASSERT_TRUE(reader->save(false));
    const std::string aside = sandbox_.settingsFile("Defaults (unreadable).xml");
    // The damaged bytes are found unchanged under the new name, so the user's data can still be
    // recovered by hand after the save has written a new file.
    EXPECT_EQ(readWhole(aside), damaged)
        << "the save wrote beside the unreadable file, not over it";
    auto again = newPool();
    EXPECT_TRUE(again->load()) << "the file the save wrote is a readable one";
}

// A save cut off leaves the user's file's copy, which is read when the user's file is missing or
// cannot be read. A copy that cannot be read either is set aside too, leaving the program
// folder's file to the load, as for a user who has none; nothing of either damaged file is taken
// or later written over.
TEST_F(DefaultsFile, AnUnreadableCopyOfTheDefaultsFileIsSetAsideAsWell)
{
    const std::string whole = saveWindowDefaults();
    const std::string file = sandbox_.settingsFile("Defaults.xml");
    const std::string copy = sandbox_.settingsFile("Defaults_old.xml");
    const std::string damaged = whole.substr(0, whole.size() / 2);
    // The first round has a damaged copy and no user's file, the second has both damaged. Each
    // round writes or removes both files itself, so neither depends on what the other left.
    for (const bool userFile : {false, true}) {
        SCOPED_TRACE(userFile ? "the user's file damaged too" : "the user's file missing");
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << damaged;
        if (userFile)
            std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        else
            ::unlink(file.c_str());

        auto reader = newPool();
        reader->getSection("Kept", 0, true)->setInt("k", 1);
        // With both files unreadable nothing is left to load, and the answer is false.
        EXPECT_FALSE(reader->load());
        EXPECT_EQ(reader->getSection("Window", 0, false), nullptr) << "nothing of a damaged file is taken";
        EXPECT_EQ(reader->getSection("Kept", 0, false)->getInt("k"), 1);
        const std::string copyAside = sandbox_.settingsFile("Defaults_old (unreadable).xml");
        const std::string fileAside = sandbox_.settingsFile("Defaults (unreadable).xml");
        EXPECT_EQ(readWhole(copyAside), damaged);
        // In the round without a user's file nothing may be set aside under its name; readWhole
        // then answers an empty string for the missing file.
        EXPECT_EQ(readWhole(fileAside), userFile ? damaged : "");
        ::unlink(copyAside.c_str());
        ::unlink(fileAside.c_str());
        // Setting aside moves a file and does not copy it, so both original names must be free
        // now. A damaged file left there would be met again by the next load.
        EXPECT_NE(::access(copy.c_str(), F_OK), 0);
        EXPECT_NE(::access(file.c_str(), F_OK), 0);
    }
}

// Two copies of the program save their defaults and read them back at the same time, over and
// over: every reading finds a whole file, written by one of them, and none is set aside as
// unreadable.
TEST_F(DefaultsFile, TwoProcessesSavingAndReadingAtOnceAlwaysReadAWholeFile)
{
    constexpr int32_t kRounds = 40;
    // Runs in both processes and answers a bool instead of using test assertions, because a
    // failure recorded in the child would not reach the parent's results.
    const auto saveAndRead = [](int32_t writer) {
        auto pool = newPool();
        FDefaults* section = pool->getSection("Window", 0, true);
        section->setInt("Writer", writer);
        // Near the longest value the file holds, so that each copy's file is of some size.
        section->setString("Padding", std::u16string(2000, char16_t(u'a' + writer)).c_str());
        pool->applyLoaded();
        bool whole = true;
        for (int32_t round = 0; round < kRounds && whole; ++round) {
            auto reader = newPool();
            // The reader is a new pool in each round, so its values can come just from the file.
            // If the save, the load or the look-up fails, read is null, by becomes -1 and the loop
            // ends with false.
            FDefaults* read = pool->save(false) && reader->load() ? reader->getSection("Window", 0, false) : nullptr;
            const int32_t by = read ? read->getInt("Writer") : -1;
            const std::u16string padding = read && read->getString("Padding") ? read->getString("Padding") : u"";
            // Either writer's file is accepted, since the other process may have saved between
            // this save and this load, but number and padding must agree. Writer 1 pads with 2000
            // times 'b' and writer 2 with 'c', so a file mixed from both would fail.
            whole = (by == 1 || by == 2) && padding == std::u16string(2000, char16_t(u'a' + by));
        }
        return whole;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running destructors or the rest of the test program. With a
    // normal return the child would go on as a second test run and clean up the settings folder
    // the parent is still using.
    if (child == 0)
        ::_exit(saveAndRead(2) ? 0 : 1);
    // EXPECT and not ASSERT: the parent has to go on to waitpid even when its own rounds fail, or
    // the child would be left running in the folder.
    EXPECT_TRUE(saveAndRead(1));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning just for a process that ended by exiting, so a child killed by
    // a signal is caught here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other copy read a file not whole";
    struct stat info {};
    EXPECT_NE(::stat(sandbox_.settingsFile("Defaults (unreadable).xml").c_str(), &info), 0) << "a file was set aside";
}

TEST_F(DefaultsFile, SavedVersionChangeDropsTheOldValues)
{
    auto pool = newPool();
    pool->getSection("Panel", 0, true)->setInt("Old", 1);
    // This replaces the version 0 section before anything is saved, so "Old" is not in the file at
    // all.
    pool->getSection("Panel", 1, true)->setInt("New", 2);
    ASSERT_TRUE(pool->saveFile(ConstString(kFile), kRoot));
    auto read = newPool();
    ASSERT_TRUE(read->loadFile(ConstString(kFile), kRoot));
    FDefaults* section = read->getSection("Panel", 1, false);
    ASSERT_NE(section, nullptr);
    EXPECT_FALSE(section->hasKey("Old"));
    EXPECT_EQ(section->getInt("New"), 2);
}

TEST(FDefaultPool, DefaultsInterfaceWorksOnVersionZeroSections)
{
    auto pool = newPool();
    IPtr<IDefaults> defaults = vorn::queryInterface<IDefaults>(static_cast<CmObject*>(pool.get()));
    ASSERT_TRUE(defaults);
    defaults->setInt("Section", "i", 3);
    defaults->setFloat("Section", "f", 0.5);
    defaults->setString16("Section", "s", u"text");
    defaults->setString8("Section", "a", "bytes");
    int32_t i = 0;
    double f = 0.0;
    EXPECT_TRUE(defaults->getInt("Section", "i", i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(defaults->getFloat("Section", "f", f));
    EXPECT_DOUBLE_EQ(f, 0.5);
    EXPECT_EQ(std::u16string(defaults->getString("Section", "s")), u"text");
    EXPECT_STREQ(defaults->getString8("Section", "a"), "bytes");
    EXPECT_FALSE(defaults->getInt("Section", "none", i));
    // Unlike the section's own setObject, the interface does not take over the caller's reference.
    // The test still holds the one from new and gives it back after the check.
    Saver* saver = new Saver;
    defaults->setObject("Section", "o", saver);
    EXPECT_EQ(toCmObject(defaults->getObject("Section", "o")), saver);
    saver->release();
    // The interface has no version parameter. What it stored is found in the pool's version 0
    // section of the same name.
    FDefaults* section = pool->getSection("Section", 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getInt("i"), 3);
    EXPECT_TRUE(vorn::queryInterface<IDefaultsImportExport>(static_cast<CmObject*>(pool.get())));
}

TEST(FDefaultPool, RegistryHandsOutTheGlobalPool)
{
    const FUID ids[] = {FUID::fromInts(0x14960B00, 0xA15411D5, 0xBECC00A0, 0xC9A636BC),
                        FUID::fromInts(0x6A534E7E, 0xFB5C424C, 0x8FA86035, 0x6CAA9C13),
                        FUID::fromInts(0x1464F3B4, 0x08D64A65, 0xAFB8066A, 0x898649A4)};
    for (const FUID& id : ids) {
        FUnknown* made = ClassFactory::instance()->createInstance(id.data());
        ASSERT_NE(made, nullptr);
        // Each of the three identifiers leads to the same shared object; none of them makes a new
        // pool.
        EXPECT_EQ(toCmObject(made), static_cast<CmObject*>(&FDefaultPool::instance()));
        // createInstance hands out a reference for the global pool as well, and the caller returns
        // it as with any other object.
        made->release();
    }
    EXPECT_FALSE(vorn::queryInterface<IDefaultsImportExport>(static_cast<CmObject*>(&FDefaultPool::instance())));
}

// A component asks the pool for its interfaces by the identifiers the pool is published under:
// the defaults interface by any of the three, the file interface of a separate pool by its
// class identifier.
TEST(FDefaultPool, InterfacesAnswerThePublishedIdentifiers)
{
    const FUID defaultsIds[] = {FUID::fromInts(0x14960B00, 0xA15411D5, 0xBECC00A0, 0xC9A636BC),
                                FUID::fromInts(0x6A534E7E, 0xFB5C424C, 0x8FA86035, 0x6CAA9C13),
                                FUID::fromInts(0x1464F3B4, 0x08D64A65, 0xAFB8066A, 0x898649A4)};
    const FUID fileId = FUID::fromInts(0x29B1D8E3, 0x917342F5, 0xB2D5ED9B, 0x77AB84DF);
    FDefaultPool& global = FDefaultPool::instance();
    auto separate = newPool();
    for (const FUID& id : defaultsIds) {
        void* answered = nullptr;
        EXPECT_EQ(global.queryInterface(id.data(), &answered), kResultOk);
        // The pool has several interface bases, so the answer has to be the address of its
        // IDefaults part. The cast computes that address, which may differ from the pool's own.
        EXPECT_EQ(answered, static_cast<IDefaults*>(&global));
        answered = nullptr;
        ASSERT_EQ(separate->queryInterface(id.data(), &answered), kResultOk);
        EXPECT_EQ(answered, static_cast<IDefaults*>(separate.get()));
        // The successful query added a reference to this counted pool. Without the release, the
        // pool would outlive the pointer from newPool.
        separate->release();
    }
    void* file = nullptr;
    ASSERT_EQ(separate->queryInterface(fileId.data(), &file), kResultOk);
    EXPECT_EQ(file, static_cast<IDefaultsImportExport*>(separate.get()));
    separate->release();
    // Cleared so that the last check shows what the refused query left, and not the pointer from
    // the query before.
    file = nullptr;
    EXPECT_NE(global.queryInterface(fileId.data(), &file), kResultOk);
    EXPECT_EQ(file, nullptr);
}

TEST_F(DefaultsFile, ImportAndExportAtAnyPath)
{
    String path;
    path.assignUtf8(sandbox_.temp().native("Exported Defaults.xml").c_str());
    auto pool = newPool();
    pool->getSection("Export", 0, true)->setFloat("Gain", 0.25);
    IPtr<IDefaultsImportExport> exporter =
        vorn::queryInterface<IDefaultsImportExport>(static_cast<CmObject*>(pool.get()));
    ASSERT_TRUE(exporter);
    ASSERT_TRUE(exporter->saveToXml(path.text16(), "Pool"));
    auto read = newPool();
    // The root name has to match the one used for saving. A mismatch is refused, yet the same pool
    // can then load the file with the right name.
    EXPECT_FALSE(read->loadFromXml(path.text16(), "Other Root"));
    ASSERT_TRUE(read->loadFromXml(path.text16(), "Pool"));
    FDefaults* section = read->getSection("Export", 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_DOUBLE_EQ(section->getFloat("Gain"), 0.25);
    String missing;
    missing.assignUtf8(sandbox_.temp().native("none.xml").c_str());
    EXPECT_FALSE(read->loadFromXml(missing.text16(), "Pool"));
    // The failed load of a missing file left the section from the earlier load in the pool.
    EXPECT_NE(read->getSection("Export", 0, false), nullptr);
}

} // namespace

} // namespace vorn
