// Tests of registry access: values of each kind, enumeration, deletion, backups, entries and
// damaged or unwritable store files, and saves whose calls on the store fail.
#include "storage/fregistry.h"

#include "base/classfactory.h"
#include "storage/fattributedocument.h"
#include "storage/fpath.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/settingssandbox.h"
#include "failingcalls.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kUser = FRegistry::kCurrentUser;

IPtr<FPath> key(const char16_t* text) { return IPtr<FPath>::adopt(new FPath(ConstString(text), kFolder)); }
IPtr<FPath> value(const char16_t* text) { return IPtr<FPath>::adopt(new FPath(ConstString(text), kFile)); }

std::u16string readText(int32_t root, const FPath& path)
{
    String text;
    if (!FRegistry::getString(root, path, text))
        return u"<none>";
    return text.text16();
}

std::string fileContent(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Registry : public ::testing::Test
{
protected:
    std::string storeFile() const
    {
        String native;
        EXPECT_TRUE(FRegistry::getStoreFile(kUser, native));
        return native.text8();
    }

    SettingsSandbox sandbox_;
};

TEST_F(Registry, SetStringCreatesTheKeyAndReadsBack)
{
    IPtr<FPath> path = value(u"Software\\Tarvolund\\Shared Components\\Path");
    EXPECT_EQ(readText(kUser, *path), u"<none>");
    ASSERT_TRUE(FRegistry::setString(kUser, *path, u"C:\\Program Files\\Tarvolund\\Shared Components"));
    EXPECT_EQ(readText(kUser, *path), u"C:\\Program Files\\Tarvolund\\Shared Components");
    EXPECT_EQ(FRegistry::countChildren(kUser, *key(u"Software\\Tarvolund"), false), 1);
    EXPECT_EQ(storeFile(), sandbox_.settingsFile("registry.user"));
    // Keys and value names ignore case, as the platform's registry does.
    EXPECT_EQ(readText(kUser, *value(u"SOFTWARE\\tarvolund\\shared components\\PATH")),
              u"C:\\Program Files\\Tarvolund\\Shared Components");
}

// Two copies of the program set values of the store at the same time, each its own: every
// value of both is there after, and the file reads back whole (no copy's write lost under the
// other's, none torn).
TEST_F(Registry, TwoProcessesSettingValuesAtOnceLoseNone)
{
    constexpr int32_t kValues = 60;
    const auto valueOf = [](const char* writer, int32_t n) {
        const std::string name = "Software\\Test\\" + std::string(writer) + " " + std::to_string(n);
        return value(std::u16string(name.begin(), name.end()).c_str());
    };
    const auto setAll = [&valueOf](const char* writer) {
        bool ok = true;
        for (int32_t n = 0; n < kValues; ++n)
            ok = FRegistry::setInt32(kUser, *valueOf(writer, n), n) && ok;
        return ok;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(setAll("Child") ? 0 : 1);
    EXPECT_TRUE(setAll("Parent"));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a write of the other copy failed";
    for (const char* writer : {"Parent", "Child"})
        for (int32_t n = 0; n < kValues; ++n) {
            int32_t read = -1;
            EXPECT_TRUE(FRegistry::getInt32(kUser, *valueOf(writer, n), read)) << writer << " " << n;
            EXPECT_EQ(read, n);
        }
}

// Another copy of the program may put a new store in place between two readings of the store:
// a text it lengthens meanwhile reads as the store held it when read, not as missing. A pipe at
// the store's name hands the reader's first opening the store with the short text, and before
// that reading ends a store with the longer text takes the name, for any later opening.
TEST_F(Registry, ATextLengthenedByAnotherWriterMeanwhileReadsAsTheStoreHeldIt)
{
    IPtr<FPath> path = value(u"Software\\Test\\Path");
    ASSERT_TRUE(FRegistry::setString(kUser, *path, u"short"));
    const std::string file = storeFile();
    const std::string shorter = fileContent(file);
    ASSERT_TRUE(FRegistry::setString(kUser, *path, u"a much longer text"));
    const std::string longer = file + ".longer";
    ASSERT_EQ(::rename(file.c_str(), longer.c_str()), 0);
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    bool written = false;
    std::thread writer([&] {
        // Opens once the reader has opened.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        written = fd >= 0 && ::write(fd, shorter.data(), shorter.size()) == ssize_t(shorter.size());
        written = ::rename(longer.c_str(), file.c_str()) == 0 && written;
        if (fd >= 0)
            ::close(fd);
    });
    String text;
    const bool read = FRegistry::getString(kUser, *path, text);
    // Lets the writer go on should the reader not have opened the pipe.
    const int release = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (release >= 0)
        ::close(release);
    ASSERT_TRUE(written);
    EXPECT_TRUE(read);
    EXPECT_EQ(std::u16string(text.text16()), u"short");
    EXPECT_EQ(readText(kUser, *path), u"a much longer text");
}

TEST_F(Registry, ValuesOfEachKindRoundTrip)
{
    IPtr<FPath> number = value(u"Software\\Test\\Number");
    IPtr<FPath> numberText = value(u"Software\\Test\\NumberText");
    IPtr<FPath> bigText = value(u"Software\\Test\\Big");
    IPtr<FPath> doubleText = value(u"Software\\Test\\Double");
    IPtr<FPath> binary = value(u"Software\\Test\\Blob");
    IPtr<FPath> empty = value(u"Software\\Test\\Empty");

    ASSERT_TRUE(FRegistry::setInt32(kUser, *number, -123456));
    ASSERT_TRUE(FRegistry::setIntText(kUser, *numberText, 42));
    ASSERT_TRUE(FRegistry::setString(kUser, *bigText, u"size 9000000000 bytes"));
    ASSERT_TRUE(FRegistry::setDoubleText(kUser, *doubleText, 2.5));
    const uint8_t blob[] = {0, 1, 2, 0x25, 0x20, 0xFF, 0x0A};
    EXPECT_EQ(FRegistry::setBinary(kUser, *binary, blob, int32_t(sizeof blob)), int32_t(sizeof blob));
    ASSERT_TRUE(FRegistry::setString(kUser, *empty, nullptr));

    int32_t i = 0;
    EXPECT_TRUE(FRegistry::getInt32(kUser, *number, i));
    EXPECT_EQ(i, -123456);
    EXPECT_TRUE(FRegistry::getIntText(kUser, *numberText, i));
    EXPECT_EQ(i, 42);
    EXPECT_EQ(readText(kUser, *numberText), u"42");
    int64_t big = 0;
    EXPECT_TRUE(FRegistry::getInt64Text(kUser, *bigText, big));
    EXPECT_EQ(big, 9000000000LL);
    EXPECT_EQ(readText(kUser, *doubleText), u"2.500000");
    uint8_t read[16] = {};
    EXPECT_EQ(FRegistry::getBinary(kUser, *binary, read, 16), int32_t(sizeof blob));
    EXPECT_EQ(std::vector<uint8_t>(read, read + sizeof blob), std::vector<uint8_t>(blob, blob + sizeof blob));
    EXPECT_EQ(readText(kUser, *empty), u"");
    EXPECT_EQ(FRegistry::getMaxValueSize(kUser, *number), int32_t(sizeof(u"size 9000000000 bytes")));
}

TEST_F(Registry, TypesAndSizesAreChecked)
{
    IPtr<FPath> text = value(u"Software\\Test\\Text");
    ASSERT_TRUE(FRegistry::setString(kUser, *text, u"abc"));
    int32_t i = 7;
    EXPECT_FALSE(FRegistry::getInt32(kUser, *text, i));
    EXPECT_EQ(i, 7);
    uint8_t buffer[16];
    EXPECT_EQ(FRegistry::getValue(kUser, *text, buffer, 16, FRegistry::kAnyType), 8);
    EXPECT_EQ(FRegistry::getValue(kUser, *text, buffer, 16, FRegistry::kText), 8);
    EXPECT_EQ(FRegistry::getValue(kUser, *text, buffer, 16, FRegistry::kBinary), 0);
    EXPECT_EQ(FRegistry::getValue(kUser, *text, buffer, 7, FRegistry::kAnyType), 0) << "does not fit";
    EXPECT_EQ(FRegistry::getBinary(kUser, *text, buffer, 16), 0);
    EXPECT_FALSE(FRegistry::getIntText(kUser, *text, i)) << "no number in the text";
    // A negative size, or no data for a size, stores nothing.
    EXPECT_EQ(FRegistry::setValue(kUser, *text, buffer, -1, FRegistry::kBinary), 0);
    EXPECT_EQ(FRegistry::setValue(kUser, *text, nullptr, 4, FRegistry::kBinary), 0);
    EXPECT_EQ(readText(kUser, *text), u"abc");
}

TEST_F(Registry, UnknownRootsAndEmptyKeysFail)
{
    IPtr<FPath> path = value(u"Software\\Test\\Text");
    EXPECT_FALSE(FRegistry::setString(3, *path, u"x"));
    EXPECT_FALSE(FRegistry::setString(-1, *path, u"x"));
    EXPECT_EQ(readText(7, *path), u"<none>");
    EXPECT_FALSE(FRegistry::setString(kUser, *IPtr<FPath>::adopt(new FPath), u"x"));
    EXPECT_FALSE(FRegistry::setString(kUser, *value(u"\\Leading"), u"x"));
    EXPECT_FALSE(FRegistry::setString(kUser, *value(u"Software\\\\Double\\Name"), u"x"));
    String native;
    EXPECT_FALSE(FRegistry::getStoreFile(5, native));
}

TEST_F(Registry, KeyPathsAddressTheDefaultValue)
{
    IPtr<FPath> folder = key(u"Software\\Defaults");
    ASSERT_TRUE(FRegistry::setString(kUser, *folder, u"default text"));
    EXPECT_EQ(readText(kUser, *folder), u"default text");
    EXPECT_EQ(FRegistry::countChildren(kUser, *folder, true), 1);
    EXPECT_TRUE(FRegistry::deleteValue(kUser, *folder));
    EXPECT_EQ(readText(kUser, *folder), u"<none>");
    EXPECT_FALSE(FRegistry::deleteValue(kUser, *folder)) << "already gone";
}

TEST_F(Registry, EnumeratesSubkeysInNameOrderAndValuesInCreationOrder)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Root\\Zeta\\v"), u"1"));
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Root\\alpha\\v"), u"2"));
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Root\\Mid\\Deep\\v"), u"3"));
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Root\\second"), u"b"));
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Root\\first"), u"a"));
    IPtr<FPath> root = key(u"Root");
    ASSERT_EQ(FRegistry::countChildren(kUser, *root, false), 3);
    ASSERT_EQ(FRegistry::countChildren(kUser, *root, true), 2);

    const std::u16string subkeys[] = {u"alpha", u"Mid", u"Zeta"};
    for (int32_t i = 0; i < 3; ++i) {
        IPtr<FPath> child = IPtr<FPath>::adopt(new FPath);
        ASSERT_TRUE(FRegistry::getChild(*child, kUser, *root, i, false));
        EXPECT_EQ(std::u16string(child->getName().text16()), subkeys[i]);
        EXPECT_TRUE(child->isFolder());
        String full;
        child->getFullPath(full);
        EXPECT_EQ(std::u16string(full.text16()), u"Root\\" + subkeys[i]);
    }
    const std::u16string values[] = {u"second", u"first"};
    for (int32_t i = 0; i < 2; ++i) {
        IPtr<FPath> child = IPtr<FPath>::adopt(new FPath);
        ASSERT_TRUE(FRegistry::getChild(*child, kUser, *root, i, true));
        EXPECT_EQ(std::u16string(child->getName().text16()), values[i]);
        EXPECT_TRUE(child->isFile());
        EXPECT_EQ(readText(kUser, *child), i == 0 ? u"b" : u"a");
    }
    IPtr<FPath> none = IPtr<FPath>::adopt(new FPath);
    EXPECT_FALSE(FRegistry::getChild(*none, kUser, *root, 3, false));
    EXPECT_FALSE(FRegistry::getChild(*none, kUser, *root, -1, true));
    EXPECT_EQ(FRegistry::countChildren(kUser, *key(u"Missing"), false), 0);
}

TEST_F(Registry, EmptyKeyHasNoSubkeyAndAtMostOneValue)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"K\\One\\a"), u"1"));
    EXPECT_TRUE(FRegistry::isEmptyKey(kUser, *key(u"K\\One")));
    EXPECT_FALSE(FRegistry::isEmptyKey(kUser, *key(u"K")));
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"K\\One\\b"), u"2"));
    EXPECT_FALSE(FRegistry::isEmptyKey(kUser, *key(u"K\\One")));
    EXPECT_TRUE(FRegistry::isEmptyKey(kUser, *key(u"K\\Missing")));
}

TEST_F(Registry, DeleteKeyRemovesTwoLevelsOfSubkeys)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Top\\Gone\\A\\x"), u"1"));
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Top\\Gone\\A\\Inner\\y"), u"2"));
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Top\\Gone\\B\\z"), u"3"));
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Top\\Gone\\w"), u"4"));
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Top\\Kept\\v"), u"5"));
    EXPECT_TRUE(FRegistry::deleteKey(kUser, *key(u"Top\\Gone")));
    EXPECT_EQ(FRegistry::countChildren(kUser, *key(u"Top"), false), 1);
    EXPECT_EQ(readText(kUser, *value(u"Top\\Gone\\A\\Inner\\y")), u"<none>");
    EXPECT_EQ(readText(kUser, *value(u"Top\\Kept\\v")), u"5");
    EXPECT_FALSE(FRegistry::deleteKey(kUser, *key(u"Top\\Gone"))) << "already gone";
}

TEST_F(Registry, DeleteKeyOnAValuePathDeletesTheValue)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Top\\a"), u"1"));
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Top\\b"), u"2"));
    EXPECT_TRUE(FRegistry::deleteKey(kUser, *value(u"Top\\a")));
    EXPECT_EQ(readText(kUser, *value(u"Top\\a")), u"<none>");
    EXPECT_EQ(readText(kUser, *value(u"Top\\b")), u"2");
}

TEST_F(Registry, NamesWithBlanksPercentAndLineEndsSurviveTheStore)
{
    IPtr<FPath> odd = value(u"Odd Key %20\\name with = and %\nline");
    ASSERT_TRUE(FRegistry::setString(kUser, *odd, u"text\r\nwith \u00e9 and \U0001F3B5"));
    EXPECT_EQ(readText(kUser, *odd), u"text\r\nwith \u00e9 and \U0001F3B5");
    EXPECT_EQ(readText(kUser, *value(u"Odd Key %20\\name with = and %\nline")), readText(kUser, *odd));
}

std::vector<std::pair<std::string, std::string>> gSetAside;
std::string gLockFile;
bool gLockFree = false;
// Notes what was set aside, and whether the store's lock was free by then: the notice may show
// the user an alert, during which the program may use the registry again.
void noteSetAside(const String& name, const String& keptAs)
{
    gSetAside.emplace_back(name.text8(), keptAs.text8());
    const int fd = ::open(gLockFile.c_str(), O_RDWR | O_CLOEXEC);
    gLockFree = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
}

// Sets the notice up for a store file, and takes it down again.
class SetAsideNotes
{
public:
    explicit SetAsideNotes(const std::string& store)
    {
        gSetAside.clear();
        gLockFile = store + ".lock";
        gLockFree = false;
        setSetAsideNotice(&noteSetAside);
    }
    ~SetAsideNotes() { setSetAsideNotice(nullptr); }
    SetAsideNotes(const SetAsideNotes&) = delete;
    SetAsideNotes& operator=(const SetAsideNotes&) = delete;
};

// A damaged store reads as nothing and is left as it is by reads and by changes that find
// nothing to change; the first write sets it aside, keeping what it holds for the user, who is
// told, and makes a new store, which every later write then finds.
TEST_F(Registry, ADamagedStoreReadsAsNothingAndTheNextWriteSetsItAside)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"1"));
    const std::string good = fileContent(storeFile());
    const std::string keptAs = sandbox_.settingsFile("registry (unreadable).user");
    const std::vector<std::string> damaged = {
        "garbage",
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 1),
        good.substr(0, good.rfind("E ")) + "E 9\n",
        "VORN-REGISTRY 1\nV a 1 00\nE 0\n",
        "VORN-REGISTRY 1\nK a\nV x 1 0\nE 1\n",
        "VORN-REGISTRY 1\nK a\nK A\nE 2\n",
        "VORN-REGISTRY 1\nK %G1\nE 1\n",
        // Keys with a nameless level: one ending in "\\" listed itself below its parent.
        "VORN-REGISTRY 1\nK Software\nK Software\\\nE 2\n",
        "VORN-REGISTRY 1\nK Software\nK \\Software\nE 2\n",
        "VORN-REGISTRY 1\nK Software\nK Software\\\\Test\nE 2\n",
        // Names holding a zero, raw or escaped: a subkey named "\0x" read as its parent.
        std::string("VORN-REGISTRY 1\nK Software\nK Software\\\0x\nE 2\n", 45),
        "VORN-REGISTRY 1\nK Software\nK Software\\%00x\nE 2\n",
        "VORN-REGISTRY 1\nK Software\nV a%00b 1 -\nE 1\n",
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        {
            std::ofstream out(storeFile(), std::ios::binary | std::ios::trunc);
            out << content;
        }
        EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\a")), u"<none>");
        EXPECT_FALSE(FRegistry::deleteKey(kUser, *key(u"Software")));
        EXPECT_EQ(FRegistry::countChildren(kUser, *key(u"Software"), false), 0);
        EXPECT_EQ(fileContent(storeFile()), content) << "the damaged store is kept as it was";

        SetAsideNotes notes(storeFile());
        EXPECT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\b"), u"2"));
        EXPECT_EQ(fileContent(keptAs), content);
        ASSERT_EQ(gSetAside.size(), 1u);
        EXPECT_EQ(gSetAside[0].first, "registry.user");
        EXPECT_EQ(gSetAside[0].second, "registry (unreadable).user");
        EXPECT_TRUE(gLockFree) << "the user is told once the store is free";
        EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\b")), u"2");
        EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\a")), u"<none>");
        EXPECT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\c"), u"3"));
        EXPECT_EQ(gSetAside.size(), 1u) << "the new store is not set aside";
        ::unlink(keptAs.c_str());
    }
}

// A damaged store the user made read-only stays as it is, as no write replaces a read-only
// store; one linked from elsewhere is set aside where the link leads, and the link then leads to
// the new store.
TEST_F(Registry, ADamagedStoreReadOnlyStaysAndALinkedOneIsSetAsideWhereTheLinkLeads)
{
    const std::string file = storeFile();
    const std::string content = "garbage";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
    }
    {
        SetAsideNotes notes(file);
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        EXPECT_FALSE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"1"));
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        EXPECT_EQ(fileContent(file), content);
        EXPECT_TRUE(gSetAside.empty());
        EXPECT_FALSE(std::filesystem::exists(sandbox_.settingsFile("registry (unreadable).user")));
    }

    const std::string elsewhere = sandbox_.temp().native("dotfiles-registry.user");
    ASSERT_EQ(::rename(file.c_str(), elsewhere.c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), file.c_str()), 0);
    SetAsideNotes notes(file);
    EXPECT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"1"));
    EXPECT_EQ(fileContent(sandbox_.temp().native("dotfiles-registry (unreadable).user")), content);
    ASSERT_EQ(gSetAside.size(), 1u);
    EXPECT_EQ(gSetAside[0].first, "dotfiles-registry.user");
    struct stat info;
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\a")), u"1");
    EXPECT_NE(fileContent(elsewhere).find("VORN-REGISTRY"), std::string::npos);
}

TEST_F(Registry, FailedSaveLeavesThePreviousStore)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"1"));
    const std::string before = fileContent(storeFile());
    // A file size limit below the store's size makes the write of the temporary file fail, as a
    // full disk would.
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    const sighandler_t previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = original;
    limited.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"2");
    ::setrlimit(RLIMIT_FSIZE, &original);
    ::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(fileContent(storeFile()), before);
    EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\a")), u"1");
}

// A value set with each call in the store's folder failing in turn: a set that answers done left
// a store holding the new value, one that failed left the store as it was.
TEST_F(Registry, EachFailingCallOfASaveLeavesThePreviousStoreOrTheNewOne)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"1"));
    const std::string file = storeFile();
    const std::string before = fileContent(file);
    const auto prepare = [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << before; };
    const auto set = [&] { return FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"2"); };
    const auto check = [&](bool done, int32_t n, FileCall) {
        EXPECT_TRUE(done || n > 0);
        EXPECT_EQ(fileContent(file) == before, !done);
        EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\a")), done ? u"2" : u"1");
    };
    EXPECT_GT(walkFailingCalls(file.substr(0, file.rfind('/')), prepare, set, check), 4);
}

TEST_F(Registry, ATemporaryFileAnEndedWriterLeftGoesWithTheNextSave)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"1"));
    const std::string file = storeFile();
    const size_t slash = file.rfind('/');
    const pid_t ended = endedProcessId();
    ASSERT_GT(ended, 0);
    char suffix[48];
    std::snprintf(suffix, sizeof(suffix), ".%x-0-1.tmp", unsigned(ended));
    const std::string stale = file.substr(0, slash + 1) + "." + file.substr(slash + 1) + suffix;
    std::ofstream(stale) << "left by a crash";
    ASSERT_TRUE(makeOlder(stale, 120));
    // One whose writer lives in another process-number space, which holds it locked.
    char otherSuffix[48];
    std::snprintf(otherSuffix, sizeof(otherSuffix), ".%x-1-1.tmp", unsigned(ended));
    const std::string written = file.substr(0, slash + 1) + "." + file.substr(slash + 1) + otherSuffix;
    std::ofstream(written) << "being written elsewhere";
    ASSERT_TRUE(makeOlder(written, 120));
    LockingProcess writer(written);
    ASSERT_TRUE(writer.isLocked());
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"2"));
    EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\a")), u"2");
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(written));
    writer.end();
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"3"));
    EXPECT_FALSE(std::filesystem::exists(written));
}

// The store's temporaries of the former form, "NAME.tmpP" with the writer's number in decimal,
// were written without a lock: one whose writer is gone (this process's number too, which never
// writes that form) goes with the next save once it was not modified for a minute.
TEST_F(Registry, ATemporaryOfTheFormerNameAnEndedWriterLeftGoesWithTheNextSave)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"1"));
    const std::string file = storeFile();
    const pid_t ended = endedProcessId();
    ASSERT_GT(ended, 0);
    const std::string gone[] = {file + ".tmp" + std::to_string(ended), file + ".tmp" + std::to_string(::getpid())};
    const std::string kept[] = {
        file + ".tmp1", // a running process may be writing it
        file + ".tmp0", file + ".tmp0" + std::to_string(ended), file + ".tmp" + std::to_string(ended) + "x",
        file + ".tmp", file + ".tmp-" + std::to_string(ended), file + ".tmp99999999999",
    };
    for (const std::string& name : gone) {
        std::ofstream(name) << "left by a crash";
        ASSERT_TRUE(makeOlder(name, 120)) << name;
    }
    for (const std::string& name : kept) {
        std::ofstream(name) << "x";
        ASSERT_TRUE(makeOlder(name, 120)) << name;
    }
    // Modified in the last minute: its writer may still be at it.
    const std::string fresh = file + ".tmp" + std::to_string(endedProcessId());
    std::ofstream(fresh) << "being written";
    ASSERT_TRUE(makeOlder(fresh, 30));
    // A folder of that name (a writer's blocked name) is no temporary.
    const std::string folder = file + ".tmp" + std::to_string(endedProcessId());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(makeOlder(folder, 120));

    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"2"));
    EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\a")), u"2");
    for (const std::string& name : gone)
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// With every change of mode answered as done without doing it, and no mask: 0 when a value is
// written and the store is then readable by others and writable by its owner only, 2 when the
// system refuses the filter, else 1. Runs in a child process.
int writeWithChangesOfModeSkipped(const std::string& file)
{
    ::umask(0);
    if (!skipChangesOfMode())
        return 2;
    struct stat info;
    const bool written = FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"2");
    return written && ::stat(file.c_str(), &info) == 0 && (info.st_mode & 0777) == 0644 ? 0 : 1;
}

// The store's file has its mode from its making: never is it writable by others for a moment
// before a change of mode.
TEST_F(Registry, TheStoreIsMadeWithItsModeFromTheStart)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"1"));
    const std::string file = storeFile();
    EXPECT_EXIT(std::exit(writeWithChangesOfModeSkipped(file)), ::testing::ExitedWithCode(0), "");
}

// A store linked from elsewhere (a folder of the user's own settings files) is saved to the file
// the link names, and the link stays.
TEST_F(Registry, ASaveThroughALinkedStoreWritesTheLinkedFile)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"1"));
    const std::string file = storeFile();
    const std::string elsewhere = sandbox_.temp().native("dotfiles-registry.user");
    ASSERT_EQ(::rename(file.c_str(), elsewhere.c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), file.c_str()), 0);
    const std::string before = fileContent(elsewhere);
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"2"));
    struct stat info;
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_NE(fileContent(elsewhere), before);
    EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\a")), u"2");
}

// A save keeps the mode the user gave the store: a private one stays private.
TEST_F(Registry, ASaveKeepsTheStoresMode)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"1"));
    const std::string file = storeFile();
    for (const mode_t mode : {mode_t(0600), mode_t(0640)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"2"));
        struct stat info;
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

// A store the user made read-only is not replaced behind its mode: writes fail and leave it as
// it was, and succeed again once it is writable.
TEST_F(Registry, AReadOnlyStoreIsNotWritten)
{
    ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"1"));
    const std::string file = storeFile();
    const std::string before = fileContent(file);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_FALSE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"2"));
    EXPECT_EQ(fileContent(file), before);
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\a")), u"1");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    EXPECT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"2"));
    EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\a")), u"2");
}

// A save of the store syncs its folder once the new store has the file's name; the previous
// store has lost the name by then, so a failed sync leaves the save made. Each case runs in a
// child process.
TEST_F(Registry, ASaveSyncsTheStoresFolderOnceTheNewStoreIsAtItsName)
{
    for (const int syncError : {0, EIO}) {
        SCOPED_TRACE(syncError);
        ASSERT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"before"));
        const std::string file = storeFile();
        const auto save = [&] {
            if (!trapSyncs(file.c_str(), syncError, 0))
                return int(kFilterRefused);
            return syncOutcome(FRegistry::setString(kUser, *value(u"Software\\Test\\a"), u"after"));
        };
        EXPECT_EXIT(std::_Exit(save()), ::testing::ExitedWithCode(kDoneFolderSynced), "");
        EXPECT_EQ(readText(kUser, *value(u"Software\\Test\\a")), u"after");
    }
}

TEST_F(Registry, ConcurrentWritersLoseNothing)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 10; ++i) {
                std::u16string name = u"Concurrent\\T" + std::u16string(1, char16_t(u'0' + t)) + u"\\v"
                                      + std::u16string(1, char16_t(u'0' + i));
                FRegistry::setInt32(kUser, *value(name.c_str()), t * 100 + i);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i) {
            std::u16string name = u"Concurrent\\T" + std::u16string(1, char16_t(u'0' + t)) + u"\\v"
                                  + std::u16string(1, char16_t(u'0' + i));
            int32_t read = -1;
            EXPECT_TRUE(FRegistry::getInt32(kUser, *value(name.c_str()), read));
            EXPECT_EQ(read, t * 100 + i);
        }
}

TEST_F(Registry, MachineKeysLiveBesideTheProgram)
{
    String native;
    ASSERT_TRUE(FRegistry::getStoreFile(FRegistry::kClassesRoot, native));
    char program[FNFileSystem::kNativeTextSize];
    FNFileSystem::getNativeText(getProgramFolder(), program);
    EXPECT_EQ(std::string(native.text8()), std::string(program) + "/registry.classes");
    const bool existed = access(native.text8(), F_OK) == 0;
    std::u16string name = u"VornTest" + std::u16string(1, char16_t(u'A' + getpid() % 26));
    IPtr<FPath> test = value((name + u"\\Sub\\v").c_str());
    ASSERT_TRUE(FRegistry::setString(FRegistry::kClassesRoot, *test, u"machine"));
    EXPECT_EQ(readText(FRegistry::kClassesRoot, *test), u"machine");
    EXPECT_EQ(readText(kUser, *test), u"<none>") << "roots are separate";
    EXPECT_TRUE(FRegistry::deleteKey(FRegistry::kClassesRoot, *key(name.c_str())));
    if (!existed) {
        unlink(native.text8());
        unlink((std::string(native.text8()) + ".lock").c_str());
    }
}

class RegistryBackup : public Registry
{
};

TEST_F(RegistryBackup, WriteKeepsTheOldTextBesideTheValueAndRestorePutsItBack)
{
    IPtr<FPath> v = value(u"Software\\Classes\\.vpr\\V");
    ASSERT_TRUE(FRegistry::setString(kUser, *v, u"old"));
    IPtr<FRegistryBackup> backup = IPtr<FRegistryBackup>::adopt(new FRegistryBackup(u"B"));
    ASSERT_TRUE(backup->write(kUser, *v, ConstString(u"new")));
    EXPECT_EQ(readText(kUser, *v), u"new");
    EXPECT_EQ(readText(kUser, *value(u"Software\\Classes\\.vpr\\B.V")), u"old");
    ASSERT_TRUE(backup->restore(kUser, *v));
    EXPECT_EQ(readText(kUser, *v), u"old");
    EXPECT_EQ(readText(kUser, *value(u"Software\\Classes\\.vpr\\B.V")), u"<none>");
    EXPECT_FALSE(backup->restore(kUser, *v)) << "no backup any more";
}

TEST_F(RegistryBackup, AMissingValueIsBackedUpAsTildesAndRestoredByDeletion)
{
    IPtr<FPath> v = value(u"Software\\Fresh\\V");
    IPtr<FRegistryBackup> backup = IPtr<FRegistryBackup>::adopt(new FRegistryBackup(u"B"));
    ASSERT_TRUE(backup->write(kUser, *v, ConstString(u"new")));
    EXPECT_EQ(readText(kUser, *value(u"Software\\Fresh\\B.V")), u"~~~");
    ASSERT_TRUE(backup->restore(kUser, *v));
    EXPECT_EQ(readText(kUser, *v), u"<none>");
    EXPECT_EQ(FRegistry::countChildren(kUser, *key(u"Software\\Fresh"), true), 0);
}

// A revert that cannot be written leaves value and backup as they were and says so, whether the
// backup holds an old text or the mark of a missing value.
TEST_F(RegistryBackup, RestoreIntoAReadOnlyStoreFails)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* old;
    };
    for (const Case c : {Case{u"Software\\Kept\\V", u"old"}, Case{u"Software\\Missing\\V", nullptr}}) {
        SCOPED_TRACE(c.old ? "old text" : "missing value");
        IPtr<FPath> v = value(c.name);
        if (c.old) {
            ASSERT_TRUE(FRegistry::setString(kUser, *v, c.old));
        }
        IPtr<FRegistryBackup> backup = IPtr<FRegistryBackup>::adopt(new FRegistryBackup(u"B"));
        ASSERT_TRUE(backup->write(kUser, *v, ConstString(u"new")));
        const std::string file = storeFile();
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        EXPECT_FALSE(backup->restore(kUser, *v));
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        EXPECT_EQ(readText(kUser, *v), u"new");
        ASSERT_TRUE(backup->restore(kUser, *v));
        EXPECT_EQ(readText(kUser, *v), c.old ? c.old : u"<none>");
    }
}

TEST_F(RegistryBackup, WritingTheHeldTextChangesNothing)
{
    IPtr<FPath> v = value(u"Software\\Same\\V");
    ASSERT_TRUE(FRegistry::setString(kUser, *v, u"same"));
    IPtr<FRegistryBackup> backup = IPtr<FRegistryBackup>::adopt(new FRegistryBackup(u"B"));
    EXPECT_TRUE(backup->write(kUser, *v, ConstString(u"same")));
    EXPECT_EQ(FRegistry::countChildren(kUser, *key(u"Software\\Same"), true), 1);
}

TEST_F(RegistryBackup, KeyPathsKeepTheBackupInsideTheKey)
{
    IPtr<FPath> k = key(u"Software\\WithDefault");
    ASSERT_TRUE(FRegistry::setString(kUser, *k, u"old default"));
    IPtr<FRegistryBackup> backup = IPtr<FRegistryBackup>::adopt(new FRegistryBackup(u"B"));
    ASSERT_TRUE(backup->write(kUser, *k, ConstString(u"new default")));
    EXPECT_EQ(readText(kUser, *value(u"Software\\WithDefault\\B")), u"old default");
    ASSERT_TRUE(backup->restore(kUser, *k));
    EXPECT_EQ(readText(kUser, *k), u"old default");
}

TEST_F(RegistryBackup, TheBackupPathLiesBesideTheValueOrInsideTheKey)
{
    IPtr<FRegistryBackup> backup = IPtr<FRegistryBackup>::adopt(new FRegistryBackup(u"B"));
    const std::pair<IPtr<FPath>, std::u16string> cases[] = {{value(u"Software\\App\\Mode"), u"Software\\App\\B.Mode"},
                                                            {key(u"Software\\App"), u"Software\\App\\B"}};
    for (const auto& [location, expected] : cases) {
        IPtr<FPath> found = IPtr<FPath>::adopt(backup->getBackupPath(location));
        ASSERT_TRUE(found);
        EXPECT_TRUE(found->isFile());
        String full;
        found->getFullPath(full);
        EXPECT_EQ(std::u16string(full.text16()), expected);
    }
    EXPECT_EQ(backup->getBackupPath(nullptr), nullptr);
}

TEST_F(Registry, ATextOfTheExpandableTypeDoesNotReadAsText)
{
    IPtr<FPath> path = value(u"Software\\Test\\Expand");
    const char16_t data[] = u"%TEMP%";
    ASSERT_EQ(FRegistry::setValue(kUser, *path, data, int32_t(sizeof(data)), 2), int32_t(sizeof(data)));
    String text(ConstString(u"kept"));
    EXPECT_FALSE(FRegistry::getString(kUser, *path, text));
    EXPECT_EQ(std::u16string(text.text16()), u"kept");
    EXPECT_EQ(FRegistry::getValue(kUser, *path, nullptr, 0, 2), 0) << "no room";
}

TEST_F(Registry, ValueTypesAtTheEdgesReadBackAndLeaveTheStoreReadable)
{
    // A type is a 32-bit word of the caller's; the ones with the top bit set come as negative.
    const int32_t types[] = {0, 7, 999999999, 1000000000, INT32_MAX, INT32_MIN, -1, -2};
    IPtr<FPath> kept = value(u"Software\\Test\\Kept");
    ASSERT_TRUE(FRegistry::setString(kUser, *kept, u"kept"));
    for (const int32_t type : types) {
        IPtr<FPath> path = value(u"Software\\Test\\Typed");
        const uint8_t data[] = {1, 2, 3};
        ASSERT_EQ(FRegistry::setValue(kUser, *path, data, 3, type), 3) << type;
        uint8_t read[4] = {};
        EXPECT_EQ(FRegistry::getValue(kUser, *path, read, 4, type), 3) << type;
        EXPECT_EQ(std::vector<uint8_t>(read, read + 3), std::vector<uint8_t>(data, data + 3)) << type;
        EXPECT_EQ(readText(kUser, *kept), u"kept") << type;
    }
}

TEST_F(Registry, NegativeTypesOfEarlierWritersReadBack)
{
    // Earlier writers gave a type with the top bit set as a negative number; such a store reads
    // with the type's word, and a number beyond 32 bits still marks the store damaged: none of
    // its values reads.
    IPtr<FPath> path = value(u"Software\\Test\\Typed");
    IPtr<FPath> other = value(u"Software\\Test\\Other");
    const uint8_t data[] = {1, 2, 3};
    ASSERT_EQ(FRegistry::setValue(kUser, *path, data, 3, 7), 3);
    ASSERT_TRUE(FRegistry::setString(kUser, *other, u"kept"));
    const std::string written = fileContent(storeFile());
    const size_t at = written.find(" 7 010203");
    ASSERT_NE(at, std::string::npos) << written;
    const struct
    {
        const char* text;
        int32_t type;
        bool reads;
    } cases[] = {
        {"-1", -1, true},          {"-2", -2, true},           {"-2147483648", INT32_MIN, true},
        {"-2147483649", 0, false}, {"-0", 0, false},           {"-", 0, false},
        {"--1", 0, false},         {"-99999999999", 0, false},
    };
    for (const auto& c : cases) {
        const std::string content = written.substr(0, at + 1) + c.text + written.substr(at + 2);
        {
            std::ofstream out(storeFile(), std::ios::binary | std::ios::trunc);
            out << content;
        }
        uint8_t read[4] = {};
        if (c.reads) {
            EXPECT_EQ(FRegistry::getValue(kUser, *path, read, 4, c.type), 3) << content;
            EXPECT_EQ(std::vector<uint8_t>(read, read + 3), std::vector<uint8_t>(data, data + 3)) << content;
            EXPECT_TRUE(FRegistry::setString(kUser, *value(u"Software\\Test\\b"), u"2")) << content;
            EXPECT_EQ(FRegistry::getValue(kUser, *path, read, 4, c.type), 3) << "written again: " << content;
        } else {
            EXPECT_EQ(FRegistry::getValue(kUser, *path, read, 4, c.type), 0) << content;
            String text;
            EXPECT_FALSE(FRegistry::getString(kUser, *other, text)) << content;
            EXPECT_EQ(fileContent(storeFile()), content) << content;
        }
    }
}

TEST_F(RegistryBackup, DefaultNameIsTheApplicationNameWithBak)
{
    setApplicationName(ConstString(u"Vorn Test"));
    IPtr<FRegistryBackup> backup = IPtr<FRegistryBackup>::adopt(new FRegistryBackup(u""));
    EXPECT_EQ(std::u16string(backup->getName().text16()), u"Vorn Test.bak");
    IPtr<FRegistryBackup> unnamed = IPtr<FRegistryBackup>::adopt(new FRegistryBackup);
    EXPECT_EQ(std::u16string(unnamed->getName().text16()), u"Vorn Test.bak");
}

TEST_F(RegistryBackup, EntryAppliesAndRevertsThroughABackup)
{
    IPtr<FPath> v = value(u"Software\\Entry\\V");
    ASSERT_TRUE(FRegistry::setString(kUser, *v, u"before"));
    IPtr<FRegistryEntry> entry = IPtr<FRegistryEntry>::adopt(new FRegistryEntry(kUser, v, ConstString(u"wanted")));
    IPtr<FRegistryBackup> backup = IPtr<FRegistryBackup>::adopt(new FRegistryBackup(u"B"));
    EXPECT_FALSE(entry->isApplied());
    ASSERT_TRUE(entry->apply(backup));
    EXPECT_TRUE(entry->isApplied());
    EXPECT_FALSE(entry->revert(nullptr));
    ASSERT_TRUE(entry->revert(backup));
    EXPECT_EQ(readText(kUser, *v), u"before");
    EXPECT_FALSE(entry->isApplied());
    ASSERT_TRUE(entry->apply(nullptr));
    EXPECT_TRUE(entry->isApplied());
    EXPECT_FALSE(IPtr<FRegistryEntry>::adopt(new FRegistryEntry(kUser, v, ConstString(u"Wanted")))->isApplied())
        << "compared case-sensitively";
}

TEST(RegistryClasses, EntryAndBackupAreCatalogued)
{
    for (const char* name : {"FRegistryEntry", "FRegistryBackup"}) {
        FUnknown* made = ClassFactory::instance()->createInstanceByName(name);
        ASSERT_NE(made, nullptr) << name;
        CmObject* object = toCmObject(made);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->className(), name);
        EXPECT_TRUE(object->isTypeOf("CmObject"));
        EXPECT_TRUE(object->isTypeOf("FObject"));
        made->release();
    }
}

} // namespace
} // namespace vorn
