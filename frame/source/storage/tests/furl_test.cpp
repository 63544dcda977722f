// Tests of FUrl (parsing, printing, path parts, encoding, stored forms, IUrl) and the URL
// handler registry with the "file" handler.
#include "storage/furl.h"

#include "base/classfactory.h"
#include "base/ibstream.h"
#include "collect/fattributes.h"
#include "collect/fstream.h"
#include "collect/tests/streamprobe.h"
#include "storage/furlhandler.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// URLs are built from whole texts or from parts, then compared part by part with what they print,
// encode, store and read back. Later tests follow a URL to its handler: the protocol picks entries
// in a registry, a factory there makes the handler, and the handler opens the stream. The fixture
// fills that registry before a test body runs, since default ports and handlers both come from it.
// The factories for the "vtwo" scheme share global counters and a switch, which the registry test
// sets before use and puts back at its end. Comparisons go through UTF-16 strings so that
// non-ASCII text is checked exactly.
std::u16string text(const ConstString& s)
{
    String copy(s);
    return copy.text16();
}

// Shared by the two "vtwo" factories: the counters show which of them the registry asked, and the
// switch makes the first one decline.
int gCreatedFirst = 0;
int gCreatedSecond = 0;
bool gFirstGivesHandler = true;

// Opens nothing; the tag tells a test which factory made the handler a URL ended up with.
class TestHandler : public FUrlHandler
{
public:
    TestHandler(FUrl* url, int tag) : FUrlHandler(url), tag(tag) {}
    bool open() override { return false; }
    bool close() override { return false; }
    const int tag;
};

// A null answer means this entry declines, and the registry then goes on to the next entry of the
// same protocol. The call is counted either way.
FUrlHandler* createFirst(FUrl& url)
{
    ++gCreatedFirst;
    return gFirstGivesHandler ? new TestHandler(&url, 1) : nullptr;
}

FUrlHandler* createSecond(FUrl& url)
{
    ++gCreatedSecond;
    return new TestHandler(&url, 2);
}

// Gives "http" its default port of 80 while leaving it without a handler, so port tests need no
// connection.
FUrlHandler* createNothing(FUrl&) { return nullptr; }

// The start-up sequence does not run in the tests: the schemes used here are registered once.
void registerTestSchemes()
{
    // The initialiser of a function-local static runs once per process, although the fixture calls
    // this before each test. Without it, every test would add the same entries to the registry
    // again.
    static const bool done = [] {
        registerUrlHandler(FString(u"file"), 0, &FUrlFileHandler::create);
        registerUrlHandler(FString(u"http"), 80, &createNothing);
        // Two entries for one protocol with different ports make the order visible: a URL without
        // a port takes 7, from the entry registered first.
        registerUrlHandler(FString(u"vtwo"), 7, &createFirst);
        registerUrlHandler(FString(u"vtwo"), 8, &createSecond);
        return true;
    }();
    (void)done;
}

class FUrlTest : public ::testing::Test
{
protected:
    void SetUp() override { registerTestSchemes(); }

    // Stored passwords are protected under a key in the user settings folder.
    SettingsSandbox sandbox_;
};

// One input with the parts expected from it. The printed form is listed separately because it
// differs from the input: it leaves out user and password and writes a default port out in full.
struct ParseCase
{
    const char16_t* input;
    const char16_t* protocol;
    const char16_t* host;
    uint16_t port;
    const char16_t* file;
    const char16_t* user;
    const char16_t* password;
    const char16_t* printed;
};

// User information ends at the first '@' and counts only if it holds a colon: "u@h" gives host h
// and no user, "a:b:c@h" gives user a and password b:c, and "[x]@@h" leaves "@h" as host. A "file"
// URL has no host at all, so everything behind "://" is its file part, including '@', ':' and '?'.
// Percent sequences are kept as written, and blanks around the whole text are dropped.
TEST_F(FUrlTest, ParsesAndPrintsTableOfTexts)
{
    const ParseCase cases[] = {
        {u"http://user:pw@host.example:8080/a/b/c.html", u"http", u"host.example", 8080, u"a/b/c.html", u"user",
         u"pw", u"http://host.example:8080/a/b/c.html"},
        {u"  \thttp://host/x \n", u"http", u"host", 80, u"x", u"", u"", u"http://host:80/x"},
        {u"http://host", u"http", u"host", 80, u"", u"", u"", u"http://host:80/"},
        {u"zz://h/x", u"zz", u"h", 0, u"x", u"", u"", u"zz://h/x"},
        {u"zz://u@h/x", u"zz", u"h", 0, u"x", u"", u"", u"zz://h/x"},
        {u"zz://:@h/", u"zz", u"h", 0, u"", u"", u"", u"zz://h/"},
        {u"zz://h:/x", u"zz", u"h", 0, u"x", u"", u"", u"zz://h/x"},
        {u"http://h:/x", u"http", u"h", 0, u"x", u"", u"", u"http://h/x"},
        {u"zz://h:99999/", u"zz", u"h", 34463, u"", u"", u"", u"zz://h:34463/"},
        {u"zz://h:12ab/", u"zz", u"h", 12, u"", u"", u"", u"zz://h:12/"},
        {u"file:///C:/x", u"file", u"", 0, u"/C:/x", u"", u"", u"file:///C:/x"},
        {u"file://a b/c?d@e:f", u"file", u"", 0, u"a b/c?d@e:f", u"", u"", u"file://a b/c?d@e:f"},
        {u"zz://[x]@@h:1:2/a//b", u"zz", u"@h", 1, u"a//b", u"", u"", u"zz://@h:1/a//b"},
        {u"zz://hôst/ümlaut/日本", u"zz", u"hôst", 0, u"ümlaut/日本", u"", u"", u"zz://hôst/ümlaut/日本"},
        {u"zz://h/%41b%", u"zz", u"h", 0, u"%41b%", u"", u"", u"zz://h/%41b%"},
        {u"zz://a:b:c@h/", u"zz", u"h", 0, u"", u"a", u"b:c", u"zz://h/"},
        {u"zz:///", u"zz", u"", 0, u"", u"", u"", u"zz://"},
        {u"", u"", u"", 0, u"", u"", u"", u"://"},
    };
    for (const ParseCase& c : cases) {
        FUrl url{ConstString(c.input)};
        EXPECT_EQ(text(url.getProtocol()), c.protocol) << text(ConstString(c.input)).size();
        EXPECT_EQ(text(url.getHost()), c.host);
        EXPECT_EQ(url.getPort(), c.port);
        EXPECT_EQ(text(url.getFile()), c.file);
        EXPECT_EQ(text(url.getUser()), c.user);
        EXPECT_EQ(text(url.getPassword()), c.password);
        String printed;
        url.getFullPath(printed);
        EXPECT_EQ(text(printed), c.printed);
    }
}

TEST_F(FUrlTest, PortOverflowKeepsLowSixteenBits)
{
    // 99999999999999999999999 mod 65536, computed digit by digit.
    uint32_t expected = 0;
    // Masking after each digit gives the same result as masking the full number, since the
    // remainder modulo 65536 survives multiplying and adding. The largest value in between is
    // 65535 * 10 + 9, which fits 32 bits easily.
    for (char d : std::string("99999999999999999999999"))
        expected = (expected * 10 + uint32_t(d - '0')) & 0xFFFF;
    FUrl url{ConstString(u"zz://h:99999999999999999999999/")};
    EXPECT_EQ(url.getPort(), uint16_t(expected));
}

TEST_F(FUrlTest, ParsingKeepsPartsTheTextLacks)
{
    FUrl url{ConstString(u"zz://u:p@h/x")};
    // The new text has no user information, so user and password stay from the first URL, while
    // host and file are replaced.
    url.setUrl(ConstString(u"zz://other/y"));
    EXPECT_EQ(text(url.getUser()), u"u");
    EXPECT_EQ(text(url.getPassword()), u"p");
    // Without "://" the protocol stays "zz". The "v@" is cut off the host but, having no colon,
    // does not replace the user "u".
    url.setUrl(ConstString(u"v@third/z"));
    EXPECT_EQ(text(url.getProtocol()), u"zz");
    EXPECT_EQ(text(url.getHost()), u"third");
    EXPECT_EQ(text(url.getFile()), u"z");
    EXPECT_EQ(text(url.getUser()), u"u");
}

// The inputs carry no user or password because printing omits them and the comparison would then
// fail. The last input gains ":80" when printed and still parses back to an equal URL.
TEST_F(FUrlTest, PrintedTextParsesBackToSameParts)
{
    const char16_t* inputs[] = {u"zz://h:8080/a/b%20c/d.txt", u"zz://h/", u"file:///tmp/ü x.wav", u"http://h/a/"};
    for (const char16_t* input : inputs) {
        FUrl url{ConstString(input)};
        String printed;
        url.getFullPath(printed);
        FUrl back{printed};
        EXPECT_TRUE(back.isEqual(&url)) << text(printed).size();
    }
}

TEST_F(FUrlTest, PathPartsFollowUrlParts)
{
    // Folder and name are derived from the printed URL: the name is what follows the last slash,
    // and the folder is the rest without its closing slash.
    FUrl web("http", "h", 8080, u"a/b/c.html", nullptr, nullptr);
    EXPECT_EQ(text(web.getFolder()), u"http://h:8080/a/b");
    EXPECT_EQ(text(web.getName()), u"c.html");
    EXPECT_EQ(web.getKind(), kFile);
    String extension;
    ASSERT_TRUE(web.getExtension(extension));
    EXPECT_EQ(text(extension), u"html");

    // A trailing slash makes this a folder. The slash is left out of the name, so the name is "x"
    // and not empty.
    FUrl file("file", nullptr, 0, u"C:/x/", nullptr, nullptr);
    EXPECT_EQ(text(file.getFolder()), u"file://C:");
    EXPECT_EQ(text(file.getName()), u"x");
    EXPECT_EQ(file.getKind(), kFolder);

    // Name and folder must follow a later setUrl(); values kept from the first parse would still
    // say "old.txt".
    FUrl parsed{ConstString(u"zz://h/old.txt")};
    parsed.setUrl(ConstString(u"file:///tmp/new.wav"));
    EXPECT_EQ(text(parsed.getName()), u"new.wav");
    EXPECT_EQ(text(parsed.getFolder()), u"file:///tmp");

    // With neither a file part nor a port, the folder is just protocol and host, the name is empty
    // and the URL counts as a root.
    FUrl root("http", "h", 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(text(root.getFolder()), u"http://h");
    EXPECT_EQ(text(root.getName()), u"");
    EXPECT_TRUE(root.isRoot());
}

TEST_F(FUrlTest, PartConstructorsStripAndApplyDefaultPort)
{
    // The constructor without a port strips blanks around host and file and looks up the default
    // port by protocol.
    FUrl withDefault("http", "  h  ", u" a/b ");
    EXPECT_EQ(text(withDefault.getHost()), u"h");
    EXPECT_EQ(text(withDefault.getFile()), u"a/b");
    EXPECT_EQ(withDefault.getPort(), 80);
    // A protocol that was not registered leaves the port at 0 and has no handler; both lookups
    // report that with false.
    FUrl unknown("nosuchscheme", "h", u"x");
    EXPECT_EQ(unknown.getPort(), 0);
    EXPECT_FALSE(unknown.findHandler());
    EXPECT_FALSE(unknown.applyDefaultPort());
    // Passing 0 as the port is taken literally. The default of 80 is not filled in here, unlike in
    // the constructor that has no port argument.
    FUrl noDefault("http", "h", 0, u"x", nullptr, nullptr);
    EXPECT_EQ(noDefault.getPort(), 0);
}

TEST_F(FUrlTest, AscendAndDescendWalkTheFilePart)
{
    // Each step cuts the last part and keeps the slash before it, so the result reads as a folder.
    // The third step leaves an empty file part, and from there ascend() answers false and changes
    // nothing.
    FUrl url("zz", "h", 0, u"a/b/c.txt", nullptr, nullptr);
    const char16_t* steps[] = {u"a/b/", u"a/", u""};
    for (const char16_t* step : steps) {
        ASSERT_TRUE(url.ascend());
        EXPECT_EQ(text(url.getFile()), step);
    }
    EXPECT_FALSE(url.ascend());
    FUrl single("zz", "h", 0, u"c.txt", nullptr, nullptr);
    ASSERT_TRUE(single.ascend());
    EXPECT_EQ(text(single.getFile()), u"");

    // The walk above left the file part empty, so this is the first component. descend() encodes
    // the text it is given and adds a closing slash for a folder; the file name added next goes
    // right behind that slash, with its ':' turned into %3a.
    url.descend(ConstString(u"b c"), kFolder);
    EXPECT_EQ(text(url.getFile()), u"b%20c/");
    url.descend(ConstString(u"d:e.txt"), kFile);
    EXPECT_EQ(text(url.getFile()), u"b%20c/d%3ae.txt");
    EXPECT_EQ(text(url.getName()), u"d%3ae.txt");
    EXPECT_EQ(url.getKind(), kFile);
}

TEST_F(FUrlTest, SetNameEncodesIntoNamePartOnly)
{
    // The new name is encoded and stored as the name alone; the file part still says "a/b.txt"
    // afterwards, so getName() and getFile() can differ.
    FUrl url("zz", "h", 0, u"a/b.txt", nullptr, nullptr);
    url.setName(ConstString(u"x y"));
    EXPECT_EQ(text(url.getName()), u"x%20y");
    EXPECT_EQ(text(url.getFile()), u"a/b.txt");
}

TEST_F(FUrlTest, EncodesTableOfTexts)
{
    // Encoding works on UTF-8 bytes and writes lower-case hexadecimal digits: "ü" is the two bytes
    // c3 bc, and the emoji, a surrogate pair in UTF-16, becomes four bytes. Path and query
    // characters such as '/', '?', '=' and '&' pass through, so a whole path can be encoded in one
    // call, while '%' itself becomes %25.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"a &:", u"a%20&%3a"},
        {u"\t", u"%09"},
        {u"ü", u"%c3%bc"},
        {u"AZaz09&+-./=?_~", u"AZaz09&+-./=?_~"},
        {u"%@#", u"%25%40%23"},
        {u"😀", u"%f0%9f%98%80"},
        {u"", u""},
    };
    for (const auto& [input, encoded] : cases) {
        String s(input);
        FUrl::encodeText(s);
        EXPECT_EQ(text(s), encoded);
    }
}

TEST_F(FUrlTest, DecodesTableOfTexts)
{
    // Decoding is a single pass: "%2541" becomes "%41" and stops there. A second digit that is not
    // hexadecimal counts as zero, so "%4g" gives 0x40, '@'. Sequences whose value is zero, such as
    // "%00" and "%zz", stay as text, as do cut-off ones at the end. A byte that is no valid UTF-8
    // becomes the replacement character, and '+' is not read as a blank.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"%41%4g", u"A@"},
        {u"%c3%bc", u"ü"},
        {u"%C3%BC", u"ü"},
        {u"%2541", u"%41"},
        {u"%", u"%"},
        {u"%4", u"%4"},
        {u"ab%", u"ab%"},
        {u"%00x", u"%00x"},
        {u"%zz", u"%zz"},
        {u"%ff", u"\uFFFD"},
        {u"a+b", u"a+b"},
    };
    for (const auto& [input, decoded] : cases) {
        String s(input);
        FUrl::decodeText(s);
        EXPECT_EQ(text(s), decoded);
    }
}

TEST_F(FUrlTest, DecodingUndoesEncoding)
{
    // "100%" comes back intact because encoding turns its '%' into %25 first; a bare '%' would be
    // at risk of joining with characters behind it.
    const char16_t* inputs[] = {u"plain", u"with space & colon:", u"Größe 日本 😀", u"100%", u"a/b?c=d#e"};
    for (const char16_t* input : inputs) {
        String s(input);
        FUrl::encodeText(s);
        FUrl::decodeText(s);
        EXPECT_EQ(text(s), input);
    }
}

TEST_F(FUrlTest, EqualityComparesAllSixParts)
{
    FUrl a("zz", "h", 1, u"f", u"u", u"p");
    const FUrl same("zz", "h", 1, u"f", u"u", u"p");
    EXPECT_TRUE(a.isEqual(&same));
    // Each entry differs from the reference in exactly one part, so a part left out of the
    // comparison would show. "H" and "F" also show that case matters, even in the host.
    const FUrl others[] = {
        FUrl("zy", "h", 1, u"f", u"u", u"p"), FUrl("zz", "H", 1, u"f", u"u", u"p"),
        FUrl("zz", "h", 2, u"f", u"u", u"p"), FUrl("zz", "h", 1, u"F", u"u", u"p"),
        FUrl("zz", "h", 1, u"f", u"v", u"p"), FUrl("zz", "h", 1, u"f", u"u", u"q"),
    };
    for (const FUrl& other : others)
        EXPECT_FALSE(a.isEqual(&other));
    EXPECT_FALSE(a.isEqual(nullptr));
    // A plain path object is not equal to a URL, even with the text that the URL would print.
    FPath path(ConstString(u"zz://h:1/f"), kFile);
    EXPECT_FALSE(a.isEqual(&path));
}

TEST_F(FUrlTest, GetUrlCutsAtBufferSize)
{
    std::u16string longFile(2000, u'x');
    FUrl url("zz", "h", 0, longFile.c_str(), nullptr, nullptr);
    std::u16string buffer(IUrl::kUrlBufferSize + 8, u'#');
    IUrl* face = &url;
    ASSERT_EQ(face->getUrl(buffer.data()), kResultOk);
    // The terminating null takes the last place within the limit, which leaves one character less
    // for text; the '#' right after it shows that nothing was written beyond.
    EXPECT_EQ(buffer[IUrl::kUrlBufferSize - 1], u'\0');
    EXPECT_EQ(buffer[IUrl::kUrlBufferSize], u'#');
    EXPECT_EQ(std::u16string(buffer.c_str()), (u"zz://h/" + longFile).substr(0, IUrl::kUrlBufferSize - 1));
    EXPECT_EQ(face->getUrl(nullptr), kInvalidArgument);
}

TEST_F(FUrlTest, AttributesRoundTripWithoutPlainPassword)
{
    FUrl url("zz", "h", 99, u"a/b", u"me", u"sécret");
    IPtr<FAttributes> stored8 = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributes& attributes = *stored8;
    ASSERT_TRUE(url.store(attributes));
    String stored;
    ASSERT_TRUE(attributes.getString("Password", stored));
    // The password must not be readable in the stored text. The "enc1:" prefix marks the protected
    // form, and restore() turns it back, as the comparison with the first URL shows.
    EXPECT_EQ(text(stored).find(u"sécret"), std::u16string::npos);
    EXPECT_EQ(text(stored).rfind(u"enc1:", 0), 0u);
    FUrl back;
    ASSERT_TRUE(back.restore(attributes));
    EXPECT_TRUE(back.isEqual(&url));
    EXPECT_EQ(text(back.getName()), u"b");

    // Attributes without the prefix: the password is then taken as it stands. A missing "Port"
    // leaves the port at 5, but a missing "Host" clears the host, so restoring is not the same as
    // merging.
    IPtr<FAttributes> olderHolder = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributes& older = *olderHolder;
    older.setString("Protocol", FString(u"zz"), true);
    older.setString("Password", FString(u"plain"), true);
    FUrl kept("yy", "h", 5, nullptr, nullptr, nullptr);
    ASSERT_TRUE(kept.restore(older));
    EXPECT_EQ(kept.getPort(), 5);
    EXPECT_EQ(text(kept.getPassword()), u"plain");
    EXPECT_EQ(text(kept.getHost()), u"");

    IPtr<FAttributes> emptyHolder = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributes& empty = *emptyHolder;
    // Empty parts are not written at all, while the port is written even when it is 0.
    FUrl("zz", "h", 0, nullptr, nullptr, nullptr).store(empty);
    EXPECT_FALSE(empty.hasAttribute("File"));
    EXPECT_FALSE(empty.hasAttribute("User"));
    EXPECT_FALSE(empty.hasAttribute("Password"));
    EXPECT_TRUE(empty.hasAttribute("Port"));
}

// Fixes the version at construction, so that one stream can be written under one version and read
// under another.
class VersionedContext : public PlainStreamContext
{
public:
    VersionedContext(FStream& stream, int32_t mode, int16_t version) : PlainStreamContext(stream, mode)
    {
        setVersion(version);
    }
};

TEST_F(FUrlTest, BinaryFormRoundTripsAndRejectsDamage)
{
    FUrl url("http", "höst", 8080, u"a/ü.txt", u"me", u"pw");
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        // The inner block ends the writer's life before the size of the stream is taken and the
        // stream is rewound for reading.
        VersionedContext writer(*stream, CmStreamContext::kWriting, 1);
        ASSERT_TRUE(url.writeBinary(writer));
    }
    const int64_t size = stream->getSize();
    stream->rewind();
    {
        VersionedContext reader(*stream, CmStreamContext::kReading, 1);
        FUrl back;
        ASSERT_TRUE(back.readBinary(reader));
        EXPECT_TRUE(back.isEqual(&url));
        EXPECT_EQ(text(back.getName()), u"ü.txt");
    }
    stream->rewind();
    {
        // Read as version 0, the same bytes still give the file part, but the user stays empty:
        // user data is looked for from version 1 on.
        VersionedContext reader(*stream, CmStreamContext::kReading, 0);
        FUrl back;
        ASSERT_TRUE(back.readBinary(reader));
        EXPECT_EQ(text(back.getFile()), u"a/ü.txt");
        EXPECT_EQ(text(back.getUser()), u"");
    }
    // Cuts at nothing, within the first bytes, halfway and one byte short must all make reading
    // fail, so a missing last byte is noticed as surely as an empty stream.
    for (int64_t cut : {int64_t(0), int64_t(3), size / 2, size - 1}) {
        IPtr<FMemoryStream> damaged = newMemoryStream();
        damaged->writeRaw(stream->getData(), cut);
        damaged->rewind();
        VersionedContext reader(*damaged, CmStreamContext::kReading, 1);
        FUrl broken;
        EXPECT_FALSE(broken.readBinary(reader)) << cut;
    }
}

TEST_F(FUrlTest, ClassRegistryCreatesUrlByInterfaceId)
{
    FUnknown* made = ClassFactory::instance()->createInstance(IUrl::iid().data());
    ASSERT_NE(made, nullptr);
    // The factory's reference is adopted here, so no release() is needed. The cast is valid
    // because the object was asked for under the id of IUrl.
    IPtr<IUrl> face = IPtr<IUrl>::adopt(static_cast<IUrl*>(made));
    EXPECT_EQ(face->setUrl(u"zz://h/x"), kResultOk);
    CmObject* object = toCmObject(face.get());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTypeOf("FPath", true));
    EXPECT_STREQ(object->className(), "FUrl");
    IPtr<IUrl> again = queryInterface<IUrl>(object);
    EXPECT_EQ(again.get(), face.get());
    IPtr<IPath> path = queryInterface<IPath>(face.get());
    ASSERT_TRUE(path);
    char16_t buffer[64] = {};
    EXPECT_EQ(path->getFullPath(buffer, 64), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"zz://h/x");
    // The port arrives wider than 16 bits and is cut to its low half: 0x10005 becomes 5. Blanks
    // around the host are stripped here as well.
    EXPECT_EQ(face->setParts("yy", " g ", 0x10005, u"f"), kResultOk);
    EXPECT_EQ(path->getFullPath(buffer, 64), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"yy://g:5/f");
}

TEST_F(FUrlTest, FirstRegistryEntryThatGivesHandlerWins)
{
    gFirstGivesHandler = true;
    // Counters are global and may hold calls from earlier tests, so they start from zero before
    // the exact counts below.
    gCreatedFirst = gCreatedSecond = 0;
    FUrl url{ConstString(u"vtwo://h/x")};
    EXPECT_EQ(url.getPort(), 7);
    ASSERT_TRUE(url.findHandler());
    // The cast holds because both "vtwo" factories make nothing but TestHandler objects.
    EXPECT_EQ(static_cast<TestHandler*>(url.getHandler())->tag, 1);
    EXPECT_EQ(gCreatedFirst, 1);
    EXPECT_EQ(gCreatedSecond, 0);

    // Now the first factory declines, so the handler comes from the second entry, with tag 2.
    gFirstGivesHandler = false;
    FUrl other{ConstString(u"vtwo://h/y")};
    EXPECT_EQ(static_cast<TestHandler*>(other.getHandler())->tag, 2);

    // A copied URL gets a handler of its own that points back to the copy. If it shared the
    // original's, that handler would refer to a URL that may be gone earlier.
    FUrl copy(url);
    ASSERT_NE(copy.getHandler(), nullptr);
    EXPECT_NE(copy.getHandler(), url.getHandler());
    EXPECT_EQ(copy.getHandler()->getUrl(), &copy);
    FUrl plain{ConstString(u"vtwo://h/z")};
    FUrl plainCopy(plain);
    // Assignment follows the same rule: the parts become equal, yet the handler still belongs to
    // the URL assigned to.
    plainCopy = url;
    EXPECT_TRUE(plainCopy.isEqual(&url));
    EXPECT_EQ(plainCopy.getHandler()->getUrl(), &plainCopy);
    // The switch is global, so it is put back for whatever test runs next in this process.
    gFirstGivesHandler = true;
}

TEST_F(FUrlTest, UnknownSchemeOpensNothing)
{
    FUrl url{ConstString(u"nosuchscheme://h/x")};
    IUrl* face = &url;
    IPtr<FMemoryStream> other = newMemoryStream();
    // Starts as a real stream so that the null seen afterwards proves the call cleared the
    // caller's pointer on failure.
    IBStream* stream = other->getIBStream();
    EXPECT_EQ(face->openStream(&stream), kResultFalse);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(face->openStream(nullptr), kInvalidArgument);
}

// The file part of a "file" URL for a native file, percent-encoded.
String fileUrlPart(const std::string& native)
{
    String text;
    // The native bytes are read as UTF-8 before encoding, so "ü" becomes %c3%bc; the slashes of
    // the path are left as they are by encodeText().
    text.assignUtf8(native.c_str());
    FUrl::encodeText(text);
    return text;
}

TEST_F(FUrlTest, FileHandlerOpensEncodedNativeFile)
{
    TempFolder folder;
    // The name has blanks and a non-ASCII letter, so the open succeeds only if the handler decodes
    // the file part before it goes to the disk.
    folder.write("take ü 1.txt", "hello url");
    FUrl url(ConstString(u"file://"));
    url.setFile(fileUrlPart(folder.native("take ü 1.txt")), false);
    IUrl* face = &url;
    IBStream* stream = nullptr;
    ASSERT_EQ(face->openStream(&stream), kResultOk);
    ASSERT_NE(stream, nullptr);
    char buffer[32] = {};
    int32_t got = 0;
    EXPECT_EQ(stream->read(buffer, sizeof(buffer), &got), kResultOk);
    EXPECT_EQ(std::string(buffer, size_t(got)), "hello url");
    FUrlHandler* handler = url.getHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->isTypeOf("FUrlFileHandler", false));
    // Nine bytes, the length of "hello url".
    EXPECT_EQ(handler->getSize(), 9);

    // The clone shares the open stream instead of opening the file again, and with it the read
    // position.
    IPtr<FUrlHandler> twin = IPtr<FUrlHandler>::adopt(static_cast<FUrlHandler*>(handler->clone()));
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->getStream(), handler->getStream());
    // Closing drops this handler's hold on the stream; the clone keeps its own and can still use
    // it. A second close finds nothing open and answers false.
    EXPECT_TRUE(handler->close());
    EXPECT_EQ(handler->getStream(), nullptr);
    EXPECT_FALSE(handler->close());
    ASSERT_NE(twin->getStream(), nullptr);
    EXPECT_EQ(twin->getStream()->readRaw(buffer, 5), 0); // read to the end before
    EXPECT_TRUE(twin->close());
}

TEST_F(FUrlTest, FileHandlerFailsForMissingOrTruncatingNames)
{
    TempFolder folder;
    folder.write("a.txt", "x");
    // A file "a.txt" exists, so a decoded %00 that ended the name early would open it by mistake.
    // Because the sequence stays text, the name matches no file. The last entry stands for a URL
    // with an empty file part.
    const std::string names[] = {"missing.txt", "a.txt%00.wav", ""};
    for (const std::string& name : names) {
        FUrl url(ConstString(u"file://"));
        String file = fileUrlPart(folder.native());
        if (!name.empty()) {
            file.append16(u"/");
            String rest;
            rest.assignUtf8(name.c_str());
            // Appended without encoding, so that the handler sees "%00" itself and not "%2500".
            file.append(rest);
        }
        url.setFile(name.empty() ? String(u"") : file, false);
        IBStream* stream = nullptr;
        EXPECT_EQ(static_cast<IUrl&>(url).openStream(&stream), kResultFalse) << name;
        EXPECT_EQ(stream, nullptr);
    }
}

TEST_F(FUrlTest, DestroyingUrlClosesOpenFile)
{
    TempFolder folder;
    folder.write("a.txt", "x");
    IPtr<FStream> kept;
    {
        FUrl url(ConstString(u"file://"));
        url.setFile(fileUrlPart(folder.native("a.txt")), false);
        ASSERT_NE(url.getHandler(), nullptr);
        ASSERT_TRUE(url.getHandler()->open());
        kept = url.getHandler()->getStream();
        // The pointer held here is one reference; at least two more are held on the URL's side
        // while the file is open.
        EXPECT_GE(kept->getRefCount(), 3);
    }
    // Destroying the URL must give back its references, leaving just the one held by this test. A
    // higher count would mean that the stream leaked.
    EXPECT_EQ(kept->getRefCount(), 1);
}

} // namespace
} // namespace vorn
