// Tests of the project file: a project made, edited, saved, closed and opened again is the same
// project with its windows where they were; damaged and truncated files are refused whole.
#include "project/pprojectfile.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/updatehandler.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fmemorystream.h"
#include "automation/mautomationnode.h"
#include "collect/cmrational.h"
#include "devices/pdevice.h"
#include "devices/pstudio.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/graphics/urect.h"
#include "gui/workspace/uwindowfactory.h"
#include "gui/workspace/uwindowlayout.h"
#include "gui/workspace/uwindowmanager.h"
#include "midi/mmidieventcommands.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"
#include "midi/pmidichannel.h"
#include "midi/pmidimixerdevice.h"
#include "engine/iproject.h"
#include "engine/minsertcommand.h"
#include "engine/mmovecommands.h"
#include "engine/mvirtualgroup.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/teststoragelistener.h"
#include "project/pappversion.h"
#include "project/parrange.h"
#include "project/parrsetup.h"
#include "project/tests/projecttesting.h"
#include "storage/cmobjectarchive.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/friffarchive.h"
#include "tempobeat/itempotrack.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstctrleq.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstmixer/vsteqvalues.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstopeq.h"
#include "systemcallcount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A window of the project that records its corner, and a note when it has one.
class ProjectWindow : public desktoptest::TestWindow
{
public:
    // The corner starts at the frame's top left but is plain data from then on. A test "moves" a
    // window by writing the corner, and that value is what a layout stores.
    explicit ProjectWindow(const URect& frame) : TestWindow(frame, 0), corner(frame.left, frame.top) {}
    // The note is written when there is one, so the usual layouts hold nothing but the position. A
    // value that cannot be stored makes the whole call fail.
    bool store(FAttributes& attributes) const override
    {
        if (!note.empty() && !attributes.setString(ConstString("Note"), ConstString(note.c_str()), true))
            return false;
        return attributes.storeObject("Position", corner);
    }
    // The note is not read back. A layout whose note has become something else therefore still
    // gives the window its position.
    bool restore(const FAttributes& attributes) override { return attributes.restoreObject("Position", corner); }
    UPoint corner;
    std::string note;
};

// A studio device whose one setting belongs to the project, as the mixer's do.
class LevelDevice : public PDevice
{
public:
    // "Levels" is also the name under which the older binary device set-up below addresses this
    // device, so the two have to stay equal.
    LevelDevice() : PDevice("Levels", "Levels") {}
    // The setting has two stored forms: a named attribute, written and read by current files, and
    // in readBinary a bare 32-bit integer, which is how an older file's set-up delivers it.
    bool store(FAttributes& attributes) const override { return attributes.setInt("Level", level); }
    bool restore(const FAttributes& attributes) override { return attributes.getInt32("Level", level); }
    bool readBinary(CmStreamContext& archive) override { return archive.getStreamer().readInt32(level); }
    void resetNode() override { level = 0; }
    int32_t level = 0;

protected:
    ~LevelDevice() override = default;
};

// Makes and keeps the project's windows; every one belongs to the project.
class ProjectWindowFactory : public UWindowFactory
{
public:
    const char* getFactoryID() const override { return "ProjectFileProbe"; }
    bool ownsWindow(UWindow* window) const override { return dynamic_cast<ProjectWindow*>(window) != nullptr; }
    // The answer does not look at the context, so a layout captured for any project takes in all
    // the windows this factory owns.
    bool belongsToContext(UWindow*, CmObject*) const override { return true; }
    // This is how a restored layout gets its windows. The window opens at 0, 0 and takes its real
    // corner from the layout afterwards, so a corner of 40, 30 in a test proves that the restore
    // ran.
    UWindow* createWindow(CmObject* context) override
    {
        contexts.push_back(context);
        return openAt(0, 0);
    }
    // The vector owns the window, and the pointer returned is good until closeWindows empties it.
    // No context is recorded here, so contexts counts just the windows asked for through
    // createWindow and not those a test opens itself.
    ProjectWindow* openAt(int32_t x, int32_t y)
    {
        windows.push_back(IPtr<ProjectWindow>::adopt(new ProjectWindow(URect(x, y, x + 100, y + 80))));
        EXPECT_TRUE(windows.back()->open());
        return windows.back().get();
    }
    std::vector<IPtr<ProjectWindow>> windows;
    std::vector<CmObject*> contexts;
};

// Told before every save; sets the project's length through the face it is given.
class LengthSetter : public test::StorageListener
{
public:
    double length = 0.0;

protected:
    // The project is changed through its public face in the middle of the notification. The save
    // has not written the length yet at that point, so the new value has to reach the file.
    void heard(FUnknown* project) override
    {
        if (IPtr<IProject> face = vorn::queryInterface<IProject>(project))
            face->setLength(length);
    }
};

// The face belongs to the root and not to the document, so it still answers after the document has
// been let go; one test below relies on that.
IPtr<IProject2> faceOf(PArrangement& project)
{
    return vorn::queryInterface<IProject2>(static_cast<CmObject*>(project.getRoot()));
}

// The fixture gives each test a desktop, a window factory, a list of projects and a folder of its
// own. The tests save and read through the helpers here, which use the file system as the
// application does, and look at the raw bytes where the form of the file matters.
class ProjectFileTest : public desktoptest::DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        factory = new ProjectWindowFactory;
        // The test's own reference is given back at once. The window manager, from which TearDown
        // removes the factory, holds it from here on, so the plain pointer stays usable until
        // then.
        factory->release();
        const char* temp = std::getenv("TMPDIR");
        // The folder's name holds spaces, so each path used in these tests has some too.
        folder = fs::path(temp ? temp : "/tmp") / "project file test";
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The windows go first, because closing them needs both the factory that lists them and
        // the desktop that shows them. The factory is removed next, and the desktop is torn down
        // last.
        closeWindows();
        UWindowManager::instance().removeFactory(factory);
        fs::remove_all(folder);
        DesktopTest::TearDown();
    }
    void closeWindows()
    {
        // A window may already be off the desktop, so just those still on it are closed. Emptying
        // the vector then drops the last references the factory holds.
        for (IPtr<ProjectWindow>& window : factory->windows)
            if (desktop->containsWindow(window.get()))
                window->close();
        factory->windows.clear();
    }
    // Makes the path alone; no file needs to exist under that name yet.
    IPtr<FNPath> fileNamed(const char* name) const
    {
        return IPtr<FNPath>::adopt(new FNPath(ConstString((folder / name).c_str()), kFile));
    }
    // Saves as the application does: a stream that replaces the file only when written whole.
    bool save(PArrangement& project, FNPath& path, String& error) const
    {
        FNFileSystem& files = FNFileSystem::instance();
        FStream* stream = files.createStream(&path, kStreamRead | kStreamWrite, nullptr);
        if (!stream)
            return false;
        const bool written = PProjectFile::write(*stream, *writer, project, error);
        // A failed write has to be discarded before the stream is closed, since closing is what
        // puts the new file in the old one's place.
        if (!written)
            static_cast<FFileStream*>(stream)->discard();
        // Closing comes first in the expression, so the stream is closed even when writing failed.
        // Success needs both: a file that could not be put in place is no saved file.
        return files.closeStream(stream) && written;
    }
    // When the file cannot be opened, this returns false and leaves the error text empty. A reason
    // is there just when the project reader itself refused the content.
    bool read(FNPath& path, PProjectFileContents& contents, String& error) const
    {
        FNFileSystem& files = FNFileSystem::instance();
        FStream* stream = files.openStream(&path, kStreamRead, nullptr);
        if (!stream)
            return false;
        // "Vorn" is the application a file without a version record is attributed to.
        const bool read = PProjectFile::read(*stream, ConstString("Vorn"), contents, error);
        files.closeStream(stream);
        return read;
    }
    // Gives an empty text for a file that cannot be opened, so a test should check the size before
    // relying on the content.
    std::string fileBytes(const char* name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The named parts of a saved file, each as its name and class name; empty when the file
    // holds no project archive.
    std::vector<std::pair<std::string, std::string>> partsOf(const char* name) const
    {
        const std::string bytes = fileBytes(name);
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
        // Writing left the stream at its end, so it goes back to the start before the index is
        // read.
        stream->seek(0, FStreamer::kSeekSet);
        stream->setByteOrder(FStreamer::kBigEndian);
        FRiffArchive archive(*stream);
        std::vector<std::pair<std::string, std::string>> parts;
        if (!archive.readIndex(FRiffArchive::kProjectForm))
            return parts;
        for (int32_t i = 0; i < archive.getEntryCount(); ++i)
            parts.emplace_back(String(archive.getEntryName(i)).text8(), String(archive.getEntryClassName(i)).text8());
        return parts;
    }
    void writeBytes(const char* name, const std::string& bytes) const
    {
        // The old content is cut off first, so a shorter text leaves no tail of a longer one
        // behind.
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    test::ProjectListScope projects;
    ProjectWindowFactory* factory = nullptr;
    fs::path folder;
    // The version record written into each file: application, version text and internal number.
    // The test that reads the writer alone expects the first two back.
    IPtr<PAppVersion> writer = IPtr<PAppVersion>::adopt(new PAppVersion(ConstString("Vorn"), ConstString("1"), 300));
};

TEST_F(ProjectFileTest, TheFileHoldsItsPartsInOrder)
{
    IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    IPtr<FNPath> path = fileNamed("Parts.vpr");
    String error;
    ASSERT_TRUE(save(*project, *path, error)) << error.text8();
    const std::string bytes = fileBytes("Parts.vpr");
    // Twelve bytes make up the head of a RIFF file: the four letters, a 32-bit size, and the
    // form's name at offset 8. The size depends on the content and is not compared.
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "PRVK");
    // With no studio present there is no "Devices" part. When a device is stored with the project,
    // that part stands between the document and the window layouts.
    const std::vector<std::pair<std::string, std::string>> expected = {{"Version", "PAppVersion"},
                                                                         {"Arrangement1", "PArrangement"},
                                                                         {"WindowLayouts", "UWindowLayout"},
                                                                         {"Metadata", "QvMedia::PAttributes"}};
    EXPECT_EQ(partsOf("Parts.vpr"), expected);
}

TEST_F(ProjectFileTest, TheFileIsWrittenAndReadInBlocks)
{
    IPtr<FNPath> path = fileNamed("Blocks.vpr");
    std::string first;
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        for (const char* name : {"Bass", "Drums", "Keys", "Voice"})
            ASSERT_TRUE(test::addTrack(project->getRoot(), name));
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        first = fileBytes("Blocks.vpr");
        // The first save lies outside the count; just the calls of the second one are measured. A
        // negative count means the system offers none, and the test stops there instead of
        // comparing meaningless numbers.
        const int64_t before = testing::ioCallsSoFar(testing::IoCalls::kWrites);
        ASSERT_GE(before, 0) << "the system does not count the writes";
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        // The limit is on the number of system calls for the whole save. Writing each small value
        // straight to the file would go far beyond 40 for a project with four tracks.
        EXPECT_LE(testing::ioCallsSoFar(testing::IoCalls::kWrites) - before, 40) << "bytes: " << first.size();
    }
    PProjectFileContents contents;
    String error;
    const int64_t before = testing::ioCallsSoFar(testing::IoCalls::kReads);
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    EXPECT_LE(testing::ioCallsSoFar(testing::IoCalls::kReads) - before, 40) << "bytes: " << first.size();
    EXPECT_EQ(contents.document->getRoot()->getListNode()->countEvents(), 4);
    // Letting the contents go here ends the project that was read while the fixture is still
    // whole.
    contents = {};
}

// Saving a project again without a change gives the same file, byte for byte, wherever its
// objects and the copies the save makes of them lie in memory. A project read back saves as
// the one it was read from does once that was itself read (a new track's height of 0 reads as
// the default height).
TEST_F(ProjectFileTest, AProjectSavedAgainUnchangedGivesTheSameFile)
{
    // The entries are, in order: the project saved once, the same saved again, the first file read
    // and saved, and that result read and saved once more.
    std::vector<std::string> saves;
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        for (const char* name : {"Bass", "Drums"})
            ASSERT_TRUE(test::addTrack(project->getRoot(), name));
        project->setAuthor(ConstString("Ada"));
        String error;
        for (const char* name : {"Once.vpr", "Twice.vpr"}) {
            IPtr<FNPath> path = fileNamed(name);
            ASSERT_TRUE(save(*project, *path, error)) << error.text8();
            saves.push_back(fileBytes(name));
        }
    }
    // The second round reads what the first one wrote, so the project passes through reading
    // twice.
    const std::pair<const char*, const char*> reloads[] = {{"Once.vpr", "Read.vpr"}, {"Read.vpr", "Again.vpr"}};
    for (const auto& [from, to] : reloads) {
        PProjectFileContents contents;
        String error;
        IPtr<FNPath> path = fileNamed(from);
        ASSERT_TRUE(read(*path, contents, error)) << error.text8();
        IPtr<FNPath> target = fileNamed(to);
        ASSERT_TRUE(save(*contents.document, *target, error)) << error.text8();
        saves.push_back(fileBytes(to));
        contents = {};
    }
    ASSERT_FALSE(saves[0].empty());
    // The files are compared with == inside EXPECT_TRUE, so a difference does not print two whole
    // binary files. The third save is held against the fourth and not against the first, since the
    // first comes from a project that was not read from a file.
    EXPECT_TRUE(saves[1] == saves[0]) << "saved twice";
    EXPECT_TRUE(saves[3] == saves[2]) << "saved after a read";
}

// Over a stream longer than the project, as a project saved over a bigger one in memory: the
// archive ends the stream, and the stream is left at the archive's end, beyond the blocks
// the writing moved it to.
TEST_F(ProjectFileTest, AProjectWrittenOverALongerStreamEndsItThereAndLeavesItAtItsEnd)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    String error;
    {
        IPtr<PArrangement> big = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        // Four hundred tracks make the archive larger than 64 KiB, so the writing has to pass from
        // one block to the next; the size check below guards that.
        for (int32_t i = 0; i < 400; ++i)
            ASSERT_TRUE(test::addTrack(big->getRoot(), ("Track " + std::to_string(i)).c_str()));
        ASSERT_TRUE(PProjectFile::write(*stream, *writer, *big, error)) << error.text8();
    }
    const int64_t bigSize = stream->getSize();
    ASSERT_GT(bigSize, 64 * 1024) << "the project spans more than a block";
    EXPECT_EQ(stream->tell(), bigSize);

    // Writing starts where the stream stands. Without the rewind the small project would follow
    // the big one instead of replacing it.
    stream->rewind();
    IPtr<PArrangement> empty = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    ASSERT_TRUE(PProjectFile::write(*stream, *writer, *empty, error)) << error.text8();
    const int64_t size = stream->getSize();
    // A smaller size shows that the tail of the big project was cut off. Had it stayed, the size
    // would still be the old one even though the new archive is complete.
    EXPECT_LT(size, bigSize);
    EXPECT_EQ(stream->tell(), size);

    stream->rewind();
    PProjectFileContents contents;
    ASSERT_TRUE(PProjectFile::read(*stream, ConstString("Vorn"), contents, error)) << error.text8();
    EXPECT_EQ(contents.document->getRoot()->getListNode()->countEvents(), 0);
    contents = {};
}

// Read through blocks, the stream is left where reading the archive alone leaves it: after the
// window layout, the part read last, not where the block read ahead ended.
TEST_F(ProjectFileTest, AReadLeavesTheStreamAfterThePartReadLast)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
    String error;
    ASSERT_TRUE(PProjectFile::write(*stream, *writer, *project, error)) << error.text8();

    stream->rewind();
    int64_t layoutEnd = -1;
    {
        // The expected position is measured, not assumed: the archive is read directly, without
        // the project reader, up to the end of the window layout.
        FRiffArchive archive(*stream);
        ASSERT_TRUE(archive.readIndex(FRiffArchive::kProjectForm));
        // The object comes with a reference the caller owns, so it is adopted and not given a
        // further one.
        IPtr<CmObject> layout =
            IPtr<CmObject>::adopt(archive.getObject(ConstString(PProjectFile::kLayoutPart)));
        ASSERT_TRUE(layout);
        layoutEnd = stream->tell();
    }
    // The layout must not be the last part. Otherwise the stream's end and the end of the layout
    // would be the same place, and the check below would prove nothing.
    ASSERT_LT(layoutEnd, stream->getSize()) << "the metadata follows the layout";

    stream->rewind();
    PProjectFileContents contents;
    ASSERT_TRUE(PProjectFile::read(*stream, ConstString("Vorn"), contents, error)) << error.text8();
    EXPECT_EQ(stream->tell(), layoutEnd);
    contents = {};
}

TEST_F(ProjectFileTest, TheMediaAttributesDescribeTheSavedProjectAndComeBackWithIt)
{
    IPtr<FNPath> path = fileNamed("Described.vpr");
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        project->setAuthor(ConstString("Ada L."));
        project->setDefaultTitle(ConstString("Nocturne"));
        ITempoTrack* tempo = project->getRoot()->getTempoTrack();
        ASSERT_NE(tempo, nullptr);
        tempo->setFixedTempo(96.0f);
        tempo->setFixedTempoMode(true);
        // A value the user gave in the browser stays beside the ones the project refreshes.
        project->getMetadata(false)->setInt("MediaRating", 4);
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
    }
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    QvMedia::PAttributes* kept = contents.document->getMetadata(false);
    ASSERT_NE(kept, nullptr);
    // An absent attribute gives "(none)" here, and -1 in the helper for numbers, so it shows up as
    // a plain mismatch and not as a null pointer in use.
    const auto text = [kept](const char* name) {
        QvMedia::PStringIDMediaAttribute* entry = kept->find(ConstString(name));
        return entry ? std::string(String(entry->getText()).text8()) : std::string("(none)");
    };
    const auto number = [kept](const char* name) {
        QvMedia::PStringIDMediaAttribute* entry = kept->find(ConstString(name));
        return entry ? entry->getFloat() : -1.0;
    };
    EXPECT_EQ(text("MediaType"), "Prj");
    EXPECT_EQ(text("MediaAuthor"), "Ada L.");
    EXPECT_EQ(text("MediaProjectName"), "Nocturne");
    EXPECT_DOUBLE_EQ(number("AudioSampleRate"), contents.document->getSampleRate());
    EXPECT_EQ(kept->find(ConstString("AudioSampleSize"))->getInt(), contents.document->getSampleSize());
    EXPECT_DOUBLE_EQ(number("MusicalTempo"), 96.0);
    EXPECT_EQ(kept->find(ConstString("MediaRating"))->getInt(), 4);
    QvMedia::PStringIDMediaAttribute* metre = kept->find(ConstString("MusicalSignature"));
    ASSERT_NE(metre, nullptr);
    // The type is asked for before the cast below, which itself checks nothing.
    ASSERT_TRUE(metre->getObject() && metre->getObject()->isTypeOf("CmRational"));
    auto* rational = static_cast<CmRational*>(metre->getObject());
    // The test sets no metre, so this is the 4/4 a new project starts with.
    EXPECT_EQ(rational->numerator(), 4);
    EXPECT_EQ(rational->denominator(), 4);

    // A template keeps the attributes as they were: the new author is not taken in.
    contents.document->setAuthor(ConstString("Grace"));
    // The mark for a template is static and not part of one project. The result of the save is
    // kept and the mark taken back before anything is asserted, since an assertion that ends the
    // test here would leave it set for the tests after it.
    PArrangement::setTemplateSaveInProgress(true);
    const bool saved = save(*contents.document, *path, error);
    PArrangement::setTemplateSaveInProgress(false);
    ASSERT_TRUE(saved) << error.text8();
    // The first document is let go before the file is read again, so the two do not exist side by
    // side.
    contents = {};
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    EXPECT_EQ(std::string(String(contents.document->getMetadata(false)->find(ConstString("MediaAuthor"))->getText()).text8()),
              "Ada L.");
    contents = {};
    EXPECT_EQ(projects.get()->countRoots(), 0);
}

// A newer writer may give a media attribute a kind this build cannot read: the project opens,
// its metadata without that value.
TEST_F(ProjectFileTest, AMediaAttributeOfAnUnknownKindLeavesTheProjectReadable)
{
    IPtr<FNPath> path = fileNamed("Newer.vpr");
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
        project->getMetadata(false)->setInt("MediaRating", 4);
        project->getMetadata(false)->setInt("MediaComment", 5);
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
    }
    // The rating's entry is its name, its flags, then its kind as a 64-bit 1 (an integer).
    std::string bytes = fileBytes("Newer.vpr");
    // The search runs from the end because the metadata is the last part of the file, so the last
    // place the name occurs is the attribute's own entry.
    const size_t rating = bytes.rfind("MediaRating");
    ASSERT_NE(rating, std::string::npos);
    const size_t kind = bytes.find(std::string("Type\0", 5), rating);
    ASSERT_NE(kind, std::string::npos);
    // The kind's number follows the five bytes of "Type" with its terminator and two further
    // bytes. A name found at offset 100 thus puts the number at 107.
    const size_t value = kind + 5 + 2;
    ASSERT_LE(value + 8, bytes.size());
    const std::string one = bytes.substr(value, 8);
    const std::string bigOne("\0\0\0\0\0\0\0\1", 8);
    const std::string littleOne("\1\0\0\0\0\0\0\0", 8);
    // The number must read as 1 in one of the two byte orders before it is overwritten. This
    // guards the offset worked out above: were the entry laid out otherwise, the test would stop
    // instead of damaging some other value.
    ASSERT_TRUE(one == bigOne || one == littleOne);
    // The kind 0x200, a bit of the kind's mask that no value of this build has.
    bytes.replace(value, 8, one == bigOne ? std::string("\0\0\0\0\0\0\2\0", 8) : std::string("\0\2\0\0\0\0\0\0", 8));
    writeBytes("Newer.vpr", bytes);

    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    EXPECT_EQ(contents.document->getRoot()->getListNode()->countEvents(), 1);
    QvMedia::PAttributes* kept = contents.document->getMetadata(false);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->has(ConstString("MediaRating")));
    ASSERT_TRUE(kept->has(ConstString("MediaComment")));
    // The attribute beside the unreadable one keeps its value, so the reader steps over the entry
    // it cannot take and goes on at the right place.
    EXPECT_EQ(kept->find(ConstString("MediaComment"))->getInt(), 5);
    contents = {};
    EXPECT_EQ(projects.get()->countRoots(), 0);
}

// The company and the default title beyond what their stored forms take are cut as the author
// is: the project's record would otherwise hold a text its reader refuses, and the metadata
// refuse the default title and fail the save.
TEST_F(ProjectFileTest, ACompanyAndADefaultTitleBeyondTheirStoredFormsAreCutSoThatTheFileReadsBack)
{
    const String longText(std::string(70000, 'c').c_str());
    // The stored form takes 50,000 bytes, four of which are not text, and leaves 49,996. The
    // letter c takes one byte in UTF-8, so 49,996 of the 70,000 letters stay.
    const std::u16string kept(49996, u'c');
    IPtr<FNPath> path = fileNamed("Long Texts.vpr");
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        project->setCompany(longText);
        project->setDefaultTitle(longText);
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
    }
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    EXPECT_EQ(std::u16string(String(contents.document->getCompany()).text16()), kept);
    EXPECT_EQ(std::u16string(String(contents.document->getDefaultTitle()).text16()), kept);
    contents = {};
}

// The author the user gives beyond what its stored forms take (the metadata keeps it as an
// archived 16-bit string of at most 50,000 bytes: UTF-8 and four bytes) is cut at a character,
// so that the save never fails for it and the project and its metadata come back with it.
TEST_F(ProjectFileTest, AnAuthorBeyondItsStoredFormIsCutAtACharacterSoThatTheSaveSucceeds)
{
    // This character takes two 16-bit units in memory but four bytes in UTF-8, so a cut by either
    // measure could fall inside it.
    const std::u16string pair = u"\U0001F3B5";
    std::u16string pairs = u"a";
    for (int i = 0; i < 20000; ++i)
        pairs += pair;
    // Each of these letters is one byte in the 8-bit text but two in UTF-8. The 49,996 bytes there
    // is room for hold 24,998 of them, not 49,996.
    const std::string letters(30000, char(0xE9));
    // In the mixed case the a takes one byte and 12,498 pairs take 49,992, together 49,993. A
    // further pair would need 49,997 and is dropped whole, so three bytes stay unused. The last
    // case fills the limit exactly and must come back uncut.
    const struct
    {
        const char* name;
        String author;
        std::u16string kept;
    } cases[] = {
        {"8-bit ASCII", String(std::string(70000, 'a').c_str()), std::u16string(49996, u'a')},
        {"8-bit system code page letters", String(letters.c_str()), std::u16string(24998, u'\u00E9')},
        {"a letter and surrogate pairs", String(pairs.c_str()), pairs.substr(0, 1 + 2 * 12498)},
        {"within the limit", String(std::u16string(49996, u'b').c_str()), std::u16string(49996, u'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<FNPath> path = fileNamed("Long Author.vpr");
        {
            IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
            project->setAuthor(c.author);
            String error;
            ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        }
        PProjectFileContents contents;
        String error;
        ASSERT_TRUE(read(*path, contents, error)) << error.text8();
        // The author is stored twice, in the project's own record and in its metadata. Both must
        // hold the same cut text, so both are compared.
        EXPECT_EQ(std::u16string(String(contents.document->getAuthor()).text16()), c.kept);
        QvMedia::PStringIDMediaAttribute* described =
            contents.document->getMetadata(false)->find(ConstString("MediaAuthor"));
        ASSERT_NE(described, nullptr);
        EXPECT_EQ(std::u16string(String(described->getText()).text16()), c.kept);
        contents = {};
    }
}

TEST_F(ProjectFileTest, TheMediaAttributesDescribeTheSetupTheActiveProjectIsSavedWith)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio);
    ASSERT_TRUE(studio->addDevice(new test::TwoRateDevice, 0));
    IPtr<FNPath> path = fileNamed("Recorded.vpr");
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        // The project is made active before it is saved, as the device's format is taken in for
        // the active project.
        ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
        // The device records 24 bits since the setup was last applied; the save takes them in.
        project->getSetup()->setSampleSize(16);
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        // The project is taken out of its active place before the scope ends and lets it go.
        projects.get()->setActiveRoot(nullptr);
    }
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    // The record and the metadata must agree on 24. If the metadata were gathered before the save
    // took in the device's format, the attribute would still say 16 beside a set-up that says 24.
    ASSERT_EQ(contents.document->getSampleSize(), 24);
    QvMedia::PStringIDMediaAttribute* size = contents.document->getMetadata(false)->find(ConstString("AudioSampleSize"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->getInt(), 24);
    contents = {};
}

// Adds the amount to the big-endian 32-bit integer at the position.
void addBigEndian(std::vector<uint8_t>& bytes, size_t at, int32_t amount)
{
    uint32_t value = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    // The sum is formed without a sign, so a negative amount works through wrap-around: the bytes
    // 0, 0, 1, 0 with an amount of -1 become 0, 0, 0, 255.
    value += uint32_t(amount);
    // The highest byte goes first: the shift is 24 for the first byte and falls by 8 to 0 for the
    // fourth.
    for (int32_t i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

TEST_F(ProjectFileTest, AnOlderFileWithoutWindowLayoutsOpensWithTheWindowsItsDocumentKeeps)
{
    IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
    factory->openAt(40, 30);
    // The layout is captured while the window is open, and the window is closed right after. The
    // one window counted at the end can then come just from opening the file.
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(UWindowManager::instance().captureLayout(project->getRoot()));
    closeWindows();
    // The document of class version 2 keeps a layout selection behind its texts: one layout,
    // the one chosen.
    IPtr<FMemoryStream> document = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // The record is edited byte by byte further down, with the high byte first, so it has to be
    // written in that order.
    document->setByteOrder(FStreamer::kBigEndian);
    int64_t documentEnd = 0;
    {
        CmObjectArchive writer(*document, true);
        ASSERT_TRUE(writer.writeObject(project.get()));
        // Marks where the document's record ends in its present form. The bytes written after this
        // point are the older form's addition, and their number is needed to correct the record's
        // size.
        documentEnd = document->getSize();
        FStreamer& out = writer.getStreamer();
        ASSERT_TRUE(out.writeInt32(0) && out.writeInt32(1) && layout->writeBinary(writer) && out.writeInt32(0));
    }
    std::vector<uint8_t> record = test::bytesOf(*document);
    const int32_t selectionBytes = int32_t(record.size() - size_t(documentEnd));
    // This is how the class stands in the record: a 32-bit length of 8, which counts the seven
    // letters of "Project" and the terminator, then the text itself. Two bytes of version and four
    // bytes of data size follow it.
    const std::vector<uint8_t> classEntry = {0, 0, 0, 8, 'P', 'r', 'o', 'j', 'e', 'c', 't', 0};
    const size_t versionAt =
        size_t(std::search(record.begin(), record.end(), classEntry.begin(), classEntry.end()) - record.begin())
        + classEntry.size();
    // If the class entry is not found, the search gives the end of the record. Adding the entry's
    // length then puts the position past the end, and this check stops the test before anything is
    // overwritten.
    ASSERT_LT(versionAt, record.size());
    record[versionAt] = 0;
    record[versionAt + 1] = 2;
    // The data size stands right behind the two version bytes. It has to grow by the bytes added,
    // or the reader would take the document to end before them.
    addBigEndian(record, versionAt + 2, selectionBytes);
    // The file: the project written as now, its document's data replaced by the older record.
    IPtr<FMemoryStream> file = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    file->setByteOrder(FStreamer::kBigEndian);
    {
        // Just the document goes into this archive. It carries neither a version record nor a
        // window layout, as the older file would not.
        FRiffArchive archive(*file);
        ASSERT_TRUE(archive.addObject(ConstString(PProjectFile::kDocumentPart), project.get()));
        ASSERT_TRUE(archive.writeArchive(FRiffArchive::kProjectForm));
    }
    // The project that served as the source is closed before the file is read, so the window and
    // the root count at the end belong to the project read back.
    projects.get()->setActiveRoot(nullptr);
    project = nullptr;
    std::vector<uint8_t> bytes = test::bytesOf(*file);
    const std::vector<uint8_t> arch = {'A', 'R', 'C', 'H'};
    // The last "ARCH" in the file heads the document's data, which runs to the end of the file.
    // The four letters and a 32-bit size take eight bytes, so the data starts at archAt + 8.
    const size_t archAt = size_t(std::find_end(bytes.begin(), bytes.end(), arch.begin(), arch.end()) - bytes.begin());
    ASSERT_LT(archAt, bytes.size());
    // The difference in length between the older record and the data it replaces. It has to go
    // into two sizes, the chunk's own at archAt + 4 and the whole file's at offset 4, or the file
    // would be refused as cut or damaged.
    const int32_t growth = int32_t(record.size()) - int32_t(bytes.size() - (archAt + 8));
    bytes.resize(archAt + 8);
    bytes.insert(bytes.end(), record.begin(), record.end());
    addBigEndian(bytes, archAt + 4, growth);
    addBigEndian(bytes, 4, growth);
    writeBytes("Older.vpr", std::string(bytes.begin(), bytes.end()));

    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*fileNamed("Older.vpr"), contents, error)) << error.text8();
    // A file that simply has no layout part is not a damaged one, so nothing is reported to the
    // user.
    EXPECT_TRUE(contents.notice.isEmpty());
    ASSERT_TRUE(PProjectFile::open(contents));
    ASSERT_EQ(factory->windows.size(), 1u) << "the window of the document's layout";
    EXPECT_EQ(factory->contexts.back(), contents.document->getRoot());
    EXPECT_EQ(factory->windows.back()->corner.x, 40);
    EXPECT_EQ(factory->windows.back()->corner.y, 30);
    closeWindows();
    contents = {};
    EXPECT_EQ(projects.get()->countRoots(), 0);
}

TEST_F(ProjectFileTest, AProjectSavedClosedAndOpenedTwiceIsTheSameWithItsWindows)
{
    IPtr<FNPath> path = fileNamed("Song.vpr");
    std::string stored;
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
        ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
        ASSERT_TRUE(test::addTrack(project->getRoot(), "Drums"));
        project->setAuthor(ConstString("Ada"));
        factory->openAt(40, 30);
        ASSERT_TRUE(project->isModified());
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        EXPECT_FALSE(project->isModified());
        // The stored form is taken with its ids numbered anew, because it is compared with that of
        // a project built again from the file, whose objects are not the same ones.
        stored = test::withNumberedIds(test::storedProject(project->getRoot()));
        closeWindows();
    }
    EXPECT_EQ(projects.get()->countRoots(), 0) << "closed";
    // Each round finds the corner the round before it saved. The first sees 40, 30 and leaves 200,
    // 100; the second sees 200, 100 and leaves 300, 150.
    const std::pair<int32_t, int32_t> moves[] = {{200, 100}, {300, 150}};
    for (const auto& [x, y] : moves) {
        SCOPED_TRACE(x);
        PProjectFileContents contents;
        String error;
        ASSERT_TRUE(read(*path, contents, error)) << error.text8();
        ASSERT_TRUE(PProjectFile::open(contents));
        PArrangement* project = contents.document.get();
        EXPECT_EQ(MProject::getActiveRoot(), project->getRoot());
        EXPECT_EQ(UWindowManager::instance().getContext(), project->getRoot());
        EXPECT_EQ(test::withNumberedIds(test::storedProject(project->getRoot())), stored);
        EXPECT_EQ(project->getRoot()->getListNode()->countEvents(), 2);
        EXPECT_EQ(std::string(String(project->getAuthor()).text8()), "Ada");
        // Opening must leave the project unmodified, even though it makes the project active,
        // restores windows and sets the context.
        EXPECT_FALSE(project->isModified());
        String savedBy;
        EXPECT_TRUE(project->getSavedByVersion(savedBy));
        ASSERT_EQ(factory->windows.size(), 1u) << "the window of the saved layout";
        ASSERT_EQ(factory->contexts.size(), 1u);
        EXPECT_EQ(factory->contexts.back(), project->getRoot());
        ProjectWindow* window = factory->windows.back().get();
        EXPECT_TRUE(desktop->containsWindow(window));
        // The value 200 tells the first round from the second, and with it which corner the file
        // should hold.
        EXPECT_EQ(window->corner.x, x == 200 ? 40 : 200);
        EXPECT_EQ(window->corner.y, x == 200 ? 30 : 100);
        window->corner = UPoint(x, y);
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        closeWindows();
        // The list of contexts grows with each window made. It is emptied so that the next round
        // can again expect exactly one.
        factory->contexts.clear();
        contents = {};
        EXPECT_EQ(projects.get()->countRoots(), 0);
    }
}

TEST_F(ProjectFileTest, TheProjectsDeviceSetUpIsSavedBetweenItsDocumentAndWindowsAndComesBackWhenItOpens)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio);
    LevelDevice* device = new LevelDevice;
    // The flag is what gives the device a place in the project file. LevelDevice holds nothing but
    // its level, so its return is easy to follow.
    ASSERT_TRUE(studio->addDevice(device, PDeviceNode::kStoredWithProject));
    IPtr<FNPath> path = fileNamed("Mixed.vpr");
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
        device->level = 7;
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
    }
    const std::vector<std::pair<std::string, std::string>> expected = {{"Version", "PAppVersion"},
                                                                         {"Arrangement1", "PArrangement"},
                                                                         {"Devices", "FAttributes"},
                                                                         {"WindowLayouts", "UWindowLayout"},
                                                                         {"Metadata", "QvMedia::PAttributes"}};
    EXPECT_EQ(partsOf("Mixed.vpr"), expected);

    // Another project changed the device in between; opening the file brings the saved setting back.
    device->level = 3;
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    // Reading must not touch the devices, because the user may still be working with another
    // project. The setting waits in the root, and the open below hands it to the device.
    EXPECT_EQ(device->level, 3) << "held by the root until it is activated";
    ASSERT_TRUE(PProjectFile::open(contents));
    EXPECT_EQ(device->level, 7);
    contents = {};
    EXPECT_EQ(projects.get()->countRoots(), 0);
}

TEST_F(ProjectFileTest, AnOutputFaderOfTheMixerComesBackWithTheProject)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio);
    VSTMixerDevice* mixer = new VSTMixerDevice();
    ASSERT_TRUE(studio->addDevice(mixer, PDeviceNode::kStoredWithProject));
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    // The fader is looked up anew for each use. Opening a project replaces the mixer's channels,
    // so a pointer kept from before would name a channel that is gone.
    auto fader = [mixer]() -> VSTVolumeValue* {
        FNode* output = mixer->getChannelOfKind(kChannelOutput, 0);
        return output ? static_cast<VSTChannel*>(output)->getVolumeValue() : nullptr;
    };
    ASSERT_NE(fader(), nullptr);
    IPtr<FNPath> path = fileNamed("Faded.vpr");
    float saved = 0.0f;
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
        fader()->setGain(0.5f);
        // The gain is read back after it is set, so the later comparison uses the value the fader
        // really took.
        saved = fader()->getGain();
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
    }
    fader()->setGain(1.0f);
    // The fader must stand elsewhere before the file is opened; otherwise an open that restored
    // nothing would pass as well.
    ASSERT_NE(fader()->getGain(), saved);
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    ASSERT_TRUE(PProjectFile::open(contents));
    ASSERT_NE(fader(), nullptr);
    EXPECT_FLOAT_EQ(fader()->getGain(), saved);
    contents = {};
}

// A project in a folder whose name is no UTF-8 ("caf\xE9" from an older disk) is saved with the
// folder's bytes, no replacement character in their place, and opens in that folder again.
TEST_F(ProjectFileTest, AProjectFolderOutsideUtf8ComesBackWithItsBytes)
{
    const fs::path project = folder / "caf\xE9";
    String text;
    // The folder's bytes are turned into text by the file system's own conversion, which has to
    // keep a byte that is no valid UTF-8 so that it can be turned back.
    FNFileSystem::nativeToText(project.c_str(), text);
    IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath(text, kFolder));
    IPtr<FNPath> file = fileNamed("Outside.vpr");
    {
        IPtr<PArrangement> saved = IPtr<PArrangement>::adopt(new PArrangement(path.get()));
        ASSERT_TRUE(projects.get()->setActiveRoot(saved->getRoot()));
        // Making a project with a folder also makes the folder on disk, with the name given by its
        // raw bytes.
        ASSERT_TRUE(fs::is_directory(project));
        String error;
        ASSERT_TRUE(save(*saved, *file, error)) << error.text8();
    }
    const std::string bytes = fileBytes("Outside.vpr");
    EXPECT_NE(bytes.find("caf\xE9"), std::string::npos);
    // These three bytes are the UTF-8 form of U+FFFD, which a conversion puts in place of what it
    // cannot read. Finding them would mean that the real name was lost in the file.
    EXPECT_EQ(bytes.find("\xEF\xBF\xBD"), std::string::npos) << "a replacement character";
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*file, contents, error)) << error.text8();
    ASSERT_TRUE(PProjectFile::open(contents));
    const FNPath* directory = contents.document->getRoot()->getWorkingDirectory();
    char native[FNFileSystem::kNativeTextSize];
    // The way back is checked through the native text, since the folder on disk answers to its
    // bytes and not to how the name is displayed.
    ASSERT_TRUE(directory && FNFileSystem::getNativeText(*directory, native));
    EXPECT_EQ(fs::path(native), project);
    contents = {};
}

// The mix a project brings back when it opens is no change: closing it at once asks nothing,
// and a fader moved afterwards is one.
TEST_F(ProjectFileTest, AProjectOpenedWithItsMixIsUnmodifiedUntilAFaderMoves)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio);
    VSTMixerDevice* mixer = new VSTMixerDevice();
    ASSERT_TRUE(studio->addDevice(mixer, PDeviceNode::kStoredWithProject));
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    // The mixer makes its channels anew from a project it takes.
    auto output = [mixer] { return static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, 0)); };
    ASSERT_NE(output(), nullptr);
    IPtr<FNPath> path = fileNamed("Mixed.vpr");
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
        // The values are changed through their edit calls, which count as changes by the user and
        // mark the project modified, as the check below confirms.
        output()->getVolumeValue()->editGain(0.5f);
        output()->getMuteValue()->editInt(1);
        output()->getPanner()->getPanXValue()->editInt(3);
        ASSERT_TRUE(project->isModified());
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
    }
    // The mixer is moved away from the saved mix, so that finding the mute set after the open
    // shows it came from the file.
    output()->getVolumeValue()->editGain(1.0f);
    output()->getMuteValue()->editInt(0);
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    ASSERT_TRUE(PProjectFile::open(contents));
    PArrangement* project = contents.document.get();
    // Changes still waiting to be delivered are sent out now. One that arrived after the check
    // could mark the project modified later, and the test would miss it.
    project->getRoot()->deliverChanges();
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_NE(output(), nullptr);
    EXPECT_EQ(output()->getMuteValue()->getInt(), 1) << "the mix came back";
    EXPECT_FALSE(project->isModified());
    // The counterpart of the check above: the project must still follow the mixer after the open,
    // not just ignore its changes.
    output()->getVolumeValue()->editGain(0.25f);
    EXPECT_TRUE(project->isModified());
    contents = {};
}

TEST_F(ProjectFileTest, EveryEqualiserBandOfTheMixerComesBackWithTheProject)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio);
    VSTMixerDevice* mixer = new VSTMixerDevice();
    ASSERT_TRUE(studio->addDevice(mixer, PDeviceNode::kStoredWithProject));
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    auto eq = [mixer]() -> VstCtrlEQ* {
        FNode* output = mixer->getChannelOfKind(kChannelOutput, 0);
        return output ? static_cast<VSTChannel*>(output)->getEqualiserDevice() : nullptr;
    };
    ASSERT_NE(eq(), nullptr);
    IPtr<FNPath> path = fileNamed("Equalised.vpr");
    IPtr<VstCtrlEQ> saved;
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
        // Every band away from what a reset gives it, the outer bands on their third type.
        eq()->getTypeValue(0)->editInt(2);
        eq()->getTypeValue(3)->editInt(2);
        // The formulas give each band values of its own. Band 0 is off with a gain of 4000, 150 Hz
        // and a Q of 30000; band 3 is on with 22000, 9150 Hz and 9000. Two bands mixed up by
        // saving or reading would be noticed.
        for (int32_t b = 0; b < VstCtrlEQ::kBandCount; ++b) {
            eq()->getOnValue(b)->editInt(b % 2);
            eq()->getGainValue(b)->editInt(4000 + 6000 * b);
            eq()->getFrequencyValue(b)->setHz(150.0f + 3000.0f * float(b), true);
            eq()->getQValue(b)->editInt(30000 - 7000 * b);
        }
        eq()->getBypassValue()->editInt(1);
        // The copy keeps the settings independent of the mixer, whose own equaliser is reset and
        // then replaced when the project opens.
        saved = IPtr<VstCtrlEQ>::adopt(static_cast<VstCtrlEQ*>(eq()->clone()));
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
    }
    eq()->resetToDefaults();
    // Confirms that the reset really took the outer band off the type chosen before, so the type
    // found after opening must have come from the file.
    ASSERT_EQ(eq()->getTypeValue(0)->getTypeId(), kEqLowShelf1);
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    ASSERT_TRUE(PProjectFile::open(contents));
    ASSERT_NE(eq(), nullptr);
    // The same setting means a different filter in each outer band: a value of 2 gives a high-pass
    // in band 0 and a low-pass in band 3.
    EXPECT_EQ(eq()->getTypeValue(0)->getTypeId(), kEqHighPass1);
    EXPECT_EQ(eq()->getTypeValue(3)->getTypeId(), kEqLowPass1);
    // The operator that does the filtering is checked beside the values, because restoring the
    // values alone would show the right settings while the sound stayed the same.
    EXPECT_EQ(eq()->getOperator()->getBand(0)->getType(), kEqHighPass1);
    EXPECT_EQ(eq()->getOperator()->getBand(3)->getType(), kEqLowPass1);
    for (int32_t b = 0; b < VstCtrlEQ::kBandCount; ++b) {
        EXPECT_EQ(eq()->getTypeValue(b)->getInt(), saved->getTypeValue(b)->getInt()) << b;
        EXPECT_EQ(eq()->getOnValue(b)->getInt(), b % 2) << b;
        EXPECT_EQ(eq()->getGainValue(b)->getInt(), 4000 + 6000 * b) << b;
        EXPECT_EQ(eq()->getQValue(b)->getInt(), 30000 - 7000 * b) << b;
        const float hz = 150.0f + 3000.0f * float(b);
        // The tolerance grows with the frequency: a ten-thousandth of it, which is about 0.9 Hz
        // for 9150 Hz.
        EXPECT_NEAR(eq()->getFrequencyValue(b)->getHz(), hz, hz * 1e-4f) << b;
    }
    EXPECT_EQ(eq()->getBypassValue()->getInt(), 1);
    EXPECT_TRUE(eq()->getOperator()->isBypassed());
    contents = {};
}

TEST_F(ProjectFileTest, TheMixersSoloNamesAndSoloDefeatComeBackWithTheProject)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio);
    VSTMixerDevice* mixer = new VSTMixerDevice();
    ASSERT_TRUE(studio->addDevice(mixer, PDeviceNode::kStoredWithProject));
    // The channel is fetched by its place each time, as the mixer's channels are made anew when
    // the project is opened.
    auto output = [mixer](int32_t index) {
        return static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, index));
    };
    IPtr<FNPath> path = fileNamed("Soloed.vpr");
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
        // The new project's own busses in place of the mixer's defaults.
        mixer->removeAllChannels();
        for (const char* name : {"Main", "Cue", "Side"})
            mixer->addOutputBusOfType(name, ASpeakerArrangement::kStereo, false);
        // The second bus is kept out of the solo's effect before the first is soloed. The solo
        // then mutes the third bus alone, which gives three different states to bring back.
        output(1)->getSoloDefeatValue()->editInt(1);
        output(0)->getSoloValue()->editInt(1);
        ASSERT_TRUE(output(2)->isMuted());
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        // The state is undone and one bus renamed after the save, so the mixer holds none of the
        // saved values when the file is opened.
        PSoloManager::instance().deactivateAllSolo();
        output(1)->getSoloDefeatValue()->editInt(0);
        output(2)->setChannelName("Renamed");
        ASSERT_FALSE(output(2)->isMuted());
    }
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    ASSERT_TRUE(PProjectFile::open(contents));
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 3);
    EXPECT_TRUE(output(0)->isSoloed());
    EXPECT_EQ(output(0)->getSoloValue()->getInt(), 1);
    EXPECT_TRUE(output(1)->isSoloDefeated());
    EXPECT_FALSE(output(1)->isMuted());
    EXPECT_TRUE(output(2)->isMuted());
    EXPECT_STREQ(output(2)->getDeviceNodeName(), "Side");
    // Ending the solo must free the third bus: its mute came back as an effect of the solo and not
    // as a mute of its own. It also leaves no solo behind in the shared manager.
    PSoloManager::instance().deactivateAllSolo();
    EXPECT_FALSE(output(2)->isMuted());
    contents = {};
}

TEST_F(ProjectFileTest, AReopenedProjectKeepsItsVirtualGroupsAndShownAutomation)
{
    IPtr<FNPath> path = fileNamed("Grouped.vpr");
    std::string stored;
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        MRoot* root = project->getRoot();
        ASSERT_TRUE(projects.get()->setActiveRoot(root));
        ASSERT_TRUE(test::addTrack(root, "Bass"));
        ASSERT_TRUE(test::addTrack(root, "Drums"));
        auto* bass = static_cast<MTrackEvent*>(root->getListNode()->eventAt(0));
        auto* drums = static_cast<MTrackEvent*>(root->getListNode()->eventAt(1));
        // The group is given members of two levels, a part inside the bass track and the whole
        // drums track, so the references stored for it have to find their way to both.
        auto* part = new MMidiPartEvent(2.0, 4.0);
        ASSERT_TRUE(bass->getListNode()->addEvent(part));
        MVirtualGroupEvent* group = root->createVirtualGroup(ConstString("Tied"));
        ASSERT_TRUE(group->getGroup()->addMember(part));
        ASSERT_TRUE(group->getGroup()->addMember(drums));
        IPtr<MAutomationNode> automation =
            IPtr<MAutomationNode>::adopt(new MAutomationNode(root, MTrackConnection()));
        drums->setAutomationNode(automation.get());
        automation->setNodeFlag(MAutomationNode::kShowsAutomation, true);
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        // Taken after the save, so a change that saving itself makes to the project is part of
        // what the reopened one is compared with.
        stored = test::withNumberedIds(test::storedProject(root));
    }
    ASSERT_EQ(projects.get()->countRoots(), 0) << "closed";
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    ASSERT_TRUE(PProjectFile::open(contents));
    MRoot* root = contents.document->getRoot();
    EXPECT_EQ(test::withNumberedIds(test::storedProject(root)), stored);
    ASSERT_EQ(root->getListNode()->countEvents(), 2);
    auto* bass = static_cast<MTrackEvent*>(root->getListNode()->eventAt(0));
    auto* drums = static_cast<MTrackEvent*>(root->getListNode()->eventAt(1));
    ASSERT_EQ(bass->getListNode()->countEvents(), 1);
    MEvent* part = bass->getListNode()->eventAt(0);
    ASSERT_EQ(root->countVirtualGroups(), 1);
    // The group is found through one of its members, and the next check finds the same one through
    // the other. Two groups of one member each would fail there.
    MVirtualGroupEvent* group = root->findVirtualGroup(part);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group, root->findVirtualGroup(drums));
    EXPECT_EQ(group->getName(), FString("Tied"));
    EXPECT_TRUE(part->hasFlag(MEvent::kGrouped));
    EXPECT_TRUE(drums->hasFlag(MEvent::kGrouped));
    // The bass track holds a grouped part but is no member itself, so the mark must not spread
    // from a part to its track.
    EXPECT_FALSE(bass->hasFlag(MEvent::kGrouped));
    ASSERT_NE(drums->getAutomationNode(), nullptr);
    EXPECT_TRUE(drums->getAutomationNode()->isAutomationShown());
    EXPECT_FALSE(contents.document->isModified());
    contents = {};
    EXPECT_EQ(projects.get()->countRoots(), 0);
}

TEST_F(ProjectFileTest, DamagedAndTruncatedFilesAreRefusedWithAReasonAndLeaveNoProject)
{
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
        IPtr<FNPath> path = fileNamed("Whole.vpr");
        String error;
        ASSERT_TRUE(save(*project, *path, error));
    }
    const std::string whole = fileBytes("Whole.vpr");
    ASSERT_GT(whole.size(), 100u);
    // The cuts fall in the head of the file, in an early part, in the middle and one byte before
    // the end. In the last the content is almost complete, and just the sizes stored in the file
    // tell that something is lacking.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"not a project", "RIFF\x04\0\0\0WAVE"},
        {"cut in the header", whole.substr(0, 10)},
        {"cut in the version", whole.substr(0, 60)},
        {"cut in the middle", whole.substr(0, whole.size() / 2)},
        {"cut before the end", whole.substr(0, whole.size() - 1)},
    };
    std::string damaged = whole;
    const size_t document = damaged.find("Arrangement1");
    ASSERT_NE(document, std::string::npos);
    // The document's archive record: a class entry whose size field says far more than there is.
    for (size_t i = document + 40; i < document + 48 && i < damaged.size(); ++i)
        damaged[i] = '\x7f';
    cases.push_back({"a damaged document record", damaged});
    // A track whose class no longer reads: the archive would skip it and go on.
    std::string unknownTrack = whole;
    const size_t track = unknownTrack.find("MMidiTrackEvent");
    ASSERT_NE(track, std::string::npos);
    // The last letter of the 15 letters is replaced, at offset 14. The name keeps its length, so
    // each size in the file still fits and just the class is unknown.
    unknownTrack[track + 14] = 'X';
    cases.push_back({"a track record of an unknown class", unknownTrack});
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        writeBytes("Broken.vpr", bytes);
        IPtr<FNPath> path = fileNamed("Broken.vpr");
        PProjectFileContents contents;
        String error;
        EXPECT_FALSE(read(*path, contents, error));
        // A refusal must leave nothing half made: no document in the contents, a reason for the
        // user, and no root left over in the list of projects.
        EXPECT_FALSE(contents.document);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(projects.get()->countRoots(), 0);
    }
}

TEST_F(ProjectFileTest, ADamagedWindowLayoutIsLeftOutAndNamedAndTheProjectStillOpens)
{
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
        ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
        factory->openAt(40, 30);
        IPtr<FNPath> path = fileNamed("Whole.vpr");
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        closeWindows();
    }
    // The layout's archive names a class that no longer reads; the file's index stays whole.
    std::string bytes = fileBytes("Whole.vpr");
    const size_t part = bytes.find("WindowLayouts");
    ASSERT_NE(part, std::string::npos);
    // The class name occurs twice after the part's name, first in the file's index and then in the
    // part's own archive. The second is the one changed, so the index still lists the part
    // correctly and just its content fails to read.
    const size_t indexed = bytes.find("UWindowLayout", part);
    ASSERT_NE(indexed, std::string::npos);
    const size_t archived = bytes.find("UWindowLayout", indexed + 1);
    ASSERT_NE(archived, std::string::npos);
    // Offset 12 is the last of the name's 13 letters; replacing it keeps the lengths around it
    // right.
    bytes[archived + 12] = 'X';
    writeBytes("Layout.vpr", bytes);

    IPtr<FNPath> path = fileNamed("Layout.vpr");
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    ASSERT_TRUE(contents.document);
    EXPECT_EQ(contents.document->getRoot()->getListNode()->countEvents(), 1) << "the project is whole";
    EXPECT_FALSE(contents.layout);
    // The whole text is compared, as it is what the user gets to read. The read itself succeeds,
    // so this notice is the one sign that the layout was lost.
    EXPECT_EQ(std::string(contents.notice.text8()),
              "The window layout stored in the project is damaged and was left out.\n"
              "The project opens with the default layout.");
    // A project without a layout still has to open and become the active one.
    ASSERT_TRUE(PProjectFile::open(contents));
    EXPECT_EQ(MProject::getActiveRoot(), contents.document->getRoot());
    EXPECT_TRUE(factory->windows.empty()) << "no window of the damaged layout";

    // The file as saved opens with its window and says nothing.
    contents = {};
    IPtr<FNPath> whole = fileNamed("Whole.vpr");
    ASSERT_TRUE(read(*whole, contents, error)) << error.text8();
    EXPECT_TRUE(contents.layout);
    EXPECT_TRUE(contents.notice.isEmpty());
    contents = {};
}

TEST_F(ProjectFileTest, AWindowLayoutHoldingAnObjectThisBuildCannotMakeOpensWithTheRestAndSaysNothing)
{
    // The note's text, as long as the record of an object of an unknown class put in its place.
    const std::string note = "a note of thirty letters long.";
    const std::string unknownClass = "NoSuchClassInBuild";
    // The two lengths have to match so that the record can be replaced in place without changing a
    // size elsewhere: the 18 letters of the class name and 12 more bytes take the room of the
    // note's 30 letters.
    ASSERT_EQ(unknownClass.size() + 12, note.size());
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
        ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
        factory->openAt(40, 30)->note = note;
        IPtr<FNPath> path = fileNamed("Noted.vpr");
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        closeWindows();
    }
    // The window state's note (kind 0x0008, a 32-bit length with the terminator, the text and
    // the terminator) becomes an object value (kind 0x0002) in the older object form (0x0008):
    // a class record (-1) naming a class no build has, its version and a data size of 0.
    std::string bytes = fileBytes("Noted.vpr");
    const size_t text = bytes.find(note);
    ASSERT_NE(text, std::string::npos);
    ASSERT_GE(text, 6u);
    const std::string written = bytes.substr(text - 6, 6 + note.size() + 1);
    // The length is 0x1f, or 31: thirty letters and the terminator. The check proves that the six
    // bytes before the text are the head of the note before they are replaced.
    ASSERT_EQ(written.substr(0, 6), std::string("\x00\x08\x00\x00\x00\x1f", 6)) << "a note of 30 letters";
    // The last four bytes give the length of the class name, 0x13 or 19: its 18 letters and the
    // terminator, which is the first byte of the part added after the name.
    std::string object("\x00\x02\x00\x08\xff\xff\xff\xff\x00\x00\x00\x13", 12);
    object += unknownClass;
    object += std::string("\x00\x00\x01\x00\x00\x00\x00", 7);
    // Both sides come to 37 bytes: 6 + 30 + 1 for the note, and 12 + 18 + 7 for the object.
    ASSERT_EQ(object.size(), written.size());
    bytes.replace(text - 6, object.size(), object);
    writeBytes("Unknown.vpr", bytes);

    IPtr<FNPath> path = fileNamed("Unknown.vpr");
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    // An object of an unknown class is stepped over and the rest of the layout kept. This differs
    // from a layout whose own class cannot be read, which is left out as a whole with a notice.
    EXPECT_TRUE(contents.layout) << "the readable rest of the layout";
    EXPECT_TRUE(contents.notice.isEmpty()) << contents.notice.text8();
    ASSERT_TRUE(PProjectFile::open(contents));
    ASSERT_EQ(factory->windows.size(), 1u) << "the window of the layout";
    EXPECT_EQ(factory->windows.back()->corner.x, 40);
    EXPECT_EQ(factory->windows.back()->corner.y, 30);
    contents = {};
}

TEST_F(ProjectFileTest, EveryCutAndEveryChangedByteGivesAReasonOrAWholeProject)
{
    std::string whole;
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        String error;
        ASSERT_TRUE(PProjectFile::write(*stream, *writer, *project, error));
        // The project is kept in memory and stays small, because the loops below read it twice for
        // each of its bytes.
        whole.assign(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    }
    auto readBytes = [](const std::string& bytes, PProjectFileContents& contents, String& error) {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
        stream->seek(0, FStreamer::kSeekSet);
        return PProjectFile::read(*stream, ConstString("Vorn"), contents, error);
    };
    // The cuts run from no bytes at all to one byte short of the whole, and each of them has to be
    // refused with a reason.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        PProjectFileContents contents;
        String error;
        EXPECT_FALSE(readBytes(whole.substr(0, cut), contents, error)) << cut;
        EXPECT_FALSE(error.isEmpty()) << cut;
    }
    for (size_t at = 0; at < whole.size(); ++at) {
        std::string changed = whole;
        // The exclusive or with a value other than 0 changes the byte whatever it was, so no round
        // reads the file as it was written: 0x52, for one, becomes 0x08.
        changed[at] = char(changed[at] ^ 0x5A);
        PProjectFileContents contents;
        String error;
        // Both outcomes are allowed, since a changed letter inside a name still leaves a readable
        // project. What is ruled out is something in between: success without a document, root or
        // set-up, or a refusal that gives no reason or leaves a document.
        if (readBytes(changed, contents, error)) {
            ASSERT_TRUE(contents.document) << at;
            EXPECT_TRUE(contents.document->getRoot() && contents.document->getSetup()) << at;
        } else {
            EXPECT_FALSE(error.isEmpty()) << at;
            EXPECT_FALSE(contents.document) << at;
        }
    }
    EXPECT_EQ(projects.get()->countRoots(), 0);
}

TEST_F(ProjectFileTest, AFileWithoutVersionIsTakenAsAnOldProjectOfTheApplication)
{
    IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->setByteOrder(FStreamer::kBigEndian);
    {
        FRiffArchive archive(*stream);
        // The archive holds the document alone. Without a version part the reader has to make up
        // the writer's record itself, and without a layout part it leaves the layout empty.
        archive.addObject(ConstString("Arrangement1"), project.get());
        ASSERT_TRUE(archive.writeArchive(FRiffArchive::kProjectForm));
    }
    // The source project is let go before the stream is read, so the two do not exist at the same
    // time.
    project.reset();
    stream->seek(0, FStreamer::kSeekSet);
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(PProjectFile::read(*stream, ConstString("Vorn"), contents, error)) << error.text8();
    ASSERT_TRUE(contents.version);
    EXPECT_EQ(std::string(String(contents.version->getApplication()).text8()), "Vorn");
    // This is the record made up for such a file: the application name passed to the reader, with
    // a version text and number that stand for the older writer.
    EXPECT_EQ(std::string(String(contents.version->getVersion()).text8()), "1.x");
    EXPECT_EQ(contents.version->getInternalNumber(), 150);
    EXPECT_FALSE(contents.layout);
}

// The writer of a file is read alone as reading the file answers it: the record of the file, the
// older version's for a file without one, none for a stream that holds no project.
TEST_F(ProjectFileTest, TheWriterOfAFileIsReadAloneAndNoneOfAStreamWithoutAProject)
{
    IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    IPtr<FMemoryStream> written = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    String error;
    ASSERT_TRUE(PProjectFile::write(*written, *writer, *project, error)) << error.text8();
    IPtr<FMemoryStream> unversioned = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    unversioned->setByteOrder(FStreamer::kBigEndian);
    {
        FRiffArchive archive(*unversioned);
        archive.addObject(ConstString("Arrangement1"), project.get());
        ASSERT_TRUE(archive.writeArchive(FRiffArchive::kProjectForm));
    }
    IPtr<FMemoryStream> text = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // Sixteen letters of plain text, more than the twelve bytes of a RIFF head, so the stream is
    // turned down for what it holds and not for being too short.
    ASSERT_EQ(text->writeRaw("the user's notes", 16), 16);
    struct Case
    {
        FMemoryStream* stream;
        const char* writer; // null: none
    };
    // The table below points into this text, so it has to be a variable that outlives the table
    // and not a temporary.
    const std::string own = std::string(String(writer->getApplication()).text8()) + " "
                            + String(writer->getVersion()).text8();
    const Case cases[] = {{written.get(), own.c_str()}, {unversioned.get(), "Vorn 1.x"}, {text.get(), nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer ? c.writer : "none");
        // Writing left each stream at its end, and the reader starts where the stream stands.
        c.stream->seek(0, FStreamer::kSeekSet);
        IPtr<PAppVersion> found = PProjectFile::readWriter(*c.stream, ConstString("Vorn"));
        String name;
        if (found)
            found->getDisplayText(name);
        // A null result and a null expectation both become "none", so the two can be compared as
        // texts without using a null pointer.
        EXPECT_EQ(found ? std::string(name.text8()) : std::string("none"), c.writer ? c.writer : "none");
    }
}

TEST_F(ProjectFileTest, AnOlderFilesBinaryDeviceSetUpComesBackWhenItOpens)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio);
    LevelDevice* device = new LevelDevice;
    ASSERT_TRUE(studio->addDevice(device, PDeviceNode::kStoredWithProject));
    IPtr<FMemoryStream> setup = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    setup->setByteOrder(FStreamer::kBigEndian);
    // The older set-up is written by hand: a 1 for the single device, its name, a data size of 4,
    // and the 4 bytes that LevelDevice::readBinary takes as its level, here 6.
    ASSERT_TRUE(setup->writeInt32(1));
    ASSERT_TRUE(writeArchivedString(*setup, ConstString("Levels")));
    ASSERT_TRUE(setup->writeInt32(4));
    ASSERT_TRUE(setup->writeInt32(6));
    IPtr<FMemoryStream> file = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    file->setByteOrder(FStreamer::kBigEndian);
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        FRiffArchive archive(*file);
        archive.addObject(ConstString("Arrangement1"), project.get());
        // The set-up goes in as a plain stream under the devices' part name, where a current file
        // holds attributes. The reader has to tell the two forms apart by what it finds there.
        archive.addObject(ConstString(PProjectFile::kDevicesPart), setup.get());
        ASSERT_TRUE(archive.writeArchive(FRiffArchive::kProjectForm));
    }
    file->seek(0, FStreamer::kSeekSet);
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(PProjectFile::read(*file, ConstString("Vorn"), contents, error)) << error.text8();
    // The binary form waits for the activation just as the attribute form does.
    EXPECT_EQ(device->level, 0) << "held by the root until it is activated";
    ASSERT_TRUE(PProjectFile::open(contents));
    EXPECT_EQ(device->level, 6);
    contents = {};
    EXPECT_EQ(projects.get()->countRoots(), 0);
}

TEST_F(ProjectFileTest, ARenamedProjectKeepsItsFileTypeAndOpensUnderItsNewName)
{
    struct Case
    {
        const char* name;
        const char* file; // the project's file afterwards
    };
    // A name without the project's type, or with another one, gets ".vpr". An empty name, one that
    // leads to another folder, one that a file already has and the present name all leave the file
    // where it is.
    const Case cases[] = {
        {"Chorus", "Chorus.vpr"},       {"Chorus.vpr", "Chorus.vpr"}, {"Chorus.txt", "Chorus.vpr"},
        {"", "Song.vpr"},               {"../Elsewhere", "Song.vpr"}, {"/tmp/Elsewhere", "Song.vpr"},
        {"Taken", "Song.vpr"},          {"Song", "Song.vpr"},         {"Song.vpr", "Song.vpr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The other file is written anew in each round, and its content is compared afterwards, so
        // a rename that overwrote it would show.
        writeBytes("Taken.vpr", "another file");
        IPtr<FNPath> path = fileNamed("Song.vpr");
        {
            IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
            ASSERT_TRUE(test::addTrack(project->getRoot(), "Bass"));
            String error;
            ASSERT_TRUE(save(*project, *path, error)) << error.text8();
            project->setPath(path.get());
            ASSERT_FALSE(project->isModified());
            IPtr<IProject2> face = faceOf(*project);
            ASSERT_TRUE(face);
            face->setName(ConstString(c.name));
            // The file's name afterwards tells whether the rename took place. Just in that case
            // does the project count as modified and is the old file gone.
            const bool renamed = std::string(c.file) != "Song.vpr";
            EXPECT_EQ(project->isModified(), renamed);
            // The very same path object has to be answered, so a caller that holds it sees the new
            // name without asking again.
            EXPECT_EQ(face->getPath(), path->getIPath()) << "the document's path, renamed in place";
            EXPECT_EQ(std::string(String(path->getName()).text8()), c.file);
            EXPECT_EQ(std::string(String(project->getRoot()->getName()).text8()), c.file);
            EXPECT_EQ(fs::exists(folder / "Song.vpr"), !renamed);
            EXPECT_EQ(fileBytes("Taken.vpr"), "another file");
            EXPECT_FALSE(fs::exists(folder / "Elsewhere"));
            EXPECT_FALSE(fs::exists("/tmp/Elsewhere"));
        }
        PProjectFileContents contents;
        String error;
        IPtr<FNPath> now = fileNamed(c.file);
        ASSERT_TRUE(read(*now, contents, error)) << error.text8();
        EXPECT_EQ(contents.document->getRoot()->getListNode()->countEvents(), 1);
        contents = {};
        // Takes away the file of this round under the name it ended up with, so the next round
        // starts without a "Chorus.vpr" in its way.
        fs::remove(folder / c.file);
    }
}

TEST_F(ProjectFileTest, WithoutAFileTheNameIsTheTitleAndTheLastPathStaysWithTheRoot)
{
    IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    IPtr<IProject2> face = faceOf(*project);
    // The private face is asked for from the public one, so both lead to the same root.
    IPtr<IProjectPrivate> inside = vorn::queryInterface<IProjectPrivate>(face.get());
    ASSERT_TRUE(face);
    ASSERT_TRUE(inside);
    EXPECT_EQ(face->getPath(), nullptr);
    face->setName(ConstString("Demo Song"));
    EXPECT_EQ(std::string(String(project->getTitle()).text8()), "Demo Song");
    EXPECT_EQ(std::string(String(project->getRoot()->getName()).text8()), "Demo Song");
    String title("kept");
    ASSERT_TRUE(inside->getDocumentName(title));
    EXPECT_EQ(std::string(title.text8()), "Demo Song");
    EXPECT_FALSE(inside->isActivating());
    // An empty title is no name: the call answers false and leaves the caller's text alone, which
    // the preset "kept" makes visible.
    project->setTitle(ConstString(""));
    title = ConstString("kept");
    EXPECT_FALSE(inside->getDocumentName(title));
    EXPECT_EQ(std::string(title.text8()), "kept");

    // Once the document is gone, the root still names the file it came from.
    IPtr<FNPath> path = fileNamed("Gone.vpr");
    project->setPath(path.get());
    EXPECT_EQ(face->getPath(), path->getIPath());
    // The document goes, but the root lives on through the faces held here. It still answers the
    // path, while a name, which comes from the document, is no longer to be had.
    project = nullptr;
    EXPECT_EQ(face->getPath(), path->getIPath());
    EXPECT_FALSE(inside->getDocumentName(title));
}

TEST_F(ProjectFileTest, AStorageListenerIsToldBeforeEachSaveAndWhatItChangesIsSaved)
{
    IPtr<LengthSetter> listener = IPtr<LengthSetter>::adopt(new LengthSetter);
    IPtr<FNPath> path = fileNamed("Told.vpr");
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(projects.get()->setActiveRoot(project->getRoot()));
        // The listener is passed as its FObject base, here and when it is removed, so both calls
        // name it by the same pointer.
        faceOf(*project)->addStorageNotification(static_cast<FObject*>(listener.get()));
        listener->length = 777.0;
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        EXPECT_EQ(listener->told, 1);

        // The attribute form tells it too.
        listener->length = 555.0;
        IPtr<FMemoryStream> document = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        // Writing the root's document directly is the second way to save. It must tell the
        // listener as well, and before the length is written, as the 555 in the copy shows.
        ASSERT_TRUE(project->getRoot()->writeDocument(*document));
        EXPECT_EQ(listener->told, 2);
        document->seek(0, FStreamer::kSeekSet);
        IPtr<MRoot> copy = IPtr<MRoot>::adopt(MRoot::readDocument(*document, error));
        ASSERT_TRUE(copy) << error.text8();
        EXPECT_EQ(copy->getLength(), 555.0);

        faceOf(*project)->removeStorageNotification(static_cast<FObject*>(listener.get()));
        // The length is changed once more after the removal; the count that stays at 2 shows that
        // the listener was not asked again.
        listener->length = 333.0;
        ASSERT_TRUE(project->getRoot()->writeDocument(*document));
        EXPECT_EQ(listener->told, 2) << "removed";
    }
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    // The file still holds the length set during its own save. The two later writes went to a
    // stream in memory and did not touch it.
    EXPECT_EQ(contents.document->getRoot()->getLength(), 777.0);
}

// A note as the user sees it in the editor: where it starts in the project and how long it is
// (in seconds, the time of the project's tracks), its pitch and its channel.
struct SeenNote
{
    double start;
    double length;
    int32_t pitch;
    int32_t channel;
    // The times are compared exactly, without a tolerance. That works for the values used here,
    // such as 2.5 and 0.25, which a double holds exactly.
    bool operator==(const SeenNote&) const = default;
};

// Goes down from tracks to parts to notes and adds a part's start to that of each note in it: a
// note at 0.5 in a part at 2.0 is seen at 2.5. Events other than notes are passed over, and a
// track without notes still gets an empty list, so the positions in the result match those of the
// tracks.
std::vector<std::vector<SeenNote>> notesOf(MRoot& root)
{
    std::vector<std::vector<SeenNote>> tracks;
    for (int32_t t = 0; t < root.getListNode()->countEvents(); ++t) {
        std::vector<SeenNote> seen;
        MEvent* track = root.getListNode()->eventAt(t);
        for (int32_t p = 0; p < track->getListNode()->countEvents(); ++p) {
            MEvent* part = track->getListNode()->eventAt(p);
            for (int32_t n = 0; n < part->getListNode()->countEvents(); ++n) {
                auto* note = dynamic_cast<MMidiNote*>(part->getListNode()->eventAt(n));
                if (note)
                    seen.push_back({part->getStart() + note->getStart(), note->getLength(), note->getPitch(),
                                    note->getChannel()});
            }
        }
        tracks.push_back(seen);
    }
    return tracks;
}

// Both the event and its track are tested for their type before the cast. A position without an
// event, or with another kind of track, gives null.
MMidiTrack* midiTrackOf(MRoot& root, int32_t index)
{
    MEvent* event = root.getListNode()->eventAt(index);
    auto* track = event && event->isTypeOf("MMidiTrackEvent", true) ? static_cast<MTrackEvent*>(event)->getTrack() : nullptr;
    return track && track->isTypeOf("MMidiTrack", true) ? static_cast<MMidiTrack*>(track) : nullptr;
}

// A user's session: two MIDI tracks, a part of notes on each, a note moved, one transposed and
// one put on another channel, the channels' volume, pan and mute set in the MIDI mixer and the
// tempo changed. Every edit is undone one by one back to the empty project and redone to the
// end, then the project is saved, closed and opened: the notes, the channels in the mixer and
// the tempo are what the user left.
TEST_F(ProjectFileTest, AWholeSessionUndoneRedoneSavedAndReopenedIsWhatTheUserLeft)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio);
    ASSERT_TRUE(PMidiMixerDevice::addToStudio());
    IPtr<FNPath> path = fileNamed("Session.vpr");
    struct Mix
    {
        int32_t volume;
        int32_t pan;
        int32_t mute;
    };
    const Mix mixes[] = {{90, -30, 0}, {64, 40, 1}};
    // The edits lead to these numbers. The first lead note moves from 0.0 to 0.5 in a part at 2.0,
    // which gives 2.5. The second starts at 2.0 + 1.5 and goes from pitch 64 to 67. The fifth in
    // the bass starts at 2.0 + 1.0 and moves to channel 9.
    const std::vector<std::vector<SeenNote>> expected = {
        {{2.5, 0.25, 60, 0}, {3.5, 0.5, 67, 0}},
        {{2.0, 1.0, 36, 0}, {3.0, 1.0, 43, 9}},
    };
    // The project as the user left it, stored.
    std::string left;
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        MRoot* root = project->getRoot();
        ASSERT_TRUE(projects.get()->setActiveRoot(root));
        GActionProcessor* history = root->getActionProcessor();
        // The state before the first edit, which is what undoing the last remaining step has to
        // give back.
        const std::string empty = test::storedProject(root);
        std::vector<std::string> steps;
        // Each command runs through the history, and the project's stored form is noted after it,
        // so steps[i] is the state that step i leaves. The command is adopted, so the reference
        // from new is given back when the lambda ends.
        auto step = [&](MCommand* command, const char16_t* title) {
            IPtr<MCommand> held = IPtr<MCommand>::adopt(command);
            ASSERT_TRUE(held->executeAsAction(title, root));
            steps.push_back(test::storedProject(root));
        };
        ASSERT_TRUE(test::addTrack(root, "Lead"));
        steps.push_back(test::storedProject(root));
        ASSERT_TRUE(test::addTrack(root, "Bass"));
        steps.push_back(test::storedProject(root));
        MEvent* tracks[] = {root->getListNode()->eventAt(0), root->getListNode()->eventAt(1)};
        auto* lead = new MMidiPartEvent(2.0, 4.0);
        auto* bass = new MMidiPartEvent(2.0, 4.0);
        step(new MInsertCommand(lead, tracks[0]->getListNode()), u"Draw Part");
        step(new MInsertCommand(bass, tracks[1]->getListNode()), u"Draw Part");
        auto* first = new MMidiNote(0.0, 0.25, 60);
        auto* second = new MMidiNote(1.5, 0.5, 64);
        auto* low = new MMidiNote(0.0, 1.0, 36);
        auto* fifth = new MMidiNote(1.0, 1.0, 43);
        step(new MInsertCommand(first, lead->getListNode()), u"Draw Note");
        step(new MInsertCommand(second, lead->getListNode()), u"Draw Note");
        step(new MInsertCommand(low, bass->getListNode()), u"Draw Note");
        step(new MInsertCommand(fifth, bass->getListNode()), u"Draw Note");
        step(new MSimpleMoveCommand(first, lead->getListNode(), 0.5), u"Move");
        step(new MMidiData1Command(second, lead->getListNode(), 67), u"Transpose");
        step(new MMidiChannelCommand(fifth, bass->getListNode(), 9), u"Channel");
        EXPECT_EQ(notesOf(*root), expected);

        // The edits back one by one to the empty project, and forward again.
        for (size_t i = steps.size(); i-- > 0;) {
            ASSERT_TRUE(history->undo()) << i;
            EXPECT_EQ(test::storedProject(root), i ? steps[i - 1] : empty) << "undo of step " << i;
        }
        EXPECT_EQ(root->getListNode()->countEvents(), 0);
        for (size_t i = 0; i < steps.size(); ++i) {
            ASSERT_TRUE(history->redo()) << i;
            // The stored forms are compared with their ids as they are: undo and redo bring back
            // the same objects, so not even an id may differ. After a reload the ids are numbered
            // first.
            EXPECT_EQ(test::storedProject(root), steps[i]) << "redo of step " << i;
        }
        EXPECT_EQ(notesOf(*root), expected);

        for (int32_t t = 0; t < 2; ++t) {
            // The track is looked up again by its position, since undo and redo have taken the
            // tracks out and put them back in the meantime.
            PMidiChannel* channel = midiTrackOf(*root, t)->getChannel();
            // A position of 0 or more means that the channel has its place in the MIDI mixer. That
            // is asked again after the reload, where the channel is a new object.
            ASSERT_GE(PMidiMixerDevice::instance()->getChannelPosition(channel), 0) << t;
            channel->getValueByTag(PMidiChannel::kTagVolume)->editInt(mixes[t].volume);
            channel->getValueByTag(PMidiChannel::kTagPan)->editInt(mixes[t].pan);
            channel->getValueByTag(PMidiChannel::kTagMute)->editInt(mixes[t].mute);
        }
        // The mixer values and the tempo are set after the history was run through, so they take
        // no part in the undo checks above and are tested by the save alone.
        root->getTempoTrack()->setFixedTempo(96.0f);
        root->getTempoTrack()->setFixedTempoMode(true);
        left = test::withNumberedIds(test::storedProject(root));
        String error;
        ASSERT_TRUE(save(*project, *path, error)) << error.text8();
        // The project has to leave its active place before its last reference goes, so that the
        // root count after this scope is 0.
        projects.get()->setActiveRoot(nullptr);
    }
    EXPECT_EQ(projects.get()->countRoots(), 0) << "closed";

    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(read(*path, contents, error)) << error.text8();
    ASSERT_TRUE(PProjectFile::open(contents));
    MRoot* root = contents.document->getRoot();
    EXPECT_EQ(MProject::getActiveRoot(), root);
    EXPECT_EQ(notesOf(*root), expected);
    EXPECT_EQ(test::withNumberedIds(test::storedProject(root)), left);
    EXPECT_FLOAT_EQ(root->getTempoTrack()->getFixedTempo(), 96.0f);
    EXPECT_TRUE(root->getTempoTrack()->isFixedTempo());
    for (int32_t t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        MMidiTrack* track = midiTrackOf(*root, t);
        ASSERT_NE(track, nullptr);
        PMidiChannel* channel = track->getChannel();
        // The restored track must have put its channel into the mixer. Values that are right in a
        // channel outside it would be of no use to the user.
        EXPECT_GE(PMidiMixerDevice::instance()->getChannelPosition(channel), 0) << "in the MIDI mixer";
        EXPECT_EQ(channel->getValueByTag(PMidiChannel::kTagVolume)->getInt(), mixes[t].volume);
        EXPECT_EQ(channel->getValueByTag(PMidiChannel::kTagPan)->getInt(), mixes[t].pan);
        EXPECT_EQ(channel->getValueByTag(PMidiChannel::kTagMute)->getInt(), mixes[t].mute);
    }
    EXPECT_FALSE(contents.document->isModified());
    // The project is let go first and the studio's devices after it, so the MIDI mixer is still
    // there while the project's tracks and their channels end.
    contents = {};
    studio->releaseDevices();
}

} // namespace
} // namespace vorn
