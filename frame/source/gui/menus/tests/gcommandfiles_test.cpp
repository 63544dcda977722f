// Tests of the key-commands files: attribute documents round-trip and keep commands this build
// does not know, damaged and foreign files are refused with their alert and change nothing, the
// old text format with its version rules, macro-commands files, and the alternate key sets.
#include "gui/menus/gcommand.h"

#include "collect/fmemorystream.h"
#include "collect/tests/streamprobe.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/udesktop.h"
#include "gui/controls/upopupwindow.h"
#include "gui/menus/gkeycommand.h"
#include "gui/shell/tests/shelltesting.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorn {
namespace {

using shelltest::kVkReturn;

// Read as binary so that line ends and zero bytes survive a byte-for-byte comparison. A file that
// cannot be opened gives an empty string, so callers that need content check for that.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The string is written by its length, so zero bytes inside it are
// kept.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

class KeyCommandFiles : public shelltest::ShellTest
{
protected:
    // The message of a loaded key set closes before the test's display goes.
    ~KeyCommandFiles() override
    {
        // Other kinds of window are left alone. A test that never had a desktop gets null from
        // peek and has nothing to close.
        CmTypeFilter popups("UPopupWindow");
        if (UDesktop* desktop = UDesktop::peek())
            desktop->cancelWindows(popups);
    }
    // Each call gives a separate manager with the same five commands, four with a key and Nudge/Up
    // without, so an import into one cannot show in another. Tests compare against this state as
    // the defaults.
    IPtr<GCommandManager> makeManager()
    {
        IPtr<GCommandManager> manager = IPtr<GCommandManager>::adopt(new GCommandManager());
        manager->addCommand("Edit", "Cut", ConstString(), UKeyCode(u'x', 0, UModifier::kCtrl));
        manager->addCommand("Edit", "Copy", ConstString(), UKeyCode(u'c', 0, UModifier::kCtrl));
        manager->addCommand("Edit", "Paste", ConstString(), UKeyCode(u'v', 0, UModifier::kCtrl));
        manager->addCommand("Transport", "Start", ConstString(), UKeyCode(0, UKeyType::kEnter, 0));
        manager->addCommand("Nudge", "Up", ConstString(), UKeyCode());
        return manager;
    }
    // Joins the keys with commas in the manager's order. An empty string means the command has no
    // key.
    std::string keysOf(GCommandManager& manager, const char* category, const char* name)
    {
        std::string out;
        for (const UKeyCode& key : manager.getKeys(category, name)) {
            String text;
            key.toString(text, false, false);
            out += (out.empty() ? "" : ",") + std::string(text.text8());
        }
        return out;
    }
    // The full table as text, for comparing whole states.
    std::string table(GCommandManager& manager)
    {
        std::string out;
        for (int32_t i = 0; i < manager.countKeyCommands(); ++i) {
            GKeyCommand* key = manager.getKeyCommand(i);
            out += std::string(String(key->getCategory()).text8()) + "/" + String(key->getName()).text8() + "=" +
                   std::to_string(key->getCode()) + ";";
        }
        return out;
    }
    std::string file(const std::string& name) { return sandbox_.temp().native(name); }
    bool import(GCommandManager& manager, const std::string& path)
    {
        IPtr<FNPath> where = IPtr<FNPath>::adopt(new FNPath(ConstString(path.c_str()), kFile));
        return manager.importKeyCommandsFile(where);
    }
    // The caller's header becomes the third line, after a free line and the line that marks the
    // format. That is where the version stands.
    std::string textFile(const std::string& header, const std::string& lines)
    {
        return "Exported by a sequencer\r\n# Key Commands File\r\n" + header + "\r\n# comment\r\n" + lines;
    }
};

TEST_F(KeyCommandFiles, DocumentRoundTripsExactlyAndKeepsUnknownCommands)
{
    IPtr<GCommandManager> source = makeManager();
    // makeManager does not add this command, so the target below will not know it.
    source->addCommand("Plug-in", "Only Here", ConstString(), UKeyCode(u'p', 0, UModifier::kAlt));
    // Assigning adds a key, so without this Copy would keep Ctrl+C beside the new one. The code
    // kF1 + 3 is F4, hence "Ctrl+Shift+F4" below.
    source->unassignKeys("Edit", "Copy");
    ASSERT_TRUE(source->assignKey("Edit", "Copy", UKeyCode(0, UKeyType::kF1 + 3, UModifier::kCtrl | UModifier::kShift)));
    ASSERT_TRUE(source->writeKeyCommandsFile());
    const std::string written = readFile(sandbox_.settingsFile("Key Commands.xml"));
    ASSERT_FALSE(written.empty());
    // The target writes to the same settings file later, so the source's output is copied aside
    // first and imported from there.
    const std::string path = file("mine.key");
    writeFile(path, written);

    IPtr<GCommandManager> target = makeManager();
    ASSERT_TRUE(import(*target, path));
    EXPECT_EQ(keysOf(*target, "Edit", "Copy"), "Ctrl+Shift+F4");
    EXPECT_EQ(target->countPendingKeys(), 1) << "the plug-in's key waits for its command";
    // Written again, the file is the same byte for byte, the command it does not know included.
    ASSERT_TRUE(target->writeKeyCommandsFile());
    // The command now registers without a key of its own. The file must still match the source's,
    // so the key that waited for it may not be lost on the way.
    target->addCommand("Plug-in", "Only Here", ConstString(), UKeyCode());
    ASSERT_TRUE(target->writeKeyCommandsFile());
    EXPECT_EQ(readFile(sandbox_.settingsFile("Key Commands.xml")), written);
}

TEST_F(KeyCommandFiles, DamagedOrForeignFilesAreRefusedWithTheirAlertAndTheDefaultsStay)
{
    IPtr<GCommandManager> source = makeManager();
    // Makes the document differ from the defaults, so that applying even a part of it would show
    // in the table.
    source->unassignKeys("Edit", "Cut");
    ASSERT_TRUE(source->writeKeyCommandsFile());
    const std::string whole = readFile(sandbox_.settingsFile("Key Commands.xml"));
    // In turn: half of a real document, bytes of no format, the text format without the free line
    // that textFile puts first, and an empty file. The length 12 is given because the literal
    // holds a zero byte: its 11 characters and the closing zero are all written.
    const std::string cases[] = {
        whole.substr(0, whole.size() / 2),
        std::string("\x01\x02garbage\x00\xff", 12),
        "# Key Commands File\n# Version: 1.1\n\"Edit\" \"Cut\" \"Ctrl+K\"\n",
        "",
    };
    for (const std::string& content : cases) {
        IPtr<GCommandManager> target = makeManager();
        const std::string before = table(*target);
        const std::string path = file("damaged.key");
        writeFile(path, content);
        // Queued before the import because the alert opens inside that call and needs a key
        // waiting to close it. An empty queue afterwards proves that the alert came.
        pressKey(kVkReturn);
        EXPECT_FALSE(import(*target, path)) << content.size();
        EXPECT_EQ(display().countPendingEvents(), 0) << "the alert took the key that answers it";
        EXPECT_EQ(table(*target), before) << content.size();
    }
    IPtr<GCommandManager> target = makeManager();
    pressKey(kVkReturn);
    EXPECT_FALSE(import(*target, file("missing.key")));
    // The queue was empty before this press, so the 2 are the whole press, untouched by any alert.
    EXPECT_EQ(display().countPendingEvents(), 2) << "a file that cannot be opened shows no alert";
}

TEST_F(KeyCommandFiles, TextFormatVersionsAreCheckedBeforeAnyKeyChanges)
{
    struct Case
    {
        const char* header;
        bool accepted;
    };
    // Versions 1.0 and 1.1 are accepted. A newer one, zero, a version line without a number and a
    // header without a version are refused.
    const Case cases[] = {{"# Version: 1.1", true}, {"# Version: 1.0", true}, {"# Version: 1.2", false},
                          {"# Version: 0", false},  {"# Version:", false},    {"# Other", false}};
    for (const Case& c : cases) {
        IPtr<GCommandManager> target = makeManager();
        const std::string before = table(*target);
        const std::string path = file("old.key");
        // The fields are parted by tabs here, by commas or spaces in the next test; all three
        // forms have to be read.
        writeFile(path, textFile(c.header, "\"Edit\"\t\"Cut\"\t\"Ctrl+K\"\r\n"));
        if (!c.accepted)
            pressKey(kVkReturn);
        EXPECT_EQ(import(*target, path), c.accepted) << c.header;
        EXPECT_EQ(display().countPendingEvents(), 0) << c.header;
        if (c.accepted)
            EXPECT_EQ(keysOf(*target, "Edit", "Cut"), "Ctrl+K") << c.header;
        else
            EXPECT_EQ(table(*target), before) << c.header;
    }
}

TEST_F(KeyCommandFiles, TextFormatClearsTheTableAndTheLastLineOfAKeyWins)
{
    IPtr<GCommandManager> target = makeManager();
    const std::string path = file("old.key");
    // Cut and Paste both ask for F2 and the later line takes it, so Paste ends with F2 and Cut
    // with nothing. Nudge/Up ends empty although its line has Shift and the later Start line does
    // not. The unknown command in front must not stop the rest.
    writeFile(path, textFile("# Version: 1.0",
                             "\"Unknown\", \"Command\", \"F9\"\r\n"
                             "\"Edit\", \"Copy\", \"/\"\r\n"
                             "\"Edit\", \"Cut\", \"F2\"\r\n"
                             "\"Edit\", \"Paste\", \"F2\"\r\n"
                             "\"Nudge\", \"Up\", \"Shift+Up Arrow\"\r\n"
                             "\"Transport\", \"Start\", \"Up Arrow\"\r\n"));
    ASSERT_TRUE(import(*target, path));
    // In version 1.0 a bare "/" means the key on the number pad. The same text under 1.1 below
    // gives the plain "/".
    EXPECT_EQ(keysOf(*target, "Edit", "Copy"), "Pad /");
    // Empty for two reasons: the default Ctrl+X went when the table was cleared, and F2 went to
    // Paste.
    EXPECT_EQ(keysOf(*target, "Edit", "Cut"), "");
    EXPECT_EQ(keysOf(*target, "Edit", "Paste"), "F2");
    EXPECT_EQ(keysOf(*target, "Nudge", "Up"), "");
    EXPECT_EQ(keysOf(*target, "Transport", "Start"), "Up Arrow");

    IPtr<GCommandManager> newer = makeManager();
    writeFile(path, textFile("# Version: 1.1", "\"Edit\" \"Copy\" \"/\"\n"));
    ASSERT_TRUE(import(*newer, path));
    EXPECT_EQ(keysOf(*newer, "Edit", "Copy"), "/");
    EXPECT_EQ(keysOf(*newer, "Edit", "Cut"), "") << "a file with one known command clears the others";

    IPtr<GCommandManager> untouched = makeManager();
    const std::string before = table(*untouched);
    writeFile(path, textFile("# Version: 1.1", "\"Nobody\" \"Knows\" \"F3\"\n"));
    // The import succeeds, yet a file in which no command is known must not clear the table, in
    // contrast to the one above.
    EXPECT_TRUE(import(*untouched, path));
    EXPECT_EQ(table(*untouched), before);
}

// A memory stream that counts the reads asked of it.
class CountingStream : public FMemoryStream
{
public:
    int64_t readRaw(void* buffer, int64_t size) override
    {
        // Counts the calls, not the bytes, and then reads as usual.
        ++reads;
        return FMemoryStream::readRaw(buffer, size);
    }
    int32_t reads = 0;

protected:
    // The protected destructor rules out a stream on the stack; it has to be made with new and
    // held by an IPtr.
    ~CountingStream() override = default;
};

TEST_F(KeyCommandFiles, TextFormatIsReadInBlocksNotByteByByte)
{
    std::string lines;
    for (int32_t i = 0; i < 400; ++i)
        lines += "\"Unknown\" \"Command " + std::to_string(i) + "\" \"F9\"\r\n";
    // The one known command stands last, so finding its key proves that the reading went through
    // all the blocks.
    lines += "\"Edit\" \"Cut\" \"Ctrl+K\"\r\n";
    const std::string text = textFile("# Version: 1.1", lines);
    auto stream = IPtr<CountingStream>::adopt(new CountingStream);
    ASSERT_EQ(stream->writeRaw(text.data(), int64_t(text.size())), int64_t(text.size()));
    // Writing left the position at the end, where an import would find nothing to read.
    stream->rewind();
    IPtr<GCommandManager> target = makeManager();
    ASSERT_TRUE(target->importKeyCommandsFromStream(*stream, false));
    EXPECT_EQ(keysOf(*target, "Edit", "Cut"), "Ctrl+K");
    // The text is about 12,000 bytes long. Reading byte by byte would take about as many calls,
    // against the 12 allowed here.
    EXPECT_LE(stream->reads, 12) << "bytes: " << text.size();
}

TEST_F(KeyCommandFiles, ATextFileWhoseReadFailsChangesNoKey)
{
    const std::string head = textFile("# Version: 1.1", "");
    const std::string cut = "\"Edit\" \"Cut\" \"F2\"\r\n";
    const std::string copy = "\"Edit\" \"Copy\" \"F3\"\r\n";
    // The last six bytes are the quoted F3 and the line end, so size - 6 cuts off the key itself
    // and size - 1 just the final newline. A failure between the two lines is the trickiest: what
    // was read up to there looks like a complete file with one assignment.
    const std::string text = head + cut + copy;
    // Within the first assignment, between the two, within the last one, before its line end.
    for (const size_t failFrom : {head.size() + 5, head.size() + cut.size(), text.size() - 6, text.size() - 1}) {
        SCOPED_TRACE(failFrom);
        IPtr<FailingFromStream> stream = newFailingFromStream(text, int64_t(failFrom));
        ASSERT_NE(stream, nullptr);
        IPtr<GCommandManager> target = makeManager();
        // Cut has Ctrl+X and Copy Ctrl+C here, so a cleared table would show as well as an
        // assigned F2.
        const std::string before = table(*target);
        EXPECT_FALSE(target->importKeyCommandsFromStream(*stream, false));
        EXPECT_EQ(table(*target), before);
    }
    // The same stream with its failing point past the last byte, so no read fails. It shows that
    // the refusals above came from the failures and not from the text.
    IPtr<FailingFromStream> whole = newFailingFromStream(text, int64_t(text.size()));
    ASSERT_NE(whole, nullptr);
    IPtr<GCommandManager> target = makeManager();
    EXPECT_TRUE(target->importKeyCommandsFromStream(*whole, false));
    EXPECT_EQ(keysOf(*target, "Edit", "Copy"), "F3");
}

// A memory stream that reads as a file that changes under it once it is read again from a
// point past its start: from a byte on the reads fail, or the file ends there, or it reads as
// the rewritten text of the same length.
class ChangedOnRereadStream : public FMemoryStream
{
public:
    enum Change
    {
        kFails,
        kEnds,
        kRewritten
    };
    // The rewritten text matters for kRewritten alone, and the point of change for the other two.
    ChangedOnRereadStream(int64_t changeFrom, Change change, std::string rewritten = std::string())
        : changeFrom_(changeFrom), change_(change), rewritten_(std::move(rewritten))
    {
    }
    int64_t seek(int64_t position, int32_t mode) override
    {
        // Going to the start does not count, so the rewind in the test and the whole first reading
        // see the text as written. A seek to an absolute position past the start switches the
        // change on for good.
        if (mode == kSeekSet && position > 0)
            reread_ = true;
        return FMemoryStream::seek(position, mode);
    }
    int64_t readRaw(void* buffer, int64_t size) override
    {
        if (!reread_)
            return FMemoryStream::readRaw(buffer, size);
        if (change_ == kRewritten) {
            // Both texts share one position: the bytes come from the rewritten text at the place
            // where the memory stream stands.
            const int64_t at = tell();
            // Limits the read to what is left of the text, giving 0 at its end and never more than
            // was asked.
            const int64_t count = std::clamp<int64_t>(int64_t(rewritten_.size()) - at, 0, size);
            std::copy_n(rewritten_.data() + at, count, static_cast<char*>(buffer));
            // The copy did not move the stream, so its position is advanced here. The base class
            // is called directly to stay clear of the override above.
            FMemoryStream::seek(at + count, kSeekSet);
            return count;
        }
        // The bytes left before the point of change. With the change at 100, the position at 90
        // and 20 bytes asked, room is 10: those 10 are read in both cases, and kFails also marks
        // the stream as failed.
        const int64_t room = std::max<int64_t>(0, changeFrom_ - tell());
        if (size > room && change_ == kFails)
            readFailed_ = true;
        return FMemoryStream::readRaw(buffer, std::min(size, room));
    }
    // A short read looks the same for a failure and for an end of file, so this is where the two
    // differ. Once set, the failure stays.
    bool isOk() const override { return !readFailed_ && FMemoryStream::isOk(); }

protected:
    ~ChangedOnRereadStream() override = default;

private:
    int64_t changeFrom_;
    Change change_;
    std::string rewritten_;
    bool reread_ = false;
    bool readFailed_ = false;
};

TEST_F(KeyCommandFiles, ATextFileThatChangesWhileItIsReadAgainChangesNoKey)
{
    // Longer than a read block, so that the second reading goes back to the file.
    const auto fileWith = [this](const char* cutKey) {
        // The Cut line stands at the front and the Copy line at the very end, so the point of
        // change halfway through falls among the unknown commands between them.
        std::string lines = std::string("\"Edit\" \"Cut\" \"") + cutKey + "\"\r\n";
        // These lines bring the text to about 48,600 bytes, well above the 32 KB checked below.
        for (int32_t i = 0; i < 1600; ++i)
            lines += "\"Unknown\" \"Command " + std::to_string(i) + "\" \"F9\"\r\n";
        lines += "\"Edit\" \"Copy\" \"F3\"\r\n";
        return textFile("# Version: 1.1", lines);
    };
    const std::string text = fileWith("F2");
    // Rewritten to exactly its length: only what is read again differs.
    const std::string rewritten = fileWith("F4");
    ASSERT_GT(text.size(), size_t(32 * 1024));
    // F2 and F4 are equally long, so the length cannot give the rewriting away; the importer has
    // to notice that the content differs.
    ASSERT_EQ(rewritten.size(), text.size());
    const struct
    {
        const char* name;
        ChangedOnRereadStream::Change change;
    } cases[] = {
        {"a read fails", ChangedOnRereadStream::kFails},
        {"the file got shorter", ChangedOnRereadStream::kEnds},
        {"the file was rewritten to its length", ChangedOnRereadStream::kRewritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The change starts near byte 24,300. By then a second reading has already passed the
        // valid Cut line, whose key must not be left assigned.
        auto stream =
            IPtr<ChangedOnRereadStream>::adopt(new ChangedOnRereadStream(int64_t(text.size() / 2), c.change, rewritten));
        ASSERT_EQ(stream->writeRaw(text.data(), int64_t(text.size())), int64_t(text.size()));
        stream->rewind();
        IPtr<GCommandManager> target = makeManager();
        const std::string before = table(*target);
        EXPECT_FALSE(target->importKeyCommandsFromStream(*stream, false));
        EXPECT_EQ(table(*target), before);
    }
}

TEST_F(KeyCommandFiles, AlternateSetsCycleAndAnEmptyFolderTogglesNothing)
{
    IPtr<GCommandManager> manager = makeManager();
    // The folder of alternate sets does not exist yet, so there is nothing to load.
    EXPECT_FALSE(manager->loadNextAlternateSet());
    IPtr<GAction> toggle = IPtr<GAction>::adopt(new GAction("Options", "Toggle Alternate Key Commands"));
    FMessage ask("CanInterpret");
    ask.setObject("Action", toggle, false);
    // The manager says it can interpret the command even with no set to load. Running it then
    // answers -1.
    EXPECT_EQ(manager->notify(&ask), 1);
    FMessage run("Interpret");
    run.setObject("Action", toggle, false);
    EXPECT_EQ(manager->notify(&run), -1);

    const std::string folder = sandbox_.settingsFile("Alt_Keycommands");
    std::filesystem::create_directories(folder);
    for (const char* key : {"F5", "F6"}) {
        IPtr<GCommandManager> writer = makeManager();
        // Clears the default Ctrl+X, so that each set gives Cut exactly one key, F5 or F6.
        writer->unassignKeys("Edit", "Cut");
        UKeyCode code;
        code.fromString(ConstString(key), false);
        ASSERT_TRUE(writer->assignKey("Edit", "Cut", code));
        ASSERT_TRUE(writer->writeKeyCommandsFile());
        // Both writers use the same settings file, so each result has to be copied into the folder
        // before the next one overwrites it.
        writeFile(folder + "/" + key + ".xml", readFile(sandbox_.settingsFile("Key Commands.xml")));
    }
    writeFile(folder + "/notes.txt", "not a key set");
    // The two key sets count and the text file beside them does not.
    ASSERT_EQ(GCommandManager::collectAlternateSets().size(), 2u);
    std::vector<std::string> seen;
    // Three loads over two sets: the third must come round to the first again. Which of the two
    // comes first is left open.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(manager->loadNextAlternateSet());
        seen.push_back(keysOf(*manager, "Edit", "Cut"));
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);
}

TEST_F(KeyCommandFiles, AlternateSetsStandByNameWhateverOrderTheFolderListsThemIn)
{
    const std::string folder = sandbox_.settingsFile("Alt_Keycommands");
    std::filesystem::create_directories(folder);
    for (const char* name : {"Studio", "laptop", "Mixing", "editing", "Zoom", "Backup", "tracking", "Live"})
        writeFile(folder + "/" + name + ".xml", "<KeyCommands/>");
    std::string names;
    for (const IPtr<FPath>& set : GCommandManager::collectAlternateSets())
        names += (names.empty() ? "" : ",") + std::string(GCommandManager::getAlternateSetName(set).text8());
    // The order ignores case. By plain character codes the capitals would come first, with Live,
    // Mixing, Studio and Zoom all before editing. The names are shown without their extension.
    EXPECT_EQ(names, "Backup,editing,laptop,Live,Mixing,Studio,tracking,Zoom");
}

TEST_F(KeyCommandFiles, LoadingTheNextAlternateSetSaysWhichSetWasLoaded)
{
    const std::string folder = sandbox_.settingsFile("Alt_Keycommands");
    std::filesystem::create_directories(folder);
    IPtr<GCommandManager> writer = makeManager();
    ASSERT_TRUE(writer->writeKeyCommandsFile());
    writeFile(folder + "/Laptop.xml", readFile(sandbox_.settingsFile("Key Commands.xml")));
    // The popup's one view carries the text; null when no popup message is open.
    auto shownMessage = []() -> UView* {
        for (UWindow* window : UDesktop::instance()->getWindows())
            if (window->isTypeOf("UPopupWindow", true))
                return window->getFirstSubView();
        return nullptr;
    };
    IPtr<GCommandManager> manager = makeManager();
    // The folder holds this one set, so it is also the next one when the sets are cycled again
    // below.
    ASSERT_TRUE(manager->loadNextAlternateSet());
    UView* shown = shownMessage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::string(String(shown->getName()).text8()), "'Laptop' Key Commands Loaded");
    ASSERT_NE(shown->getWindow(), nullptr);
    EXPECT_TRUE(static_cast<UPopupWindow*>(shown->getWindow())->isTimeoutRunning()) << "it closes itself";
    // Closed by hand, because a first message still open would be found by the last check and
    // taken for a new one.
    static_cast<UPopupWindow*>(shown->getWindow())->cancel();
    // The same file now ends inside its first tag, so the set is still listed but cannot be read.
    writeFile(folder + "/Laptop.xml", "<KeyCommands");
    // The call still answers true, so its result alone does not tell whether the keys were loaded.
    // The popup that stays away is what shows it.
    ASSERT_TRUE(manager->loadNextAlternateSet());
    EXPECT_EQ(shownMessage(), nullptr) << "a set that cannot be read is not reported loaded";
}

} // namespace
} // namespace vorn
