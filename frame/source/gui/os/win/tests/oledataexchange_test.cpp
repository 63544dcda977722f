// Tests of the exchange formats: what an exported source offers, and how another program's
// data reads back as a data source.
#include "gui/os/win/oledataexchange.h"

#include "gui/os/win/tests/exchangetesting.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

namespace vorn {

namespace {

// The returned pointer takes over the reference that new created, so the source goes when the last
// holder lets go of it.
IPtr<TestDataSource> newSource() { return IPtr<TestDataSource>::adopt(new TestDataSource); }

// The source may be null: the failure test builds an export around nothing and expects failure
// codes from it.
IPtr<OleExportDataObject> exportOf(IDataSource* source)
{
    return IPtr<OleExportDataObject>::adopt(new OleExportDataObject(source));
}

// Puts four bytes together with the lowest first, so 28 00 00 00 (hex) reads as 40. Each byte is
// widened before its shift, as a byte of 0x80 or more shifted by 24 would not fit an int. Nothing
// checks the range: callers assert the block's size first.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Reads one zero-terminated name of two-byte characters, low byte first, and moves the caller's
// offset past the terminator, so that calls in a row read the names of a list one after another.
// Without a terminator it stops at the end of the block, and an odd last byte is left unread.
std::u16string wideAt(const std::vector<uint8_t>& b, size_t& at)
{
    std::u16string out;
    for (; at + 1 < b.size(); at += 2) {
        const char16_t c = char16_t(b[at] | b[at + 1] << 8);
        if (c == 0) {
            at += 2;
            break;
        }
        out.push_back(c);
    }
    return out;
}

// Takes the string by value because toWideString converts in place. The result is built from the
// length, not up to the first zero, so a stray zero inside a text would show up in a comparison.
std::u16string wideOf(String text)
{
    text.toWideString();
    return std::u16string(text.text16(), size_t(text.length()));
}

// The data may be null too, which gives an import with nothing to offer.
IPtr<OleImportDataSource> importOf(PlatformDataObject* data)
{
    return IPtr<OleImportDataSource>::adopt(new OleImportDataSource(data));
}

} // namespace

TEST(OleExportDataObject, TextIsOfferedInBothWidthsWithOneTerminator)
{
    IPtr<TestDataSource> source = newSource();
    // The euro sign tells the code pages apart: it is 0x80 in Windows-1252 and has no place in
    // Latin-1, while the two letters before it have the same byte in both.
    source->setText(u"Gr\u00fc\u00dfe \u20ac");
    IPtr<OleExportDataObject> data = exportOf(source);
    EXPECT_EQ(data->queryGetData(kCfText), kResultOk);
    EXPECT_EQ(data->queryGetData(kCfUnicodeText), kResultOk);

    std::vector<uint8_t> narrow;
    ASSERT_EQ(data->getData(kCfText, narrow), kResultOk);
    const std::vector<uint8_t> expected = {'G', 'r', 0xFC, 0xDF, 'e', ' ', 0x80, 0};
    EXPECT_EQ(narrow, expected) << "system code page, one zero byte";

    std::vector<uint8_t> wide;
    ASSERT_EQ(data->getData(kCfUnicodeText, wide), kResultOk);
    // Seven characters of two bytes and one terminator of two bytes make 16. It is asserted
    // because the lines below index the block directly.
    ASSERT_EQ(wide.size(), 7u * 2 + 2);
    EXPECT_EQ(wide[wide.size() - 1], 0);
    EXPECT_EQ(wide[wide.size() - 2], 0);
    // The euro sign is character 6 counted from 0, so it lies at bytes 12 and 13, and U+20AC is
    // stored as AC, then 20.
    EXPECT_EQ(wide[12], 0xAC);
    EXPECT_EQ(wide[13], 0x20);
}

TEST(OleExportDataObject, FileListIsADropFilesBlockWithWideNames)
{
    IPtr<TestDataSource> source = newSource();
    source->addFile(u"\\home\\user\\take 1.wav");
    source->addFile(u"\\home\\user\\Songs", kFolder);
    IPtr<OleExportDataObject> data = exportOf(source);
    std::vector<uint8_t> block;
    ASSERT_EQ(data->getData(kCfHDrop, block), kResultOk);
    // The five header fields read below take 20 bytes, and le32 would run past a shorter block.
    ASSERT_GE(block.size(), 20u);
    // The first field is the offset of the names, which follow the header directly.
    EXPECT_EQ(le32(block, 0), 20u);
    EXPECT_EQ(le32(block, 4), 0u);
    EXPECT_EQ(le32(block, 8), 0u);
    EXPECT_EQ(le32(block, 12), 0u);
    EXPECT_EQ(le32(block, 16), 1u) << "wide names";
    // Both wideAt calls below move this offset, so they must stay in the order of the files. After
    // them it stands behind the second name's terminator.
    size_t at = 20;
    String first, second;
    // The expected names are asked from the source's own paths instead of repeating the literals,
    // so the test holds whatever form getFullPath gives them.
    source->getFile(0)->getFullPath(first);
    source->getFile(1)->getFullPath(second);
    EXPECT_EQ(wideAt(block, at), wideOf(first));
    EXPECT_EQ(wideAt(block, at), wideOf(second));
    ASSERT_EQ(at + 2, block.size()) << "one extra zero character ends the list";
    EXPECT_EQ(block[at], 0);
    EXPECT_EQ(block[at + 1], 0);
}

TEST(OleExportDataObject, BitmapIsABottomUpDib)
{
    IPtr<TestDataSource> source = newSource();
    source->bitmap = makeTestPicture();
    IPtr<OleExportDataObject> data = exportOf(source);
    std::vector<uint8_t> dib;
    ASSERT_EQ(data->getData(kCfDib, dib), kResultOk);
    // A header of 40 bytes, then 3 by 2 pixels of 4 bytes each: 64 in all, with no padding, as a
    // row of 12 bytes already ends on a multiple of four.
    ASSERT_EQ(dib.size(), 40u + 3 * 2 * 4);
    EXPECT_EQ(le32(dib, 0), 40u);
    EXPECT_EQ(le32(dib, 4), 3u);
    EXPECT_EQ(le32(dib, 8), 2u);
    EXPECT_EQ(dib[14], 32);
    uint32_t topLeft = 0, bottomLeft = 0;
    source->bitmap->getPixel(Point(0, 0), topLeft);
    source->bitmap->getPixel(Point(0, 1), bottomLeft);
    // The first stored row is the picture's last one, y = 1. The top row follows 12 bytes later,
    // at 52.
    EXPECT_EQ(le32(dib, 40), bottomLeft);
    EXPECT_EQ(le32(dib, 40 + 12), topLeft);
}

TEST(OleExportDataObject, MissingFormsAndSourcesAnswerTheFailureCodes)
{
    IPtr<TestDataSource> source = newSource();
    IPtr<OleExportDataObject> data = exportOf(source);
    const uint16_t formats[] = {kCfText, kCfUnicodeText, kCfHDrop, kCfDib, richTextFormat()};
    std::vector<uint8_t> bytes;
    for (uint16_t format : formats) {
        // The two calls fail with different codes: the query says the format is not offered, the
        // fetch that it could not deliver. A change that unites them breaks this test.
        EXPECT_EQ(data->queryGetData(format), kExchangeBadFormat) << format;
        EXPECT_EQ(data->getData(format, bytes), kExchangeUnexpected) << format;
    }
    // A format number that is not in the list above fails in the same way as a form the source
    // lacks.
    EXPECT_EQ(data->getData(2, bytes), kExchangeUnexpected);
    IPtr<OleExportDataObject> empty = exportOf(nullptr);
    // This source is not the one behind the empty export, so its new text must make no difference
    // there.
    source->setText(u"x");
    EXPECT_EQ(empty->getData(kCfText, bytes), kExchangeUnexpected);
    EXPECT_EQ(empty->queryGetData(kCfText), kExchangeBadFormat);
}

TEST(OleExportDataObject, ThePrivateIdentifierReachesTheSourceItself)
{
    IPtr<TestDataSource> source = newSource();
    IPtr<OleExportDataObject> data = exportOf(source);
    void* found = nullptr;
    // The query hands out the source behind the export, not a wrapper, so a drop inside the same
    // program can work on the original object.
    ASSERT_EQ(data->queryInterface(IDataSource::iid().data(), &found), kResultOk);
    EXPECT_EQ(found, static_cast<IDataSource*>(source.get()));
    // A successful query adds a reference for the caller, which is given back here.
    static_cast<IDataSource*>(found)->release();
    // Asked as a CmObject, the export answers with itself and not with its source.
    EXPECT_EQ(toCmObject(static_cast<CmObject*>(data.get())), data.get());
}

TEST(OleFormatEnumerator, ListsFormatsInOrderAndStepsThroughThem)
{
    IPtr<TestDataSource> source = newSource();
    source->setText(u"t");
    source->setRich("{\\rtf1 t}");
    source->addFile(u"\\tmp\\a");
    source->bitmap = makeTestPicture();
    // The rich text was set before the file, yet the file list is expected first: the order is the
    // enumerator's own, not that in which the source was filled.
    IPtr<OleFormatEnumerator> formats = IPtr<OleFormatEnumerator>::adopt(new OleFormatEnumerator(source));
    ExchangeFormat got[8];
    uint32_t fetched = 0;
    // Eight are asked and five exist, so the call answers false although it delivered formats. The
    // count, not the result, tells how many entries are valid.
    EXPECT_EQ(formats->next(8, got, &fetched), kResultFalse);
    ASSERT_EQ(fetched, 5u);
    const uint16_t expected[] = {kCfText, kCfUnicodeText, kCfHDrop, richTextFormat(), kCfDib};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(got[i].format, expected[i]);
        EXPECT_EQ(got[i].aspect, 1u);
        EXPECT_EQ(got[i].index, -1);
        EXPECT_EQ(got[i].medium, 1u);
        EXPECT_EQ(got[i].targetDevice, nullptr);
    }
    formats->reset();
    // From the start this passes both text formats and leaves the file list as the next one.
    EXPECT_EQ(formats->skip(2), kResultOk);
    EXPECT_EQ(formats->next(1, got, nullptr), kResultOk);
    EXPECT_EQ(got[0].format, kCfHDrop);
    // The position is 3 and only two formats are left, so skipping five falls short and stops at
    // the end. The next call therefore fetches nothing and sets the count to 0.
    EXPECT_EQ(formats->skip(5), kResultFalse);
    EXPECT_EQ(formats->next(1, got, &fetched), kResultFalse);
    EXPECT_EQ(fetched, 0u);
    // The original stands at its end here, which shows that a clone does not take over the
    // position. It comes as a raw pointer with a reference that the caller must release.
    OleFormatEnumerator* copy = nullptr;
    ASSERT_EQ(formats->cloneEnumerator(&copy), kResultOk);
    EXPECT_EQ(copy->next(1, got, nullptr), kResultOk) << "a clone starts at 0";
    EXPECT_EQ(got[0].format, kCfText);
    copy->release();
}

TEST(OleImportDataSource, ReadsBackWhatAnExportOffers)
{
    TempFolder temp;
    temp.makeFolder("Songs");
    // The blank and the percent sign both need escaping in a file address, so this name comes back
    // intact only if export and import agree on it.
    temp.write("take 1%.wav", "x");
    IPtr<TestDataSource> source = newSource();
    source->setText(u"caf\u00e9 \u266b");
    source->setRich("{\\rtf1 bold}");
    String file, folder;
    temp.path("take 1%.wav")->getFullPath(file);
    temp.folder("Songs")->getFullPath(folder);
    source->addFile(file);
    source->addFile(folder, kFolder);
    source->bitmap = makeTestPicture();
    std::shared_ptr<OsClipboardContent> content = exportOf(source)->makeContent();
    ASSERT_TRUE(content);
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "text/uri-list", "text/rtf",
                               "image/png"})
        EXPECT_NE(content->find(target), nullptr) << target;

    IPtr<TestPlatformData> data = IPtr<TestPlatformData>::adopt(new TestPlatformData(*content));
    IPtr<OleImportDataSource> import = importOf(data);
    EXPECT_FALSE(import->hasObjects());
    ASSERT_TRUE(import->hasText());
    // The string is not empty beforehand, so that replacing its text would be told from appending
    // to it.
    String text(u"> ");
    ASSERT_TRUE(import->getText(text));
    EXPECT_EQ(wideOf(text), u"> caf\u00e9 \u266b") << "appended";
    String rich;
    ASSERT_TRUE(import->getRichText(rich));
    EXPECT_STREQ(rich.text8(), "{\\rtf1 bold}");

    ASSERT_TRUE(import->hasFiles());
    ASSERT_EQ(import->countFiles(), 2);
    String back;
    import->getFile(0)->getFullPath(back);
    EXPECT_EQ(wideOf(back), wideOf(file));
    EXPECT_TRUE(import->getFile(0)->isFile());
    EXPECT_TRUE(import->getFile(1)->isFolder());
    // Indexes on either side of the two files answer null instead of failing.
    EXPECT_EQ(import->getFile(2), nullptr);
    EXPECT_EQ(import->getFile(-1), nullptr);

    ASSERT_TRUE(import->hasBitmap());
    UBitmap* bitmap = import->getBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getWidth(), 3);
    EXPECT_EQ(import->getBitmap(), bitmap) << "read once and kept";
    uint32_t expected = 0, actual = 0;
    // The last pixel of the 3 by 2 picture: a mix-up of rows or columns on the way through PNG
    // would show here.
    source->bitmap->getPixel(Point(2, 1), expected);
    static_cast<UDIBitmap*>(bitmap)->getPixel(Point(2, 1), actual);
    EXPECT_EQ(actual, expected);
}

TEST(OleImportDataSource, FilesAreReadOnce)
{
    IPtr<TestPlatformData> data =
        IPtr<TestPlatformData>::adopt(new TestPlatformData("text/uri-list", "file:///tmp/a.wav\r\n"));
    IPtr<OleImportDataSource> import = importOf(data);
    EXPECT_EQ(import->countFiles(), 1);
    EXPECT_EQ(import->countFiles(), 1);
    EXPECT_NE(import->getFile(0), nullptr);
    // Two counts and one access to a file cost a single read of the target, because the list is
    // kept after the first.
    EXPECT_EQ(data->reads["text/uri-list"], 1);
}

TEST(OleImportDataSource, UriListEntriesThatAreNoLocalFilesAreSkipped)
{
    char host[256] = {};
    // One byte less is offered than the buffer holds, so the zero at its end stays even if the
    // name is cut short.
    ASSERT_EQ(::gethostname(host, sizeof(host) - 1), 0);
    // Five entries count as local: those with localhost, this machine's name or no host, including
    // the form with a single slash. Skipped are the comment, the web address, the foreign host,
    // the cut-off escape %2, the escaped and the raw zero byte, and the empty line. The entry with
    // the raw zero needs its length of 26, since a plain literal would end at that zero. The last
    // two entries are split by a carriage return alone.
    const std::string list = std::string("# a comment\r\n"
                                         "http://example.org/a.wav\r\n"
                                         "file://localhost/tmp/b%20c.wav\r\n"
                                         "file://elsewhere.example/tmp/remote.wav\r\n"
                                         "file:///tmp/bad%2\r\n"
                                         "file:///tmp/zero%00byte\r\n"
                                         "\r\n"
                                         "file:/tmp/d.wav\n"
                                         "file://") +
                             host + "/tmp/e.wav\r\n" + std::string("file:///tmp/raw\0zero.wav\r\n", 26) +
                             "file:///tmp/f.wav\rfile:///tmp/g.wav\r";
    IPtr<TestPlatformData> data = IPtr<TestPlatformData>::adopt(new TestPlatformData("text/uri-list", list));
    IPtr<OleImportDataSource> import = importOf(data);
    const char16_t* names[] = {u"b c.wav", u"d.wav", u"e.wav", u"f.wav", u"g.wav"};
    ASSERT_EQ(import->countFiles(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        String full;
        import->getFile(i)->getFullPath(full);
        EXPECT_EQ(import->getFile(i)->getName().compare(ConstString(names[i])), 0) << i;
        // A carriage return left in a path would mean that a line was split only at its line feed.
        EXPECT_EQ(full.findNext(0, ConstString(u"\r")), -1) << i;
    }
}

// A native name may hold a backslash and bytes outside UTF-8: a file listed here goes out as the
// address of its bytes, and an address of those bytes comes in as a path of that file.
TEST(OleImportDataSource, AFileWhoseNameHoldsABackslashOrOtherBytesGoesOutAndComesInWhole)
{
    TempFolder temp;
    const std::string name = "a\\b \xff.wav";
    temp.write(name, "x");
    // The path is taken from a listing of the folder, so the name has the form the file system
    // layer itself gives to such bytes.
    IPtr<FFileIterator> listing = IPtr<FFileIterator>::adopt(FNFileSystem::instance().newIterator(temp.folder(), 1));
    FPath* listed = listing->next();
    ASSERT_NE(listed, nullptr);
    String file;
    listed->getFullPath(file);
    IPtr<TestDataSource> source = newSource();
    source->addFile(file);
    std::shared_ptr<OsClipboardContent> content = exportOf(source)->makeContent();
    ASSERT_TRUE(content);
    const auto* list = content->find("text/uri-list");
    ASSERT_NE(list, nullptr);
    const std::string uris(list->begin(), list->end());
    // The backslash goes out as %5C, the blank as %20 and the byte that is not UTF-8 as %FF, each
    // from the native name's bytes.
    EXPECT_NE(uris.find("/a%5Cb%20%FF.wav"), std::string::npos) << uris;

    IPtr<TestPlatformData> data = IPtr<TestPlatformData>::adopt(new TestPlatformData(*content));
    IPtr<OleImportDataSource> import = importOf(data);
    ASSERT_EQ(import->countFiles(), 1);
    char native[FNFileSystem::kNativeTextSize];
    // Compared as native bytes, since a wide text could look right and still not name the same
    // file.
    ASSERT_TRUE(FNFileSystem::getNativeText(*static_cast<FNPath*>(import->getFile(0)), native));
    EXPECT_EQ(std::string(native), temp.native(name));
}

TEST(OleImportDataSource, AShortcutIsReplacedByItsTarget)
{
    TempFolder temp;
    temp.write("target.wav", "x");
    IPtr<FNPath> target = temp.path("target.wav");
    IPtr<FNPath> shortcut = temp.path("link.wav");
    ASSERT_TRUE(FNFileSystem::instance().createShortcut(target, shortcut));
    // The shortcut was asked for as link.wav, but the file on disk carries .lnk after that name.
    const std::string uri = "file://" + temp.native("link.wav.lnk") + "\r\n";
    IPtr<TestPlatformData> data = IPtr<TestPlatformData>::adopt(new TestPlatformData("text/uri-list", uri));
    IPtr<OleImportDataSource> import = importOf(data);
    ASSERT_EQ(import->countFiles(), 1);
    EXPECT_EQ(import->getFile(0)->getName().compare(ConstString(u"target.wav")), 0);
}

TEST(OleImportDataSource, TextFallsBackToLatin1)
{
    // The byte E9 ends the text, where it would be an incomplete sequence in UTF-8. As Latin-1 it
    // is the accented e.
    IPtr<TestPlatformData> data = IPtr<TestPlatformData>::adopt(new TestPlatformData("STRING", "caf\xe9"));
    IPtr<OleImportDataSource> import = importOf(data);
    ASSERT_TRUE(import->hasText());
    String text;
    ASSERT_TRUE(import->getText(text));
    EXPECT_EQ(wideOf(text), u"caf\u00e9");
    EXPECT_FALSE(import->hasFiles());
    EXPECT_FALSE(import->hasBitmap());
    EXPECT_EQ(import->getBitmap(), nullptr);
    EXPECT_FALSE(import->hasRichText());
}

TEST(OleImportDataSource, ACorruptPictureGivesNoBitmap)
{
    IPtr<TestPlatformData> data =
        IPtr<TestPlatformData>::adopt(new TestPlatformData("image/png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)));
    IPtr<OleImportDataSource> import = importOf(data);
    // Having a bitmap means only that the format is offered. Whether it can be decoded shows in
    // getBitmap, so callers must check for null even after a yes.
    EXPECT_TRUE(import->hasBitmap());
    EXPECT_EQ(import->getBitmap(), nullptr);
}

TEST(OleImportDataSource, AnswersItsTypeNames)
{
    IPtr<OleImportDataSource> import = importOf(nullptr);
    for (const char* name : {"OleImportDataSource", "CmObject", "FObject"})
        EXPECT_TRUE(import->isTypeOf(name, true)) << name;
    // With false only the object's own class counts, so the name of a base class is refused.
    EXPECT_FALSE(import->isTypeOf("CmObject", false));
    // Without platform data the import answers as an empty source does, with no text and no files.
    EXPECT_FALSE(import->hasText());
    String text;
    EXPECT_FALSE(import->getText(text));
    EXPECT_EQ(import->countFiles(), 0);
}

} // namespace vorn
