// Tests of the file icon cache over an icon theme made by the test.
#include "gui/dialogs/ufileiconcache.h"

#include "collect/ffiletype.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagefilter.h"
#include "storage/fnpath.h"
#include "storage/furl.h"
#include "storage/tests/filetesting.h"
#include "environmentsetting.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace vorn {
namespace {

// A theme whose small icons are 2 pixels wide and whose large ones 3, found through the XDG data
// folders for the test's time.
class FileIconCacheTest : public ::testing::Test
{
protected:
    // Points both variables at the test's own folders, so icons installed on the machine cannot
    // change the results. The data home names a folder that is never created.
    void SetUp() override
    {
        for (const char* name : {"XDG_DATA_DIRS", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            // The marker "\x01" records a variable that was not set, which differs from one set to
            // empty text. TearDown relies on the values being stored in the order of its own name
            // list.
            saved_.push_back(value ? std::string(value) : std::string("\x01"));
        }
        for (const char* context : {"places/folder", "places/folder-open", "mimetypes/text-x-generic",
                                    "devices/drive-harddisk", "places/user-desktop"}) {
            // The pictures are far smaller than their folder names say, so a width of 2 or 3 tells
            // which size folder an icon came from.
            writeIcon(std::string("icons/hicolor/16x16/") + context + ".png", 2);
            writeIcon(std::string("icons/hicolor/32x32/") + context + ".png", 3);
        }
        ::setenv("XDG_DATA_DIRS", theme_.native().c_str(), 1);
        ::setenv("XDG_DATA_HOME", theme_.native("none").c_str(), 1);
        // Made last, when the icons are written and the environment already points at them.
        cache_ = IPtr<UFileIconCache>::adopt(new UFileIconCache());
    }
    void TearDown() override
    {
        // The cache goes before the environment is put back. This also clears the global cache, so
        // the next test's cache can become the global one.
        cache_.reset();
        const char* names[] = {"XDG_DATA_DIRS", "XDG_DATA_HOME"};
        for (size_t i = 0; i < 2; ++i) {
            if (saved_[i] == "\x01")
                ::unsetenv(names[i]);
            else
                ::setenv(names[i], saved_[i].c_str(), 1);
        }
    }
    void writeIcon(const std::string& relative, int32_t size)
    {
        // Creates the parents one level at a time: for icons/hicolor/16x16/places/folder.png it
        // makes icons, icons/hicolor, icons/hicolor/16x16 and icons/hicolor/16x16/places. The file
        // name has no slash after it and is left out. Later icons meet folders that exist already.
        for (size_t at = relative.find('/'); at != std::string::npos; at = relative.find('/', at + 1))
            theme_.makeFolder(relative.substr(0, at));
        IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(size, size), 32));
        IPtr<FNPath> path = theme_.path(relative);
        // A failed ASSERT leaves this function but not SetUp, which goes on with the next icon.
        ASSERT_TRUE(exportImageToPath(*bitmap, *path, false, 0)) << relative;
    }
    // The file is not created on disk; its type has to be found from the name. The kind can be set
    // to make a folder path.
    IPtr<FNPath> file(const char16_t* name, uint16_t kind = kFile)
    {
        IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath(ConstString(name), *files_.folder(), kind));
        path->updateFileType(false);
        return path;
    }

    TempFolder theme_;
    TempFolder files_;
    std::vector<std::string> saved_;
    IPtr<UFileIconCache> cache_;
};

// The arguments of getIcon are the path, whether a folder is shown open, and the size, 0 for small
// and 1 for large. The returned bitmap belongs to the cache, so it is not adopted. Both wav files
// lead to one entry with a slot for each size.
TEST_F(FileIconCacheTest, FilesOfOneExtensionShareOneIconAskedOnce)
{
    IPtr<FNPath> kick = file(u"kick.wav");
    IPtr<FNPath> snare = file(u"snare.wav");
    UBitmap* first = cache_->getIcon(kick.get(), false, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), 2);
    EXPECT_EQ(cache_->getIcon(snare.get(), false, 0), first);
    EXPECT_EQ(cache_->countEntries(), 1);
    UBitmap* large = cache_->getIcon(kick.get(), false, 1);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->getWidth(), 3);
    EXPECT_EQ(cache_->countEntries(), 1) << "both sizes in the type's entry";
}

TEST_F(FileIconCacheTest, RelativeDataFolderTextsInTheEnvironmentAreIgnored)
{
    // A relative text would name a folder below whatever the working folder is, here the theme's.
    char here[PATH_MAX];
    // The working folder belongs to the whole process, so it is noted here and put back as soon as
    // the cache is made.
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    testing::EnvironmentSetting dirs("XDG_DATA_DIRS", ".:/none");
    testing::EnvironmentSetting home("XDG_DATA_HOME", ".");
    // From here "." names the theme folder. If relative texts were accepted, the cache could find
    // icons/hicolor/16x16/places/folder.png below it. This step must succeed, or the missing icon
    // would prove nothing.
    ASSERT_EQ(::chdir(theme_.native().c_str()), 0);
    IPtr<UFileIconCache> cache = IPtr<UFileIconCache>::adopt(new UFileIconCache());
    ASSERT_EQ(::chdir(here), 0);
    EXPECT_EQ(cache->getFolderIcon(), nullptr);
}

// The size is a slot number, not a count of pixels, so 32 does not select the 32x32 folder.
// getIcon refuses such sizes and adds no entry, while the static getPathIcon still makes a bitmap,
// which the caller owns.
TEST_F(FileIconCacheTest, ASizeOutsideSmallAndLargeIsNotCached)
{
    IPtr<FNPath> kick = file(u"kick.wav");
    for (int32_t size : {-1, 2, 32}) {
        EXPECT_EQ(cache_->getIcon(kick.get(), false, size), nullptr) << size;
        IPtr<UBitmap> fresh = IPtr<UBitmap>::adopt(UFileIconCache::getPathIcon(kick.get(), size));
        ASSERT_NE(fresh, nullptr) << size;
        EXPECT_EQ(fresh->getWidth(), 2) << "the theme answers the small icon for " << size;
    }
    EXPECT_EQ(cache_->countEntries(), 0);
}

// An entry is shared by all files of a type, which does not suit shortcuts and programs, and
// README has no extension to look up. getIcon returns null for these, and a caller that wants a
// picture has to use getPathIcon.
TEST_F(FileIconCacheTest, ShortcutsProgramsAndTypesWithoutExtensionAreNotCached)
{
    for (const char16_t* name : {u"link.lnk", u"setup.exe", u"README"}) {
        IPtr<FNPath> path = file(name);
        EXPECT_EQ(cache_->getIcon(path.get(), false, 0), nullptr) << String(ConstString(name)).text8();
    }
    EXPECT_EQ(cache_->countEntries(), 0);
    IPtr<FNPath> program = file(u"setup.exe");
    IPtr<UBitmap> once = IPtr<UBitmap>::adopt(UFileIconCache::getPathIcon(program.get(), 0));
    IPtr<UBitmap> twice = IPtr<UBitmap>::adopt(UFileIconCache::getPathIcon(program.get(), 0));
    ASSERT_NE(once, nullptr);
    ASSERT_NE(twice, nullptr);
    // Both bitmaps are still held here, so different addresses really mean two objects.
    EXPECT_NE(once.get(), twice.get()) << "a program's icon comes fresh every time";
}

TEST_F(FileIconCacheTest, FoldersGetTheFolderIconsWithoutTouchingTheEntries)
{
    IPtr<FNPath> folder = file(u"drums", kFolder);
    ASSERT_NE(cache_->getFolderIcon(), nullptr);
    ASSERT_NE(cache_->getOpenFolderIcon(), nullptr);
    EXPECT_NE(cache_->getFolderIcon(), cache_->getOpenFolderIcon());
    // A folder has one picture for both sizes: the size is ignored, and the open flag alone
    // chooses between the two icons.
    EXPECT_EQ(cache_->getIcon(folder.get(), false, 1), cache_->getFolderIcon());
    EXPECT_EQ(cache_->getIcon(folder.get(), true, 0), cache_->getOpenFolderIcon());
    EXPECT_EQ(cache_->countEntries(), 0);
    EXPECT_EQ(cache_->getIcon(nullptr, false, 0), nullptr);
}

TEST_F(FileIconCacheTest, DriveIconsByTypeAndRootsAlwaysFresh)
{
    // Fills the named entries from the theme. Drive icons are then found by name: fixed and RAM
    // drives use "Harddisk", removable ones "Floppy". A drive type whose name has no icon gives
    // null.
    cache_->addSystemIcons();
    UBitmap* disk = cache_->getNamedIcon(ConstString(u"Harddisk"), 0);
    ASSERT_NE(disk, nullptr);
    EXPECT_NE(cache_->getNamedIcon(ConstString(u"Desktop"), 0), nullptr);
    for (int32_t type : {UFileIconCache::kFixedDrive, UFileIconCache::kRamDisk})
        EXPECT_EQ(cache_->getDriveIcon(type, 0), disk) << type;
    EXPECT_EQ(cache_->getDriveIcon(UFileIconCache::kCdDrive, 0), nullptr) << "no CD icon stored";
    IPtr<UBitmap> floppy = IPtr<UBitmap>::adopt(new UDIBitmap(Point(5, 5), 32));
    // The test's theme has no floppy picture, so the icon is stored by hand.
    cache_->setNamedIcon(ConstString(u"Floppy"), floppy.get(), false, 0);
    EXPECT_EQ(cache_->getDriveIcon(UFileIconCache::kRemovableDrive, 0), floppy.get());

    FNPath root(ConstString(u"\\"), kFolder);
    IPtr<UBitmap> once = IPtr<UBitmap>::adopt(UFileIconCache::getPathIcon(&root, 0));
    IPtr<UBitmap> twice = IPtr<UBitmap>::adopt(UFileIconCache::getPathIcon(&root, 0));
    ASSERT_NE(once, nullptr);
    EXPECT_NE(once.get(), twice.get());
    EXPECT_NE(once.get(), cache_->getFolderIcon()) << "a root is a drive, not a folder";
}

// The count of 2 is the test's own reference and the cache's. Replacing the icon drops the cache's
// share, which leaves 1. The large slot stays empty, and the type still has a single entry.
TEST_F(FileIconCacheTest, ReplacingATypesIconReleasesTheOldOne)
{
    FFileType type(u"Test", nullptr, u"tst", nullptr, nullptr);
    IPtr<UBitmap> first = IPtr<UBitmap>::adopt(new UDIBitmap(Point(4, 4), 32));
    IPtr<UBitmap> second = IPtr<UBitmap>::adopt(new UDIBitmap(Point(6, 6), 32));
    cache_->setTypeIcon(type, first.get(), false, 0);
    EXPECT_EQ(first->getRefCount(), 2);
    cache_->setTypeIcon(type, second.get(), false, 0);
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(cache_->getTypeIcon(type, 0), second.get());
    EXPECT_EQ(cache_->getTypeIcon(type, 1), nullptr);
    EXPECT_EQ(cache_->countEntries(), 1);
}

TEST_F(FileIconCacheTest, SystemIconsAreSmallAndNamedCaseSensitively)
{
    EXPECT_EQ(cache_->getNamedIcon(ConstString(u"Harddisk"), 0), nullptr) << "nothing before the filling";
    cache_->addSystemIcons();
    EXPECT_NE(cache_->getNamedIcon(ConstString(u"Harddisk"), 0), nullptr);
    EXPECT_EQ(cache_->getNamedIcon(ConstString(u"harddisk"), 0), nullptr);
    for (const char16_t* name : {u"Desktop", u"My Computer", u"Recycle Bin", u"Harddisk"})
        EXPECT_EQ(cache_->getNamedIcon(ConstString(name), 1), nullptr) << "only small icons are filled";
    // The theme has a desktop icon but none for the computer or the recycle bin: their names are
    // there with no icon.
    EXPECT_NE(cache_->getNamedIcon(ConstString(u"Desktop"), 0), nullptr);
    EXPECT_EQ(cache_->getNamedIcon(ConstString(u"My Computer"), 0), nullptr);
    // Filling again must find the existing names, also those without an icon, and not add them a
    // second time.
    const int32_t entries = cache_->countEntries();
    cache_->addSystemIcons();
    EXPECT_EQ(cache_->countEntries(), entries) << "a second filling replaces the icons";
}

TEST_F(FileIconCacheTest, SpecialFoldersAreKnownByTheirShellNumbers)
{
    // False has two causes here: the computer and the recycle bin have no picture in this theme,
    // and the last two numbers are not known as special folders.
    const struct
    {
        int32_t folder;
        bool found;
    } cases[] = {{UFileIconCache::kDesktopFolder, true}, {UFileIconCache::kComputerFolder, false},
                 {UFileIconCache::kRecycleBinFolder, false}, {0x0005, false}, {-1, false}};
    for (const auto& c : cases) {
        IPtr<UBitmap> icon = IPtr<UBitmap>::adopt(UFileIconCache::getSpecialFolderIcon(c.folder, 1));
        EXPECT_EQ(icon.get() != nullptr, c.found) << c.folder;
        // The width is read only where an icon came back, since null is the expected answer for
        // most rows.
        if (icon) {
            EXPECT_EQ(icon->getWidth(), 3) << "the large icon";
        }
    }
}

// Names and types are separate keys in one cache. An icon stored for the type "Test" is not found
// under the name "Test" or "tst", and one stored under the name "Plain" is not found for a type
// called that.
TEST_F(FileIconCacheTest, NamesAndTypesNeverMatchAndTheSameIconAgainChangesNothing)
{
    FFileType type(u"Test", nullptr, u"tst", nullptr, nullptr);
    IPtr<UBitmap> icon = IPtr<UBitmap>::adopt(new UDIBitmap(Point(4, 4), 32));
    cache_->setTypeIcon(type, icon.get(), false, 0);
    EXPECT_EQ(cache_->getNamedIcon(ConstString(u"Test"), 0), nullptr);
    EXPECT_EQ(cache_->getNamedIcon(ConstString(u"tst"), 0), nullptr);
    ASSERT_NE(cache_->findEntry(type), nullptr);
    EXPECT_EQ(cache_->findEntry(type)->getIcon(0), icon.get());
    cache_->setNamedIcon(ConstString(u"Plain"), icon.get(), false, 1);
    FFileType plain(u"Plain", nullptr, u"plain", nullptr, nullptr);
    EXPECT_EQ(cache_->getTypeIcon(plain, 1), nullptr);
    EXPECT_EQ(cache_->findEntry(plain), nullptr);
    // Three references: the test's own, the small slot of the type and the large slot of the name.
    EXPECT_EQ(icon->getRefCount(), 3);
    cache_->setTypeIcon(type, icon.get(), false, 0);
    cache_->setNamedIcon(ConstString(u"Plain"), icon.get(), false, 1);
    EXPECT_EQ(icon->getRefCount(), 3) << "the same icon again keeps one reference per slot";
    EXPECT_EQ(cache_->countEntries(), 2);
    EXPECT_EQ(cache_->getTypeIcon(type, 2), nullptr) << "sizes are 0 and 1 only";
}

// The lookup order for a URL is the icon named after its protocol in the wanted size, then the
// icon of its file part, then the web icon.
TEST_F(FileIconCacheTest, AUrlGetsItsProtocolsIconElseTheIconOfItsLocalFile)
{
    IPtr<UBitmap> web = IPtr<UBitmap>::adopt(new UDIBitmap(Point(5, 5), 32));
    cache_->setNamedIcon(ConstString(u"http"), web.get(), false, 0);
    FUrl page(ConstString(u"http://example.org/index.html"));
    EXPECT_EQ(cache_->getIcon(&page, false, 0), web.get());
    UBitmap* large = cache_->getIcon(&page, false, 1);
    EXPECT_NE(large, web.get()) << "only the size stored; the large one comes from the file part";

    String text;
    // The native folder starts with a slash, so the text has three after "file:". No icon is
    // stored under the name "file", so the lookup goes on to the local file.
    text.assignUtf8(("file://" + files_.native() + "/kick%20drum.wav").c_str());
    FUrl local(text);
    UBitmap* icon = cache_->getIcon(&local, false, 0);
    ASSERT_NE(icon, nullptr);
    IPtr<FNPath> kick = file(u"kick drum.wav");
    EXPECT_EQ(cache_->getIcon(kick.get(), false, 0), icon) << "the local file's type entry";

    String folderText;
    // The closing slash makes the URL a folder, so the open flag applies to it.
    folderText.assignUtf8(("file://" + files_.native() + "/").c_str());
    FUrl folder(folderText);
    EXPECT_EQ(cache_->getIcon(&folder, true, 0), cache_->getOpenFolderIcon());

    // Without a file part, or with one that has no icon, the answer is the web icon, which
    // nothing sets.
    FUrl bare(ConstString(u"ftp://example.org"));
    EXPECT_EQ(cache_->getWebIcon(), nullptr);
    EXPECT_EQ(cache_->getIcon(&bare, false, 0), cache_->getWebIcon());
    // A shortcut has no cached icon, as tested above, so the URL falls through to the web icon
    // although it has a file part.
    FUrl shortcut(ConstString(u"ftp://example.org/start.lnk"));
    EXPECT_EQ(cache_->getIcon(&shortcut, false, 0), cache_->getWebIcon());
}

// A second cache neither takes over the global place nor clears it when it is destroyed. Once the
// first is gone, getGlobal returns null, so callers have to check. The reset in TearDown then
// meets an empty pointer and does nothing.
TEST_F(FileIconCacheTest, TheFirstCacheIsTheGlobalOneUntilItGoes)
{
    EXPECT_EQ(UFileIconCache::getGlobal(), cache_.get());
    {
        IPtr<UFileIconCache> second = IPtr<UFileIconCache>::adopt(new UFileIconCache());
        EXPECT_EQ(UFileIconCache::getGlobal(), cache_.get());
    }
    EXPECT_EQ(UFileIconCache::getGlobal(), cache_.get());
    cache_.reset();
    EXPECT_EQ(UFileIconCache::getGlobal(), nullptr);
}

} // namespace
} // namespace vorn
