// Tests of the file-system monitor on a temporary folder: shared watches, additions, removals,
// renames, moves in and out, sub-trees, ignore patterns, delivery on the delivering thread and
// the bounded stop of the monitor thread.
#include "storage/ffilesystemmonitor.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/wildcard.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"

#include "addressspacelimit.h"
#include "repeatedinterrupts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

// The generous limit within which a change must arrive.
constexpr auto kArrivalLimit = std::chrono::seconds(10);

// True only while pumpUntil() runs a delivery pass. Listener checks it on each call, so a change
// handed over from the monitor's own thread, or during a bare deliverPostedMessages() call, fails
// the test.
bool gDelivering = false;

// Runs delivery passes (as the GUI thread's idle does) until the condition holds or the limit
// has passed; answers the condition.
bool pumpUntil(const std::function<bool()>& condition)
{
    // The steady clock does not jump when the system time is set, so the limit stays ten seconds
    // of real waiting.
    const auto end = std::chrono::steady_clock::now() + kArrivalLimit;
    for (;;) {
        gDelivering = true;
        FMessenger::instance()->deliverPostedMessages();
        gDelivering = false;
        // The condition is asked before the clock, so at least one delivery pass and one check
        // take place, and a change that arrives in the last pass still counts.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// One change kept as text. Copies are taken while the listener is told, so a test can compare them
// later without holding on to the change or its paths.
struct Seen
{
    int32_t kind;
    std::string path;
    std::string oldPath;
    std::string watched;
};

std::string textOf(const FPath* path)
{
    // A path the change does not carry becomes empty text, so textOf() can be called on the old
    // path of any kind of change.
    if (!path)
        return "";
    String text;
    path->getFullPath(text);
    return text.text8();
}

// The full text of a native entry, as the monitor reports it.
std::string portable(const std::string& native)
{
    // Turns "/tmp/x/a.txt" into "\tmp\x\a.txt". The mapping is not reversible: a file named "a\b"
    // and an entry b in a folder a give the same text, so tests of such names must compare native
    // bytes instead.
    std::string text = native;
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

// Records what the monitor tells it and checks on each call that it is told inside a delivery pass
// and on the thread that made the listener. Tests hold it as a local variable, and the monitor is
// given its bare address, so it must be removed, or the monitor destroyed, before a later delivery
// pass could reach it.
class Listener : public IFileSystemListener
{
public:
    void onFileSystemChange(FileSystemChange* change) override
    {
        EXPECT_TRUE(gDelivering) << "told outside a delivery pass";
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        // The record is made before onChange runs, so a callback that removes listeners or
        // inspects the change cannot lose the entry.
        seen.push_back({change->getKind(), textOf(change->getPath()), textOf(change->getOldPath()),
                        textOf(change->getWatchedPath())});
        if (onChange)
            onChange(change);
    }

    // Looks at the new path only, not at the kind or the old path: an addition, a rename to this
    // name and a removal all satisfy it. Tests that care about the kind read seen directly.
    bool sawPath(const std::string& native) const
    {
        for (const Seen& s : seen)
            if (s.path == portable(native))
                return true;
        return false;
    }

    // Taken when the listener is constructed, which makes the constructing thread the one on which
    // changes are expected.
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<Seen> seen;
    std::function<void(FileSystemChange*)> onChange;
};

// Gives each test its own monitor and temporary folder, so counts of watched folders and the
// running state start from nothing and do not depend on FNMonitor::instance().
class FNMonitorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The order matters. Several tests leave their local listeners registered, and those are
        // gone by now; destroying the monitor first cancels its queued changes, so the pass after
        // it cannot call a dead listener. It also ends the monitor before the temporary folder,
        // which as the later member is destroyed first.
        monitor.reset();
        FMessenger::instance()->deliverPostedMessages();
    }

    IPtr<FNMonitor> monitor = IPtr<FNMonitor>::adopt(new FNMonitor);
    TempFolder temp;
};

TEST_F(FNMonitorTest, TwoListenersOnOneFolderShareOneWatchUntilTheLastLeaves)
{
    Listener first, second;
    auto folder = temp.folder();
    // Each temp.folder() call is separate, so the count of one below shows that folders are
    // matched by the path they name. The first listener is later removed through its folder, the
    // second with a null folder, which stands for wherever it is registered.
    ASSERT_TRUE(monitor->addListener(&first, folder, 0));
    ASSERT_TRUE(monitor->addListener(&second, temp.folder(), 0));
    EXPECT_EQ(monitor->countWatchedFolders(), 1);
    EXPECT_TRUE(monitor->isRunning());

    EXPECT_TRUE(monitor->removeListener(&first, folder));
    EXPECT_EQ(monitor->countWatchedFolders(), 1);
    EXPECT_TRUE(monitor->isRunning());
    // Written after the first listener has left: the change must still reach the second, which
    // shows that the shared watch was not dropped along with the first registration.
    temp.write("still.txt", "x");
    ASSERT_TRUE(pumpUntil([&] { return second.sawPath(temp.native("still.txt")); }));
    EXPECT_TRUE(first.seen.empty());

    EXPECT_TRUE(monitor->removeListener(&second, nullptr));
    EXPECT_EQ(monitor->countWatchedFolders(), 0);
    EXPECT_FALSE(monitor->isRunning());
    // Nothing is registered any more, so the same call that succeeded before now answers false.
    EXPECT_FALSE(monitor->removeListener(&second, nullptr));
}

// A watched folder removed and made again (a clean-up in a file manager, another program
// replacing it): a listener that registers for it afterwards hears the new folder's changes,
// also those below it when it watches the sub-tree.
TEST_F(FNMonitorTest, AListenerOfAFolderMadeAgainHearsTheNewFolder)
{
    // Runs once for the folder alone and once with its sub-tree; the second round writes into Sub,
    // which is made anew together with its parent.
    for (const int32_t flags : {0, int32_t(kWatchSubtree)}) {
        SCOPED_TRACE(flags);
        IPtr<FNMonitor> own = IPtr<FNMonitor>::adopt(new FNMonitor);
        temp.makeFolder("Presets");
        Listener first, second;
        ASSERT_TRUE(own->addListener(&first, temp.folder("Presets"), flags));
        // The first listener stays registered while its folder goes. The folder made next has the
        // same path but is another folder to the system, so the second registration must not
        // simply join the watch of the old one.
        std::filesystem::remove_all(temp.native("Presets"));
        temp.makeFolder("Presets");
        temp.makeFolder("Presets/Sub");
        ASSERT_TRUE(own->addListener(&second, temp.folder("Presets"), flags));
        const std::string made = flags ? "Presets/Sub/new.xml" : "Presets/new.xml";
        temp.write(made, "x");
        EXPECT_TRUE(pumpUntil([&] { return second.sawPath(temp.native(made)); }));
        // The listeners are declared after this monitor and would be destroyed before it, and
        // TearDown() knows only the fixture's monitor. So the round itself removes both, destroys
        // the monitor and empties the message queue before they go out of scope.
        own->removeListener(&first, nullptr);
        own->removeListener(&second, nullptr);
        own.reset();
        FMessenger::instance()->deliverPostedMessages();
        std::filesystem::remove_all(temp.native("Presets"));
    }
}

// Folders whose names differ only in case are two folders here: each has its own watch and
// its listener hears only its changes.
TEST_F(FNMonitorTest, FoldersWhoseNamesDifferOnlyInCaseAreWatchedApart)
{
    // Needs a temporary folder on a case-sensitive file system; elsewhere both names would mean
    // one folder and the count of two could not be reached.
    temp.makeFolder("Takes");
    temp.makeFolder("takes");
    Listener upper, lower;
    ASSERT_TRUE(monitor->addListener(&upper, temp.folder("Takes"), 0));
    ASSERT_TRUE(monitor->addListener(&lower, temp.folder("takes"), 0));
    EXPECT_EQ(monitor->countWatchedFolders(), 2);
    temp.write("takes/low.txt", "x");
    temp.write("Takes/up.txt", "x");
    ASSERT_TRUE(pumpUntil([&] { return lower.sawPath(temp.native("takes/low.txt")); }));
    ASSERT_TRUE(pumpUntil([&] { return upper.sawPath(temp.native("Takes/up.txt")); }));
    // Meaningful only after both waits: by now each change has been delivered to its own listener,
    // so one sent to the wrong listener as well would be on record.
    EXPECT_FALSE(upper.sawPath(temp.native("takes/low.txt")));
    EXPECT_FALSE(lower.sawPath(temp.native("Takes/up.txt")));
    EXPECT_TRUE(monitor->removeListener(&lower, temp.folder("takes")));
    EXPECT_EQ(monitor->countWatchedFolders(), 1);
    // The answer is left unchecked on purpose of the count after it: what matters is that "TAKES"
    // did not end the watch of "Takes".
    monitor->removeListener(&upper, temp.folder("TAKES"));
    EXPECT_EQ(monitor->countWatchedFolders(), 1) << "another case names no watched folder";
    EXPECT_TRUE(monitor->removeListener(&upper, nullptr));
}

TEST_F(FNMonitorTest, RefusesMissingFoldersFilesAndNullArguments)
{
    Listener listener;
    temp.write("plain.txt", "x");
    EXPECT_FALSE(monitor->addListener(&listener, temp.folder("missing"), 0));
    EXPECT_FALSE(monitor->addListener(&listener, temp.path("plain.txt"), 0));
    EXPECT_FALSE(monitor->addListener(&listener, nullptr, 0));
    EXPECT_FALSE(monitor->addListener(nullptr, temp.folder(), 0));
    // The text names a folder that normally exists, so the refusal here is about the path object,
    // a plain FPath, and not about a missing folder.
    auto plain = IPtr<FPath>::adopt(new FPath(ConstString(u"\\tmp"), kFolder));
    EXPECT_FALSE(monitor->addListener(&listener, plain, 0));
    // Refused registrations must leave no trace: no folder is counted and no thread was started
    // for them.
    EXPECT_EQ(monitor->countWatchedFolders(), 0);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_FALSE(monitor->removeListener(&listener, nullptr));
}

TEST_F(FNMonitorTest, AddRenameRemoveArriveInOrderOnTheDeliveringThread)
{
    Listener listener;
    ASSERT_TRUE(monitor->addListener(&listener, temp.folder(), 0));
    // All three operations are finished before the first delivery pass. When the addition of
    // take.wav is told, the file no longer exists, so each change must carry the names of its own
    // moment and not be worked out from the present state of the folder.
    temp.write("take.wav", "data");
    ASSERT_EQ(std::rename(temp.native("take.wav").c_str(), temp.native("renamed.wav").c_str()), 0);
    ASSERT_EQ(std::remove(temp.native("renamed.wav").c_str()), 0);
    ASSERT_TRUE(pumpUntil([&] { return listener.seen.size() >= 3; }));

    // The wait ends at three or more, this demands exactly three: writing the content of take.wav
    // must not add a change of its own, and the rename must arrive as one change rather than as a
    // removal and an addition.
    ASSERT_EQ(listener.seen.size(), 3u);
    EXPECT_EQ(listener.seen[0].kind, FileSystemChange::kAdded);
    EXPECT_EQ(listener.seen[0].path, portable(temp.native("take.wav")));
    EXPECT_EQ(listener.seen[1].kind, FileSystemChange::kRenamed);
    EXPECT_EQ(listener.seen[1].path, portable(temp.native("renamed.wav")));
    EXPECT_EQ(listener.seen[1].oldPath, portable(temp.native("take.wav")));
    EXPECT_EQ(listener.seen[2].kind, FileSystemChange::kRemoved);
    EXPECT_EQ(listener.seen[2].path, portable(temp.native("renamed.wav")));
    for (const Seen& s : listener.seen)
        EXPECT_EQ(s.watched, portable(temp.native()));
}

TEST_F(FNMonitorTest, ANewFileIsReportedByItsOwnBytesWhereItsNameIsNoUtf8)
{
    // Latin-1 names, as an older disk or a camera writes them, and a backslash, which is no separator here.
    const std::set<std::string> names = {"caf\xE9.wav", "\xC4nderung \xFF.wav", "a\\b.wav"};
    Listener listener;
    std::set<std::string> reported;
    // Compares native bytes, because the text form cannot tell these names apart reliably:
    // portable() would turn a separator into the same character that "a\b.wav" holds. A path that
    // is no FNPath, or gives no native text, is not recorded, so the wait below runs out and the
    // test fails.
    listener.onChange = [&](FileSystemChange* change) {
        const auto* path = dynamic_cast<const FNPath*>(change->getPath());
        char native[FNFileSystem::kNativeTextSize];
        if (change->getKind() == FileSystemChange::kAdded && path && FNFileSystem::getNativeText(*path, native))
            reported.insert(native);
    };
    ASSERT_TRUE(monitor->addListener(&listener, temp.folder(), 0));
    std::set<std::string> expected;
    for (const std::string& name : names) {
        temp.write(name, "data");
        expected.insert(temp.native(name));
    }
    // Sets are compared, so the order in which the three files are reported does not matter, and a
    // name reported twice counts once.
    ASSERT_TRUE(pumpUntil([&] { return reported.size() >= names.size(); }));
    EXPECT_EQ(reported, expected);
}

TEST_F(FNMonitorTest, MovesOutOfAndIntoTheFolderAreRemovalsAndAdditions)
{
    temp.makeFolder("watched");
    temp.makeFolder("outside");
    temp.write("watched/leaving.txt", "x");
    temp.write("outside/arriving.txt", "x");
    Listener listener;
    ASSERT_TRUE(monitor->addListener(&listener, temp.folder("watched"), 0));

    ASSERT_EQ(std::rename(temp.native("watched/leaving.txt").c_str(), temp.native("outside/left.txt").c_str()), 0);
    // Waiting for the removal before the next move fixes the order of the two records, which the
    // checks by index below rely on.
    ASSERT_TRUE(pumpUntil([&] { return listener.seen.size() >= 1; }));
    ASSERT_EQ(std::rename(temp.native("outside/arriving.txt").c_str(), temp.native("watched/arrived.txt").c_str()), 0);
    ASSERT_TRUE(pumpUntil([&] { return listener.seen.size() >= 2; }));

    EXPECT_EQ(listener.seen[0].kind, FileSystemChange::kRemoved);
    EXPECT_EQ(listener.seen[0].path, portable(temp.native("watched/leaving.txt")));
    EXPECT_EQ(listener.seen[1].kind, FileSystemChange::kAdded);
    EXPECT_EQ(listener.seen[1].path, portable(temp.native("watched/arrived.txt")));
}

// A name moved out waits a moment for its new name before it counts as removed. Signals that keep
// interrupting the monitor's thread (a profiling timer) must not keep that moment from ending.
TEST_F(FNMonitorTest, AMoveOutIsReportedWhileSignalsKeepInterruptingTheMonitorsWait)
{
    temp.makeFolder("watched");
    temp.makeFolder("outside");
    temp.write("watched/leaving.txt", "x");
    Listener listener;
    ASSERT_TRUE(monitor->addListener(&listener, temp.folder("watched"), 0));
    // Linux keeps at most 15 characters of a thread's name, and this is the 15-character beginning
    // of the monitor's. The lookup must follow addListener(), since the thread starts with the
    // first watched folder.
    const pid_t monitorThread = testing::RepeatedInterrupts::threadNamed("File system mon");
    ASSERT_NE(monitorThread, 0);
    // An interruption comes every millisecond. A wait that began again with its full length after
    // each one would never run out, and the file moved away would never be reported as removed.
    testing::RepeatedInterrupts interrupts(monitorThread, std::chrono::milliseconds(1));
    ASSERT_TRUE(interrupts.isInstalled());

    ASSERT_EQ(std::rename(temp.native("watched/leaving.txt").c_str(), temp.native("outside/left.txt").c_str()), 0);
    EXPECT_TRUE(pumpUntil([&] { return !listener.seen.empty(); })) << "each interruption started the wait anew";
    interrupts.stop();
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].kind, FileSystemChange::kRemoved);
    EXPECT_EQ(listener.seen[0].path, portable(temp.native("watched/leaving.txt")));
}

TEST_F(FNMonitorTest, FoldersAreReportedAsFolders)
{
    Listener listener;
    ASSERT_TRUE(monitor->addListener(&listener, temp.folder(), 0));
    temp.makeFolder("made");
    ASSERT_TRUE(pumpUntil([&] { return !listener.seen.empty(); }));
    EXPECT_EQ(listener.seen[0].kind, FileSystemChange::kAdded);
    // The path of a folder is compared in the same form as that of a file, without a separator at
    // its end.
    EXPECT_EQ(listener.seen[0].path, portable(temp.native("made")));
}

TEST_F(FNMonitorTest, SubtreeWatchesReachExistingAndNewSubfolders)
{
    temp.makeFolder("a");
    temp.makeFolder("a/b");
    Listener deep, flat;
    ASSERT_TRUE(monitor->addListener(&deep, temp.folder(), kWatchSubtree));
    // This folder lies inside the tree that deep already watches, so the two registrations
    // overlap: changes in it must reach both listeners, each within its own depth.
    temp.makeFolder("flat");
    ASSERT_TRUE(monitor->addListener(&flat, temp.folder("flat"), 0));

    temp.write("a/b/old.txt", "x");
    ASSERT_TRUE(pumpUntil([&] { return deep.sawPath(temp.native("a/b/old.txt")); }));

    temp.makeFolder("a/new");
    // Waits until the new folder has been reported before writing into it; the case of content
    // that is there earlier has a test of its own.
    ASSERT_TRUE(pumpUntil([&] { return deep.sawPath(temp.native("a/new")); }));
    temp.write("a/new/inside.txt", "x");
    ASSERT_TRUE(pumpUntil([&] { return deep.sawPath(temp.native("a/new/inside.txt")); }));

    // A renamed subfolder is followed under its new name.
    ASSERT_EQ(std::rename(temp.native("a/new").c_str(), temp.native("a/moved").c_str()), 0);
    temp.write("a/moved/later.txt", "x");
    ASSERT_TRUE(pumpUntil([&] { return deep.sawPath(temp.native("a/moved/later.txt")); }));
    EXPECT_FALSE(deep.sawPath(temp.native("a/new/later.txt")));

    // The flat listener of a folder inside the tree sees its own folder only.
    temp.makeFolder("flat/sub");
    ASSERT_TRUE(pumpUntil([&] { return flat.sawPath(temp.native("flat/sub")); }));
    temp.write("flat/sub/deep.txt", "x");
    // Written after deep.txt, so once the marker has arrived, a change of the deeper file would
    // have arrived too. This makes the check that flat did not see it more than a matter of
    // timing.
    temp.write("flat/marker.txt", "x");
    ASSERT_TRUE(pumpUntil([&] { return flat.sawPath(temp.native("flat/marker.txt")); }));
    EXPECT_FALSE(flat.sawPath(temp.native("flat/sub/deep.txt")));
    ASSERT_TRUE(pumpUntil([&] { return deep.sawPath(temp.native("flat/sub/deep.txt")); }));
}

TEST_F(FNMonitorTest, WhatANewFolderInASubtreeHeldBeforeItsWatchIsReportedAsAdded)
{
    // A folder moved in whole holds its content before any watch of it can exist, as a folder
    // filled right after it was made may.
    temp.makeFolder("tree");
    temp.makeFolder("staging");
    temp.makeFolder("staging/pack");
    temp.makeFolder("staging/pack/nested");
    temp.write("staging/pack/inside.txt", "x");
    temp.write("staging/pack/nested/deeper.txt", "x");
    Listener deep;
    ASSERT_TRUE(monitor->addListener(&deep, temp.folder("tree"), kWatchSubtree));

    // A single rename brings in four entries, but the system tells only of pack itself. The other
    // three can be reported only if the monitor looks through the new folder.
    ASSERT_EQ(std::rename(temp.native("staging/pack").c_str(), temp.native("tree/pack").c_str()), 0);
    // Listener keeps all it has seen, so the entries may arrive in any order; each turn waits just
    // for those still lacking.
    for (const char* made : {"tree/pack", "tree/pack/inside.txt", "tree/pack/nested", "tree/pack/nested/deeper.txt"}) {
        SCOPED_TRACE(made);
        EXPECT_TRUE(pumpUntil([&] { return deep.sawPath(temp.native(made)); }));
    }
    // The folders inside are watched from then on.
    temp.write("tree/pack/nested/later.txt", "x");
    EXPECT_TRUE(pumpUntil([&] { return deep.sawPath(temp.native("tree/pack/nested/later.txt")); }));
}

TEST_F(FNMonitorTest, WithoutSubtreeNestedChangesAreNotReported)
{
    temp.makeFolder("inner");
    Listener listener;
    ASSERT_TRUE(monitor->addListener(&listener, temp.folder(), 0));
    // The hidden file is written first and the marker second: the marker's arrival shows that the
    // earlier change had its chance to be reported.
    temp.write("inner/hidden.txt", "x");
    temp.write("marker.txt", "x");
    ASSERT_TRUE(pumpUntil([&] { return listener.sawPath(temp.native("marker.txt")); }));
    EXPECT_FALSE(listener.sawPath(temp.native("inner/hidden.txt")));
}

TEST_F(FNMonitorTest, IgnorePatternsSuppressMatchingPathsInAnyCase)
{
    Listener listener;
    // The same pattern is added in two cases. One removal in a third case, "*.Xml", must undo
    // both, as the checks at the end of the test show.
    monitor->addIgnorePattern(u"*.xml");
    monitor->addIgnorePattern(u"*.XML");
    ASSERT_TRUE(monitor->addListener(&listener, temp.folder(), 0));
    temp.write("one.xml", "x");
    temp.write("TWO.XmL", "x");
    temp.write("marker.txt", "x");
    ASSERT_TRUE(pumpUntil([&] { return listener.sawPath(temp.native("marker.txt")); }));
    // Only the marker was recorded: neither one.xml nor TWO.XmL, whose mixed case equals neither
    // pattern letter for letter, got through.
    EXPECT_EQ(listener.seen.size(), 1u);

    monitor->removeIgnorePattern(u"*.Xml");
    EXPECT_FALSE(monitor->isIgnored(u"\\tmp\\a.xml"));
    temp.write("three.xml", "x");
    ASSERT_TRUE(pumpUntil([&] { return listener.sawPath(temp.native("three.xml")); }));
}

TEST_F(FNMonitorTest, TheMonitorPatternOfAFolderIgnoresEverythingBelowIt)
{
    temp.makeFolder("quiet");
    auto quiet = temp.folder("quiet");
    String pattern;
    FNMonitor::makeMonitorPattern(*quiet, true, pattern);
    // The pattern is the folder's portable text followed by "\*", with each backslash doubled, as
    // a single one is the escape character. For a folder "\tmp\quiet" that is "\\tmp\\quiet\\*":
    // only the star at the end is a wildcard.
    EXPECT_EQ(std::string(pattern.text8()), [&] {
        std::string expected;
        for (char c : portable(temp.native("quiet")) + "\\*")
            expected += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return expected;
    }());
    monitor->addIgnorePattern(pattern.text16());

    Listener listener;
    ASSERT_TRUE(monitor->addListener(&listener, temp.folder(), kWatchSubtree));
    // The ignored file is written before the loud one, so that the arrival of the loud one proves
    // the silence about the first.
    temp.write("quiet/never.txt", "x");
    temp.write("loud.txt", "x");
    ASSERT_TRUE(pumpUntil([&] { return listener.sawPath(temp.native("loud.txt")); }));
    EXPECT_FALSE(listener.sawPath(temp.native("quiet/never.txt")));

    String exact;
    // Without the sub-tree the pattern stands for the folder itself, so it must match the folder's
    // own full text.
    FNMonitor::makeMonitorPattern(*quiet, false, exact);
    auto expression = IPtr<CmRegularExpression>::adopt(new CmRegularExpression(exact.text16(), false));
    String folderText;
    quiet->getFullPath(folderText);
    EXPECT_TRUE(expression->match(folderText.text16()));
}

// A folder's name may hold a star or a question mark: its pattern stands for that folder and
// what lies below it, not for the folders whose names the characters would match as wildcards.
TEST_F(FNMonitorTest, TheMonitorPatternOfAFolderTakesItsNameLiterally)
{
    // In each pair, the first name read as a wildcard could match the second: "Mix*" covers "Mix
    // 2", and "a**b" covers "ab". "Take?" is tried against both "Take" and "Take1", so the
    // question mark may stand for neither no character nor one. The last name is a, backslash,
    // star: both characters need an escape of their own, or the star would cover the x.
    const struct
    {
        const char* name;
        const char* other;
    } cases[] = {{"Mix*", "Mix 2"}, {"Take?", "Take"}, {"Take?", "Take1"}, {"a**b", "ab"}, {"a\\*", "a\\x"}};
    for (const auto& c : cases) {
        temp.makeFolder(c.name);
        temp.makeFolder(c.other);
        String own;
        temp.folder(c.name)->getFullPath(own);
        String other;
        temp.folder(c.other)->getFullPath(other);
        for (const bool subtree : {false, true}) {
            String pattern;
            FNMonitor::makeMonitorPattern(*temp.folder(c.name), subtree, pattern);
            auto expression = IPtr<CmRegularExpression>::adopt(new CmRegularExpression(pattern.text16(), false));
            String ownEntry(own);
            String otherEntry(other);
            // The sub-tree pattern is for what lies below the folder, so both texts get an entry
            // appended; the other form is tried on the folders themselves.
            if (subtree) {
                ownEntry.append16(u"\\take.wav");
                otherEntry.append16(u"\\take.wav");
            }
            EXPECT_TRUE(expression->match(ownEntry.text16())) << c.name << " " << subtree;
            EXPECT_FALSE(expression->match(otherEntry.text16())) << c.name << " " << c.other << " " << subtree;
        }
    }
}

TEST_F(FNMonitorTest, AListenerMayRemoveItselfWhileItIsTold)
{
    Listener first, second;
    // The first listener, registered earlier, removes the second in the middle of a delivery. The
    // monitor must notice that while it goes on telling the listeners of the same change.
    first.onChange = [&](FileSystemChange*) { monitor->removeListener(&second, nullptr); };
    ASSERT_TRUE(monitor->addListener(&first, temp.folder(), 0));
    ASSERT_TRUE(monitor->addListener(&second, temp.folder(), 0));
    temp.write("one.txt", "x");
    ASSERT_TRUE(pumpUntil([&] { return !first.seen.empty(); }));
    EXPECT_TRUE(second.seen.empty());
}

TEST_F(FNMonitorTest, AnsweredMessagesAreOnlyPathChanged)
{
    // notify() is called directly here, without the messenger. It answers 0 for a message that is
    // not its own and 1 for "PathChanged", even when that message carries no change at all.
    FMessage other("SomethingElse");
    EXPECT_EQ(monitor->notify(&other), 0);
    FMessage empty("PathChanged");
    EXPECT_EQ(monitor->notify(&empty), 1);
}

TEST_F(FNMonitorTest, DestroyingTheMonitorCancelsItsQueuedChanges)
{
    Listener listener;
    ASSERT_TRUE(monitor->addListener(&listener, temp.folder(), 0));
    temp.write("queued.txt", "x");
    FMessenger* messenger = FMessenger::instance();
    const auto end = std::chrono::steady_clock::now() + kArrivalLimit;
    // Polls the queue without delivering, so that the change is certain to be waiting, not yet
    // told, when the monitor is destroyed.
    while (!messenger->hasMessages(monitor, "PathChanged") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(messenger->hasMessages(monitor, "PathChanged"));
    // Kept only as the key for asking the messenger about a receiver that is gone; it must not be
    // dereferenced after the reset.
    FNMonitor* gone = monitor.get();
    monitor.reset();
    EXPECT_FALSE(messenger->hasMessages(gone, nullptr));
    messenger->deliverPostedMessages();
    EXPECT_TRUE(listener.seen.empty());
}

TEST_F(FNMonitorTest, TheThreadStopsWithTheLastFolderAndRestartsWithTheNext)
{
    Listener listener;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(monitor->addListener(&listener, temp.folder(), 0));
        EXPECT_TRUE(monitor->isRunning());
        // The listener keeps its records over all rounds, so each round needs a name of its own;
        // with a repeated one, sawPath() would be satisfied by an earlier round.
        const std::string name = "round" + std::to_string(round) + ".txt";
        temp.write(name, "x");
        ASSERT_TRUE(pumpUntil([&] { return listener.sawPath(temp.native(name)); }));
        ASSERT_TRUE(monitor->removeListener(&listener, nullptr));
        EXPECT_FALSE(monitor->isRunning());
    }
}

// The threads of the process with the system name of the monitor thread.
std::set<pid_t> monitorThreads()
{
    std::set<pid_t> found;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return found;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        // A thread may end between the listing and this read. The name then stays empty, matches
        // nothing, and the thread is left out.
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // Only the beginning is compared, because the system cuts long thread names short.
        if (name.rfind("File system", 0) == 0)
            found.insert(pid_t(std::stol(task->d_name)));
    }
    ::closedir(tasks);
    return found;
}

// The state letter of the thread in /proc ('S' while it sleeps in a wait), or 0 when it is gone.
char threadState(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The line reads like "123 (File system mon) S 1 ...". The name may hold spaces and brackets,
    // so the search is for the last closing bracket; here it is at index 20 and the state letter
    // two further, at 22. A thread that is gone leaves the line empty, which gives 0.
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// A monitor thread held in a signal handler until it is let go: hung for as long as the test
// wants, anywhere in its loop.
std::atomic<bool> heldInHandler{false};
// Set by the test to let the thread go on, while heldInHandler is set by the handler to tell the
// test that the thread is caught. holdNewMonitorThread() clears both before it sends the signal.
std::atomic<bool> releaseHeld{false};

// Spins on an atomic flag, since a signal handler may not use locks or condition variables. The
// thread cannot react to a stop request until releaseHeld is set.
void holdMonitorThread(int)
{
    heldInHandler.store(true);
    while (!releaseHeld.load()) {
    }
}

// Starts the monitor's thread on the folder and holds it while it waits for the kernel;
// answers the thread's system number, 0 when that failed.
pid_t holdNewMonitorThread(FNMonitor& monitor, IFileSystemListener& listener, FPath* folder)
{
    // Other monitors' threads bear the same name, among them one let go earlier that has not ended
    // yet. Whatever is not in this snapshot afterwards is the thread just started.
    const std::set<pid_t> before = monitorThreads();
    if (!monitor.addListener(&listener, folder, 0))
        return 0;
    pid_t thread = 0;
    const auto end = std::chrono::steady_clock::now() + kArrivalLimit;
    while (std::chrono::steady_clock::now() < end) {
        for (pid_t candidate : monitorThreads())
            if (!before.count(candidate))
                thread = candidate;
        // Waits for the sleeping state, so that the thread is caught in its wait and not still
        // starting up.
        if (thread != 0 && threadState(thread) == 'S')
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (thread == 0 || threadState(thread) != 'S')
        return 0;
    // Must come before the signal: left over from an earlier round, heldInHandler would report a
    // catch that has not happened, and releaseHeld would let the thread go at once.
    heldInHandler.store(false);
    releaseHeld.store(false);
    // Addresses this one thread. A signal sent to the whole process could be handled by another
    // thread, even the test's own, which would then spin for good.
    if (::syscall(SYS_tgkill, ::getpid(), thread, SIGUSR1) != 0)
        return 0;
    while (!heldInHandler.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return heldInHandler.load() ? thread : 0;
}

// A thread that has ended has no entry in /proc, which threadState() answers with 0. This is the
// only way to follow it here, as the monitor no longer holds a thread it let go.
bool endsWithin(pid_t thread)
{
    const auto end = std::chrono::steady_clock::now() + kArrivalLimit;
    while (threadState(thread) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return threadState(thread) == 0;
}

// A thread that hangs past the stop limit is let go; when it goes on afterwards it must find
// what it works on still there, whether the monitor was destroyed meanwhile or goes on watching
// with a thread of its own.
TEST_F(FNMonitorTest, AThreadLetGoAtTheStopLimitGoesOnWithoutTheMonitor)
{
    struct sigaction hold = {};
    // The handler is installed without SA_RESTART. The former action is kept and put back at the
    // end, so that later tests find SIGUSR1 as it was.
    hold.sa_handler = holdMonitorThread;
    sigemptyset(&hold.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(::sigaction(SIGUSR1, &hold, &previous), 0);
    enum class Then
    {
        kDestroyed,
        kWatchesAgain,
    };
    for (Then then : {Then::kDestroyed, Then::kWatchesAgain}) {
        SCOPED_TRACE(then == Then::kDestroyed ? "monitor destroyed" : "monitor watches again");
        IPtr<FNMonitor> own = IPtr<FNMonitor>::adopt(new FNMonitor);
        Listener listener;
        const pid_t thread = holdNewMonitorThread(*own, listener, temp.folder());
        ASSERT_NE(thread, 0);
        // In both branches the old thread is still caught in the handler, so stopping it has to
        // run into the stop limit. The second branch then starts a new thread beside it;
        // isRunning() must already be false although the old one still exists.
        if (then == Then::kDestroyed) {
            own.reset();
        } else {
            ASSERT_TRUE(own->removeListener(&listener, nullptr));
            EXPECT_FALSE(own->isRunning());
            ASSERT_TRUE(own->addListener(&listener, temp.folder(), 0));
        }
        // Let go only now, when the monitor is destroyed or has begun again, so that the old
        // thread's remaining steps run entirely after that change.
        releaseHeld.store(true);
        EXPECT_TRUE(endsWithin(thread)) << "the thread let go did not end";
        // Only the monitor that watches again is left to check: its new thread must still report
        // changes after the old one has ended.
        if (own) {
            temp.write("after.txt", "x");
            EXPECT_TRUE(pumpUntil([&] { return listener.sawPath(temp.native("after.txt")); }));
            ASSERT_TRUE(own->removeListener(&listener, nullptr));
        }
    }
    ::sigaction(SIGUSR1, &previous, nullptr);
}

// A monitor whose thread the system refuses (no room for its stack, the thread limit reached)
// watches nothing: the registration fails, and once threads can be had again the next one
// starts the thread and its changes arrive.
TEST(FNMonitor, AThreadTheSystemRefusesFailsTheRegistrationAndTheNextOneStartsIt)
{
    testing::runWhereThreadsCanBeRefused([] {
        TempFolder temp;
        IPtr<FNMonitor> monitor = IPtr<FNMonitor>::adopt(new FNMonitor);
        Listener listener;
        {
            // The limit is 2 << 20, that is 2097152 bytes or 2 MiB, too little room for a new
            // thread's stack. It lasts to the end of the inner block, so the registration after it
            // can have its thread.
            const testing::AddressSpaceLimit limit(uint64_t(2) << 20);
            ASSERT_TRUE(limit.isSet());
            EXPECT_FALSE(monitor->addListener(&listener, temp.folder(), 0));
            EXPECT_FALSE(monitor->isRunning());
        }
        // The failed registration must be undone completely; a folder left on the list would make
        // the next call join a watch that no thread serves.
        EXPECT_EQ(monitor->countWatchedFolders(), 0);
        ASSERT_TRUE(monitor->addListener(&listener, temp.folder(), 0));
        EXPECT_TRUE(monitor->isRunning());
        temp.write("later.txt", "x");
        EXPECT_TRUE(pumpUntil([&] { return listener.sawPath(temp.native("later.txt")); }));
        // The listener is declared after the monitor and is destroyed first, so it has to be
        // removed while both exist.
        EXPECT_TRUE(monitor->removeListener(&listener, nullptr));
    });
}

TEST(FNMonitor, InstanceIsOneMonitor)
{
    FNMonitor* first = FNMonitor::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FNMonitor::instance(), first);
    // isA() is asked with the object's own class name, isTypeOf() with that of a base class.
    EXPECT_TRUE(first->isA("FNMonitor"));
    EXPECT_TRUE(first->isTypeOf("CmObject"));
}

} // namespace
} // namespace vorn
