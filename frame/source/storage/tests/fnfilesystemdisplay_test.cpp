// Tests of paths as the user reads and types them: the native text shown for a native path, and
// a typed text read back into the path it names.
#include "storage/fnfilesystem.h"

#include "storage/fnpath.h"
#include "storage/furl.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// The path whose native text is the bytes, as a listing of the disk gives it.
FNPath nativePath(const char* native, uint16_t kind)
{
    String text;
    FNFileSystem::nativeToText(native, text);
    return FNPath(text, kind);
}

String fullText(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text;
}

std::string nativeText(const FNPath& path)
{
    char buffer[FNFileSystem::kNativeTextSize];
    return FNFileSystem::getNativeText(path, buffer) ? std::string(buffer) : std::string();
}

TEST(FNFileSystemDisplay, NativePathsShowWithSlashesAndTheNamesAsOnDisk)
{
    const struct
    {
        const char* native;
        uint16_t kind;
        const char16_t* shown;
    } cases[] = {
        {"/home/me/Song.npr", kFile, u"/home/me/Song.npr"},
        {"/home/me/Takes", kFolder, u"/home/me/Takes"},
        {"/", kFolder, u"/"},
        {"/home/me/a\\b.wav", kFile, u"/home/me/a\\b.wav"},
        {"/home/me/caf\xC3\xA9.wav", kFile, u"/home/me/caf\u00E9.wav"},
        {"Takes/take 1.wav", kFile, u"Takes/take 1.wav"},
        {"\\Takes/take 1.wav", kFile, u"./\\Takes/take 1.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.native);
        String shown;
        FNFileSystem::getDisplayText(nativePath(c.native, c.kind), shown);
        EXPECT_EQ(0, shown.compare(String(c.shown)));
    }
}

TEST(FNFileSystemDisplay, ShownTextTypedBackNamesTheSameEntry)
{
    // A name outside UTF-8, as an older disk holds it, and names with the framework's separator.
    for (const char* native : {"/home/me/Song.npr", "/home/me/a\\b\\c.wav", "/home/\xC4nderung/\xFF take.wav",
                               "/home/me/Takes/", "relative/take.wav", "\\relative\\take.wav", "/"}) {
        SCOPED_TRACE(native);
        const FNPath path = nativePath(native, kFile);
        String shown;
        FNFileSystem::getDisplayText(path, shown);
        FNPath typed(kFile);
        FNFileSystem::parseDisplayText(shown, typed);
        EXPECT_EQ(0, fullText(typed).compare(fullText(path)));
        EXPECT_EQ(nativeText(path), nativeText(typed));
        EXPECT_EQ(path.getKind(), typed.getKind());
    }
}

TEST(FNFileSystemDisplay, ANameShowsAsItDoesWithinItsShownPath)
{
    for (const char* native : {"take.wav", "a\\b.wav", "\\lead.wav", "caf\xC3\xA9.wav", "\xFF take.wav"}) {
        SCOPED_TRACE(native);
        String name;
        FNFileSystem::nativeToText(native, name);
        String shown;
        FNFileSystem::getDisplayName(name, shown);
        String inPath;
        FNFileSystem::getDisplayText(nativePath((std::string("/home/") + native).c_str(), kFile), inPath);
        EXPECT_EQ(0, (String(u"/home/") + shown).compare(inPath));
    }
}

TEST(FNFileSystemDisplay, TypedNativeTextKeepsItsBackslashesInTheName)
{
    FNPath typed(kFile);
    FNFileSystem::parseDisplayText(String(u"/home/me/a\\b.wav"), typed);
    EXPECT_EQ("/home/me/a\\b.wav", nativeText(typed));
    EXPECT_EQ(0, typed.getFolder().compare(String(u"\\home\\me\\")));
}

TEST(FNFileSystemDisplay, PathsWithoutANativeFormShowAndReadTheirOwnText)
{
    // Archive, drive and network texts name nothing on this disk: they keep the framework's text
    // both ways, so that a shown text typed back is the same path.
    for (const char16_t* own : {u"vfs:\\\\pack\\skin\\main.xml", u"C:\\Audio\\take.wav", u"\\\\server\\share\\x.wav"}) {
        SCOPED_TRACE(String(own).text8());
        const FNPath path(String(own), kFile);
        String shown;
        FNFileSystem::getDisplayText(path, shown);
        EXPECT_EQ(0, shown.compare(fullText(path)));
        FNPath typed(kFile);
        FNFileSystem::parseDisplayText(shown, typed);
        EXPECT_EQ(0, fullText(typed).compare(fullText(path)));
    }
    // The framework's form of a native path, as stored texts and older habits give it.
    FNPath typed(kFile);
    FNFileSystem::parseDisplayText(String(u"\\home\\me\\Song.npr"), typed);
    EXPECT_EQ("/home/me/Song.npr", nativeText(typed));

    const FPath plain(String(u"\\plain\\x"), kFile);
    String shown;
    FNFileSystem::getDisplayText(plain, shown);
    EXPECT_EQ(0, shown.compare(String(u"\\plain\\x")));
}

TEST(FNFileSystemDisplay, AFileUrlShowsItsNativePathAndOtherUrlsTheirOwnText)
{
    IPtr<FUrl> file = IPtr<FUrl>::adopt(new FUrl(ConstString(u"file:///home/me/Audio%20Takes/a.wav")));
    String shown;
    FNFileSystem::getDisplayText(*file, shown);
    EXPECT_EQ(std::string(shown.text8()), "/home/me/Audio Takes/a.wav");
    IPtr<FUrl> web = IPtr<FUrl>::adopt(new FUrl(ConstString(u"http://example.com/a.wav")));
    String full;
    web->getFullPath(full);
    FNFileSystem::getDisplayText(*web, shown);
    EXPECT_EQ(0, shown.compare(full));
}

} // namespace
} // namespace vorn
