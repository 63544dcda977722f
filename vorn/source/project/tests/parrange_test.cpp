// Tests of the project document: titles and default paths, the modified state around saves and
// auto-saves, the stored forms in every class version, activation with the window manager, the
// audio set-up and what destruction leaves on the root.
#include "project/parrange.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "devices/pstudio.h"
#include "engine/mdatanode.h"
#include "gui/graphics/urect.h"
#include "gui/preferences/gpreference.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/view/uview.h"
#include "gui/workspace/uwindowfactory.h"
#include "gui/workspace/uwindowlayout.h"
#include "gui/workspace/uwindowmanager.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"
#include "midi/pmidichannel.h"
#include "midi/pmidimixerdevice.h"
#include "project/pappversion.h"
#include "project/parrsetup.h"
#include "project/tests/projecttesting.h"
#include "storage/cmobjectarchive.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"
#include "storage/tests/objectarchivetesting.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The root's attribute for the window layout read from a class version 2 document; the project
// file's reader looks there when a file has no layout part.
constexpr uint32_t kLayoutAttribute = eventAttributeId("WLay");
// The root's attribute under which a destroyed document leaves its path.
constexpr uint32_t kPathAttribute = eventAttributeId("PATH");

std::string text8(const ConstString& text) { return String(text).text8(); }

// A null folder still gives a complete project with root and setup, while the constructor without
// argument, used below as the target of a restore, gives a document without content.
IPtr<PArrangement> newProject() { return IPtr<PArrangement>::adopt(new PArrangement(nullptr)); }

IPtr<FNPath> projectFolder()
{
    return IPtr<FNPath>::adopt(new FNPath(ConstString("/projects/Song Folder"), kFolder));
}

class ArrangementTest : public ::testing::Test
{
protected:
    // Dependents hear of changes through the change hub, which the program always has.
    void SetUp() override { UpdateHandler::instance(); }
    // Both switches are static members of the document class, so one left on would change the
    // saves of the next test. The template test leaves both on and relies on this.
    void TearDown() override
    {
        PArrangement::setAutoSaveInProgress(false);
        PArrangement::setTemplateSaveInProgress(false);
    }
    // The project list the documents enter their roots in; the tests count its roots and choose
    // the active one through it.
    test::ProjectListScope projects;
};

TEST_F(ArrangementTest, NewProjectsAreNumberedAmongTheProjectsWithoutPath)
{
    // The three are held together, so each new project finds the numbers of those before it taken.
    IPtr<PArrangement> first = newProject();
    IPtr<PArrangement> second = newProject();
    IPtr<PArrangement> third = newProject();
    EXPECT_EQ(text8(first->getTitle()), "Untitled1");
    EXPECT_EQ(text8(second->getTitle()), "Untitled2");
    EXPECT_EQ(text8(third->getTitle()), "Untitled3");
    first->setPath(IPtr<FNPath>::adopt(new FNPath(ConstString("/projects/Untitled1.vpr"), kFile)));
    // The first project has a path now and no longer counts, although its title is still
    // "Untitled1": number 1 is free again while 2 and 3 are taken.
    EXPECT_EQ(text8(newProject()->getTitle()), "Untitled1");
}

TEST_F(ArrangementTest, TheDefaultPathIsTheFolderWithTheTitleUnlessItIsStillUntitled)
{
    IPtr<PArrangement> project = newProject();
    IPtr<FNPath> folder = projectFolder();
    // The default path starts from the root's working directory, not from a path of the document,
    // which has none here.
    project->getRoot()->setWorkingDirectory(folder);
    String folderText;
    folder->getFullPath(folderText);
    // The expected text is built by the path class itself, so the test does not depend on how the
    // platform writes separators.
    String songText;
    FNPath(ConstString("Song"), *folder, kFile).getFullPath(songText);
    // The project was made as the first untitled one, yet "Untitled2" must count as untitled too:
    // the folder alone is expected. "Song" is appended to the folder as a file.
    const std::pair<const char*, std::string> cases[] = {{"Untitled2", text8(folderText)}, {"Song", text8(songText)}};
    for (const auto& [title, expected] : cases) {
        project->setTitle(ConstString(title));
        IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath);
        project->getDefaultPath(*path);
        String full;
        path->getFullPath(full);
        EXPECT_EQ(text8(full), expected) << title;
        // The kind of the path is checked beside its text: the folder alone must not be marked as
        // a file.
        EXPECT_EQ(path->isFile(), std::string(title) == "Song") << title;
    }
}

TEST_F(ArrangementTest, AnEditModifiesTheProjectAndResettingClearsIt)
{
    IPtr<PArrangement> project = newProject();
    EXPECT_FALSE(project->isModified());
    EXPECT_TRUE(project->canSave()) << "a project can always be saved";
    // The track is added to the root and the document is not told by the test, so the modified
    // state has to come from the change in the tree.
    ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
    EXPECT_TRUE(project->isModified());
    project->resetModified();
    EXPECT_FALSE(project->isModified());
    project->setModified();
    EXPECT_TRUE(project->isModified());
}

// The argument of isModified selects the question: false asks for changes the user has not saved,
// true for changes the auto-save has not stored yet.
TEST_F(ArrangementTest, AnAutoSaveKeepsTheChangesForTheUserUntilARealSave)
{
    IPtr<PArrangement> project = newProject();
    ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
    PArrangement::setAutoSaveInProgress(true);
    // The bytes are dropped; writing the document is what changes its state, and the switch has to
    // be on while it writes.
    archived(project.get());
    PArrangement::setAutoSaveInProgress(false);
    EXPECT_TRUE(project->isModified(false));
    EXPECT_FALSE(project->isModified(true));
    // With the switch off the same writing is a real save, which clears both answers.
    archived(project.get());
    EXPECT_FALSE(project->isModified(false));
    EXPECT_FALSE(project->isModified(true));
}

TEST_F(ArrangementTest, ATemplateSaveChangesNeitherTheModifiedStateNorTheAutoSaveMark)
{
    IPtr<PArrangement> project = newProject();
    ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
    // With both switches on the template has to win: an auto-save would set the mark and answer
    // false below, and a real save would clear the changes.
    PArrangement::setTemplateSaveInProgress(true);
    PArrangement::setAutoSaveInProgress(true);
    archived(project.get());
    EXPECT_TRUE(project->isModified(true));
    EXPECT_EQ(project->getFlags() & PArrangement::kAutoSavedChanges, 0u);
}

TEST_F(ArrangementTest, TheBinaryFormReadsBackTheTextsSetupAndTree)
{
    IPtr<PArrangement> project = newProject();
    ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
    project->setAuthor(ConstString("Ada"));
    project->setCompany(ConstString(u"Kl\u00e4nge"));
    project->setDefaultTitle(ConstString("Night"));
    project->getSetup()->setSampleRate(48000.0f);
    // The copy is read while the original is alive, so the two have to stand beside each other in
    // the project list.
    IPtr<PArrangement> back = readBack<PArrangement>(archived(project.get()), "PArrangement");
    ASSERT_TRUE(back);
    EXPECT_EQ(text8(back->getAuthor()), "Ada");
    // The company has six characters but seven bytes in UTF-8, so a length of 6 shows that the
    // text was decoded and not taken over byte by byte.
    EXPECT_EQ(back->getCompany().length(), 6);
    EXPECT_EQ(text8(back->getDefaultTitle()), "Night");
    EXPECT_EQ(back->getSetup()->getSampleRate(), 48000.0f);
    EXPECT_EQ(back->getRoot()->getListNode()->countEvents(), 1);
    // Filling the document from the archive runs through the same tree and setup as an edit does,
    // and must not count as one.
    EXPECT_FALSE(back->isModified());
    // The read root has to point back at the copy in both of its roles, as document and as audio
    // setup.
    EXPECT_EQ(back->getRoot()->getDocument(), back.get());
    EXPECT_EQ(back->getRoot()->getAudioSetup(), static_cast<IAudioSetup*>(back.get()));
    // The original and the copy: reading enters the new root in the list.
    EXPECT_EQ(projects.get()->countRoots(), 2);
}

TEST_F(ArrangementTest, OlderClassVersionsReadTheirTextsAndVersionTwoItsWindowLayout)
{
    IPtr<PArrangement> project = newProject();
    project->setAuthor(ConstString("Ada"));
    project->setCompany(ConstString("Works"));
    // The bytes of the three texts that version 0 does not have. The third text is empty here but
    // has a stored size of its own, which the cut must include.
    const size_t texts = test::archivedSize(ConstString("Ada")) + test::archivedSize(ConstString("Works"))
                         + test::archivedSize(ConstString(""));
    const std::vector<uint8_t> current = archived(project.get());
    struct Case
    {
        int16_t version;
        size_t missing;
        const char* author;
    };
    // Version 0 loses the texts. For versions 1 and 3 nothing is cut and only the version number
    // differs, so the author is read; none of the three may leave a layout on the root.
    for (const Case& c : {Case{0, texts, ""}, Case{1, 0, "Ada"}, Case{3, 0, "Ada"}}) {
        SCOPED_TRACE(c.version);
        IPtr<PArrangement> back =
            readBack<PArrangement>(asOlderVersion(current, "Project", c.version, c.missing), "PArrangement");
        ASSERT_TRUE(back);
        EXPECT_EQ(text8(back->getAuthor()), c.author);
        EXPECT_FALSE(back->getRoot()->hasAttribute(kLayoutAttribute));
    }
    // Version 2: a layout selection follows the texts inside the document's record: a list of
    // two layouts and the position of the second.
    IPtr<UWindowLayout> first = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    // The first layout is a decoy: its name would show up below if the stored position were
    // ignored.
    first->setName(ConstString("First Layout"));
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    layout->setName(ConstString("Old Layout"));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    int64_t documentEnd = 0;
    {
        // The document is written as usual and the layout selection directly behind it, in the
        // same archive; the block ends the archive before the bytes are taken.
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeObject(project.get()));
        // The end of the document's record, from which the size of the selection is worked out
        // below.
        documentEnd = stream->getSize();
        FStreamer& out = writer.getStreamer();
        // The second number is the count of the layouts that follow.
        ASSERT_TRUE(out.writeInt32(0) && out.writeInt32(2));
        ASSERT_TRUE(first->writeBinary(writer) && layout->writeBinary(writer));
        // The position counts from zero, so 1 is the second layout, "Old Layout".
        ASSERT_TRUE(out.writeInt32(1));
    }
    std::vector<uint8_t> bytes = test::bytesOf(*stream);
    const size_t layoutBytes = bytes.size() - size_t(documentEnd);
    // Nothing is cut: the selection is added to the texts, and the current form without its
    // version number serves as the rest of the record.
    std::vector<uint8_t> older = asOlderVersion(bytes, "Project", 2, 0);
    ASSERT_FALSE(older.empty());
    // The document's size grows by the layout selection behind it.
    const std::vector<uint8_t> nameEntry = {8, 0, 0, 0, 'P', 'r', 'o', 'j', 'e', 'c', 't', 0};
    // The search finds the class name as the archive writes it: the length 8 in four bytes, lowest
    // first, seven letters and the closing zero, 12 bytes together. Two more bytes lie between the
    // name and the size, so the size begins 14 bytes after the entry's start.
    const size_t sizeAt = size_t(std::search(older.begin(), older.end(), nameEntry.begin(), nameEntry.end()) - older.begin())
                          + nameEntry.size() + 2;
    // The size is copied out and in because its place in the bytes need not be aligned for an
    // integer. The copy takes the host's byte order, which has to be the archive's, lowest byte
    // first.
    int32_t size = 0;
    std::memcpy(&size, older.data() + sizeAt, 4);
    // Without the larger size the selection would lie outside the document's record.
    size += int32_t(layoutBytes);
    std::memcpy(older.data() + sizeAt, &size, 4);
    IPtr<PArrangement> back = readBack<PArrangement>(older, "PArrangement");
    ASSERT_TRUE(back);
    EXPECT_EQ(text8(back->getAuthor()), "Ada");
    CmObject* kept = back->getRoot()->getObjectAttribute(kLayoutAttribute);
    ASSERT_TRUE(kept && kept->isTypeOf("UWindowLayout"));
    // The layout kept is the one at the stored position, not the first of the list.
    EXPECT_EQ(text8(static_cast<UWindowLayout*>(kept)->getName()), "Old Layout");
}

// An author of any length read from an older project's attribute form is held to what its
// stored forms take as the document is written: the binary form reads back with the author cut
// at a character, and the metadata describes the same author.
TEST_F(ArrangementTest, AnAuthorReadBeyondItsStoredFormIsCutAsTheDocumentIsWritten)
{
    IPtr<PArrangement> project = newProject();
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(project->store(*stored));
    // The long author is put into the attribute set directly, so it reaches the document by the
    // restore and not by setAuthor.
    ASSERT_TRUE(stored->setString("Author", ConstString(std::string(60000, 'a').c_str()), true));
    IPtr<PArrangement> older = IPtr<PArrangement>::adopt(new PArrangement);
    ASSERT_TRUE(older->restore(*stored));
    // The restore itself does not cut; the full length is still there until the document is
    // written.
    ASSERT_EQ(older->getAuthor().length(), 60000);
    IPtr<PArrangement> back = readBack<PArrangement>(archived(older.get()), "PArrangement");
    ASSERT_TRUE(back);
    EXPECT_EQ(text8(back->getAuthor()), std::string(49996, 'a'));
    // Writing shortens the document's own author as well, so the live project and its file agree.
    EXPECT_EQ(text8(older->getAuthor()), std::string(49996, 'a'));
    // True asks for refreshed media attributes, so the description is made from the author as it
    // is after the cut.
    QvMedia::PStringIDMediaAttribute* described = older->getMetadata(true)->find(ConstString("MediaAuthor"));
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(String(described->getText()).length(), 49996);
}

TEST_F(ArrangementTest, ADocumentWithoutRootOrSetupIsRefusedAndLeavesNoProject)
{
    IPtr<PArrangement> project = newProject();
    const std::vector<uint8_t> whole = archived(project.get());
    const size_t before = size_t(projects.get()->countRoots());
    // The cuts are at 0, 7, 14 and so on below the full size: nothing at all, broken headers and
    // records that end in the middle must each be refused.
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        EXPECT_FALSE(readBack<PArrangement>(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)),
                                            "PArrangement"))
            << cut;
        // A failed read may already have made a root, which must have left the project list again.
        EXPECT_EQ(size_t(projects.get()->countRoots()), before) << cut;
    }
}

TEST_F(ArrangementTest, TheAttributeFormReadsBackAndNeedsARoot)
{
    IPtr<PArrangement> project = newProject();
    project->setAuthor(ConstString("Ada"));
    project->getSetup()->setPanLaw(1);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(project->store(*stored));
    // The company was not set, and an empty text is left out of the attribute form.
    EXPECT_FALSE(stored->hasAttribute("Company"));
    IPtr<PArrangement> back = IPtr<PArrangement>::adopt(new PArrangement);
    ASSERT_TRUE(back->restore(*stored));
    EXPECT_EQ(back->getRoot(), project->getRoot()) << "the attribute set hands the live root over";
    EXPECT_EQ(text8(back->getAuthor()), "Ada");
    EXPECT_EQ(back->getSetup()->getPanLaw(), 1);
    // The same set is used again without its root, so the failure below comes from that one
    // missing key.
    stored->removeAttribute("Data Root");
    IPtr<PArrangement> none = IPtr<PArrangement>::adopt(new PArrangement);
    EXPECT_FALSE(none->restore(*stored));
    // The author and the setup are still in the set, but without a root the document does not
    // count as having content.
    EXPECT_FALSE(none->hasContent());
}

TEST_F(ArrangementTest, TheAudioSetupComesFromTheSetupOrItsDefaults)
{
    // This document has no setup, so the three values are the defaults it answers by itself.
    IPtr<PArrangement> empty = IPtr<PArrangement>::adopt(new PArrangement);
    EXPECT_EQ(empty->getSampleRate(), 44100.0);
    EXPECT_EQ(empty->getNominalSampleRate(), 44100.0);
    EXPECT_EQ(empty->getSampleSize(), 16);
    IPtr<PArrangement> project = newProject();
    project->getSetup()->setSampleRate(48000.0f);
    // The pull factor acts on the actual rate and leaves the nominal one alone: 48000 times 1.001
    // is 48048.
    project->getSetup()->setPullFactor(1.001);
    project->getSetup()->setSampleSize(24);
    IAudioSetup* setup = project->getRoot()->getAudioSetup();
    // The cast gives the document's address as an audio setup, which can differ from the address
    // of the document object; the root holds the former.
    ASSERT_EQ(setup, static_cast<IAudioSetup*>(project.get()));
    EXPECT_DOUBLE_EQ(setup->getSampleRate(), 48048.0);
    EXPECT_EQ(setup->getNominalSampleRate(), 48000.0);
    EXPECT_EQ(setup->getSampleSize(), 24);
}

TEST_F(ArrangementTest, TheSetupsLengthFollowsTheRootsLength)
{
    IPtr<PArrangement> project = newProject();
    EXPECT_EQ(project->getRoot()->getLength(), 600.0);
    project->getRoot()->setLength(900.0);
    // The setup follows the root's change message, so the message is sent after the new length is
    // in place.
    project->getRoot()->changed(kMsgChanged);
    EXPECT_EQ(project->getSetup()->getLength().getSeconds(), 900.0);
}

TEST_F(ArrangementTest, ActivationGivesTheWindowManagerTheProjectsRoot)
{
    UWindowManager& manager = UWindowManager::instance();
    // No project exists yet; the projects made in the block below switch the workspaces on by
    // being open, before one is active.
    EXPECT_FALSE(manager.areWorkspacesEnabled());
    {
        IPtr<PArrangement> a = newProject();
        IPtr<PArrangement> b = newProject();
        EXPECT_TRUE(manager.areWorkspacesEnabled()) << "a project is open";
        // Being open is not enough for the context, which needs an active project.
        EXPECT_EQ(manager.getContext(), nullptr);
        ASSERT_TRUE(projects.get()->setActiveRoot(a->getRoot()));
        EXPECT_EQ(manager.getContext(), a->getRoot());
        // The change is noted at the window manager, not at a project. The switch to the second
        // project has to hand it to the first and clear it, or the second would look modified.
        manager.setModified();
        ASSERT_TRUE(projects.get()->setActiveRoot(b->getRoot()));
        EXPECT_EQ(manager.getContext(), b->getRoot());
        EXPECT_TRUE(a->isModified()) << "the layout change made while it was active";
        EXPECT_FALSE(manager.isModified());
        EXPECT_FALSE(b->isModified());
    }
    // The block has released both projects, the active one included, and the manager must not keep
    // the root of a project that is gone.
    EXPECT_EQ(manager.getContext(), nullptr);
    EXPECT_FALSE(manager.areWorkspacesEnabled()) << "no project is open";
}

TEST_F(ArrangementTest, ReadingOrSavingAnotherProjectKeepsTheLayoutChangeOfTheActiveOne)
{
    UWindowManager& manager = UWindowManager::instance();
    IPtr<PArrangement> active = newProject();
    IPtr<PArrangement> other = newProject();
    ASSERT_TRUE(projects.get()->setActiveRoot(active->getRoot()));
    // The other project's bytes are taken before the layout changes, so the read further down is
    // separate from the save tested first.
    const std::vector<uint8_t> otherBytes = archived(other.get());
    manager.setModified();
    // The document has no change of its own: while it is active, it answers for the window
    // manager's change too.
    ASSERT_TRUE(active->isModified());

    // The layout change belongs to the active project, so writing a different one must not clear
    // it at the window manager.
    archived(other.get());
    EXPECT_TRUE(active->isModified()) << "a save of another project";
    IPtr<PArrangement> read = readBack<PArrangement>(otherBytes, "PArrangement");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isModified());
    EXPECT_TRUE(active->isModified()) << "a project read from a file";

    // The save of the active project is the one that may clear the layout change.
    archived(active.get());
    EXPECT_FALSE(active->isModified()) << "its own save";
    projects.get()->setActiveRoot(nullptr);
}

TEST_F(ArrangementTest, TheDocumentLeavesItsRootWithoutBackReferencesAndWithItsPath)
{
    IPtr<PArrangement> project = newProject();
    IPtr<FNPath> songPath = IPtr<FNPath>::adopt(new FNPath(ConstString("/projects/Song.vpr"), kFile));
    project->setPath(songPath.get());
    // A reference of the test's own keeps the root alive beyond its document, so that what the
    // document left on it can be looked at.
    IPtr<MRoot> root(project->getRoot());
    ASSERT_EQ(projects.get()->countRoots(), 1);
    // The last reference to the document goes here; the root has to leave the project list and
    // lose both pointers to the document, which would dangle otherwise.
    project.reset();
    EXPECT_EQ(projects.get()->countRoots(), 0);
    EXPECT_EQ(root->getDocument(), nullptr);
    EXPECT_EQ(root->getAudioSetup(), nullptr);
    CmObject* path = root->getObjectAttribute(kPathAttribute);
    ASSERT_TRUE(path && path->isTypeOf("FPath"));
    // The path outlives the document as an attribute of the root, and is compared by value with
    // the one that was set.
    EXPECT_TRUE(static_cast<FPath*>(path)->isEqual(songPath.get()));
}

TEST_F(ArrangementTest, TheActiveProjectsSetupTakesTheTransportsAndTheDevicesState)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    ASSERT_TRUE(studio->addDevice(new test::TwoRateDevice, 0));
    IPtr<PArrangement> project = newProject();
    // No change message is sent with the new length, so the setup keeps its 600 seconds until a
    // capture takes the 777 over.
    project->getRoot()->setLength(777.0);
    // The capture answers true for an inactive project too, although it takes nothing from the
    // transport or the device.
    ASSERT_TRUE(project->captureTransportState());
    EXPECT_EQ(project->getSetup()->getSampleSize(), 16) << "only while the project is active";
    EXPECT_EQ(project->getSetup()->getLength().getSeconds(), 600.0);
    ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
    ASSERT_TRUE(project->captureTransportState());
    // The 24 bits come from the studio's device; the setup itself still held 16 before this
    // capture.
    EXPECT_EQ(project->getSetup()->getSampleSize(), 24);
    EXPECT_EQ(project->getSetup()->getLength().getSeconds(), 777.0);
    studio->releaseDevices();
}

TEST_F(ArrangementTest, AChangeOfTheProjectsDevicesAloneModifiesTheActiveProjectUntilItIsSaved)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    auto* stored = new test::TwoRateDevice;
    // The flag decides whose changes count: this device is kept with the project, the one added
    // below with 0 is not.
    ASSERT_TRUE(studio->addDevice(stored, PDeviceNode::kStoredWithProject));
    auto* setting = new PDeviceNode("Setting");
    // The change is made at a child later on, so the project has to look through the whole tree
    // below a stored device.
    ASSERT_TRUE(stored->insertChild(setting, -1));
    auto* outside = new PDeviceNode("Outside");
    ASSERT_TRUE(studio->addDevice(outside, 0));
    IPtr<PArrangement> project = newProject();
    IPtr<PArrangement> other = newProject();
    ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
    ASSERT_FALSE(project->isModified());

    outside->markModified();
    EXPECT_FALSE(project->isModified()) << "a device the project does not keep";
    setting->markModified();
    EXPECT_TRUE(project->isModified()) << "closing asks whether to save";
    EXPECT_TRUE(project->isModified(true)) << "the auto-save saves it too";
    EXPECT_FALSE(other->isModified()) << "the devices belong to the active project";

    // The devices' state belongs to the active project, so a save of another one must leave their
    // marks as they are.
    archived(other.get());
    EXPECT_TRUE(project->isModified()) << "a save of another project";
    archived(project.get());
    EXPECT_FALSE(project->isModified()) << "its own save";
    // The save clears the marks in the device tree itself; one left there would make the project
    // look modified again.
    EXPECT_FALSE(stored->isModifiedDeep());

    // The mark sits at the device when the project stops being active. The switch has to move it
    // into the document, since the devices then answer for the other project.
    setting->markModified();
    ASSERT_TRUE(projects.get()->setActiveRoot(other->getRoot()));
    EXPECT_TRUE(project->isModified()) << "the change made while it was active";
    EXPECT_FALSE(other->isModified());
    projects.get()->setActiveRoot(nullptr);
    studio->releaseDevices();
}

// The mixer is kept with the project: moving a fader is an unsaved change of the active project
// until it is saved, which it keeps when another project becomes the active one, and the mix the
// project gets back when it becomes the active one again is none.
TEST_F(ArrangementTest, AFaderMovedInTheMixerModifiesTheActiveProjectAndTheMixItGetsBackDoesNot)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    auto* mixer = new VSTMixerDevice();
    ASSERT_TRUE(studio->addDevice(mixer, PDeviceNode::kStoredWithProject));
    // The bus provides the output channel whose fader the test moves.
    ASSERT_NE(mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false), nullptr);
    // The mixer makes its channels anew from the state of a project that becomes the active one.
    auto fader = [mixer] {
        // The channel is looked up at each call, because a pointer kept across a switch of
        // projects could belong to a channel the mixer has replaced.
        auto* output = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
        return output ? output->getVolumeValue() : nullptr;
    };
    ASSERT_NE(fader(), nullptr);
    IPtr<PArrangement> project = newProject();
    IPtr<PArrangement> other = newProject();
    ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
    // The first save gives the test a clean start, whatever the activation changed in the mixer.
    archived(project.get());
    ASSERT_FALSE(project->isModified());

    fader()->editGain(0.5f);
    EXPECT_TRUE(project->isModified()) << "closing asks whether to save";
    archived(project.get());
    EXPECT_FALSE(project->isModified());

    // The project leaves and returns without an edit, so its mix is put back into the mixer by the
    // program and not by the user.
    ASSERT_TRUE(projects.get()->setActiveRoot(other->getRoot()));
    ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
    // Changes can be announced late; delivering them before the check brings out a restored value
    // that would be taken for an edit.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_FALSE(project->isModified()) << "its own mix came back";

    // Another project made the active one keeps the fader moved in this one for the quit.
    ASSERT_NE(fader(), nullptr);
    // The fader is fetched anew after the two switches, and this time the project leaves with an
    // edit that is not saved.
    fader()->editGain(0.25f);
    ASSERT_TRUE(projects.get()->setActiveRoot(other->getRoot()));
    // The waiting updates are delivered with the other project active, and must neither clear the
    // first one's change nor land on the second.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_TRUE(project->isModified()) << "the mix changed while it was active";
    EXPECT_FALSE(other->isModified());
    projects.get()->setActiveRoot(nullptr);
    studio->releaseDevices();
}

// A MIDI track's channel leaves the MIDI mixer when its project stops being the active one:
// an edit made in it while the project was active stays the project's unsaved change.
TEST_F(ArrangementTest, AMidiChannelEditedInTheActiveProjectLeavesItModifiedWhenAnotherBecomesActive)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    // The call names no studio: the device joins the one made in the line before, so the order of
    // the two matters.
    ASSERT_TRUE(PMidiMixerDevice::addToStudio());
    IPtr<PArrangement> project = newProject();
    IPtr<PArrangement> other = newProject();
    auto* track = new MMidiTrackEvent(ConstString("Piano"));
    // The track is in the project before its activation, which is what lists its channel in the
    // MIDI mixer.
    ASSERT_TRUE(project->getRoot()->getListNode()->addEvent(track));
    ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
    auto* midi = static_cast<MMidiTrack*>(track->getTrack());
    PMidiChannel* channel = midi->getChannel();
    ASSERT_GE(PMidiMixerDevice::instance()->getChannelPosition(channel), 0) << "listed while active";
    // Adding the track was a change as well; the save clears it so that the fader edit below
    // stands alone.
    archived(project.get());
    ASSERT_FALSE(project->isModified());

    channel->getValueByTag(PMidiChannel::kTagVolume)->editInt(90);
    EXPECT_TRUE(project->isModified());
    ASSERT_TRUE(projects.get()->setActiveRoot(other->getRoot()));
    // A negative position means the channel is not listed. The mixer can no longer report the edit
    // then, so the project must have taken it over when the channel left.
    ASSERT_LT(PMidiMixerDevice::instance()->getChannelPosition(channel), 0) << "gone with its project";
    EXPECT_TRUE(project->isModified()) << "the edit made while it was active";
    EXPECT_FALSE(other->isModified());
    projects.get()->setActiveRoot(nullptr);
    studio->releaseDevices();
}

// Records the dirty flags a node holds when it announces a change.
class NodeListener : public FObject
{
public:
    // The flags are read during the call, as they stand at the announcement; other objects that
    // announce a change are passed over.
    void update(FUnknown* changed, int32_t) override
    {
        if (CmObject* object = toCmObject(changed); object && object->isTypeOf("MDataNode"))
            flags.push_back(static_cast<MDataNode*>(object)->getPending());
    }
    // One entry for each announcement, so the size also tells how often the node spoke.
    std::vector<uint32_t> flags;
};

TEST_F(ArrangementTest, ANewPathMarksTheRootsNodeAndAnnouncesIt)
{
    IPtr<PArrangement> project = newProject();
    // An active project's nodes queue their changes until the root delivers them.
    ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
    MListNode* node = project->getRoot()->getListNode();
    ASSERT_TRUE(node);
    IPtr<NodeListener> listener = IPtr<NodeListener>::adopt(new NodeListener);
    // The listener is attached to the node's own address as a source of changes, and the same cast
    // has to be used to take it off again.
    FObject::addDependent(static_cast<IDependent*>(node), listener.get());
    project->setPath(IPtr<FNPath>::adopt(new FNPath(ConstString("/projects/Song.vpr"), kFile)));
    EXPECT_TRUE(listener->flags.empty()) << "the node's change is queued";
    // Two steps bring the change to the listener: the root delivers what its nodes queued, then
    // the change hub sends what it had deferred.
    project->getRoot()->deliverChanges();
    UpdateHandler::instance()->triggerDeferedUpdates();
    // The listener is taken off before the checks, because a failed assertion leaves the test at
    // once and would leave it attached.
    FObject::removeDependent(static_cast<IDependent*>(node), listener.get());
    ASSERT_EQ(listener->flags.size(), 1u);
    // The bit is tested alone, so other flags pending at the same time do not matter.
    EXPECT_NE(listener->flags[0] & 4u, 0u);
}

TEST_F(ArrangementTest, OpeningTheMainWindowWithAFlagOpensNothing)
{
    IPtr<PArrangement> project = newProject();
    EXPECT_EQ(project->openMainWindow(1), nullptr);
}

TEST_F(ArrangementTest, ThePersonalDataHaveDefaultKeysAndTwoPreferences)
{
    // The newest manager becomes the global one, where the preferences register themselves; it has
    // to exist before initDefaults runs.
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_EQ(GPreferenceManager::global(), manager.get());
    // The pool outlives a single test, so the section is removed first and the keys found below
    // must come from initDefaults.
    FDefaultPool::instance().removeSection(PArrangement::kDefaultsSection, 0);
    ASSERT_TRUE(PArrangement::initDefaults());
    // The last argument is false, so that asking for the section does not make it and hide that it
    // was missing.
    FDefaults* section = FDefaultPool::instance().getSection(PArrangement::kDefaultsSection, 0, false);
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->hasKey("Default Author Name"));
    EXPECT_TRUE(section->hasKey("Default Company Name"));
    // The names lead down the folders of the preferences, and the null ends the list.
    const char16_t* folder[] = {u"General", u"Personalization", nullptr};
    std::vector<GPreference*> preferences;
    ASSERT_TRUE(manager->collectObjects(folder, preferences));
    ASSERT_EQ(preferences.size(), 2u);
    // The order is part of the check: the author comes before the company.
    EXPECT_EQ(text8(preferences[0]->getKey()), "Default Author Name");
    EXPECT_EQ(text8(preferences[1]->getKey()), "Default Company Name");
    EXPECT_EQ(text8(preferences[1]->getSection()), "Arrangement");
    // A new project in a folder takes the personal data; the missing folder is made.
    section->setString("Default Author Name", u"Ada");
    const char* temp = std::getenv("TMPDIR");
    const std::filesystem::path made = std::filesystem::path(temp ? temp : "/tmp") / "new project folder";
    // A folder left by an earlier run would hide that the constructor makes it.
    std::filesystem::remove_all(made);
    IPtr<FNPath> place = IPtr<FNPath>::adopt(new FNPath(ConstString(made.c_str()), kFolder));
    IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(place.get()));
    EXPECT_EQ(text8(project->getAuthor()), "Ada");
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_EQ(project->getRoot()->getWorkingDirectory(), place.get());
    std::filesystem::remove_all(made);
    // The stored default is still "Ada", but a project made without a folder does not take it.
    EXPECT_TRUE(newProject()->getAuthor().isEmpty()) << "not without a folder";
    // The name set above would otherwise reach projects that later tests make in a folder.
    FDefaultPool::instance().removeSection(PArrangement::kDefaultsSection, 0);
}

TEST_F(ArrangementTest, DefaultsOnThePersonalDataPageLeaveTheFieldsEmpty)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    FDefaultPool::instance().removeSection(PArrangement::kDefaultsSection, 0);
    ASSERT_TRUE(PArrangement::initDefaults());
    FDefaults* section = FDefaultPool::instance().getSection(PArrangement::kDefaultsSection, 0, false);
    ASSERT_TRUE(section);
    const char16_t* folder[] = {u"General", u"Personalization", nullptr};
    std::vector<GPreference*> preferences;
    ASSERT_TRUE(manager->collectObjects(folder, preferences));
    ASSERT_EQ(preferences.size(), 2u);
    // Both fields go through the whole course of the dialog, from the stored text to the stored
    // result.
    for (GPreference* preference : preferences) {
        const std::string key = text8(preference->getKey());
        // The field starts filled, so that an empty result can only come from the reset and not
        // from a field that was empty before.
        section->setString(key.c_str(), u"Ada");
        preference->loadFromDefaults();
        // The dialog's Defaults, then OK.
        IPtr<UView>::adopt(preference->createEditor(URect(0, 0, 300, 20)));
        preference->resetToDefault();
        preference->applyEdit();
        preference->endEdit();
        preference->storeToDefaults();
        const char16_t* stored = section->getString(key.c_str());
        // The key must still be there with an empty text. A null pointer would mean that the key
        // is gone, which the message reports as "none".
        EXPECT_TRUE(stored && !*stored) << key << ": " << (stored ? String(stored).text8() : "none");
    }
    FDefaultPool::instance().removeSection(PArrangement::kDefaultsSection, 0);
}

TEST_F(ArrangementTest, TheFileWritersRecordIsKept)
{
    IPtr<PArrangement> project = newProject();
    String name;
    // A project that was not read from a file has no writer, and the call says so by its answer.
    EXPECT_FALSE(project->getSavedByVersion(name));
    IPtr<PAppVersion> record = IPtr<PAppVersion>::adopt(new PAppVersion(ConstString("Lumbra"), ConstString("2"), 300));
    project->setSavedByVersion(record.get());
    EXPECT_TRUE(project->getSavedByVersion(name));
    EXPECT_EQ(text8(name), "Lumbra");
    // Null takes the record away again, as for a project whose writer is not known.
    project->setSavedByVersion(nullptr);
    EXPECT_FALSE(project->getSavedByVersion(name));
}

// Set takes over the caller's reference, also when it hands over the set the project holds.
TEST_F(ArrangementTest, SettingTheHeldLayoutsAgainKeepsOneReference)
{
    IPtr<FAttributes> layouts = IPtr<FAttributes>::adopt(new FAttributes);
    IPtr<PArrangement> project = newProject();
    // The first round sets the layouts, the second hands over the set already held. There the
    // project must end with one reference, neither dropping its last nor keeping two.
    for (int round = 0; round < 2; ++round) {
        // The reference passed on to the project, which the setter takes over and the test must
        // not release.
        layouts->addRef();
        project->setProjectLayouts(layouts.get());
        ASSERT_EQ(project->getProjectLayouts(), layouts.get()) << round;
    }
    // addRef answers the new count, so it serves as the measure: one of the test, one of the
    // project and this one make 3; a leak in the second round would give 4.
    EXPECT_EQ(layouts->addRef(), 3u) << "this test's, the project's and the one just taken";
    layouts->release();
    project = nullptr;
    // The count is taken by a new reference again, so 2 means that the test's own is the only
    // other one left.
    EXPECT_EQ(layouts->addRef(), 2u) << "the project let its reference go";
    layouts->release();
}

} // namespace
} // namespace vorn
