// Tests of paths: splitting and parsing, extensions, navigation, ordering, containment, the
// native text limit, legal names, relative paths, stored forms and the module interface.
#include "storage/fnpath.h"

#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fbinaryattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlattributearchive.h"
#include "collect/tests/streamprobe.h"
#include "storage/fnfilesystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Checks path objects from their text to their stored forms: how a path is split, compared, moved,
// made relative and resolved, and what comes back after it was saved. Small helpers build a path
// from a literal and give its parts as UTF-16 for comparison. Within a path the separator is the
// backslash, so expected values show it even where the input was typed with slashes. Many tests
// run a table of rows through one method, and the storage tests write a path to a stream or an
// attribute set and restore it into a new object.
std::u16string full(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text.text16();
}

std::u16string text(const ConstString& s) { return s.text16(); }

// The kind is only a starting value: parsing turns it into kFolder when the text is a root, so
// native(u"/") is a folder although the default is kFile.
IPtr<FNPath> native(const char16_t* text, uint16_t kind = kFile)
{
    return IPtr<FNPath>::adopt(new FNPath(ConstString(text), kind));
}

// Shared by the extension, storage and interface tests, which look for its name "Wave File" or its
// extension "wav" again after the path was changed or restored.
const FFileType kWave(u"Wave File", u"WAVE", u"wav", u"wav", u"audio/wav");

struct ParseCase
{
    const char16_t* input;
    const char16_t* folder;
    const char16_t* name;
    uint16_t kind; // the kind afterwards, starting from kFile
};

TEST(FNPath, ParsesTypedAndStoredText)
{
    // A root goes into the folder part whole and leaves the name empty, and only then does the
    // kind change. A separator at the end of an ordinary entry is dropped: "C:\Audio\" gives the
    // name "Audio" and stays kFile. A drive letter is made upper case, and a leading ".\" is
    // removed.
    const ParseCase cases[] = {
        {u"c:/Audio/take.wav", u"C:\\Audio\\", u"take.wav", kFile},
        {u".\\take.wav", u"", u"take.wav", kFile},
        {u"C:\\", u"C:", u"", kFolder},
        {u"C:\\Audio\\", u"C:\\", u"Audio", kFile},
        {u"\\\\server\\share\\", u"\\\\server\\share", u"", kFolder},
        {u"\\\\server\\share\\dir", u"\\\\server\\share\\", u"dir", kFile},
        {u"take.wav", u"", u"take.wav", kFile},
        {u"/home/user/My Takes/take 1.wav", u"\\home\\user\\My Takes\\", u"take 1.wav", kFile},
        {u"/", u"\\", u"", kFolder},
        {u"/home", u"\\", u"home", kFile},
        {u"/Musik/Übung ½/größe.wav", u"\\Musik\\Übung ½\\", u"größe.wav", kFile},
        {u"..\\Loops\\beat.wav", u"..\\Loops\\", u"beat.wav", kFile},
        // One character is a relative name, unless it is the separator: neither a drive nor a root.
        {u"a", u"", u"a", kFile},
        {u"C", u"", u"C", kFile},
        {u"7", u"", u"7", kFile},
        {u".", u"", u".", kFile},
        {u"a/", u"", u"a", kFile},
        {u"./a", u"", u"a", kFile},
        {u"\\", u"\\", u"", kFolder},
        {u"C:", u"C:", u"", kFolder},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string(String(c.input).text8()));
        IPtr<FNPath> path = native(c.input);
        EXPECT_EQ(text(path->getFolder()), c.folder);
        EXPECT_EQ(text(path->getName()), c.name);
        EXPECT_EQ(path->getKind(), c.kind);
    }
}

TEST(FNPath, ParsingNothingChangesNothing)
{
    IPtr<FNPath> path = native(u"C:\\Audio\\take.wav");
    // An empty text is ignored, so parse() cannot be used to clear a path.
    path->parse(ConstString());
    EXPECT_EQ(full(*path), u"C:\\Audio\\take.wav");
}

TEST(FPath, GenericSplitKeepsTheWholeText)
{
    // The last row differs from FNPath: with no separator in the text, the generic split puts all
    // of it into the folder part and leaves the name empty, where the native parser would take it
    // as the name.
    const ParseCase cases[] = {
        {u"\\dir\\file.txt", u"\\dir\\", u"file.txt", kFile},
        {u"\\dir\\sub\\", u"\\dir\\", u"sub", kFile},
        {u"\\", u"\\", u"", kFolder},
        {u"file.txt", u"file.txt", u"", kFile},
    };
    for (const ParseCase& c : cases) {
        // Starts with other values in both parts, so a part that setPath failed to replace would
        // show.
        FPath path(ConstString(u"old name"), ConstString(u"\\x\\"), kFile);
        path.setPath(ConstString(c.input), kFile);
        EXPECT_EQ(text(path.getFolder()), c.folder);
        EXPECT_EQ(text(path.getName()), c.name);
        EXPECT_EQ(path.getKind(), c.kind);
    }
}

// The text may be the path's own name or folder part: it is read before either is replaced.
TEST(FPath, SetPathTakesItsOwnNameOrFolder)
{
    const struct
    {
        bool ownName;
        const char16_t* folder;
        const char16_t* name;
    } cases[] = {
        {true, u"take.wav", u""},
        {false, u"\\", u"x"},
    };
    for (const auto& c : cases) {
        FPath path(ConstString(u"take.wav"), ConstString(u"\\x\\"), kFile);
        // In the first row "take.wav" has no separator and ends up as the folder, with an empty
        // name. In the second "\x\" is split into "\" and "x". Replacing one part before the text
        // is read would spoil the input.
        path.setPath(c.ownName ? path.getName() : path.getFolder(), kFile);
        EXPECT_EQ(text(path.getFolder()), c.folder) << c.ownName;
        EXPECT_EQ(text(path.getName()), c.name) << c.ownName;
    }
}

struct ExtensionCase
{
    const char16_t* name;
    const char16_t* extension; // null: none
    const char16_t* baseName;
};

TEST(FPath, FindsTheExtensionAfterTheLastDot)
{
    // A dot counts only with something before it and an extension after it: ".cfg", "trailing."
    // and "take 2. final", where a blank follows the dot, have none. The base name is then the
    // whole name, and otherwise all that precedes the last dot.
    const ExtensionCase cases[] = {
        {u"mix.final.wav", u"wav", u"mix.final"}, {u".cfg", nullptr, u".cfg"},
        {u"take 2. final", nullptr, u"take 2. final"}, {u"song", nullptr, u"song"},
        {u"trailing.", nullptr, u"trailing."}, {u"Überspielung.WAV", u"WAV", u"Überspielung"},
    };
    for (const ExtensionCase& c : cases) {
        FPath path(ConstString(c.name), ConstString(u"\\"), kFile);
        String extension;
        EXPECT_EQ(path.getExtension(extension), c.extension != nullptr) << String(c.name).text8();
        if (c.extension) {
            EXPECT_EQ(text(extension), c.extension);
        }
        // Through the module interface: no extension is an empty text.
        char16_t faced[32];
        // Filled with other characters, so the empty text expected below must have been written by
        // the call and cannot be left over from the start.
        for (char16_t& unit : faced)
            unit = u'x';
        EXPECT_EQ(path.getIPath()->getExtension(faced, 32), c.extension ? kResultOk : kResultFalse);
        EXPECT_EQ(std::u16string(faced), c.extension ? c.extension : u"");
        String base;
        path.getBaseName(base, false);
        EXPECT_EQ(text(base), c.baseName);
    }
}

TEST(FPath, ExtensionIsCheckedAgainstAKnownType)
{
    FPath path(ConstString(u"loop.aif"), ConstString(u"\\"), kFile);
    // Once a type is set, only its own extension is recognised, in either case: "aif" is refused
    // for kWave, while "WAV" is accepted.
    path.setFileType(kWave);
    String extension;
    EXPECT_FALSE(path.getExtension(extension));
    path.setName(ConstString(u"loop.WAV"));
    EXPECT_TRUE(path.getExtension(extension));
    String base;
    path.setName(ConstString(u"loop.aif"));
    // With true only the extension of the known type is cut, so "loop.aif" stays whole; with false
    // any extension goes.
    path.getBaseName(base, true);
    EXPECT_EQ(text(base), u"loop.aif");
    path.getBaseName(base, false);
    EXPECT_EQ(text(base), u"loop");
}

TEST(FPath, DescendAndAscendAreSymmetric)
{
    FPath empty(ConstString(u"a"), ConstString(u""), kFolder);
    empty.descend(ConstString(u"b"), kFile);
    // With an empty folder part the old name still gets a separator in front as well as behind, so
    // "a" becomes "\a\".
    EXPECT_EQ(text(empty.getFolder()), u"\\a\\");
    EXPECT_EQ(text(empty.getName()), u"b");

    IPtr<FNPath> path = native(u"C:\\Audio\\Takes", kFolder);
    ASSERT_TRUE(path->ascend());
    EXPECT_EQ(full(*path), u"C:\\Audio");
    ASSERT_TRUE(path->ascend());
    // At the drive the folder part holds "C:" without a separator and the name is empty. Ascending
    // further fails, and the descents below start from this state, so they must put the separator
    // back.
    EXPECT_EQ(text(path->getFolder()), u"C:");
    EXPECT_TRUE(path->getName().isEmpty());
    EXPECT_TRUE(path->isRoot());
    EXPECT_FALSE(path->ascend());
    path->descend(ConstString(u"Audio"), kFolder);
    path->descend(ConstString(u"Takes"), kFolder);
    EXPECT_EQ(full(*path), u"C:\\Audio\\Takes");

    IPtr<FNPath> posix = native(u"/home/user");
    ASSERT_TRUE(posix->ascend());
    EXPECT_EQ(full(*posix), u"\\home");
    ASSERT_TRUE(posix->ascend());
    EXPECT_EQ(full(*posix), u"\\");
    // The path was created as a file; climbing has made it a folder.
    EXPECT_EQ(posix->getKind(), kFolder);
    EXPECT_FALSE(posix->ascend());

    // A bare name lies in the current folder, which has no text.
    IPtr<FNPath> bare = native(u"take.wav");
    EXPECT_TRUE(bare->ascend());
    EXPECT_EQ(full(*bare), u"");
    EXPECT_FALSE(bare->ascend());
}

TEST(FPath, OrdersWithTheSeparatorLowestAndCaseSensitive)
{
    FPath a(ConstString(u"C:\\A\\b"), kFile);
    FPath b(ConstString(u"C:\\A b"), kFile);
    FPath upper(ConstString(u"C:\\A\\B"), kFile);
    // By character code the backslash ranks above the blank, which would put "C:\A b" first.
    // Ranking the separator lowest keeps the content of "C:\A" together, ahead of names that
    // merely begin with the same text.
    EXPECT_EQ(a.compare(&b), -1);
    EXPECT_EQ(b.compare(&a), 1);
    EXPECT_NE(a.compare(&upper), 0);
    FPath same(ConstString(u"C:\\A\\b"), kFile);
    EXPECT_EQ(a.compare(&same), 0);
    EXPECT_TRUE(a.isEqual(&same));
    EXPECT_EQ(a.compare(nullptr), -1);
    EXPECT_EQ(comparePathText(u"C:\\A\\b", u"C:\\A b"), -1);
    // The limit of two characters stops the comparison before "c" and "d" differ.
    EXPECT_EQ(comparePathText(u"abc", u"abd", 2), 0);
    EXPECT_EQ(comparePathText(u"ab", u"abc"), -1);
    // A null text compares like an empty one.
    EXPECT_EQ(comparePathText(nullptr, u""), 0);
}

TEST(FNPath, ComparesIgnoringCaseAndOnlyWithNativePaths)
{
    FNPath a(ConstString(u"TAKE.WAV"), FNPath(ConstString(u"c:\\audio"), kFolder), kFile);
    FNPath b(ConstString(u"take.wav"), FNPath(ConstString(u"C:\\Audio"), kFolder), kFile);
    EXPECT_EQ(a.compare(&b), 0);
    EXPECT_TRUE(a.isEqual(&b));
    // Holds the same text apart from case, but is not a native path: such a pair is never equal,
    // and compare() gives -1 instead of 0.
    FPath plain(ConstString(u"C:\\Audio\\take.wav"), kFile);
    EXPECT_EQ(a.compare(&plain), -1);
    EXPECT_FALSE(a.isEqual(&plain));
    EXPECT_FALSE(a.isCaseSensitive());
}

TEST(FPath, HashesFolderThenName)
{
    FPath path(ConstString(u"ab"), ConstString(u"\\"), kFile);
    const uint32_t n = 1000;
    // Each character multiplies the value by 64, adds its code and takes the remainder. For "\ab"
    // and 1000: 92 * 64 + 97 = 5985 leaves 985, wait-free of overflow, and 985 * 64 + 98 = 63138
    // leaves 138.
    const uint32_t expected = ((uint32_t(u'\\') * 64 + u'a') % n * 64 + u'b') % n;
    EXPECT_EQ(path.hash(n), expected);
    // The same text "\ab" divided at another place must give the same hash, since the characters
    // run on from folder to name without a break.
    FPath split(ConstString(u"b"), ConstString(u"\\a"), kFile);
    EXPECT_EQ(split.hash(n), expected);
    // A table size of zero gives 0 and must not lead to a division by it.
    EXPECT_EQ(path.hash(0), 0u);
}

TEST(FPath, InsideNeedsAFolderBoundary)
{
    IPtr<FNPath> audio = native(u"C:\\Audio", kFolder);
    EXPECT_TRUE(native(u"C:\\Audio\\x.wav")->isInside(*audio));
    EXPECT_TRUE(native(u"c:\\audio\\Takes\\x.wav")->isInside(*audio));
    // "C:\Audio2" begins with the text of the base, but the next character is no separator.
    EXPECT_FALSE(native(u"C:\\Audio2\\x.wav")->isInside(*audio));
    // A folder does not count as inside itself.
    EXPECT_FALSE(native(u"C:\\Audio", kFolder)->isInside(*audio));
    // The base has to be of a folder kind; the same text marked as a file contains nothing.
    EXPECT_FALSE(native(u"C:\\Audio\\x.wav")->isInside(*native(u"C:\\Audio", kFile)));
    IPtr<FNPath> root = native(u"/");
    // The root's text already ends in the separator, so the boundary must not be looked for a
    // second time behind it.
    EXPECT_TRUE(native(u"/home/x")->isInside(*root));
    FPath plain(ConstString(u"\\Audio"), kFolder);
    EXPECT_FALSE(native(u"\\Audio\\x.wav")->isInside(plain));
}

TEST(FNPath, NativeTextReachesTheSystemsPathLimit)
{
    ASSERT_EQ(FNPath::kNativeBufferSize, PATH_MAX);
    const struct
    {
        int32_t length;
        bool given;
    } cases[] = {{259, true}, {260, true}, {300, true}, {FNPath::kMaxNativeLength, true},
                 {FNPath::kMaxNativeLength + 1, false}, {FNPath::kMaxNativeLength + 40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // The folder "C:\" takes three characters and the name the rest, which makes the full text
        // exactly as long as the row says.
        std::u16string name(size_t(c.length - 3), u'n');
        FNPath path(ConstString(name.c_str()), FNPath(ConstString(u"C:\\"), kFolder), kFile);
        ASSERT_EQ(path.fullLength(), c.length);
        std::vector<char16_t> buffer(FNPath::kNativeBufferSize, u'x');
        path.getNativePath(buffer.data());
        // A path that is too long gives an empty text, because a shortened one could name a
        // different file. The limit lies between kMaxNativeLength, which still passes, and one
        // character more.
        EXPECT_EQ(std::u16string(buffer.data()), c.given ? u"C:\\" + name : u"") << "never a cut text";
    }
}

TEST(FNPath, AppliesTheTypeExtension)
{
    FNPath song(ConstString(u"song"), kFile);
    song.setFileType(kWave);
    song.applyTypeExtension(false);
    EXPECT_EQ(text(song.getName()), u"song.wav");
    // The second call changes nothing: an extension that is already there is not added again.
    song.applyTypeExtension(false);
    EXPECT_EQ(text(song.getName()), u"song.wav");

    FNPath aif(ConstString(u"song.aif"), kFile);
    aif.setFileType(kWave);
    // With true a foreign extension is replaced; the next case passes false, which keeps ".aif" as
    // part of the name and appends ".wav" to it.
    aif.applyTypeExtension(true);
    EXPECT_EQ(text(aif.getName()), u"song.wav");

    FNPath kept(ConstString(u"song.aif"), kFile);
    kept.setFileType(kWave);
    kept.applyTypeExtension(false);
    EXPECT_EQ(text(kept.getName()), u"song.aif.wav");

    // Through the module interface as well.
    FNPath faced(ConstString(u"take.aif"), kFile);
    faced.setFileType(kWave);
    EXPECT_EQ(faced.getIPath()->applyTypeExtension(true), kResultOk);
    EXPECT_EQ(text(faced.getName()), u"take.wav");

    // Long names are cut to 256 characters before ".wav", whatever the path limit.
    const std::pair<int32_t, int32_t> lengths[] = {{255, 255 + 4}, {256, 256 + 4}, {300, 256 + 4},
                                                   {FNPath::kMaxNativeLength + 40, 256 + 4}};
    for (const auto& [given, kept] : lengths) {
        FNPath longName(ConstString(std::u16string(size_t(given), u'a').c_str()), kFile);
        longName.setFileType(kWave);
        longName.applyTypeExtension(false);
        // For 300 characters the name keeps 256 and gains four, so its length is 260; at 255
        // nothing is cut and it is 259.
        EXPECT_EQ(longName.getName().length(), kept) << given;
        EXPECT_EQ(text(longName.getName()).substr(size_t(kept - 4)), u".wav") << given;
    }
}

TEST(FNPath, MakeLegalRepairsNameAndFolder)
{
    FNPath path(ConstString(u"x*y?"), kFile);
    path.setFolderText(ConstString(u"C:\\a:b?c*"));
    // Without a replacement character the folder part has one substitute for each sign: ":"
    // becomes "_", "?" becomes "S" and "*" becomes "x". The name gets "_" for both of its signs.
    // The colon of the drive stays, and the folder gains its closing separator.
    path.makeLegal(0);
    EXPECT_EQ(text(path.getFolder()), u"C:\\a_bScx\\");
    EXPECT_EQ(text(path.getName()), u"x_y_");
    FNPath replaced(ConstString(u"a|b"), kFile);
    replaced.setFolderText(ConstString(u"C:\\<x>"));
    // A given character takes the place of every illegal sign in these two texts, in the folder as
    // in the name.
    replaced.makeLegal(u'-');
    EXPECT_EQ(text(replaced.getFolder()), u"C:\\-x-\\");
    EXPECT_EQ(text(replaced.getName()), u"a-b");
}

struct ResolveCase
{
    const char16_t* relative;
    const char16_t* base;
    const char16_t* expected;
};

TEST(FNPath, ResolvesRelativePaths)
{
    // Each ".." removes the entry before it, from the relative part first and then from the base:
    // in "sub\..\..\x.wav" the first takes "sub" and the second takes "p" of "/home/u/p". Further
    // ones at the root have no effect, so four of them above "/p" still give "\x.wav".
    const ResolveCase cases[] = {
        {u"..\\Loops\\beat.wav", u"C:\\Audio\\Takes", u"C:\\Audio\\Loops\\beat.wav"},
        {u"..", u"C:\\Audio\\Takes", u"C:\\Audio"},
        {u"sub\\take 1.wav", u"/home/u/My Project", u"\\home\\u\\My Project\\sub\\take 1.wav"},
        {u"sub\\..\\..\\x.wav", u"/home/u/p", u"\\home\\u\\x.wav"},
        {u"a\\.\\b.wav", u"/p", u"\\p\\a\\b.wav"},
        {u"..\\..\\..\\..\\x.wav", u"/p", u"\\x.wav"},
        {u"Überspielung\\größe.wav", u"/p", u"\\p\\Überspielung\\größe.wav"},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(std::string(String(c.relative).text8()));
        IPtr<FNPath> base = native(c.base, kFolder);
        IPtr<FNPath> relative = native(c.relative);
        IPtr<FNPath> resolved = IPtr<FNPath>::adopt(relative->resolve(*base));
        ASSERT_TRUE(resolved);
        EXPECT_EQ(full(*resolved), c.expected);
    }
    // The single dot is set as a name, without parsing, and resolves to the base itself. This is
    // the form that making a path relative to itself produces.
    FNPath here(kFile);
    here.setName(ConstString(u"."));
    IPtr<FNPath> base = native(u"C:\\Audio\\Takes", kFolder);
    IPtr<FNPath> itself = IPtr<FNPath>::adopt(here.resolve(*base));
    ASSERT_TRUE(itself);
    EXPECT_EQ(itself->compare(base), 0);
    // An absolute path is not resolved against a base: the result is null, and a caller must be
    // ready for it.
    EXPECT_EQ(native(u"C:\\x.wav")->resolve(*native(u"C:\\Audio", kFolder)), nullptr);
    EXPECT_EQ(native(u"/x.wav")->resolve(*native(u"/p", kFolder)), nullptr);
}

TEST(FNPath, ResolvedPathsThatLeaveTheBaseAreNotInsideIt)
{
    IPtr<FNPath> base = native(u"/srv/project", kFolder);
    // The first ".." cancels "audio" and the next two remove "project" and "srv", so the rest
    // hangs from the root. resolve() itself succeeds, so a caller that wants to stay below the
    // base has to ask isInside afterwards.
    IPtr<FNPath> sneaky = IPtr<FNPath>::adopt(native(u"audio\\..\\..\\..\\etc\\passwd")->resolve(*base));
    ASSERT_TRUE(sneaky);
    EXPECT_EQ(full(*sneaky), u"\\etc\\passwd");
    EXPECT_FALSE(sneaky->isInside(*base));
}

struct RelativeCase
{
    const char16_t* base;
    const char16_t* target;
    const char16_t* folder;
    const char16_t* name;
};

TEST(FNPath, MakesRelativePaths)
{
    // Entries that both paths share are dropped, and each one left in the base becomes a "..":
    // from "/home/u/p" to "/home/v" that is two, for "p" and "u". Paths on different drives share
    // nothing, so the target stays absolute, and a target equal to the base becomes ".".
    const RelativeCase cases[] = {
        {u"C:\\Audio", u"C:\\Audio\\Takes\\take.wav", u"Takes\\", u"take.wav"},
        {u"C:\\Audio", u"C:\\Video\\clip.avi", u"..\\Video\\", u"clip.avi"},
        {u"C:\\Audio", u"D:\\x.wav", u"D:\\", u"x.wav"},
        {u"C:\\Audio", u"C:\\Audio", u"", u"."},
        {u"/home/u/p", u"/home/u/p/a.wav", u"", u"a.wav"},
        {u"/home/u/p", u"/home/v/b c.wav", u"..\\..\\v\\", u"b c.wav"},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(std::string(String(c.target).text8()));
        IPtr<FNPath> base = native(c.base, kFolder);
        IPtr<FNPath> target = native(c.target);
        FNPath relative(base, target);
        EXPECT_EQ(text(relative.getFolder()), c.folder);
        EXPECT_EQ(text(relative.getName()), c.name);
    }
    // Making a path relative fails when the base is not a folder, when the target is not absolute
    // and when there is no base.
    FNPath none;
    EXPECT_FALSE(none.makeRelative(native(u"C:\\Audio", kFile), native(u"C:\\Audio\\x.wav")));
    EXPECT_FALSE(none.makeRelative(native(u"C:\\Audio", kFolder), native(u"x.wav")));
    EXPECT_FALSE(none.makeRelative(nullptr, native(u"C:\\x.wav")));
}

TEST(FNPath, RelativeAndBackAgree)
{
    IPtr<FNPath> base = native(u"/home/u/projects/song one", kFolder);
    const char16_t* targets[] = {u"/home/u/projects/song one/Audio/take 1.wav", u"/home/u/samples/kick.wav",
                                 u"/opt/x.wav"};
    for (const char16_t* t : targets) {
        IPtr<FNPath> target = native(t);
        // Works on a copy, because makeRelativeTo changes the path in place and the target is
        // needed for the comparison.
        FNPath relative(*target);
        ASSERT_TRUE(relative.makeRelativeTo(*base));
        IPtr<FNPath> back = IPtr<FNPath>::adopt(relative.resolve(*base));
        if (!back) {
            EXPECT_EQ(full(relative), t + std::u16string());
            continue;
        }
        EXPECT_EQ(back->compare(target), 0) << String(t).text8();
    }
    EXPECT_EQ(native(u"..\\..\\x\\y.wav")->countUpLevels(), 2);
    // Only the ".." entries at the start count; one that follows another entry is not counted.
    EXPECT_EQ(native(u"x\\..\\y.wav")->countUpLevels(), 0);
}

TEST(FNPath, AbsoluteRules)
{
    EXPECT_TRUE(native(u"C:\\x.wav")->isAbsolute());
    EXPECT_TRUE(native(u"\\\\server\\share\\x.wav")->isAbsolute());
    EXPECT_TRUE(native(u"/x.wav")->isAbsolute());
    EXPECT_FALSE(native(u"x.wav")->isAbsolute());
    EXPECT_FALSE(native(u"..\\x.wav")->isAbsolute());
    EXPECT_FALSE(native(u"sub\\x.wav")->isAbsolute());
    // The generic class answers true even for a bare name with no folder, unlike the native
    // "x.wav" above.
    EXPECT_TRUE(FPath(ConstString(u"x"), ConstString(u""), kFile).isAbsolute());
}

TEST(FNPath, RootRules)
{
    // Server and share together form a root, so "\\server\share" is one and an entry below it is
    // not. The empty text counts as a root too, while a single letter without a colon does not.
    for (const char16_t* root : {u"C:", u"C:\\", u"\\\\server\\share", u"\\\\server\\share\\", u"\\", u""})
        EXPECT_TRUE(isNativeRootText(ConstString(root))) << String(root).text8();
    for (const char16_t* notRoot : {u"C:\\Audio", u"\\\\server\\share\\x", u"\\home", u"abc", u"a", u"C", u"."})
        EXPECT_FALSE(isNativeRootText(ConstString(notRoot))) << String(notRoot).text8();
    // The file system's question takes "/" as the separator, as a path's parsing does.
    struct Row
    {
        const char16_t* text;
        bool root;
    };
    const Row rows[] = {
        {u"/", true},      {u"\\", true},   {u"C:/", true}, {u"//server/share/", true}, {u"//server/share/x", false},
        {u"/home", false}, {u"a", false}, {u".", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FNFileSystem::instance().isRootPath(ConstString(row.text)), row.root) << String(row.text).text8();
}

TEST(FNPath, StoresAndRestoresAttributes)
{
    FNPath path(ConstString(u"/home/u/take 1.wav"), kFile);
    path.setFileType(kWave);
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(path.store(*attributes));
    EXPECT_FALSE(attributes->hasAttribute("Type"));
    FNPath back;
    ASSERT_TRUE(back.restore(*attributes));
    EXPECT_EQ(back.compare(&path), 0);
    EXPECT_EQ(text(back.peekFileType().getExtension()), u"wav");
    EXPECT_EQ(text(back.peekFileType().getName()), u"Wave File");

    IPtr<FAttributes> folder = IPtr<FAttributes>::adopt(new FAttributes);
    FNPath(ConstString(u"C:\\Audio"), kOtherFolder).store(*folder);
    FNPath restored;
    restored.restore(*folder);
    // The exact folder kind must come back, not just the fact that the path is a folder.
    EXPECT_EQ(restored.getKind(), kOtherFolder);
    EXPECT_TRUE(restored.isFolder());
}

TEST(FNPath, RestoresSlashSeparatedFolders)
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    attributes->setString16("Name", u"take.wav", true);
    attributes->setString16("Path", u"Audio/Takes", true);
    attributes->setInt("PathType", 2);
    FNPath path;
    path.restore(*attributes);
    // The stored text has slashes and no separator at its end; restoring turns the slashes and
    // adds the closing one.
    EXPECT_EQ(text(path.getFolder()), u"Audio\\Takes\\");
    EXPECT_EQ(text(path.getName()), u"take.wav");
}

TEST(FNPath, BinaryFormRoundTripsAndRejectsDamage)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    FNPath path(ConstString(u"C:\\Überspielung\\take 1.wav"), kShortcut);
    path.setFileType(kWave);
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(path.writeBinary(writer));
    }
    // Taken while the stream holds exactly one path; the cuts below are reckoned from it.
    const int64_t size = stream->getSize();
    stream->rewind();
    FNPath back;
    {
        PlainStreamContext reader(*stream, CmStreamContext::kReading);
        ASSERT_TRUE(back.readBinary(reader));
    }
    EXPECT_EQ(back.compare(&path), 0);
    EXPECT_EQ(back.getKind(), kShortcut);
    EXPECT_EQ(text(back.peekFileType().getExtension()), u"wav");

    // Cuts the data near its start, in the middle and one byte before its end. Reading has to fail
    // each time, so even the last byte must be noticed as missing.
    for (int64_t cut : {int64_t(2), size / 2, size - 1}) {
        IPtr<FMemoryStream> damaged = newMemoryStream();
        damaged->writeRaw(stream->getData(), cut);
        damaged->rewind();
        PlainStreamContext reader(*damaged, CmStreamContext::kReading);
        FNPath broken;
        EXPECT_FALSE(broken.readBinary(reader)) << cut;
    }
    FPath plain(ConstString(u"\\x"), kFile);
    PlainStreamContext writer(*stream, CmStreamContext::kWriting);
    // The generic path has no binary form here and refuses to be written.
    EXPECT_FALSE(plain.writeBinary(writer));
}

TEST(FNPath, ANameOutsideUtf8KeepsItsBytesThroughTheBinaryForm)
{
    // A name as a listing of an older disk gives it: Latin-1 bytes, no UTF-8.
    for (const char* native : {"/home/u/caf\xE9.wav", "/home/\xC4nderung/\xFF\xFE take.wav"}) {
        SCOPED_TRACE(native);
        String pathText;
        // Neither text is valid UTF-8: a lone E9 before a dot, for example, begins a sequence that
        // does not follow. The conversion must carry such bytes in a form that the writer can
        // store and the reader can bring back.
        FNFileSystem::nativeToText(native, pathText);
        FNPath path(pathText, kFile);
        IPtr<FMemoryStream> stream = newMemoryStream();
        {
            PlainStreamContext writer(*stream, CmStreamContext::kWriting);
            ASSERT_TRUE(path.writeBinary(writer));
        }
        stream->rewind();
        FNPath back;
        {
            PlainStreamContext reader(*stream, CmStreamContext::kReading);
            ASSERT_TRUE(back.readBinary(reader));
        }
        char buffer[FNFileSystem::kNativeTextSize];
        ASSERT_TRUE(FNFileSystem::getNativeText(back, buffer));
        // Compared as native bytes, since those are what the system needs to find the file again.
        EXPECT_EQ(std::string(buffer), native);
    }
}

// A set written in one of the attribute forms and read back; null when either way fails.
using AttributeForm = IPtr<FAttributes> (*)(FAttributes& set);

IPtr<FAttributes> throughBinaryAttributes(FAttributes& set)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    if (!FAttributesBinaryArchive(*stream, FAttributesBinaryArchive::kStandalone, nullptr).writeAttributes(set))
        return nullptr;
    // The second archive reads from the current position, which after writing lies behind the
    // data.
    stream->rewind();
    auto back = IPtr<FAttributes>::adopt(new FAttributes);
    return FAttributesBinaryArchive(*stream, FAttributesBinaryArchive::kStandalone, nullptr).readAttributes(*back)
               ? back
               : nullptr;
}

IPtr<FAttributes> throughXmlAttributes(FAttributes& set)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    // The set is written under the name "Path" and read below under the same one.
    if (!FAttributesXmlArchive(*stream, FAttributesXmlArchive::kSaving).writeAttributes("Path", set))
        return nullptr;
    stream->rewind();
    auto back = IPtr<FAttributes>::adopt(new FAttributes);
    return FAttributesXmlArchive(*stream, FAttributesXmlArchive::kLoading).readAttributes("Path", *back) ? back
                                                                                                        : nullptr;
}

// Lets a test run the same checks through both archives, with the first member naming the form in
// the trace.
const std::pair<const char*, AttributeForm> kAttributeForms[] = {{"binary", &throughBinaryAttributes},
                                                                  {"XML", &throughXmlAttributes}};

// The native text of the path the stored set restores; empty when it restores none.
std::string restoredNativeText(FAttributes& stored)
{
    FNPath back;
    char buffer[FNFileSystem::kNativeTextSize];
    // The buffer has no starting content and is read only if both calls succeeded; the order of
    // the conditions keeps it untouched otherwise.
    return back.restore(stored) && FNFileSystem::getNativeText(back, buffer) ? std::string(buffer) : std::string();
}

TEST(FNPath, ANameOutsideUtf8KeepsItsBytesThroughTheAttributeForms)
{
    for (const auto& [form, through] : kAttributeForms) {
        // The first name has its odd byte in the folder alone, the second in both folder and name,
        // so the bytes of each part must be kept separately from the other.
        for (const char* native : {"/home/u/caf\xE9/Freeze/Audio 01.wav", "/home/\xC4nderung/\xFF\xFE take.wav"}) {
            SCOPED_TRACE(std::string(form) + " " + native);
            String pathText;
            FNFileSystem::nativeToText(native, pathText);
            auto stored = IPtr<FAttributes>::adopt(new FAttributes);
            ASSERT_TRUE(FNPath(pathText, kFile).store(*stored));
            IPtr<FAttributes> back = through(*stored);
            ASSERT_TRUE(back);
            EXPECT_EQ(restoredNativeText(*back), native);
        }
    }
}

// A UTF-8 name is stored as its text alone, as before, and a set of an older writer, whose texts
// hold replacement characters where such a name had its bytes, reads as it did.
TEST(FNPath, AUtf8NameAndAnOlderSetAreStoredAndReadAsBefore)
{
    for (const auto& [form, through] : kAttributeForms) {
        SCOPED_TRACE(form);
        auto stored = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(FNPath(String().assignUtf8("/home/u/caf\xC3\xA9/Audio 01.wav"), kFile).store(*stored));
        for (int32_t i = 0; i < stored->countAttributes(); ++i) {
            const FStringIDAttribute* attribute = stored->attributeAt(i);
            // Any further attribute fails the test, such as one holding the bytes of the name:
            // those are stored only when the text cannot express them.
            EXPECT_TRUE(attribute->hasName("Name") || attribute->hasName("Path") || attribute->hasName("FileType"))
                << String(attribute->getName()).text8();
        }
        IPtr<FAttributes> back = through(*stored);
        ASSERT_TRUE(back);
        EXPECT_EQ(restoredNativeText(*back), "/home/u/caf\xC3\xA9/Audio 01.wav");

        auto older = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(older->setString16("Name", u"Audio 01.wav", true));
        ASSERT_TRUE(older->setString16("Path", u"\\home\\u\\caf\uFFFD\\", true));
        back = through(*older);
        ASSERT_TRUE(back);
        // The replacement character is taken as an ordinary one and comes out as its UTF-8 bytes
        // EF BF BD.
        EXPECT_EQ(restoredNativeText(*back), "/home/u/caf\xEF\xBF\xBD/Audio 01.wav");

        // Bytes beside a name that another writer changed without them are not its bytes.
        ASSERT_TRUE(older->setBinary(FNPath::kNameBytesKey, "caf\xE9.wav", 8, true));
        back = through(*older);
        ASSERT_TRUE(back);
        // The added bytes spell a name other than the stored "Audio 01.wav". As they do not belong
        // to that text they are ignored, and the result is the same as before they were added.
        EXPECT_EQ(restoredNativeText(*back), "/home/u/caf\xEF\xBF\xBD/Audio 01.wav");
    }
}

TEST(FNPath, ReadsTheOlderBinaryForms)
{
    const int32_t formats[] = {0, 2};
    for (int32_t format : formats) {
        IPtr<FMemoryStream> stream = newMemoryStream();
        {
            PlainStreamContext writer(*stream, CmStreamContext::kWriting);
            FStreamer& out = writer.getStreamer();
            // The fields are written by hand in the order in which the reader expects them, since
            // the form number comes only after the name and the type.
            writeArchivedString(out, String(u"take.wav"));
            kWave.writeBinary(writer);
            out.writeInt32(format);
            out.writeInt16(kFile);
            // Form 0 has no folder text but a block of 2 + 4 + 2 + 32 = 40 bytes; form 2 has the
            // folder as a text with slashes.
            if (format == 0) {
                out.writeInt16(1);
                out.writeInt32(2);
                out.writeInt16(3);
                uint8_t raw[32] = {};
                out.writeRaw(raw, 32);
            } else {
                writeArchivedString(out, String(u"Audio/Takes"));
            }
        }
        stream->rewind();
        PlainStreamContext reader(*stream, CmStreamContext::kReading);
        FNPath path;
        ASSERT_TRUE(path.readBinary(reader));
        EXPECT_EQ(text(path.getName()), u"take.wav");
        EXPECT_EQ(text(path.getFolder()), format == 0 ? u"" : u"Audio\\Takes\\");
        // The reader must consume the whole record, including the 40 bytes of form 0 that leave no
        // trace in the path, or whatever follows in a stream would be read from the wrong place.
        EXPECT_EQ(stream->tell(), stream->getSize());
    }
}

TEST(FPath, IPathFaceAnswersBothIdentifiers)
{
    IPtr<FNPath> path = native(u"C:\\Audio\\take.wav");
    path->setFileType(kWave);
    IPtr<IPath> face = queryInterface<IPath>(path);
    ASSERT_TRUE(face);
    void* old = nullptr;
    ASSERT_EQ(path->queryInterface(IPath::iidOld().data(), &old), kResultOk);
    EXPECT_EQ(old, face.get());
    // Every successful query adds a reference. The raw pointer has no holder to give it back, as
    // the one in "face" has.
    static_cast<IPath*>(old)->release();

    char16_t buffer[64];
    EXPECT_EQ(face->getFullPath(buffer, 64), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"C:\\Audio\\take.wav");
    // Five units hold four characters and the closing zero. The text is cut and still terminated,
    // and the result tells the caller that it is incomplete.
    EXPECT_EQ(face->getFullPath(buffer, 5), kResultFalse);
    EXPECT_EQ(std::u16string(buffer), u"C:\\A");
    EXPECT_EQ(face->getFullPath(nullptr, 5), kInvalidArgument);
    EXPECT_EQ(face->getExtension(buffer, 64), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"wav");
    EXPECT_EQ(face->getBaseName(buffer, 64), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"take");
    int32_t kind = -1;
    // The kind 7 is not known and reads back as 0, while kOtherFolder below reads back as 1.
    face->setPath(u"C:\\Audio", 7);
    face->getKind(&kind);
    EXPECT_EQ(kind, 0);
    face->setPath(u"C:\\Audio", kOtherFolder);
    face->getKind(&kind);
    EXPECT_EQ(kind, 1);
    FileTypeRecord record{};
    ASSERT_EQ(face->setFileType(nullptr), kInvalidArgument);

    IPath* copy = nullptr;
    ASSERT_EQ(face->clone(&copy), kResultOk);
    // The new path takes over the content of the interface, not the object, so the copy can be
    // released at once.
    FNPath fromModule(copy);
    copy->release();
    EXPECT_EQ(fromModule.compare(path), 0);
    EXPECT_TRUE(fromModule.isFolder());
    face->getFileType(&record);
    // The type set at the start is still there: setPath replaced the text and the kind but not the
    // type.
    EXPECT_EQ(record.macType, kWave.getMacType());
    EXPECT_EQ(std::string(record.dosType), "wav");
}

TEST(FPath, FolderTypeGetsTheDirectoryName)
{
    FPath folder(ConstString(u"\\Audio"), kFolder);
    EXPECT_EQ(text(folder.getFileType().getName()), u"Directory");
    FPath file(ConstString(u"\\Audio\\x.WAV"), kFile);
    EXPECT_EQ(text(file.getFileType().getExtension()), u"wav");
    FPath none(ConstString(u"\\Audio\\x"), kFile);
    EXPECT_EQ(text(none.getFileType().getUnixType()), u"???");
}

TEST(FNPath, AssignKeepsFlagsAndCachedSize)
{
    FNPath path(ConstString(u"/a/b"), kFile);
    path.setFlags(FPath::kHiddenFlag);
    path.setCachedSize(42);
    // Assigning takes over the text and the kind only: the path stays hidden and keeps its cached
    // size. The copy constructor below does take the cached size along.
    path.assign(FNPath(ConstString(u"/c/d"), kFolder));
    EXPECT_EQ(full(path), u"\\c\\d");
    EXPECT_EQ(path.getKind(), kFolder);
    EXPECT_FALSE(path.isVisible());
    EXPECT_EQ(path.getCachedSize(), 42);
    FNPath copy(path);
    EXPECT_EQ(copy.getCachedSize(), 42);
    EXPECT_EQ(FNPath().getCachedSize(), 0);
}

TEST(FNPath, FromPathOrUrlTakesOnlyNativePaths)
{
    IPtr<FNPath> path = native(u"/x");
    // A native path is returned as the same object with a reference of its own, which adopt()
    // takes over; both holders release theirs at the end.
    IPtr<FNPath> same = IPtr<FNPath>::adopt(FNPath::fromPathOrUrl(path));
    EXPECT_EQ(same.get(), path.get());
    IPtr<FPath> plain = IPtr<FPath>::adopt(new FPath(ConstString(u"\\x"), kFile));
    EXPECT_EQ(FNPath::fromPathOrUrl(plain), nullptr);
    EXPECT_EQ(FNPath::fromPathOrUrl(nullptr), nullptr);
}

// One rule for every entry name: archives, virtual locations, preset lists and the search for
// missing files take the same names.
TEST(FPathNames, PlainNameIsOneWholeEntryOfAFolder)
{
    // Only "." and ".." are special among the names made of dots, so "..." is allowed. Both
    // separators are refused, as is a zero character inside the name; a tab is not.
    const std::pair<std::u16string, bool> cases[] = {
        {u"kick.wav", true},    {u"...", true},        {u".hidden", true},     {u"tab\tname", true},
        {u"", false},           {u".", false},         {u"..", false},         {u"a\\b", false},
        {u"a/b", false},        {u"\\", false},      {std::u16string(u"a\0b", 3), false},
    };
    for (const auto& [name, plain] : cases) {
        SCOPED_TRACE(String(name.c_str()).text8());
        // The length is passed along because the zero character in the last row would otherwise
        // end the text after "a", which is a plain name. The next line makes sure that all three
        // characters arrived.
        const String text(name.data(), int32_t(name.size()), false);
        ASSERT_EQ(text.length(), int32_t(name.size()));
        EXPECT_EQ(isPlainName(text), plain);
    }
}

} // namespace
} // namespace vorn
