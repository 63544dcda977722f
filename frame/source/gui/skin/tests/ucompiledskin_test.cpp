// Tests of compiled skins: the cache file's name, a real description with a loaded bitmap
// stored and read back, and the files that are not trusted: stale, of another language, with a
// newer include, damaged or cut short.
#include "gui/skin/ucompiledskin.h"

#include "base/fstreamer.h"
#include "base/tests/heappeak.h"
#include "collect/fmemorystream.h"
#include "collect/uilanguagetable.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/skin/fresnode.h"
#include "gui/skin/fschemenode.h"
#include "gui/skin/fslidernode.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/tests/controlnodetesting.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "storage/ffilesystem.h"
#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace vorn {
namespace {

std::string nativeOf(const FNPath& path)
{
    // The buffer starts out zeroed, so the text is terminated even if nothing is written to it.
    char text[FNFileSystem::kNativeTextSize] = {};
    FNFileSystem::getNativeText(path, text);
    return text;
}

// The description read from XML through the file system of its pack.
IPtr<UIDescription> loadXml(const FNPath& path)
{
    FPath relative;
    // The call opens the file system of the pack and also sets the path inside it, so relative is
    // valid only after this line. Without a file system the answer is an empty pointer, which the
    // callers check.
    IPtr<FFileSystem> files = IPtr<FFileSystem>::adopt(openSkinFileSystem(path, relative));
    if (!files)
        return IPtr<UIDescription>();
    return IPtr<UIDescription>::adopt(UIDescription::load(files.get(), relative));
}

std::string text8(const ConstString& text)
{
    String copy(text);
    // 65001 is the UTF-8 code page, so folder names and texts outside ASCII compare the same on
    // each machine. The work is done on a copy because the conversion changes the string itself.
    copy.toMultiByte(65001);
    return copy.text8() ? copy.text8() : "";
}

// Sets a file's modification time to now plus the offset in seconds.
void touch(const std::string& native, int offset)
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += offset;
    // utimensat takes the access time first and the modification time second; both get the same
    // moment, as only the second matters to the comparisons with the cache.
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, native.c_str(), times, 0), 0) << native;
}

TEST(CompiledSkinPath, HashesTheFolderTextIntoThePrefix)
{
    ASSERT_TRUE(initApplicationFolders());
    struct Case
    {
        const char16_t* folder;
        const char* expected;
    };
    // The file name is the same in both cases, so the differing prefixes come from the folder text
    // alone. The prefix is eight hexadecimal digits with leading zeros, followed by the
    // description's name and the ending. The second folder has a character outside ASCII.
    const Case cases[] = {
        {u"C:\\", "00019F9C_skin.xml.compiled"},
        {u"\u00E9", "00001371_skin.xml.compiled"},
    };
    for (const Case& c : cases) {
        FPath description(ConstString(u"skin.xml"), ConstString(c.folder), kFile);
        IPtr<FNPath> cache = IPtr<FNPath>::adopt(compiledSkinPath(description));
        ASSERT_TRUE(cache);
        EXPECT_EQ(text8(cache->getName()), c.expected);
        String folder;
        cache->getFullPath(folder);
        EXPECT_NE(text8(folder).find("Compiled Skins"), std::string::npos) << text8(folder);
    }
}

// The skin is small but reaches each part of a cache: header, resources, scheme and nested
// templates. The include has the condition "Never", yet its file still counts when the age of the
// cache is judged. The bitmap and the filmstrip use the same picture.
const char* const kSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<skin>
  <header>
    <info name="Skin-Name" value="Cached"/>
    <include file="more.xml" condition="Never"/>
  </header>
  <resources>
    <bitmap name="face" path="face.png"/>
    <filmstrip name="leds" path="face.png" framecount="2" interval="40"/>
  </resources>
  <scheme>
    <color name="ButtonFace" value="#336699"/>
    <size name="ButtonHeight" value="23"/>
    <font name="Title" face="Arial" size="17"/>
  </scheme>
  <templates>
    <template name="Main" size="0,0,200,100">
      <row name="strip" height="20">
        <slider name="gain" size="0,0,100,20" style="vertical|jump"/>
        <scrollview name="lanes" size="0,20,100,80" style="vscroll"><view name="lane"/></scrollview>
      </row>
    </template>
  </templates>
</skin>
)";

class CompiledSkinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(initApplicationFolders());
        cacheFolder_ = std::filesystem::path(nativeOf(getUserSettingsFolder())) / "Compiled Skins";
        // The cache folder lies in the user's settings and not in the temporary folder; creating
        // it is harmless when it already exists.
        std::filesystem::create_directories(cacheFolder_);
        temp_.write("skin.xml", kSkin);
        temp_.write("more.xml", "<skin/>");
        IPtr<UDIBitmap> face = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(4, 2), 32));
        ASSERT_TRUE(face->hasPixels());
        // The green byte is 40 times x plus 7 times y, which differs for each of the eight pixels
        // and is at most 3 * 40 + 7 = 127, so it fits into its byte. The shift binds more tightly
        // than the bitwise or, so alpha stays at 255. A swapped row or column would show when a
        // pixel is read back.
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x)
                face->setPixel(Point(x, y), 0xFF000000u | uint32_t(x * 40 + y * 7) << 8);
        ASSERT_TRUE(exportImageToPath(*face, *temp_.path("face.png"), false, 0));
        path_ = temp_.path("skin.xml");
    }
    void TearDown() override
    {
        IPtr<FNPath> cache = IPtr<FNPath>::adopt(compiledSkinPath(*path_));
        // The temporary folder does not cover the cache file, so it is removed here.
        // std::filesystem::remove merely answers false when there is no such file.
        std::filesystem::remove(nativeOf(*cache));
    }

    // Loads the XML description and writes its cache; the cache is made a second newer.
    void writeCache()
    {
        IPtr<UIDescription> description = loadXml(*path_);
        ASSERT_TRUE(description);
        ASSERT_TRUE(saveCompiledSkin(*description, *path_));
        // Both sources go ten seconds into the past and the cache gets the present time. The gap
        // keeps the cache newer even where a file system stores times coarsely, so a refused cache
        // in a test is due to what that test changed.
        touch(temp_.native("skin.xml"), -10);
        touch(temp_.native("more.xml"), -10);
        touch(cacheFile(), 0);
    }
    std::string cacheFile()
    {
        IPtr<FNPath> cache = IPtr<FNPath>::adopt(compiledSkinPath(*path_));
        return nativeOf(*cache);
    }
    IPtr<UIDescription> loadCache(bool headerOnly = false)
    {
        // An empty pointer means that the cache was refused; the tests use this as a yes or no.
        return IPtr<UIDescription>::adopt(loadCompiledSkin(*path_, headerOnly));
    }

    TempFolder temp_;
    std::filesystem::path cacheFolder_;
    IPtr<FNPath> path_;
};

TEST_F(CompiledSkinTest, ADescriptionReadsBackWithItsBitmapPixels)
{
    writeCache();
    IPtr<UIDescription> cached = loadCache();
    ASSERT_TRUE(cached);
    String name;
    ASSERT_TRUE(cached->getInfo("Skin-Name", name));
    EXPECT_EQ(text8(name), "Cached");

    auto* face = static_cast<FBitmapNode*>(cached->findResource("face"));
    // The cast keeps a null pointer null, so checking after it is enough to catch a missing
    // resource.
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getKind(), kTagBitmap);
    EXPECT_EQ(text8(face->getPath()), "face.png");
    ASSERT_NE(face->getBitmap(), nullptr) << "the pixels come with the record";
    // The type is checked before the cast, as the node gives out its bitmap only through a more
    // general type.
    ASSERT_TRUE(face->getBitmap()->isTypeOf("UDIBitmap"));
    auto* pixels = static_cast<UDIBitmap*>(face->getBitmap());
    EXPECT_EQ(pixels->getWidth(), 4);
    EXPECT_EQ(pixels->getHeight(), 2);
    uint32_t pixel = 0;
    ASSERT_TRUE(pixels->getPixel(Point(3, 1), pixel));
    // For x = 3 and y = 1 the green byte is 3 * 40 + 7 = 127, the last pixel that SetUp wrote. The
    // shift by 8 takes green out of the pixel.
    EXPECT_EQ((pixel >> 8) & 0xFF, uint32_t(3 * 40 + 7));

    auto* leds = static_cast<FFilmstripNode*>(cached->findResource("leds"));
    ASSERT_NE(leds, nullptr);
    EXPECT_EQ(leds->getKind(), kTagFilmstrip);
    EXPECT_EQ(leds->getFrameCount(), 2);
    EXPECT_EQ(leds->getInterval(), 40);

    UColor colour;
    ASSERT_TRUE(cached->getColor("ButtonFace", colour));
    // A colour channel holds 16 bits, so the byte written in the skin text is found in the upper
    // half.
    EXPECT_EQ(colour.red >> 8, 0x33);
    EXPECT_EQ(colour.blue >> 8, 0x99);

    FTagNode* main = cached->findTemplate("Main");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->countChildren(), 1);
    FTagNode* row = main->getChild(0);
    EXPECT_EQ(row->getKind(), kTagRow);
    ASSERT_EQ(row->countChildren(), 2);
    auto* slider = static_cast<FSliderNode*>(row->getChild(0));
    ASSERT_EQ(slider->getKind(), kTagSlider);
    // The style words of the XML come back as one number, which shows that the record keeps the
    // combined flags.
    EXPECT_EQ(slider->getStyle(), 0x81);
    FTagNode* lanes = row->getChild(1);
    EXPECT_EQ(lanes->getKind(), kTagScrollView);
    ASSERT_EQ(lanes->countChildren(), 1);
    // This view sits three levels below the template, so the row's children have come back in
    // order and the nesting has been kept.
    EXPECT_EQ(text8(lanes->getChild(0)->getName()), "lane");

    // Reading only the header still gives the skin's info values, which a caller can use without
    // paying for pixels and templates.
    IPtr<UIDescription> header = loadCache(true);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->getInfo("Skin-Name", name));
    EXPECT_EQ(header->findTemplate("Main"), nullptr) << "only the header is read";
}

TEST_F(CompiledSkinTest, StaleOrForeignCachesAreNotTrusted)
{
    writeCache();
    // This must succeed first, or the refusals below could have some other cause. After each
    // change the old state is put back for the same reason.
    ASSERT_TRUE(loadCache());

    touch(temp_.native("skin.xml"), 60);
    EXPECT_FALSE(loadCache()) << "the description changed after the cache was written";
    // The cache loads again once the time is put back, so a refusal leaves the file on the disk.
    touch(temp_.native("skin.xml"), -10);
    ASSERT_TRUE(loadCache());

    touch(temp_.native("more.xml"), 60);
    EXPECT_FALSE(loadCache()) << "an include changed after the cache was written";
    touch(temp_.native("more.xml"), -10);

    const int32_t language = UserInterfaceLanguageTable::getUserLanguageIndex();
    // The index has to differ from the current one: 1 becomes 2, and anything else becomes 1. The
    // setting is global, so the old index is put back before the test goes on.
    UserInterfaceLanguageTable::setUserLanguageIndex(language == 1 ? 2 : 1);
    EXPECT_FALSE(loadCache()) << "written for another language";
    UserInterfaceLanguageTable::setUserLanguageIndex(language);
    EXPECT_TRUE(loadCache());

    // Without the description there is no time to compare the cache with, and a cache that cannot
    // be compared is refused.
    std::filesystem::remove(temp_.native("skin.xml"));
    EXPECT_FALSE(loadCache()) << "without its description";
}

TEST_F(CompiledSkinTest, DamagedAndCutCachesAreRefusedAndRebuilt)
{
    writeCache();
    const std::string file = cacheFile();
    std::string whole;
    {
        // The inner block closes the file before it is written again below.
        std::ifstream in(file, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(whole.size(), size_t(40));
    auto rewrite = [&](const std::string& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // The file is closed before its time is set, since a later flush would change the time
        // again. The fresh time keeps the cache newer than its sources, so only the changed bytes
        // can cause a refusal.
        out.close();
        touch(file, 0);
    };
    // Every cut after the magic fails cleanly, leaving the current skin's scheme as it is.
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_TRUE(scheme);
    scheme->resetToDefaults();
    // Two markers are placed in the live scheme: a built-in colour and a skin colour that the
    // cached skin does not have. A load that wrote to the scheme before finding the damage would
    // change the first, drop the second or add "ButtonFace".
    const UColor current(0x1100, 0x2200, 0x4400);
    scheme->setColor(UScheme::kButtonFace, current);
    scheme->setSkinColor("MeterGlow", current);
    // A step of 7 keeps the number of loads low and still cuts four-byte fields at each of their
    // offsets: 0, 7, 14 and 21 leave the remainders 0, 3, 2 and 1. The first round is an empty
    // file.
    for (size_t length = 0; length < whole.size(); length += 7) {
        rewrite(whole.substr(0, length));
        EXPECT_FALSE(loadCache()) << length;
        EXPECT_EQ(scheme->getColor(UScheme::kButtonFace).blue, current.blue) << length;
        // The cached scheme's "ButtonFace" is a skin colour that the failed load does not leave.
        UColor colour;
        EXPECT_TRUE(scheme->getSkinColor("MeterGlow", colour)) << length;
        EXPECT_EQ(colour.blue, current.blue) << length;
        EXPECT_FALSE(scheme->getSkinColor("ButtonFace", colour)) << length;
    }
    scheme->resetToDefaults();
    std::string wrongVersion = whole;
    // The four-byte tag fills the bytes 0 to 3, so byte 4 is where the version number begins.
    wrongVersion[4] = char(0x0B);
    rewrite(wrongVersion);
    EXPECT_FALSE(loadCache());
    std::string wrongNode = whole;
    const size_t node = wrongNode.find("NODE");
    ASSERT_NE(node, std::string::npos);
    // The length stays the same and only the tag of the first node record becomes an unknown one,
    // so this tests the tag check and not the handling of a short file.
    wrongNode[node] = 'M';
    rewrite(wrongNode);
    EXPECT_FALSE(loadCache());

    // Writing again from the description replaces the damaged file.
    writeCache();
    EXPECT_TRUE(loadCache());
}

TEST_F(CompiledSkinTest, TheCacheFileHoldsExactlyTheRecords)
{
    writeCache();
    IPtr<UIDescription> description = loadXml(*path_);
    ASSERT_TRUE(description);
    // The saved cache contains the pixels, so the resources have to be loaded before the
    // comparison record is written, or the two would differ in length.
    description->loadResources();
    auto record = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        FStreamer& writer = *record;
        ASSERT_TRUE(writeCompiledSkin(writer, *description));
    }
    std::ifstream file(cacheFile(), std::ios::binary);
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration. The comparison uses explicit sizes, because the records contain zero
    // bytes.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(record->getData()), size_t(record->getSize())));
}

TEST_F(CompiledSkinTest, KindsWithoutRecordCannotBeStoredAndLeaveTheOldCache)
{
    writeCache();
    const auto before = std::filesystem::file_size(cacheFile());
    // A texture element has no compiled form, so this otherwise ordinary skin cannot be stored.
    temp_.write("other.xml", R"(<skin><resources><bitmap name="b" path="b.png"/></resources>)"
                            R"(<templates><template name="T"><texture bitmap="b" style="tiled"/></template></templates></skin>)");
    IPtr<FNPath> other = temp_.path("other.xml");
    IPtr<UIDescription> description = loadXml(*other);
    ASSERT_TRUE(description);
    // The other description is saved under the path of the first skin, so the existing cache is
    // the file at stake. The failure must show before that file is replaced, which the unchanged
    // size and the successful load confirm.
    EXPECT_FALSE(saveCompiledSkin(*description, *path_));
    EXPECT_EQ(std::filesystem::file_size(cacheFile()), before);
    EXPECT_TRUE(loadCache());
}

// A memory stream that counts the reads and writes asked of it; past writeLimit bytes it takes
// no more.
class CountingStream : public FMemoryStream
{
public:
    int64_t readRaw(void* buffer, int64_t size) override
    {
        // The counters only grow, so a test that measures one phase sets them back to zero before
        // it.
        ++reads;
        return FMemoryStream::readRaw(buffer, size);
    }
    int64_t writeRaw(const void* buffer, int64_t size) override
    {
        ++writes;
        // A write that crosses the limit is cut short and not refused: with a limit of 100 and the
        // position at 96, a write of 8 bytes stores 4. Past the limit the room is negative and
        // counts as zero.
        const int64_t room = writeLimit - tell();
        return FMemoryStream::writeRaw(buffer, size < room ? size : (room > 0 ? room : 0));
    }
    int32_t reads = 0;
    int32_t writes = 0;
    int64_t writeLimit = INT64_MAX;

protected:
    // The protected destructor rules out objects on the stack and a plain delete from outside, so
    // the stream lives through its reference count and is adopted by an IPtr.
    ~CountingStream() override = default;
};

// A thousand templates with two children each make the records longer than three blocks of 65536
// bytes, which the tests assert before they count blocks. The numbers in the names make each
// template different, so one read from the wrong place would be noticed.
std::string manyTemplates()
{
    std::string xml = "<skin name=\"Blocks\">\n<templates>\n";
    for (int t = 0; t < 1000; ++t) {
        const std::string n = std::to_string(t);
        xml += "<template name=\"T" + n + "\" size=\"0,0,90,20\" title=\"Window " + n + "\">\n<button name=\"b" + n
               + "\" size=\"1,2,30,10\" title=\"Press\"/>\n<text name=\"t" + n + "\" size=\"1,12,30,10\"/>\n</template>\n";
    }
    return xml + "</templates>\n</skin>\n";
}

void expectSameTemplates(UIDescription& read, UIDescription& expected)
{
    // The first, a middle and the last template are compared as XML text, which covers their
    // children too. A slip at a block border would spoil the later ones.
    for (const char* name : {"T0", "T500", "T999"}) {
        FTagNode* want = expected.findTemplate(name);
        FTagNode* got = read.findTemplate(name);
        ASSERT_NE(want, nullptr) << name;
        ASSERT_NE(got, nullptr) << name;
        EXPECT_EQ(skintest::toXml(*got), skintest::toXml(*want)) << name;
    }
}

TEST(CompiledRecords, AStreamIsReadInBlocksAndGivesTheSameDescription)
{
    skintest::ParsedSkin parsed;
    skintest::parseSkin(manyTemplates().c_str(), parsed);
    ASSERT_TRUE(parsed.ok);
    auto stream = IPtr<CountingStream>::adopt(new CountingStream);
    {
        FStreamer& writer = *stream;
        ASSERT_TRUE(writeCompiledSkin(writer, *parsed.description));
    }
    const int64_t size = stream->getSize();
    // The records have to span more than 196608 bytes, or the limit on the number of reads would
    // prove little.
    ASSERT_GT(size, 3 * 65536);

    stream->seek(0, FStreamer::kSeekSet);
    stream->reads = 0;
    // This call reads record by record from the stream and serves as the reference for the
    // description. Its number of reads appears only in the failure message.
    IPtr<UIDescription> direct = IPtr<UIDescription>::adopt(readCompiledSkin(*stream, false, FPath(), nullptr));
    ASSERT_NE(direct, nullptr);
    const int32_t directReads = stream->reads;

    stream->seek(0, FStreamer::kSeekSet);
    stream->reads = 0;
    IPtr<UIDescription> blocks = IPtr<UIDescription>::adopt(readCompiledSkinFrom(*stream, false, FPath(), nullptr));
    ASSERT_NE(blocks, nullptr);
    // The division counts the full blocks; the two extra reads leave room for the last, partly
    // filled block and one more. For 200000 bytes that is 3 + 2 = 5 reads.
    EXPECT_LE(stream->reads, int32_t(size / 65536) + 2) << "reads of single records: " << directReads;
    expectSameTemplates(*blocks, *direct);
}

TEST(CompiledRecords, ABlockReadLeavesTheStreamJustAfterTheRecords)
{
    skintest::ParsedSkin parsed;
    skintest::parseSkin(manyTemplates().c_str(), parsed);
    ASSERT_TRUE(parsed.ok);
    auto stream = IPtr<CountingStream>::adopt(new CountingStream);
    constexpr int32_t kAfter = 0x45444e45;
    {
        FStreamer& writer = *stream;
        ASSERT_TRUE(writeCompiledSkin(writer, *parsed.description));
        ASSERT_TRUE(writer.writeInt32(kAfter));
    }
    for (const bool headerOnly : {false, true}) {
        stream->seek(0, FStreamer::kSeekSet);
        IPtr<UIDescription> direct = IPtr<UIDescription>::adopt(readCompiledSkin(*stream, headerOnly, FPath(), nullptr));
        ASSERT_NE(direct, nullptr) << headerOnly;
        // Reading record by record stops exactly behind the last record used, so this position is
        // the reference. A block read has usually fetched more by then and has to move the stream
        // back. With headerOnly the stop comes long before the end of the records, which makes
        // that distance large.
        const int64_t end = stream->tell();
        stream->seek(0, FStreamer::kSeekSet);
        IPtr<UIDescription> blocks =
            IPtr<UIDescription>::adopt(readCompiledSkinFrom(*stream, headerOnly, FPath(), nullptr));
        ASSERT_NE(blocks, nullptr) << headerOnly;
        EXPECT_EQ(stream->tell(), end) << headerOnly;
    }
    int32_t after = 0;
    FStreamer& reader = *stream;
    stream->seek(0, FStreamer::kSeekSet);
    IPtr<UIDescription> whole = IPtr<UIDescription>::adopt(readCompiledSkinFrom(*stream, false, FPath(), nullptr));
    ASSERT_NE(whole, nullptr);
    // The value is read straight from the stream after the block read, so it comes out right only
    // if the position was put back to the byte.
    ASSERT_TRUE(reader.readInt32(after));
    EXPECT_EQ(after, kAfter) << "the value written after the records is the next read";
}

// Nodes nested as deep as the reader goes, each claiming the most children a count can hold,
// and no child record after them: refused, and the lists made ready for the claimed children
// take little memory.
TEST(CompiledRecords, ClaimedChildrenTheRecordsDoNotHoldTakeNoMemory)
{
    // Four characters are packed with the first one in the lowest byte: "NODE" becomes 0x45444F4E.
    // The parameter type accepts only literals of four characters plus the terminating zero, and
    // the casts to uint8_t keep a negative char from spreading its sign.
    constexpr auto tag = [](const char (&text)[5]) {
        return int32_t(uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8
                       | uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24);
    };
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    FStreamer& writer = *stream;
    const char* language =
        UserInterfaceLanguageTable::getLanguageCode(UserInterfaceLanguageTable::getUserLanguageIndex());
    // The language has to be the user's current one, as a cache in another language is refused
    // early and the nest would never be reached.
    ASSERT_TRUE(writer.writeInt32(tag("UIDC")) && writer.writeInt32(kCompiledSkinVersion)
                && writeCompiledString(writer, ConstString(language ? language : "")));
    // No header and no resources; the scheme is the nest.
    ASSERT_TRUE(writer.writeInt32(0) && writer.writeInt32(0) && writer.writeInt32(tag("SCHM")));
    std::unique_ptr<FTagNode> define(FTagNode::createByKind(kTagDefine));
    ASSERT_NE(define, nullptr);
    // Each level consists of the tag, the kind, the fields of an empty define element and last the
    // number of children, so the next record in the stream is the first child of the one before.
    // After the last level the stream ends. Room for 2147483647 pointers of 8 bytes would be about
    // 16 GiB on a single level, so the reader must not reserve what the count claims.
    for (int32_t depth = 0; depth < 256; ++depth)
        ASSERT_TRUE(writer.writeInt32(tag("NODE")) && writer.writeInt32(kTagDefine) && define->writeCompiled(writer)
                    && writer.writeInt32(INT32_MAX));

    stream->seek(0, FStreamer::kSeekSet);
    // Where the heap is not counted the peak would mean nothing, so the test is skipped instead of
    // passing.
    if (!HeapPeak::start())
        GTEST_SKIP() << "the heap is counted only in the sanitized build";
    IPtr<UIDescription> read = IPtr<UIDescription>::adopt(readCompiledSkinFrom(*stream, false, FPath(), nullptr));
    const int64_t peak = HeapPeak::peak();
    EXPECT_EQ(read, nullptr);
    // One mebibyte for 256 levels leaves about 4096 bytes per level, for the node itself and its
    // list together.
    EXPECT_LT(peak, 1024 * 1024) << "bytes of the file: " << stream->getSize();
}

TEST(CompiledRecords, AStreamIsWrittenInBlocksAndReadsBackAsTheDescription)
{
    skintest::ParsedSkin parsed;
    skintest::parseSkin(manyTemplates().c_str(), parsed);
    ASSERT_TRUE(parsed.ok);
    auto stream = IPtr<CountingStream>::adopt(new CountingStream);
    ASSERT_TRUE(writeCompiledSkinTo(*stream, *parsed.description));
    const int64_t size = stream->getSize();
    ASSERT_GT(size, 3 * 65536);
    // The writer is held to the same limit as the reader: the full blocks plus two. Writing each
    // field on its own would need many thousands of calls.
    EXPECT_LE(stream->writes, int32_t(size / 65536) + 2);

    stream->seek(0, FStreamer::kSeekSet);
    IPtr<UIDescription> read = IPtr<UIDescription>::adopt(readCompiledSkinFrom(*stream, false, FPath(), nullptr));
    ASSERT_NE(read, nullptr);
    expectSameTemplates(*read, *parsed.description);
}

TEST(CompiledRecords, AStreamTakingFewerBytesThanWrittenFailsTheWrite)
{
    skintest::ParsedSkin parsed;
    skintest::parseSkin(manyTemplates().c_str(), parsed);
    ASSERT_TRUE(parsed.ok);
    // The limits fail at different points: on the first byte, inside the first block, exactly
    // after one block, and 7 bytes into the third. In the last two cases the first block is stored
    // completely, so the failure of a later write has to reach the caller as well.
    for (const int64_t limit : {int64_t(0), int64_t(100), int64_t(65536), int64_t(65536 * 2 + 7)}) {
        auto stream = IPtr<CountingStream>::adopt(new CountingStream);
        stream->writeLimit = limit;
        EXPECT_FALSE(writeCompiledSkinTo(*stream, *parsed.description)) << limit;
    }
}

TEST(CompiledRecords, ResourceSchemeAndLayoutKindsKeepTheirStoredFields)
{
    using namespace controlnodetest;
    struct Case
    {
        const char* tag;
        Attributes attributes;
        std::vector<const char*> kept;
    };
    // Each case has the element's tag, the attributes it is read from and those that its record
    // must keep. The last list may be shorter than the second: "customsettings" is given a name
    // and a style too, but only its category is compared.
    const Case cases[] = {
        {"res", {{"name", "r"}, {"path", "a/b.txt"}}, {"name", "path"}},
        {"cursor", {{"name", "c"}, {"path", "hand.cur"}}, {"name", "path"}},
        {"preset", {{"name", "p"}, {"path", "x.preset"}, {"flags", "temporary"}}, {"path", "flags"}},
        {"section", {{"name", "s"}, {"path", "big"}, {"rect", "1,2,30,40"}}, {"path", "rect"}},
        {"dbitmap", {{"name", "d"}, {"path", "p.png"}, {"center", "2,2,4,4"}}, {"path", "center"}},
        {"themebitmap", {{"name", "t"}, {"path", "p.png"}, {"group", "chassis"}}, {"path", "group"}},
        {"bitmapfont", {{"name", "lcd"}, {"bitmap", "digits"}, {"chars", "ascii"}, {"columns", "16"},
                        {"givenwidth", "7"}, {"charwidth", "5,6"}, {"fallback", "Arial"}},
         {"bitmap", "chars", "columns", "givenwidth", "charwidth", "fallback"}},
        {"size", {{"name", "ButtonHeight"}, {"value", "23"}}, {"name", "value"}},
        {"font", {{"name", "Title"}, {"face", "Arial"}, {"size", "17"}, {"color", "#FF0000"}},
         {"face", "size", "color"}},
        {"col", {{"name", "c"}, {"width", "30"}, {"height", "40"}, {"margin", "2"}, {"spacing", "3"}},
         {"width", "height", "margin", "spacing"}},
        {"customsettings", {{"name", "mixer"}, {"style", "grouping"}, {"category", "strips"}}, {"category"}},
        {"area", {{"bitmap", "corner"}, {"offset", "3,4"}, {"attach", "left"}}, {"bitmap", "offset", "attach"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FTagNode> element = readElement<FTagNode>(c.tag, c.attributes);
        ASSERT_NE(element, nullptr) << c.tag;
        std::unique_ptr<FTagNode> copy = compiledCopy(*element);
        ASSERT_NE(copy, nullptr) << c.tag;
        for (const char* name : c.kept)
            EXPECT_EQ(writtenValue(*copy, name), writtenValue(*element, name)) << c.tag << " " << name;
        // Every cut of the record fails to read.
        IPtr<FMemoryStream> record = compiledRecord(*element);
        // The cuts run over every length from zero up to one byte less than the whole record,
        // which itself would be valid. A reader that ignored a failed read of its last field would
        // be caught by the longest cut.
        for (int64_t length = 0; length < record->getSize(); ++length) {
            IPtr<FMemoryStream> cut = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            cut->writeRaw(record->getData(), length);
            // Writing leaves the position at the end, so without the rewind each cut would fail
            // simply because nothing was left to read.
            cut->rewind();
            IBStreamer reader(cut->getIBStream());
            // A fresh element of the same class is used for each cut, so no fields from an earlier
            // attempt remain.
            std::unique_ptr<FTagNode> partial(element->newInstance());
            EXPECT_FALSE(partial->readCompiled(reader)) << c.tag << " cut at " << length;
        }
    }
}

} // namespace
} // namespace vorn
