// Tests of the XML document tree: loading, keeping comments and order, re-indenting, writing,
// editing and broken input.
#include "storage/fxmldocument.h"

#include "base/textconvert.h"
#include "collect/fmemorystream.h"
#include "collect/tests/streamprobe.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/refusedallocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace vorn {
namespace {

// Saved output starts with the UTF-8 byte order mark, then the XML declaration and a line feed.
// Expected strings are this head plus the root's markup, so whole files are compared byte for
// byte.
const std::string kHead = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Writing leaves the position behind the last byte, so the rewind is needed for a load to see the
// text from its start. The length comes from the string, so a zero byte inside the text is passed
// on too.
IPtr<FMemoryStream> streamOf(const std::string& text)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    stream->writeRaw(text.data(), int64_t(text.size()));
    stream->rewind();
    return stream;
}

// Copies by the stream's size rather than up to a terminator, so output holding a zero byte would
// be compared in full.
std::string contentOf(const FMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// A failed load is recorded here but does not stop the caller, since googletest's ASSERT macros
// cannot be used in a function that returns a value. The document comes back even then, so a test
// that needs the root has to check it or use input known to load.
IPtr<Xml::Document> loaded(const std::string& text)
{
    IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document);
    IPtr<FMemoryStream> stream = streamOf(text);
    EXPECT_TRUE(document->load(stream->getIBStream())) << text;
    return document;
}

// Each call writes into a new stream, so several saves of one document can be compared without
// earlier output in front. A failed save is recorded and whatever was written is still returned.
std::string saved(Xml::Document& document, bool pretty)
{
    IPtr<FMemoryStream> out = newMemoryStream();
    EXPECT_TRUE(document.save(out->getIBStream(), pretty));
    return contentOf(*out);
}

// Widens a copy because reading a string in the other width converts that string itself; the
// node's own text keeps its width this way. The result owns its characters, since the buffer from
// text16() goes away with the local copy.
std::u16string text16(const ConstString& s)
{
    String copy(s);
    return copy.text16();
}

TEST(XmlDocument, LoadsAttributesCommentsAndTextInOrder)
{
    IPtr<Xml::Document> document = loaded("<a x=\"1\"><!--c--><b>t</b></a>");
    Xml::Element* root = document->getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(text16(root->getName()), u"a");
    ASSERT_EQ(root->countAttributes(), 1);
    EXPECT_EQ(text16(root->attributeAt(0)->getValue()), u"1");
    ASSERT_EQ(root->countChildren(), 2);
    Xml::Comment* comment = Xml::asComment(root->childAt(0));
    ASSERT_NE(comment, nullptr);
    // A comment has no separate text accessor here: its text is its name.
    EXPECT_EQ(text16(comment->getName()), u"c");
    Xml::Element* b = Xml::asElement(root->childAt(1));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getParent(), root);
    ASSERT_EQ(b->countChildren(), 1);
    ASSERT_NE(Xml::asElementData(b->childAt(0)), nullptr);
    // Character data is held as UTF-8 bytes in a node of its own, unlike names and values, which
    // are strings that can have either width.
    EXPECT_STREQ(Xml::asElementData(b->childAt(0))->getBytes(), "t");
    // The as... casts return null for a node of another kind, which is how callers tell children
    // apart.
    EXPECT_EQ(Xml::asElement(root->childAt(0)), nullptr);
    EXPECT_EQ(saved(*document, false), kHead + "<a x=\"1\"><!--c--><b>t</b></a>");
}

TEST(XmlDocument, RoundTripKeepsCommentsOrderAndText)
{
    // The markup is already in the form the writer produces: double quotes, a slash for elements
    // without children, and references for the special characters in values. That is why equality
    // with the input can be demanded. The attribute order z, a, m would change if attributes were
    // sorted.
    const std::string body = "<root z=\"9\" a=\"1\" m=\"&lt;&amp;&quot;&gt;\"><!-- first --><second/>text &amp; more"
                             "<third k=\"ü\"><!--inner--><x>Größe 日本</x>\n  tail</third><!--last--></root>";
    IPtr<Xml::Document> document = loaded(body);
    const std::string once = saved(*document, false);
    EXPECT_EQ(once, kHead + body);
    IPtr<Xml::Document> again = loaded(once);
    EXPECT_EQ(saved(*again, false), once);
    ASSERT_NE(document->getRoot()->findAttribute(ConstString("m")), nullptr);
    // The tree holds decoded characters: four references in the source become four characters
    // here, and saving escapes them again.
    EXPECT_EQ(text16(document->getRoot()->findAttribute(ConstString("m"))->getValue()), u"<&\">");
    EXPECT_EQ(text16(document->getRoot()->attributeAt(0)->getName()), u"z");
    EXPECT_EQ(document->getRoot()->findAttribute(ConstString("q")), nullptr);
}

// A comment made of any text is written so that the document stays well-formed: a space breaks
// each "--" and follows a final '-', a control character a document may not hold becomes '?'.
TEST(XmlDocument, ACommentOfAnyTextKeepsTheSavedDocumentWellFormed)
{
    struct Case
    {
        const char* text;
        const char* written;
    };
    // Three hyphens show both rules together: a space goes between each neighbouring pair, giving
    // "- - -", and another follows the last one, since a hyphen must not touch the closing mark.
    // Spaces the text already has at its ends are kept.
    const Case cases[] = {
        {"a--b", "<!--a- -b-->"},
        {"ends-", "<!--ends- -->"},
        {"---", "<!--- - - -->"},
        {"bell\x07", "<!--bell?-->"},
        {" first ", "<!-- first -->"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // A null parent makes this the top element; the document then takes it as its root.
        IPtr<Xml::Element> root = IPtr<Xml::Element>::adopt(new Xml::Element(ConstString("r"), nullptr));
        IPtr<Xml::Comment> comment = IPtr<Xml::Comment>::adopt(new Xml::Comment(ConstString(c.text)));
        ASSERT_TRUE(root->addChild(comment));
        IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document(root));
        const std::string text = saved(*document, false);
        EXPECT_EQ(text, kHead + "<r>" + c.written + "</r>");
        // The returned document is dropped on purpose: the check inside loaded() proves that the
        // parser accepts what was written.
        loaded(text);
    }
}

TEST(XmlDocument, EntitiesAreDecodedAndWrittenBack)
{
    IPtr<Xml::Document> document = loaded("<a>x &amp; y</a>");
    String text;
    ASSERT_TRUE(document->getRoot()->getText(text));
    EXPECT_EQ(text16(text), u"x & y");
    EXPECT_EQ(saved(*document, false), kHead + "<a>x &amp; y</a>");
}

TEST(XmlDocument, GetTextSkipsBlankRunsAndStrips)
{
    // The line break and spaces before the first child form a blank run and are passed over. The
    // run after it has two spaces in front and one behind, which are stripped from the result but
    // not from the tree's text.
    IPtr<Xml::Document> document = loaded("<a>\n  <b/>  pa\xC3\xA4r <c/>\n</a>");
    String text;
    ASSERT_TRUE(document->getRoot()->getText(text));
    EXPECT_EQ(text16(text), u"paär");
    IPtr<Xml::Document> blank = loaded("<a>  <b/> \n</a>");
    EXPECT_FALSE(blank->getRoot()->getText(text));
    // The string still held the text from the first document, so this shows that a failed
    // getText() clears its output.
    EXPECT_TRUE(text.isEmpty());
}

TEST(XmlDocument, PrettySavingReindentsWithTabs)
{
    IPtr<Xml::Document> document = loaded("<a>\n  <b/>\n</a>");
    // White space between the tags is replaced by one tab per level, so the two spaces in the
    // source become a single tab.
    EXPECT_EQ(saved(*document, true), kHead + "<a>\n\t<b/>\n</a>");

    // Depth decides the indent: the inner element and the comment are two levels down and get two
    // tabs. The text "keep" is content, so its element stays on one line with no break added
    // around it.
    IPtr<Xml::Document> nested = loaded("<a>\n    <b>\n        <!--c-->\n        <d>keep</d>\n    </b>\n</a>");
    EXPECT_EQ(saved(*nested, true), kHead + "<a>\n\t<b>\n\t\t<!--c-->\n\t\t<d>keep</d>\n\t</b>\n</a>");
    // Formatting a formatted tree changes nothing.
    EXPECT_EQ(saved(*nested, true), kHead + "<a>\n\t<b>\n\t\t<!--c-->\n\t\t<d>keep</d>\n\t</b>\n</a>");
}

TEST(XmlDocument, FormattedMemoryTreeHasNoBreakBeforeEndTag)
{
    IPtr<Xml::Element> root = IPtr<Xml::Element>::adopt(new Xml::Element(ConstString("r"), nullptr));
    // The temporary pointer gives up its reference at the end of the statement; the child lives on
    // because the parent holds its own.
    root->addChild(IPtr<Xml::Element>::adopt(new Xml::Element(ConstString("c"), root)));
    root->addChild(IPtr<Xml::Element>::adopt(new Xml::Element(ConstString("d"), root)));
    IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document(root));
    // Formatting puts a break before each child but adds none after the last one. A loaded tree
    // differs in that its source already had white space before the end tag, and that run is kept
    // as a line feed.
    EXPECT_EQ(saved(*document, true), kHead + "<r>\n\t<c/>\n\t<d/></r>");
}

TEST(XmlDocument, IgnoresWhatLiesOutsideTheRoot)
{
    IPtr<Xml::Document> document = loaded("<!--before--><a><b/></a><!--after-->");
    ASSERT_EQ(document->getRoot()->countChildren(), 1);
    EXPECT_NE(Xml::asElement(document->getRoot()->childAt(0)), nullptr);
    EXPECT_EQ(saved(*document, false), kHead + "<a><b/></a>");
    // Two top elements are not well-formed XML, yet the load succeeds: what follows the end of the
    // first root is ignored, not checked.
    IPtr<Xml::Document> second = loaded("<a/><b/>");
    EXPECT_EQ(saved(*second, false), kHead + "<a/>");
}

TEST(XmlDocument, BrokenXmlFailsAndLeavesDocumentEmpty)
{
    const std::string valid = "<a x=\"1\"><b>text</b><!--c--></a>";
    // The list mixes input that never starts a root, input that ends too early, and input that
    // breaks off after nodes have been built, so the partly built tree has to be dropped as well.
    std::vector<std::string> broken = {"", "not xml", "<a>", "<a></b>", "<a x='1' x='2'/>", "<a>&bogus;</a>",
                                       "<a><b></a>", "<a>\x01</a>", "<<a/>"};
    // Adds the prefixes of a valid document from one byte up to size() - 2 bytes, the longest
    // ending just after the slash of the root's end tag. The empty prefix is already in the list.
    for (size_t cut = 1; cut + 1 < valid.size(); ++cut)
        broken.push_back(valid.substr(0, cut));
    for (const std::string& text : broken) {
        // Starting from a loaded tree shows that a failed load removes the old content instead of
        // leaving it in place.
        IPtr<Xml::Document> document = loaded("<old/>");
        IPtr<FMemoryStream> stream = streamOf(text);
        EXPECT_FALSE(document->load(stream->getIBStream())) << text;
        EXPECT_EQ(document->getRoot(), nullptr) << text;
        IPtr<FMemoryStream> out = newMemoryStream();
        // A document without a root has nothing to write, and save reports that as failure.
        EXPECT_FALSE(document->save(out->getIBStream(), false));
    }
}

TEST(XmlDocument, NestingDeeperThanLimitFails)
{
    // Builds a chain of elements, each the sole child of the one before. The root counts as the
    // first level, so a chain of exactly kMaxDepth elements still loads.
    auto nested = [](int32_t depth) {
        std::string text;
        for (int32_t i = 0; i < depth; ++i)
            text += "<e>";
        for (int32_t i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document);
    IPtr<FMemoryStream> fits = streamOf(nested(Xml::Document::kMaxDepth));
    EXPECT_TRUE(document->load(fits->getIBStream()));
    IPtr<FMemoryStream> deep = streamOf(nested(Xml::Document::kMaxDepth + 1));
    // The same document is used again, so the null root also shows that the tree from the load
    // before is gone.
    EXPECT_FALSE(document->load(deep->getIBStream()));
    EXPECT_EQ(document->getRoot(), nullptr);
}

TEST(XmlDocument, ShortWriteFailsSave)
{
    IPtr<Xml::Document> document = loaded("<a x=\"1\"><!--c--><b>t</b></a>");
    const size_t full = saved(*document, false).size();
    // The sizes end the output at different stages: 1 and 2 fall inside the three-byte order mark,
    // 10 inside the declaration, kHead.size() + 5 inside the root's start tag, and full - 1 lacks
    // just the last character. Each short write has to reach the result of save.
    for (size_t room : {size_t(1), size_t(2), size_t(10), kHead.size() + 5, full - 1}) {
        std::string block(room + 1, '\0');
        // A stream over a caller's block cannot grow, unlike the one from newMemoryStream(), so
        // writes past its room come up short. The block has to outlive the stream.
        IPtr<FMemoryStream> out = IPtr<FMemoryStream>::adopt(new FMemoryStream(block.data(), int32_t(room)));
        EXPECT_FALSE(document->save(out->getIBStream(), false)) << room;
    }
    // A stream of exactly the full size succeeds, so save needs no spare byte, and the failures
    // above come from missing room alone.
    std::string block(full, '\0');
    IPtr<FMemoryStream> exact = IPtr<FMemoryStream>::adopt(new FMemoryStream(block.data(), int32_t(full)));
    EXPECT_TRUE(document->save(exact->getIBStream(), false));
}

TEST(XmlDocument, EditingChildrenAndAttributes)
{
    IPtr<Xml::Element> root = IPtr<Xml::Element>::adopt(new Xml::Element(ConstString("r"), nullptr));
    IPtr<Xml::Element> first = IPtr<Xml::Element>::adopt(new Xml::Element(ConstString("first"), root));
    IPtr<Xml::Element> second = IPtr<Xml::Element>::adopt(new Xml::Element(ConstString("second"), root));
    IPtr<Xml::Comment> note = IPtr<Xml::Comment>::adopt(new Xml::Comment(ConstString("n")));
    EXPECT_FALSE(root->insertChildAt(0, first)); // no child at index 0 yet
    ASSERT_TRUE(root->addChild(second));
    EXPECT_FALSE(root->insertChildAt(1, first)); // index equal to the count
    EXPECT_FALSE(root->insertChildAt(-1, first));
    // Works now because index 0 is taken: insertChildAt() puts a node in front of an existing
    // child, and appending is left to addChild().
    ASSERT_TRUE(root->insertChildAt(0, first));
    // The first argument names the child to insert before, the second the new node. The note is
    // not a child yet, so there is no place to insert at.
    EXPECT_FALSE(root->insertChildBefore(note, note));
    ASSERT_TRUE(root->insertChildBefore(second, note));
    EXPECT_EQ(root->childAt(0), first.get());
    EXPECT_EQ(root->childAt(1), note.get());
    EXPECT_EQ(root->childAt(2), second.get());
    EXPECT_EQ(root->childAt(3), nullptr);
    EXPECT_TRUE(root->removeChild(note));
    // The local pointer keeps the note alive after its removal, so it can be passed again; it is
    // no longer found among the children.
    EXPECT_FALSE(root->removeChild(note));
    EXPECT_EQ(root->countChildren(), 2);

    IPtr<Xml::Attribute> attribute =
        IPtr<Xml::Attribute>::adopt(new Xml::Attribute(ConstString("k"), ConstString(u"<v & \"w\">")));
    ASSERT_TRUE(root->addAttribute(attribute));
    EXPECT_EQ(root->findAttribute(ConstString("k")), attribute.get());
    IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document(root));
    // The value was given as plain characters and is escaped on writing. The removed note is
    // absent from the output.
    EXPECT_EQ(saved(*document, false), kHead + "<r k=\"&lt;v &amp; &quot;w&quot;&gt;\"><first/><second/></r>");
    // Removal goes by the attribute object, not by its key, and like removeChild() it reports
    // false once the object is gone.
    EXPECT_TRUE(root->removeAttribute(attribute));
    EXPECT_FALSE(root->removeAttribute(attribute));
    EXPECT_EQ(root->findAttribute(ConstString("k")), nullptr);
}

TEST(XmlDocument, ElementCopyIsDeep)
{
    IPtr<Xml::Document> document = loaded("<a x=\"1\"><!--c--><b y=\"2\">t</b></a>");
    Xml::Element* root = document->getRoot();
    // The copy constructor has to clone the children too; sharing them would let an edit of one
    // tree show up in the other.
    IPtr<Xml::Element> copy = IPtr<Xml::Element>::adopt(new Xml::Element(*root));
    ASSERT_EQ(copy->countChildren(), 2);
    Xml::Element* b = Xml::asElement(copy->childAt(1));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, root->childAt(1));
    // A copied child must point to the copied parent. A pointer left on the source element would
    // dangle once that tree is released.
    EXPECT_EQ(b->getParent(), copy.get());
    // Editing the copy and then reading the source proves that attributes are cloned along with
    // their elements.
    b->attributeAt(0)->setValue(ConstString("changed"));
    EXPECT_EQ(text16(Xml::asElement(root->childAt(1))->attributeAt(0)->getValue()), u"2");
    IPtr<Xml::Document> other = IPtr<Xml::Document>::adopt(new Xml::Document(copy));
    EXPECT_EQ(saved(*other, false), kHead + "<a x=\"1\"><!--c--><b y=\"changed\">t</b></a>");
}

// A loaded node keeps its texts in its own block: they read in both widths in place, take edits
// of every length and width (an edit of the same byte size is written into the block), and a
// copy of the tree keeps what it had.
TEST(XmlDocument, LoadedNamesAndValuesTakeEditsOfEveryLength)
{
    // The literal is split because "e" is a hex digit: joined, it would be read as part of the
    // escape before it.
    const std::string name = "Gr\xc3\xb6\xc3\x9f" "e";
    // Narrow and wide texts are mixed within single nodes, for instance a narrow key with a wide
    // value, so the placing of both widths in one block is exercised.
    const std::string body = "<" + name + " ab=\"\xc3\xa9\" c=\"plain\" lv=\"\xc3\xa4\"><!--n\xc3\xa9--><x y=\"1\"/>t</"
                             + name + ">";
    IPtr<Xml::Document> document = loaded(body);
    Xml::Element* root = document->getRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->countAttributes(), 3);
    ASSERT_EQ(root->countChildren(), 3);
    EXPECT_EQ(text16(root->getName()), u"Gr\u00f6\u00dfe");
    EXPECT_EQ(text16(root->attributeAt(0)->getValue()), u"\u00e9");
    EXPECT_EQ(text16(root->attributeAt(2)->getValue()), u"\u00e4");
    EXPECT_EQ(text16(root->childAt(0)->getName()), u"n\u00e9");
    // Read in the other width: the text converts itself.
    EXPECT_EQ(std::u16string(root->attributeAt(1)->getName().text16()), u"c");
    EXPECT_EQ(std::u16string(root->attributeAt(1)->getValue().text16()), u"plain");
    // Taken before any edit, so that saving it at the end can be compared with the untouched
    // input.
    IPtr<Xml::Element> copy = IPtr<Xml::Element>::adopt(new Xml::Element(*root));
    ASSERT_TRUE(copy);
    // The placed 16-bit name narrows into a block of its own and reads the same.
    EXPECT_STREQ(root->getName().text8(), "Gr\xf6\xdf" "e");
    // Reading the narrow form changed the node's own string and not a temporary, which is what
    // later reads of this name build on.
    EXPECT_FALSE(root->getName().isWide());
    EXPECT_EQ(text16(root->getName()), u"Gr\u00f6\u00dfe");

    // The same byte size: "ab" and "xy" take 3 bytes, the 16-bit "\u00e9" (placed at the even
    // offset after the 3 bytes of "ab") and the 8-bit "abc" take 4.
    root->attributeAt(0)->setName(ConstString("xy"));
    root->attributeAt(0)->setValue(ConstString("abc"));
    root->setName(ConstString("r"));
    // These edits no longer match the placed size: "renamed" needs 8 bytes where "c" had 2, and
    // the single wide character with its terminator needs 4 where "plain" had 6.
    root->attributeAt(1)->setName(ConstString("renamed"));
    root->attributeAt(1)->setValue(ConstString(u"\u65e5"));
    root->attributeAt(2)->setValue(ConstString("a much longer value than before"));
    Xml::Element* x = Xml::asElement(root->childAt(1));
    ASSERT_NE(x, nullptr);
    x->setName(ConstString("longer-name"));
    // An empty value is still a value: the attribute stays and is written with empty quotes.
    x->attributeAt(0)->setValue(ConstString(""));
    EXPECT_EQ(saved(*document, false), kHead + "<r xy=\"abc\" renamed=\"\xe6\x97\xa5\" lv=\"a much longer value than before\">"
                                                 "<!--n\xc3\xa9--><longer-name y=\"\"/>t</r>");
    // The copy was left alone by the conversion and the edits, so it still writes the input byte
    // for byte.
    IPtr<Xml::Document> original = IPtr<Xml::Document>::adopt(new Xml::Document(copy));
    EXPECT_EQ(saved(*original, false), kHead + body);
}

// A node and its placed texts are one block: when that block cannot be had, the node is null,
// and a load that needs it fails.
TEST(XmlDocument, NodesWithoutMemoryAreNull)
{
    struct Case
    {
        const char* what;
        size_t bytes;
        // make() returns a raw pointer that the caller has to adopt, or null when the block cannot
        // be had.
        std::function<Xml::Node*()> make;
    };
    // "n" and "c" take 2 bytes; "ab" 3, padded to 4 so that the 16-bit "\u00e9" (4 bytes)
    // follows at an even offset.
    const Case cases[] = {
        {"element", sizeof(Xml::Element) + 2, [] { return Xml::Element::make(ConstString("n"), nullptr); }},
        {"attribute", sizeof(Xml::Attribute) + 4 + 4,
         [] { return Xml::Attribute::make(ConstString("ab"), ConstString(u"\u00e9")); }},
        {"comment", sizeof(Xml::Comment) + 2, [] { return Xml::Comment::make(ConstString("c")); }},
    };
    // Holds the same three nodes with the same texts as the cases, so loading it requests blocks
    // of the very sizes refused below.
    const std::string body = "<n ab=\"\xc3\xa9\"><!--c--></n>";
    for (const Case& c : cases) {
        {
            // Requests of this size fail while the object lives; the braces end that before the
            // next step.
            testing::RefusedAllocation refused(c.bytes);
            EXPECT_EQ(c.make(), nullptr) << c.what;
            EXPECT_EQ(refused.refusals(), 1) << c.what;
        }
        {
            IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document);
            IPtr<FMemoryStream> stream = streamOf(body);
            // Set up after the document and the stream, so their own allocations cannot be the
            // ones refused.
            testing::RefusedAllocation refused(c.bytes);
            EXPECT_FALSE(document->load(stream->getIBStream())) << c.what;
            // More than zero is enough: a load makes many requests, and others may share this
            // size. The count proves that the failure came from the refusal.
            EXPECT_GT(refused.refusals(), 0) << c.what;
            EXPECT_EQ(document->getRoot(), nullptr) << c.what;
        }
        // With memory available again the same call succeeds, so the null above was not caused by
        // its arguments.
        IPtr<Xml::Node> made = IPtr<Xml::Node>::adopt(c.make());
        EXPECT_TRUE(made) << c.what;
    }
    EXPECT_EQ(saved(*loaded(body), false), kHead + body);
}

TEST(XmlDocument, ElementDataKnowsWhiteSpace)
{
    // Space, tab, carriage return and line feed count as white space, and so does an empty text.
    // The last case is a no-break space in UTF-8, which XML treats as content.
    const std::pair<const char*, bool> cases[] = {{"", true}, {" \t\r\n", true}, {" x ", false}, {"\xC2\xA0", false}};
    for (const auto& [bytes, blank] : cases) {
        // A length of -1 takes the bytes up to the terminator; the call with 3 below takes just
        // that many and adds its own terminator.
        IPtr<Xml::ElementData> data = IPtr<Xml::ElementData>::adopt(Xml::ElementData::make(bytes, -1));
        ASSERT_TRUE(data) << bytes;
        EXPECT_EQ(data->isWhiteSpace(), blank) << bytes;
        EXPECT_STREQ(data->getBytes(), bytes);
    }
    IPtr<Xml::ElementData> cut = IPtr<Xml::ElementData>::adopt(Xml::ElementData::make("abcdef", 3));
    ASSERT_TRUE(cut);
    EXPECT_STREQ(cut->getBytes(), "abc");
}

TEST(XmlDocument, TextKeepsEveryCharacterInOneNode)
{
    struct Case
    {
        const char* body;
        std::u16string text;
    };
    // The parser hands text over in pieces at line ends, references and CDATA borders; they must
    // end up in one node. No expected text begins or ends with white space, because getText()
    // would strip it.
    const Case cases[] = {
        {"<r>one\ntwo\n  three</r>", u"one\ntwo\n  three"},
        {"<r>&lt; &gt;</r>", u"< >"},
        {"<r>a\n\n&amp;\n b</r>", u"a\n\n&\n b"},
        {"<r>x<![CDATA[ <y> ]]>z</r>", u"x <y> z"},
    };
    for (const Case& c : cases) {
        IPtr<Xml::Document> document = loaded(c.body);
        Xml::Element* root = document->getRoot();
        ASSERT_NE(root, nullptr) << c.body;
        // More than one child would mean that a piece of the text had become a node of its own.
        EXPECT_EQ(root->countChildren(), 1) << c.body;
        String text;
        EXPECT_TRUE(root->getText(text)) << c.body;
        EXPECT_EQ(text16(text), c.text) << c.body;
        // The pretty save keeps the text as it is, and reads back the same.
        IPtr<Xml::Document> again = loaded(saved(*document, true));
        String back;
        EXPECT_TRUE(again->getRoot()->getText(back)) << c.body;
        EXPECT_EQ(text16(back), c.text) << c.body;
    }

    std::string big = "<r>";
    for (int i = 0; i < 20000; ++i)
        big += "line &amp; " + std::to_string(i) + "\n";
    IPtr<Xml::Document> document = loaded(big + "<c/>tail</r>");
    // The long text, the empty element and the tail. An element between two texts ends the first,
    // so they are not joined.
    ASSERT_EQ(document->getRoot()->countChildren(), 3);
    const Xml::ElementData* first = Xml::asElementData(document->getRoot()->childAt(0));
    ASSERT_NE(first, nullptr);
    // The three bytes of the start tag are not text, and each of the 20000 references shrinks from
    // five bytes to one. So 328893 - 3 - 80000 leaves 248890 bytes.
    EXPECT_EQ(std::strlen(first->getBytes()), big.size() - 3 - 20000 * 4);
}

TEST(XmlDocument, TextWithoutMemoryFailsTheLoad)
{
    // The node keeps the text with its terminator in its own block: that request is the one
    // refused. The entity makes the parser hand the text over in three pieces, so the text
    // gathered before the node grows through other sizes than the node's.
    const std::string half(20000, 'w');
    const std::string text = half + "&amp;" + half;
    const std::string decoded = half + "&" + half;
    // The gathered text becomes a node when something ends it: the parent's end tag, a child
    // element or a comment. Each of these points has to pass the failure on.
    const std::string cases[] = {"<r>" + text + "</r>", "<r>" + text + "<c/></r>", "<r>" + text + "<!--c--></r>"};
    for (const std::string& body : cases) {
        IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document);
        IPtr<FMemoryStream> stream = streamOf(body);
        // The decoded text has 40001 bytes, so the refused request is the node's size plus 40002.
        testing::RefusedAllocation refused(sizeof(Xml::ElementData) + decoded.size() + 1);
        EXPECT_FALSE(document->load(stream->getIBStream())) << body.substr(text.size());
        EXPECT_GT(refused.refusals(), 0) << body.substr(text.size());
        EXPECT_EQ(document->getRoot(), nullptr);
    }
    // With the memory there, the same text loads whole.
    IPtr<Xml::Document> document = loaded(cases[0]);
    ASSERT_NE(document->getRoot(), nullptr);
    const Xml::ElementData* data = Xml::asElementData(document->getRoot()->childAt(0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getBytes(), decoded);
}

// A text beyond ASCII is copied as UTF-8 bytes, then widened: without memory for either, the load
// fails rather than keep the text empty or as its UTF-8 bytes read as 8-bit characters.
TEST(XmlDocument, TextThatCannotBeWidenedFailsTheLoad)
{
    // Each character takes two bytes in UTF-8: 6001 bytes with the terminator for the copy, and
    // 3001 units or 6002 bytes for the widened text. The sizes differ, so each run refuses one of
    // the two steps.
    const size_t count = 3000;
    std::string value;
    for (size_t i = 0; i < count; ++i)
        value += "\xc3\xa9";
    // An attribute value and a comment, both of which are stored as strings; character data stays
    // in UTF-8 and is not widened.
    const std::string bodies[] = {"<r v=\"" + value + "\"/>", "<r><!--" + value + "--></r>"};
    const size_t refusedSizes[] = {value.size() + 1, (count + 1) * 2};
    for (const std::string& body : bodies) {
        for (size_t size : refusedSizes) {
            IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document);
            IPtr<FMemoryStream> stream = streamOf(body);
            testing::RefusedAllocation refused(size);
            EXPECT_FALSE(document->load(stream->getIBStream())) << body.substr(0, 8) << " " << size;
            EXPECT_GT(refused.refusals(), 0) << body.substr(0, 8) << " " << size;
            EXPECT_EQ(document->getRoot(), nullptr) << body.substr(0, 8) << " " << size;
        }
    }
    IPtr<Xml::Document> document = loaded(bodies[0]);
    ASSERT_NE(document->getRoot(), nullptr);
    EXPECT_EQ(text16(document->getRoot()->attributeAt(0)->getValue()), std::u16string(count, u'\u00e9'));
}

std::string utf8Of(const ConstString& text)
{
    String copy(text);
    const char16_t* units = copy.text16();
    const int32_t n = copy.length();
    // The first call, without a buffer, asks for the size and the second fills it. An empty text
    // skips both and gives an empty string.
    const int32_t size = n > 0 ? wideToMultiByte(kCodePageUtf8, units, n, nullptr, 0) : 0;
    std::string bytes(size_t(size), '\0');
    if (size > 0)
        wideToMultiByte(kCodePageUtf8, units, n, bytes.data(), size);
    return bytes;
}

// The tree as one line of UTF-8 text: elements with their attributes and children, texts and
// comments, in document order.
std::string describe(Xml::Node* node)
{
    // Elements, texts and comments get different letters, so kinds cannot be confused. An element
    // a with x="1", an empty child b and the text t gives E(a x=1)[E(b)[]T(t)].
    if (Xml::ElementData* data = Xml::asElementData(node))
        return std::string("T(") + data->getBytes() + ")";
    if (Xml::asComment(node))
        return "C(" + utf8Of(node->getName()) + ")";
    // Not null here, since texts and comments have returned already. The node itself must not be
    // null.
    Xml::Element* element = Xml::asElement(node);
    std::string out = "E(" + utf8Of(node->getName());
    for (int32_t i = 0; i < element->countAttributes(); ++i) {
        out += " " + utf8Of(element->attributeAt(i)->getName()) + "=" + utf8Of(element->attributeAt(i)->getValue());
    }
    out += ")[";
    for (int32_t i = 0; i < element->countChildren(); ++i) {
        // Checks the parent link on the way down; texts and comments have no such link to compare.
        EXPECT_TRUE(!Xml::asElement(element->childAt(i)) || Xml::asElement(element->childAt(i))->getParent() == element);
        out += describe(element->childAt(i));
    }
    return out + "]";
}

TEST(XmlDocument, LargeTreesKeepEveryNodeInOrderAndSaveByteForByte)
{
    // Items with 0 to 12 attributes and 0 to 8 children each, texts that the parser reports in
    // pieces (line ends, references), comments, some values and comments beyond ASCII; the
    // markup is in the form the tree writes.
    std::string body = "<root>";
    // Grows in step with the markup, in the notation of describe(), so each addition to one needs
    // its counterpart in the other. References appear decoded here.
    std::string expected = "E(root)[";
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i);
        const std::string mark = i % 4 == 0 ? " Gr\xc3\xb6\xc3\x9f\xe6\x97\xa5" : "";
        if (i % 3 == 0) {
            body += "<!--item " + n + mark + "-->";
            expected += "C(item " + n + mark + ")";
        }
        const std::string name = "e" + std::to_string(i % 7);
        body += "<" + name;
        expected += "E(" + name;
        for (int k = 0; k < i % 13; ++k) {
            const std::string key = "k" + std::to_string(k);
            body += " " + key + "=\"v&amp;" + n + mark + "\"";
            expected += " " + key + "=v&" + n + mark;
        }
        expected += ")[";
        const int children = i % 9;
        // The short form is right just when there is neither a child nor text, and odd items get
        // text below. Item 18 has no children and is even, so it closes at once; item 9 has none
        // either but holds text and needs an end tag.
        if (children == 0 && i % 2 == 0) {
            body += "/>";
        } else {
            body += ">";
            for (int c = 0; c < children; ++c) {
                // The white space before each child is a text node of its own, and it must survive
                // a plain save.
                body += "\n  <c" + std::to_string(c) + "/>";
                expected += "T(\n  )E(c" + std::to_string(c) + ")[]";
            }
            if (i % 2 == 1) {
                body += "t &lt; " + n + "\nmore";
                expected += "T(t < " + n + "\nmore)";
            }
            body += "</" + name + ">";
        }
        expected += "]";
        body += "\n";
        expected += "T(\n)";
    }
    body += "</root>";
    expected += "]";

    IPtr<Xml::Document> document = loaded(body);
    ASSERT_NE(document->getRoot(), nullptr);
    EXPECT_EQ(describe(document->getRoot()), expected);
    EXPECT_EQ(saved(*document, false), kHead + body);
}

TEST(XmlDocument, SaveWritesTabLineFeedAndReturnAsReferences)
{
    // A parser turns a literal tab or line feed in a value into a space, and a literal carriage
    // return in text into a line feed. Given as references, the characters reach the tree
    // unchanged.
    IPtr<Xml::Document> document = loaded("<r a=\"x&#9;y&#10;z&#13;w\">l1&#13;\nl2\tend</r>");
    Xml::Element* root = document->getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(text16(root->attributeAt(0)->getValue()), u"x\ty\nz\rw");
    const std::string once = saved(*document, false);
    // Values need references for all three characters. In text the carriage return alone needs
    // one, so the line feed and the tab stay literal.
    EXPECT_EQ(once, kHead + "<r a=\"x&#9;y&#10;z&#13;w\">l1&#13;\nl2\tend</r>");
    IPtr<Xml::Document> again = loaded(once);
    EXPECT_EQ(text16(again->getRoot()->attributeAt(0)->getValue()), u"x\ty\nz\rw");
    ASSERT_NE(Xml::asElementData(again->getRoot()->childAt(0)), nullptr);
    EXPECT_STREQ(Xml::asElementData(again->getRoot()->childAt(0))->getBytes(), "l1\r\nl2\tend");
    EXPECT_EQ(saved(*again, false), once);
}

TEST(XmlDocument, SingleByteCodePagesExpatDoesNotKnowAreRead)
{
    struct Case
    {
        const char* encoding;
        const char* value;
        std::u16string expected;
    };
    // The bytes include ones that mean something else in ISO-8859-1, so falling back to that page
    // would fail. The list also covers a different letter case and an alias of the encoding name.
    const Case cases[] = {
        {"windows-1252", "\x80\x93\xe4", u"\u20ac\u201c\u00e4"},
        {"Windows-1252", "\x9f", u"\u0178"},
        {"ISO-8859-15", "\xa4\xbc\xe4", u"\u20ac\u0152\u00e4"},
        {"latin-9", "\xa6", u"\u0160"},
    };
    for (const Case& c : cases) {
        IPtr<Xml::Document> document =
            loaded(std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?><r a=\"" + c.value + "\">" +
                   c.value + "</r>");
        ASSERT_NE(document->getRoot(), nullptr) << c.encoding;
        EXPECT_EQ(text16(document->getRoot()->attributeAt(0)->getValue()), c.expected) << c.encoding;
        String text;
        EXPECT_TRUE(document->getRoot()->getText(text));
        EXPECT_EQ(text16(text), c.expected) << c.encoding;
    }
    IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document);
    // The document is well-formed apart from its encoding name, so the failure comes from the name
    // alone.
    IPtr<FMemoryStream> unknown = streamOf("<?xml version=\"1.0\" encoding=\"x-unknown-page\"?><r/>");
    EXPECT_FALSE(document->load(unknown->getIBStream()));
}

TEST(XmlDocument, MalformedInputTable)
{
    struct Case
    {
        const char* what;
        std::string input;
    };
    // The last input gives its length of 8 explicitly, because a string built from the literal
    // alone would end at the zero byte. In the UTF-8 case the second byte cannot continue the
    // sequence begun by the first.
    const Case cases[] = {
        {"truncated", "<r><a x=\"1\"></a"},
        {"mismatched tags", "<r><a></r></a>"},
        {"undeclared entity", "<r>&bogus;</r>"},
        {"invalid UTF-8", "<r>\xc3\x28</r>"},
        {"duplicate attribute", "<r a=\"1\" a=\"2\"/>"},
        {"zero byte", std::string("<r>\0</r>", 8)},
    };
    for (const Case& c : cases) {
        IPtr<Xml::Document> document = loaded("<old/>");
        IPtr<FMemoryStream> stream = streamOf(c.input);
        EXPECT_FALSE(document->load(stream->getIBStream())) << c.what;
        EXPECT_EQ(document->getRoot(), nullptr) << c.what;
    }
}

TEST(XmlDocument, LoadFileReadsTheWholeFileAndRefusesMissingOrBrokenOnes)
{
    TempFolder temp;
    temp.write("good.xml", "<root><child name=\"a\"/></root>");
    temp.write("broken.xml", "<root><child>");
    IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document());
    ASSERT_TRUE(document->loadFile(temp.native("good.xml").c_str()));
    ASSERT_NE(document->getRoot(), nullptr);
    EXPECT_EQ(document->getRoot()->countChildren(), 1);
    // The broken file meets the tree of the good one and must drop it; the missing file then meets
    // a document that is already empty.
    for (const char* name : {"broken.xml", "missing.xml"}) {
        EXPECT_FALSE(document->loadFile(temp.native(name).c_str())) << name;
        EXPECT_EQ(document->getRoot(), nullptr) << name;
    }
    // A null path is refused with false, like a file that cannot be opened.
    EXPECT_FALSE(document->loadFile(nullptr));
}

} // namespace
} // namespace vorn
