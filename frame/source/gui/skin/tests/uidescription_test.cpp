// Tests of UIDescription: sections made on demand, the lookups by name, collections, colours,
// definitions and header information, loading with includes, merging, storing a scheme, writing
// XML, and the wizard finding skin bitmaps through it.
#include "gui/skin/uidescription.h"

#include "base/textconvert.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlattributearchive.h"
#include "collect/translationreader.h"
#include "collect/utranslator.h"
#include "gui/app/tests/cursortesting.h"
#include "gui/app/ucursor.h"
#include "gui/controls/ubitmapfont.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/skin/fbitmapfontnode.h"
#include "gui/skin/fresnode.h"
#include "gui/skin/fschemenode.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/tests/descriptiontesting.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/ubitmapcollection.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/upropertycollection.h"
#include "gui/skin/uscheme.h"
#include "gui/skin/uskinbitmap.h"
#include "storage/fcompressionengine.h"
#include "storage/fcompressionstream.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"
#include "storage/fxmlwriter.h"

#include "filesizelimit.h"
#include "freshprocess.h"
#include "systemcallcount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

namespace vorn {

namespace {

// Sets the skin option word for the life of the object.
class SkinOptionScope
{
public:
    // changeSkinOption answers the option word as it stood before the change, and the whole word
    // is kept, not just the one bit. Scopes that overlap therefore have to end in the reverse
    // order of their making, as objects in one block do.
    SkinOptionScope(uint32_t option, bool on) : previous_(changeSkinOption(option, on)) {}
    // The old word goes back even when a failed ASSERT leaves the test early, so the options of
    // one test do not reach the next.
    ~SkinOptionScope() { setSkinOptions(previous_); }

private:
    uint32_t previous_;
};

// A file system in which every file exists and each stream opened is released when closed.
class EveryFileFiles : public FFileSystem
{
public:
    // No copy is offered: whoever asks for one gets null and has to share the object by reference.
    CmObject* clone() const override { return nullptr; }
    // The file system keeps no list of what it opened. The reference that openStream made with new
    // belongs to the caller until it comes back here, so a stream must be closed once and not
    // touched afterwards. A null stream answers false.
    bool closeStream(FStream* stream) override
    {
        if (stream)
            stream->release();
        return stream != nullptr;
    }
    // The path is not looked at, so a load gets past its check for the file and goes on to
    // openStream, where the case under test begins.
    bool exists(FPath*) override { return true; }

protected:
    // The destructor is protected, so such an object cannot stand on the stack. It is made with
    // new, held through IPtr::adopt and ends with its last release.
    ~EveryFileFiles() override = default;
};

// A file system whose every file is one zlib-compressed text, opened as a decompressing stream
// that declares the given size (as a resource archive opens its compressed entries).
class CompressedFiles : public EveryFileFiles
{
public:
    // The text is compressed once, here, and each later open serves the same bytes. The declared
    // size is kept apart from the real one and is not compared with it, so a test can declare a
    // size that does not fit the data.
    CompressedFiles(const std::string& text, int64_t declaredSize) : declaredSize_(declaredSize)
    {
        // compressBound gives the largest size the compressed data can take, so compress2 cannot
        // run out of room. It then writes the real length into the same variable.
        uLongf size = compressBound(uLong(text.size()));
        packed_.resize(size);
        EXPECT_EQ(compress2(packed_.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 6),
                  Z_OK);
        // Cuts the buffer to the length that compress2 reported. Without this the stream would
        // carry zero bytes after the end of the compressed data.
        packed_.resize(size);
    }

    // Each open builds a new chain of memory stream, engine and decompressing stream, so two opens
    // do not share a reading position. The local references to the inner stream and the engine end
    // with the function; the returned stream has to hold both itself.
    FStream* openStream(FPath*, int32_t, int32_t*) override
    {
        IPtr<FMemoryStream> inner = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        inner->writeRaw(packed_.data(), int64_t(packed_.size()));
        // Writing leaves the position at the end of the data, so it goes back to the start before
        // the decompressor begins to read.
        inner->seek(0, FStreamer::kSeekSet);
        IPtr<FCompressionEngine> engine = IPtr<FCompressionEngine>::adopt(new ZLib::ZLibEngine);
        auto* stream = new FCompressionStream(inner.get(), engine.get());
        // This is where the declared size reaches the stream. An EXPECT is used because an ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(stream->beginDecompress(declaredSize_));
        return stream;
    }

private:
    ~CompressedFiles() override = default;

    std::vector<Bytef> packed_;
    int64_t declaredSize_;
};

// A file system whose every file is one text of its full size, of which a read delivers only
// the first readable bytes (as a file cut short while it is read).
class CutFiles : public EveryFileFiles
{
public:
    // The readable count must lie between 0 and the size of the text, since openStream hands that
    // many bytes of the text to writeRaw.
    CutFiles(const std::string& text, int64_t readable) : text_(text), readable_(readable) {}

    // The stream holds just the readable bytes and then ends normally, without an error. That the
    // file was cut shows only in the comparison with getFileSize.
    FStream* openStream(FPath*, int32_t, int32_t*) override
    {
        auto* stream = new FMemoryStream;
        stream->writeRaw(text_.data(), readable_);
        stream->seek(0, FStreamer::kSeekSet);
        return stream;
    }
    // Answers the size of the whole text whatever openStream delivers; the gap between the two is
    // what makes the file a cut one.
    int64_t getFileSize(FPath*) override { return int64_t(text_.size()); }

private:
    ~CutFiles() override = default;

    std::string text_;
    int64_t readable_;
};

// Gives a text as UTF-8 for comparison with plain literals. The conversion changes the string it
// is called on, so it works on a copy and leaves the argument alone.
std::string textOf(const ConstString& text)
{
    String copy(text);
    copy.toMultiByte(kCodePageUtf8);
    // A std::string must not be built from a null pointer, so a text without 8-bit characters
    // becomes the empty string.
    return copy.text8() ? copy.text8() : "";
}

} // namespace

// The fixture gives each test a new folder and a new, empty description in it. Whatever lives
// outside the two, such as the global wizard, the named cursors, the preset pool and the writing
// mode, is shared by the whole process, and the tests that change it have to put it back or use
// names of their own.
class Description : public ::testing::Test
{
protected:
    // Adds an element to a section of the description and answers the new node. The answer has the
    // general node type, so a test that needs the methods of a bitmap or font node casts it.
    FTagNode* add(int32_t section, const char* tag, AttributeTexts attributes)
    {
        return SkinFolder::add(*description_, section, tag, attributes);
    }
    // Writes the description's XML with the writing mode and answers the text.
    std::string xmlOf(UIDescription& description, int32_t mode)
    {
        // The writing mode is static and so holds for all descriptions. It is saved first and put
        // back after the writing, which is why the check between the two is an EXPECT: the
        // function runs on to the restoring line when the writing fails.
        const int32_t previous = UIDescription::getWritingMode();
        UIDescription::setWritingMode(mode);
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        IPtr<FXmlWriter> writer = IPtr<FXmlWriter>::adopt(new FXmlWriter(stream.get()));
        EXPECT_TRUE(description.writeXml(*writer, nullptr));
        UIDescription::setWritingMode(previous);
        // The size is passed along because the stream's data is raw bytes and need not end with a
        // zero.
        return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    }

    // Has to be declared before description_, whose initializer asks it for the description;
    // members are initialized in the order of their declaration.
    SkinFolder folder_;
    // Borrowed from the folder, so the tests neither release it nor use it beyond the fixture's
    // life.
    UIDescription* description_ = folder_.description();
};

// The root points back at its description. Nodes further down answer their description too once
// they are appended, as the tests of the sections and of merging check.
TEST_F(Description, AnswersItsClassAndOwnsItsRoot)
{
    EXPECT_STREQ(description_->className(), "UIDescription");
    EXPECT_TRUE(description_->isTypeOf("CmObject"));
    ASSERT_NE(description_->getRoot(), nullptr);
    EXPECT_EQ(description_->getRoot()->getDescription(), description_);
}

// A section comes into being when getRootSection first asks for its kind, and later calls answer
// the same node. Each of the six kinds is asked for twice, yet the root ends with 6 children and
// not 12.
TEST_F(Description, SectionsAreMadeOnceWhenFirstAskedFor)
{
    FSkinNode* root = description_->getRoot();
    EXPECT_EQ(root->countChildren(), 0);
    const int32_t kinds[] = {kTagHeader, kTagResources, kTagScheme, kTagTemplates, kTagScripts, kTagDefinitions};
    for (int32_t kind : kinds) {
        FTagNode* section = description_->getRootSection(kind);
        ASSERT_NE(section, nullptr) << kind;
        EXPECT_EQ(section->getKind(), kind);
        EXPECT_EQ(section->getParent(), root);
        EXPECT_EQ(description_->getRootSection(kind), section);
        // The new element is told nothing about the description. Appending it to a section is
        // enough for it to answer the right one.
        FTagNode* inside = makeElement("info", {{"name", "x"}});
        section->appendChild(inside);
        EXPECT_EQ(inside->getDescription(), description_);
    }
    EXPECT_EQ(root->countChildren(), 6);
}

// The question must not change the description: after it the root still has 0 children, whereas
// getRootSection would have made the section. A scheme section that exists but is empty answers
// false as well.
TEST_F(Description, HasSchemeItemsDoesNotLookForTheSection)
{
    EXPECT_FALSE(description_->hasSchemeItems());
    EXPECT_EQ(description_->getRoot()->countChildren(), 0);
    FTagNode* scheme = description_->getRootSection(kTagScheme);
    EXPECT_FALSE(description_->hasSchemeItems());
    scheme->appendChild(makeElement("color", {{"name", "text"}, {"value", "#102030"}}));
    EXPECT_TRUE(description_->hasSchemeItems());
}

// With the sorted lookup off, the children are searched in document order and the search ends at
// the first one with the name. For "Panel" that is a "view", so the answer is null although a
// template of that name follows. Names are compared with their case, and a null name answers null.
TEST_F(Description, FindTemplateAnswersOnlyATemplateOfTheFirstName)
{
    // The option is chosen before the first element is added because it also decides the order in
    // which the children are kept, and this test depends on document order.
    SkinOptionScope scan(kSkinSortedLookup, false);
    add(kTagTemplates, "view", {{"name", "Panel"}});
    add(kTagTemplates, "template", {{"name", "Panel"}});
    FTagNode* dialog = add(kTagTemplates, "template", {{"name", "Dialog"}});
    EXPECT_EQ(description_->findTemplate("Panel"), nullptr);
    EXPECT_EQ(description_->findTemplate("Dialog"), dialog);
    EXPECT_EQ(description_->findTemplate("dialog"), nullptr);
    EXPECT_EQ(description_->findTemplate(nullptr), nullptr);
}

// The names go in unsorted. In name order they are Arrange, Browser, Editor, Mixer, Transport, so
// looking up the five covers the first, the middle and the last place of the order.
TEST_F(Description, FindTemplateWithSortedLookup)
{
    SkinOptionScope sorted(kSkinSortedLookup, true);
    const char* names[] = {"Mixer", "Arrange", "Transport", "Browser", "Editor"};
    for (const char* name : names)
        add(kTagTemplates, "template", {{"name", name}});
    for (const char* name : names) {
        FTagNode* found = description_->findTemplate(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(textOf(found->getName()), name);
    }
    // "Missing" would stand between "Editor" and "Mixer", so the search ends without a match
    // inside the list and not past one of its ends.
    EXPECT_EQ(description_->findTemplate("Missing"), nullptr);
}

// A null name, an empty name and a name in the wrong case answer null and do no harm to the lookup
// that follows.
TEST_F(Description, GetBitmapAnswersNullForEmptyOrUnknownNames)
{
    folder_.writePng("a.png", 2, 2, 0xABCDEF);
    add(kTagResources, "bitmap", {{"name", "a"}, {"path", "a.png"}});
    EXPECT_EQ(description_->getBitmap(nullptr), nullptr);
    EXPECT_EQ(description_->getBitmap(""), nullptr);
    EXPECT_EQ(description_->getBitmap("A"), nullptr);
    UBitmap* bitmap = description_->getBitmap("a");
    ASSERT_NE(bitmap, nullptr);
    // The two lookups stop at different things: findResource answers the element in the section,
    // while findBitmap answers the bitmap that getBitmap has already made from it.
    EXPECT_EQ(description_->findResource("a"), description_->getRootSection(kTagResources)->getChild(0));
    EXPECT_EQ(description_->findBitmap("a"), bitmap);
}

// The places in a collection count the bitmaps made, not the child elements. The first child has
// no file, so "on" is at 0 and "off" at 1. The pictures are 4 and 5 wide so that the width tells
// which one stands where.
TEST_F(Description, BitmapCollectionSkipsChildrenWhoseBitmapIsMissing)
{
    folder_.writePng("on.png", 4, 4, 0x00FF00);
    folder_.writePng("off.png", 5, 5, 0xFF0000);
    FTagNode* node = add(kTagResources, "bitmapcollection", {{"name", "lamp"}});
    node->appendChild(makeElement("bitmap", {{"name", "missing"}, {"path", "missing.png"}}));
    node->appendChild(makeElement("bitmap", {{"name", "on"}, {"path", "on.png"}}));
    node->appendChild(makeElement("bitmap", {{"name", "off"}, {"path", "off.png"}}));
    UBitmapCollection* collection = description_->getBitmapCollection("lamp");
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->count(), 2);
    EXPECT_EQ(collection->at(0)->getWidth(), 4);
    EXPECT_EQ(collection->at(1)->getWidth(), 5);
    EXPECT_EQ(collection->find("off"), collection->at(1));
    // A new collection starts with its first bitmap as the current one, which here is the second
    // child element.
    EXPECT_EQ(collection->getCurrent(), collection->at(0));
    EXPECT_EQ(description_->getBitmapCollection("lamp"), collection);
    EXPECT_EQ(description_->findBitmapCollection("lamp"), collection);
}

// A failure is not remembered. The first request finds no file for the one child and answers null;
// once the file is there, the same element gives a collection of 1.
TEST_F(Description, BitmapCollectionWithoutBitmapsIsTriedAgain)
{
    FTagNode* node = add(kTagResources, "bitmapcollection", {{"name", "later"}});
    node->appendChild(makeElement("bitmap", {{"name", "b"}, {"path", "b.png"}}));
    EXPECT_EQ(description_->getBitmapCollection("later"), nullptr);
    folder_.writePng("b.png", 3, 3, 0x0000FF);
    UBitmapCollection* collection = description_->getBitmapCollection("later");
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->count(), 1);
    EXPECT_EQ(description_->getBitmapCollection("nothing"), nullptr);
}

// The picture of 200 by 60 has 10 columns, which makes cells 200 / 10 = 20 wide. The 26 capitals
// fill three rows, so the cells are 60 / 3 = 20 high, and Z, the last capital, has index 25.
TEST_F(Description, BitmapFontIsMadeOnceOverItsBitmapWithWidthsAndFallback)
{
    folder_.writePng("glyphs.png", 200, 60, 0x808080);
    add(kTagResources, "bitmap", {{"name", "glyphs"}, {"path", "glyphs.png"}});
    add(kTagResources, "bitmapfont",
        {{"name", "caps"}, {"bitmap", "glyphs"}, {"chars", "capitals"}, {"columns", "10"},
         {"charwidth", "I=0.5;M=26;"}, {"fallback", "face:Arial"}});
    add(kTagResources, "bitmapfont", {{"name", "plain"}, {"bitmap", "glyphs"}, {"columns", "10"}, {"givenwidth", "7"}});
    EXPECT_EQ(description_->getBitmapFont(nullptr), nullptr);
    // The name exists but belongs to a bitmap element, so the lookup of fonts passes it by.
    EXPECT_EQ(description_->getBitmapFont("glyphs"), nullptr);
    UBitmapFont* font = description_->getBitmapFont("caps");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getBitmap(), description_->getBitmap("glyphs"));
    EXPECT_EQ(font->getCellWidth(), 20);
    EXPECT_EQ(font->getCellHeight(), 20);
    EXPECT_EQ(font->getCellIndex(u'Z'), 25);
    // The width list reads a fraction as a share of the cell, so I=0.5 gives 20 * 0.5 = 10, while
    // M=26 is taken as it stands and may exceed the cell. A is not in the list and has the cell's
    // width of 20.
    EXPECT_EQ(font->getCharWidth(u'I'), 10);
    EXPECT_EQ(font->getCharWidth(u'M'), 26);
    EXPECT_EQ(font->getCharWidth(u'A'), 20);
    EXPECT_NE(font->getFallback(), nullptr);
    EXPECT_EQ(description_->getBitmapFont("caps"), font);

    // Without a "fallback" text the font still hands texts it cannot map to a default font.
    UBitmapFont* plain = description_->getBitmapFont("plain");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain->getFallback(), nullptr);
    EXPECT_EQ(plain->getFallback()->size, UFont().size);
    EXPECT_EQ(plain->getFallback()->face.compare(UFont().face), 0);
    // The euro sign has no cell, so its width is the one measured with the fallback font; a layout
    // built on getTextWidth then agrees with what the fallback draws.
    EXPECT_EQ(plain->getTextWidth(u"\u20AC"), getStringWidthWithFont(*plain->getFallback(), u"\u20AC"));
    // This font lists no characters, so not even A has a cell. Its width comes from "givenwidth",
    // which serves the characters without a width of their own.
    EXPECT_EQ(plain->getCharWidth(u'A'), 7);
    EXPECT_EQ(plain->getCellIndex(u'A'), UBitmapFont::kNoCell);
}

// As with collections, a null answer is not kept: the font is made as soon as its bitmap can be.
// The ten digits in 5 columns take two rows, so the picture of 50 by 40 gives cells of 10 by 20.
TEST_F(Description, BitmapFontWithoutItsBitmapIsTriedAgain)
{
    add(kTagResources, "bitmap", {{"name", "later"}, {"path", "later.png"}});
    add(kTagResources, "bitmapfont", {{"name", "digits"}, {"bitmap", "later"}, {"chars", "0123456789"}, {"columns", "5"}});
    EXPECT_EQ(description_->getBitmapFont("digits"), nullptr);
    folder_.writePng("later.png", 50, 40, 0x00FF00);
    UBitmapFont* font = description_->getBitmapFont("digits");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getCellWidth(), 10);
    EXPECT_EQ(font->getCellHeight(), 20);
    EXPECT_EQ(font->getCellIndex(u'7'), 7);
}

// A font is normally made when first asked for, and the node holds none until then. Loading the
// resources makes it in advance, without a getBitmapFont call.
TEST_F(Description, LoadingResourcesMakesTheBitmapFonts)
{
    folder_.writePng("glyphs.png", 200, 60, 0x808080);
    add(kTagResources, "bitmap", {{"name", "glyphs"}, {"path", "glyphs.png"}});
    FTagNode* element = add(kTagResources, "bitmapfont", {{"name", "caps"}, {"bitmap", "glyphs"}, {"chars", "capitals"}});
    // Checks the state before loadResources. Without it the test would also pass if adding the
    // element had made the font.
    ASSERT_EQ(static_cast<FBitmapFontNode*>(element)->getFont(), nullptr);
    description_->loadResources();
    EXPECT_NE(static_cast<FBitmapFontNode*>(element)->getFont(), nullptr);
}

// A font reference holds a name and follows the current skin. It has no font while the wizard has
// no description, and finds the skin's own one after the description is set and the dependents are
// notified.
TEST_F(Description, BitmapFontReferenceFollowsTheSkin)
{
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    UIDescription* previous = wizard->getDescription();
    // Replacing the description may drop the wizard's reference, so the test holds one of its own
    // until the old description is back in place. The release at the end is its counterpart.
    if (previous)
        previous->addRef();
    folder_.writePng("glyphs.png", 200, 60, 0x808080);
    add(kTagResources, "bitmap", {{"name", "glyphs"}, {"path", "glyphs.png"}});
    add(kTagResources, "bitmapfont", {{"name", "caps"}, {"bitmap", "glyphs"}, {"chars", "capitals"}});
    wizard->setDescription(nullptr);
    wizard->notifySkinDependents();
    {
        UBitmapFontReference reference("caps");
        EXPECT_EQ(reference.getFont(), nullptr);
        wizard->setDescription(description_);
        wizard->notifySkinDependents();
        EXPECT_EQ(reference.getFont(), description_->getBitmapFont("caps"));
        EXPECT_NE(reference.getFont(), nullptr);
        // A name the skin does not know leaves the reference without a font, even though a skin is
        // set.
        UBitmapFontReference other("other");
        EXPECT_EQ(other.getFont(), nullptr);
    }
    wizard->setDescription(previous);
    if (previous)
        previous->release();
}

// The conditions are tested when the collection is made. With "Test:Wide" undefined, "wide" drops
// out and "NOT Test:Wide" lets "narrow" in, so 2 of the 3 properties remain, in their document
// order.
TEST_F(Description, PropertyCollectionLeavesOutPropertiesWhoseConditionFails)
{
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    // The wizard is shared by the whole process, so the symbol is cleared first and does not
    // depend on what ran before.
    wizard->undefine("Test:Wide");
    FTagNode* node = add(kTagResources, "propertycollection", {{"name", "layout"}});
    node->appendChild(makeElement("property", {{"name", "rows"}, {"value", "4"}}));
    node->appendChild(makeElement("property", {{"name", "wide"}, {"value", "yes"}, {"condition", "Test:Wide"}}));
    node->appendChild(makeElement("property", {{"name", "narrow"}, {"value", "1"}, {"condition", "NOT Test:Wide"}}));
    FTagNode* collection = description_->getPropertyCollection("layout");
    ASSERT_NE(collection, nullptr);
    EXPECT_TRUE(collection->isKind(kTagView));
    ASSERT_EQ(collection->countChildren(), 2);
    EXPECT_EQ(textOf(collection->getChild(0)->getName()), "rows");
    EXPECT_EQ(textOf(collection->getChild(0)->getData()), "4");
    EXPECT_EQ(textOf(collection->getChild(1)->getName()), "narrow");

    wizard->define("Test:Wide");
    // The collection once made is kept: defining the symbol afterwards neither adds "wide" nor
    // removes "narrow", and the pointer stays the same. A change of symbols reaches just the
    // collections made after it.
    EXPECT_EQ(description_->getPropertyCollection("layout"), collection);
    EXPECT_EQ(collection->countChildren(), 2);
    EXPECT_EQ(description_->getPropertyCollection("other"), nullptr);
    wizard->undefine("Test:Wide");
}

// A collection that would be empty is answered as null and not kept, so the conditions are tested
// again at the next request. This differs from a collection with at least one property, whose
// content is settled when it is made.
TEST_F(Description, PropertyCollectionWithNoQualifyingPropertyIsNullAndLookedAtAgain)
{
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    wizard->undefine("Test:Later");
    FTagNode* node = add(kTagResources, "propertycollection", {{"name", "late"}});
    node->appendChild(makeElement("property", {{"name", "x"}, {"value", "1"}, {"condition", "Test:Later"}}));
    EXPECT_EQ(description_->getPropertyCollection("late"), nullptr);

    wizard->define("Test:Later");
    UPropertyCollection* collection = description_->getPropertyCollection("late");
    // Comes before the ASSERT on purpose. A failed ASSERT leaves the test at once, and the symbol
    // would stay defined for the tests after it.
    wizard->undefine("Test:Later");
    ASSERT_NE(collection, nullptr);
    ASSERT_EQ(collection->countChildren(), 1);
    EXPECT_EQ(textOf(collection->getChild(0)->getName()), "x");
}

// Properties of the same name are not merged. Both stay as children in document order, and
// getDescriptionAttribute picks among them by an index that counts from 0, so index 1 answers the
// second value, "2".
TEST_F(Description, PropertyCollectionKeepsDuplicatesInDocumentOrder)
{
    FTagNode* node = add(kTagResources, "propertycollection", {{"name", "twice"}});
    node->appendChild(makeElement("property", {{"name", "a"}, {"value", "1"}}));
    node->appendChild(makeElement("property", {{"name", "a"}, {"value", "2"}}));
    UPropertyCollection* collection = description_->getPropertyCollection("twice");
    ASSERT_NE(collection, nullptr);
    ASSERT_EQ(collection->countChildren(), 2);
    EXPECT_EQ(textOf(collection->getChild(0)->getData()), "1");
    EXPECT_EQ(textOf(collection->getChild(1)->getData()), "2");
    EXPECT_STREQ(getDescriptionAttribute(*collection, "a", 1), "2");
}

// The second argument of isTypeOf says whether base classes count: "FObject" matches with true and
// not with false, while the class's own name matches with false as well. A null name matches
// nothing.
TEST(PropertyCollection, AnswersItsClassNameAndTypeTests)
{
    auto* collection = new UPropertyCollection;
    EXPECT_STREQ(collection->className(), "UPropertyCollection");
    EXPECT_TRUE(collection->isTypeOf("UPropertyCollection", false));
    EXPECT_TRUE(collection->isTypeOf("FObject", true));
    EXPECT_FALSE(collection->isTypeOf("FObject", false));
    EXPECT_FALSE(collection->isTypeOf(nullptr, true));
    EXPECT_EQ(collection->getKind(), kTagView);
    // The new object starts with one reference, the test's own, which the release at the end gives
    // back. Its children go with it.
    EXPECT_EQ(collection->getRefCount(), 1);
    ASSERT_TRUE(collection->addProperty(ConstString("k"), ConstString("v")));
    EXPECT_TRUE(collection->getChild(0)->isKind(kTagProperty));
    EXPECT_EQ(collection->getChild(0)->getParent(), collection);
    collection->release();
}

// setColor makes the entry on its first use and changes that same entry on the second, so the
// scheme section keeps 1 child. An entry added each time would leave the old colour to be found
// first.
TEST_F(Description, ColorsAreSetAndFoundInTheSchemeSection)
{
    UColor out(int32_t(0));
    EXPECT_FALSE(description_->getColor("dialogback", out));
    // The casts pick the constructor that takes 16-bit channels, so 0x1200 is set and read back as
    // it is and not as an 8-bit value.
    description_->setColor("dialogback", UColor(uint16_t(0x1200), uint16_t(0x3400), uint16_t(0x5600)));
    FTagNode* scheme = description_->getRootSection(kTagScheme);
    ASSERT_EQ(scheme->countChildren(), 1);
    EXPECT_EQ(scheme->getChild(0)->getKind(), kTagColor);
    ASSERT_TRUE(description_->getColor("dialogback", out));
    EXPECT_EQ(out.red, 0x1200);
    EXPECT_EQ(out.green, 0x3400);
    EXPECT_EQ(out.blue, 0x5600);
    description_->setColor("dialogback", UColor(uint16_t(0xFF00), uint16_t(0), uint16_t(0)));
    EXPECT_EQ(scheme->countChildren(), 1);
    ASSERT_TRUE(description_->getColor("dialogback", out));
    EXPECT_EQ(out.red, 0xFF00);
}

// Where a name is defined twice, the first definition counts: 24 and not 30. Merging relies on
// this to let a description's own values win over those of an include.
TEST_F(Description, IntegerOfANameDefinedTwiceIsTheFirst)
{
    add(kTagDefinitions, "define", {{"name", "trackRowHeight"}, {"value", "24"}});
    add(kTagDefinitions, "define", {{"name", "trackRowHeight"}, {"value", "30"}});
    int32_t value = -1;
    ASSERT_TRUE(description_->getInteger("trackRowHeight", value));
    EXPECT_EQ(value, 24);
    // The variable is reset to a value no definition holds, to show that a failed lookup leaves it
    // untouched. A caller can put its default there before asking.
    value = -1;
    EXPECT_FALSE(description_->getInteger("MediaTypeRowHeight", value));
    EXPECT_EQ(value, -1);
}

// No info entry is called "Preview-Bitmap", so getInfo goes on to the header's bitmap of that name
// and answers its path. The path comes back with a backslash where the attribute had a slash.
TEST_F(Description, InfoFallsBackToTheHeaderBitmapPath)
{
    add(kTagHeader, "info", {{"name", "Skin-Name"}, {"value", "Night"}});
    add(kTagHeader, "bitmap", {{"name", "Preview-Bitmap"}, {"path", "pictures/preview.png"}});
    String text;
    ASSERT_TRUE(description_->getInfo("Skin-Name", text));
    EXPECT_EQ(textOf(text), "Night");
    ASSERT_TRUE(description_->getInfo("Preview-Bitmap", text));
    EXPECT_EQ(textOf(text), "pictures\\preview.png");
    EXPECT_FALSE(description_->getInfo("Author", text));

    // The last argument says whether a missing entry may be made. With false an unknown name
    // answers false and leaves no entry behind, while an existing entry, as "Skin-Name" below, is
    // changed all the same.
    EXPECT_FALSE(description_->setInfo("Author", ConstString("Someone"), false));
    EXPECT_EQ(description_->findInfo("Author"), nullptr);
    EXPECT_TRUE(description_->setInfo("Author", ConstString("Someone"), true));
    ASSERT_TRUE(description_->getInfo("Author", text));
    EXPECT_EQ(textOf(text), "Someone");
    EXPECT_TRUE(description_->setInfo("Skin-Name", ConstString("Day"), false));
    ASSERT_TRUE(description_->getInfo("Skin-Name", text));
    EXPECT_EQ(textOf(text), "Day");
}

// The preview is found by the name "Preview-Bitmap" in the header, not in the resources, and is
// null while the header has no such element. The width of 7 shows that the file itself was read.
TEST_F(Description, PreviewBitmapIsTheHeaderBitmap)
{
    EXPECT_EQ(description_->getPreviewBitmap(), nullptr);
    folder_.writePng("preview.png", 7, 3, 0x777777);
    add(kTagHeader, "bitmap", {{"name", "Preview-Bitmap"}, {"path", "preview.png"}});
    UBitmap* preview = description_->getPreviewBitmap();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getWidth(), 7);
}

// Loading goes through the plain bitmaps and the collections. A bitmap marked "temporary" is not
// held afterwards, so its node is empty again, but the element stays and a later request makes the
// bitmap once more.
TEST_F(Description, LoadResourcesMakesEverythingAndLetsTemporaryBitmapsGo)
{
    folder_.writePng("keep.png", 2, 2, 0x111111);
    folder_.writePng("once.png", 2, 2, 0x222222);
    auto* keep = static_cast<FBitmapNode*>(add(kTagResources, "bitmap", {{"name", "keep"}, {"path", "keep.png"}}));
    auto* once = static_cast<FBitmapNode*>(
        add(kTagResources, "bitmap", {{"name", "once"}, {"path", "once.png"}, {"data", "temporary"}}));
    auto* collection = static_cast<FBitmapCollectionNode*>(add(kTagResources, "bitmapcollection", {{"name", "c"}}));
    collection->appendChild(makeElement("bitmap", {{"name", "x"}, {"path", "keep.png"}}));
    description_->loadResources();
    EXPECT_NE(keep->getBitmap(), nullptr);
    EXPECT_EQ(once->getBitmap(), nullptr);
    EXPECT_NE(collection->getCollection(), nullptr);
    EXPECT_NE(description_->getBitmap("once"), nullptr);
    EXPECT_NE(once->getBitmap(), nullptr);
}

// After detaching, the reference that the node held belongs to the caller and the node is empty.
// The element itself stays in the resources. A bitmap that no node holds, or null, answers false
// and changes nothing.
TEST_F(Description, DetachBitmapHandsTheReferenceOver)
{
    folder_.writePng("a.png", 2, 2, 0x010203);
    add(kTagResources, "bitmap", {{"name", "a"}, {"path", "a.png"}});
    UBitmap* bitmap = description_->getBitmap("a");
    ASSERT_NE(bitmap, nullptr);
    UDIBitmap other(Point(1, 1), 32);
    EXPECT_FALSE(description_->detachBitmap(&other));
    EXPECT_FALSE(description_->detachBitmap(nullptr));
    ASSERT_TRUE(description_->detachBitmap(bitmap));
    EXPECT_EQ(static_cast<FBitmapNode*>(description_->findResource("a"))->getBitmap(), nullptr);
    // A count of 0 shows that the caller had the last reference: neither the node nor the
    // description kept one.
    EXPECT_EQ(bitmap->release(), 0u);
}

// The lookup falls back to the process's named cursors just when the skin has no element of that
// name. An element whose file is missing answers null and hides the named "cross", so a faulty
// skin does not pass unnoticed.
TEST_F(Description, CursorWithoutAResourceIsTheNamedCursor)
{
    EXPECT_EQ(description_->getCursor("cross"), UCursor::getNamed("cross"));
    EXPECT_NE(description_->getCursor("cross"), nullptr);
    add(kTagResources, "cursor", {{"name", "cross"}, {"path", "cross.cur"}});
    EXPECT_EQ(description_->getCursor("cross"), nullptr);
    EXPECT_EQ(description_->getCursor("no such cursor"), nullptr);
}

// The content of the file decides what is made, not its extension: icon.cur holds an icon and
// gives no cursor, and a PNG file gives a picture cursor. The names start with "skintest-" because
// cursors are registered for the whole process.
TEST_F(Description, CursorResourceGivesTheCursorOfItsFileRegisteredUnderItsName)
{
    const std::vector<uint8_t> cursorBytes = cursortest::cursorFile({{16, 16, 1, 1}, {32, 32, 7, 8}});
    folder_.writeText("pen.cur", std::string(cursorBytes.begin(), cursorBytes.end()));
    const std::vector<uint8_t> iconBytes = cursortest::cursorFile({{32, 32, 0, 0}}, 1);
    folder_.writeText("icon.cur", std::string(iconBytes.begin(), iconBytes.end()));
    folder_.writePng("grab.png", 4, 4, 0x102030);
    // The hot spot of 3,3 is there to be ignored: a cursor file brings its own, and the test
    // expects 7,8 from the larger of the two entries.
    add(kTagResources, "cursor", {{"name", "skintest-pen"}, {"path", "pen.cur"}, {"hotspot", "3,3"}});
    add(kTagResources, "cursor", {{"name", "skintest-grab"}, {"path", "grab.png"}, {"hotspot", "1,2"}});
    add(kTagResources, "cursor", {{"name", "skintest-icon"}, {"path", "icon.cur"}});

    UCursor* pen = description_->getCursor("skintest-pen");
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(description_->getCursor("skintest-pen"), pen) << "made once and kept";
    EXPECT_EQ(UCursor::getNamed("skintest-pen"), pen) << "registered under its name";
    const OsCursor* penNative = cursortest::nativeOf(pen);
    ASSERT_NE(penNative, nullptr);
    EXPECT_EQ(penNative->shape().type, OsCursorShape::Type::monochrome);
    EXPECT_EQ(penNative->shape().hotSpot, Point(7, 8)) << "the file's own hot spot, of its 32 x 32 entry";

    UCursor* grab = description_->getCursor("skintest-grab");
    ASSERT_NE(grab, nullptr);
    const OsCursor* grabNative = cursortest::nativeOf(grab);
    ASSERT_NE(grabNative, nullptr);
    EXPECT_EQ(grabNative->shape().type, OsCursorShape::Type::picture);
    EXPECT_EQ(grabNative->shape().width, 4);
    EXPECT_EQ(grabNative->shape().hotSpot, Point(1, 2)) << "a picture takes the element's hot spot";

    EXPECT_EQ(description_->getCursor("skintest-icon"), nullptr) << "an icon file is no cursor";
    EXPECT_EQ(UCursor::getNamed("skintest-icon"), nullptr);
}

// The cursors are registered by loading the skin, without a getCursor call, and both the scheme
// and the resources are gone through. The test uses a wizard of its own, so the global one keeps
// its skin.
TEST_F(Description, LoadedSkinRegistersItsSchemeAndResourceCursorsUnderTheirNames)
{
    skintest::SkinOptionsScope options(kSkinIncludes | kSkinSortedLookup);
    folder_.writePng("pencil.png", 4, 4, 0x102030);
    folder_.writePng("wand.png", 6, 6, 0x302010);
    // A picture's signature followed by what no picture holds.
    folder_.writeText("damaged.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not a picture");
    folder_.writeText("earlier.xml", R"(<skin><resources><cursor name="skintest-kept" path="pencil.png"/></resources></skin>)");
    folder_.writeText("skin.xml", R"(<skin><scheme><cursor name="skintest-wand" path="wand.png" hotspot="2,3"/></scheme>
        <resources><cursor name="skintest-pencil" path="pencil.png" hotspot="0,0"/>
        <cursor name="skintest-damaged" path="damaged.png"/>
        <cursor name="skintest-kept" path="damaged.png" hotspot="1,1"/></resources></skin>)");
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    // This skin comes first so that "skintest-kept" is already registered when the second skin
    // names the same cursor with a damaged file.
    ASSERT_TRUE(wizard->loadSkin(*folder_.temp().path("earlier.xml"))) << wizard->getValidationMessage().text8();
    ASSERT_NE(UCursor::getNamed("skintest-kept"), nullptr);
    ASSERT_TRUE(wizard->loadSkin(*folder_.temp().path("skin.xml"))) << wizard->getValidationMessage().text8();
    // A name whose cursor does not load in the later skin keeps the earlier skin's cursor.
    const struct {
        const char* name;
        int32_t width;
        Point hotSpot;
    } cases[] = {{"skintest-pencil", 4, Point(0, 0)}, {"skintest-wand", 6, Point(2, 3)}, {"skintest-kept", 4, Point(0, 0)}};
    for (const auto& c : cases) {
        const OsCursor* native = cursortest::nativeOf(UCursor::getNamed(c.name));
        ASSERT_NE(native, nullptr) << c.name;
        EXPECT_EQ(native->shape().type, OsCursorShape::Type::picture) << c.name;
        EXPECT_EQ(native->shape().width, c.width) << c.name;
        EXPECT_EQ(native->shape().hotSpot, c.hotSpot) << c.name;
    }
    EXPECT_EQ(UCursor::getNamed("skintest-damaged"), nullptr) << "a cursor whose file is damaged is not registered";
}

// Of the four includes two count: a.xml has no condition and b.xml has one that holds. The
// condition of c.xml fails, and the last has no file. The paths are collected as written, with
// backslashes, and are not yet joined to a folder.
TEST_F(Description, IncludesAndTranslationFilesAreCollectedByCondition)
{
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    wizard->define("Test:IncludeOn");
    add(kTagHeader, "include", {{"file", "parts/a.xml"}});
    add(kTagHeader, "include", {{"file", "b.xml"}, {"condition", "Test:IncludeOn"}});
    add(kTagHeader, "include", {{"file", "c.xml"}, {"condition", "NOT Test:IncludeOn"}});
    add(kTagHeader, "include", {{"condition", "Test:IncludeOn"}});
    add(kTagHeader, "translations", {{"file", "lang/de.xml"}});
    std::vector<IPtr<FPath>> includes;
    EXPECT_EQ(description_->collectIncludes(includes), 2);
    String text;
    includes[0]->getFullPath(text);
    EXPECT_EQ(textOf(text), "parts\\a.xml");
    includes[1]->getFullPath(text);
    EXPECT_EQ(textOf(text), "b.xml");
    std::vector<IPtr<FPath>> translations;
    // Translation files have their own element and their own list, so the includes above do not
    // turn up here.
    EXPECT_EQ(description_->collectTranslationFiles(translations), 1);
    translations[0]->getFullPath(text);
    EXPECT_EQ(textOf(text), "lang\\de.xml");
    wizard->undefine("Test:IncludeOn");
}

// The first case ends the file right after the complete entry for "Mixer". A reader that kept what
// it had parsed would translate that one word; the test expects neither word translated, and both
// when the whole file is read.
TEST_F(Description, ATranslationFileReadOnlyInPartTranslatesNothing)
{
    const std::string first = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Translation><StringTable>"
                              "<String Key=\"Mixer\"><zq>Mischpult</zq></String>";
    const std::string xml = first + "<String Key=\"Track\"><zq>Spur</zq></String></StringTable></Translation>\r\n";
    // The process translator is changed for good here: a run of its own for each case.
    for (const int64_t readable : {int64_t(first.size()), int64_t(xml.size())}) {
        SCOPED_TRACE(readable);
        runInFreshProcess([&] {
            // A damaged file is told in an alert; here the alert is counted.
            static int32_t alerts = 0;
            setTranslationAlert([](const char16_t*) { ++alerts; });
            UTranslator::instance().initFromFile("zq", nullptr);
            // "zq" appears as the language in initFromFile and as the tag around the translated
            // words, and the two have to match for a text to be found.
            add(kTagHeader, "translations", {{"file", "lang.xml"}});
            IPtr<FFileSystem> files = IPtr<FFileSystem>::adopt(new CutFiles(xml, readable));
            description_->setFileSystem(files.get(), nullptr);
            description_->loadTranslations();
            // The cut case must leave the keys as they are, since translateText answers the text
            // it was given when it has no translation.
            const bool whole = readable == int64_t(xml.size());
            EXPECT_EQ(std::u16string(UTranslator::translateText(u"Mixer")), whole ? u"Mischpult" : u"Mixer");
            EXPECT_EQ(std::u16string(UTranslator::translateText(u"Track")), whole ? u"Spur" : u"Track");
            EXPECT_EQ(alerts, 0) << "a file read in part is left out as a missing one is";
        });
    }
}

// The own entries come first and those of the other follow, with duplicates kept. So 1 + 2
// templates make 3, "Shared" is still "mine" and "n" is still 1, although both versions are there.
TEST_F(Description, MergeMovesEntriesAndReleasesTheOther)
{
    SkinOptionScope scan(kSkinSortedLookup, false);
    add(kTagTemplates, "template", {{"name", "Shared"}, {"data", "mine"}});
    add(kTagDefinitions, "define", {{"name", "n"}, {"value", "1"}});
    UIDescription* other = new UIDescription;
    SkinFolder::add(*other, kTagTemplates, "template", {{"name", "Shared"}, {"data", "theirs"}});
    SkinFolder::add(*other, kTagTemplates, "template", {{"name", "Extra"}});
    SkinFolder::add(*other, kTagResources, "bitmap", {{"name", "theirs"}, {"path", "t.png"}});
    SkinFolder::add(*other, kTagDefinitions, "define", {{"name", "n"}, {"value", "2"}});
    SkinFolder::add(*other, kTagScheme, "color", {{"name", "text"}, {"value", "#FFFFFF"}});
    SkinFolder::add(*other, kTagHeader, "info", {{"name", "Author"}, {"value", "them"}});
    SkinFolder::add(*other, kTagScripts, "script", {{"name", "onPress"}});
    // merge takes over the caller's reference. The extra one keeps the other description alive for
    // the check, and its release answers 0, which shows that merge gave up the reference it was
    // handed.
    other->addRef();
    description_->merge(other);
    EXPECT_EQ(other->release(), 0u);

    EXPECT_EQ(description_->getRootSection(kTagTemplates)->countChildren(), 3);
    EXPECT_EQ(textOf(description_->findTemplate("Shared")->getData()), "mine");
    ASSERT_NE(description_->findTemplate("Extra"), nullptr);
    // A moved node answers the new description. This matters because the other one is gone after
    // the merge and must not be reached through its former nodes.
    EXPECT_EQ(description_->findTemplate("Extra")->getDescription(), description_);
    EXPECT_NE(description_->findResource("theirs"), nullptr);
    int32_t value = 0;
    ASSERT_TRUE(description_->getInteger("n", value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(description_->getRootSection(kTagDefinitions)->countChildren(), 2);
    UColor colour;
    EXPECT_TRUE(description_->getColor("text", colour));
    String author;
    EXPECT_TRUE(description_->getInfo("Author", author));
    // The scripts of the other description come along for the templates that run them.
    FTagNode* script = description_->findScript("onPress");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->getDescription(), description_);
}

// Storing replaces the colours, sizes and fonts of the section and leaves other kinds alone. So
// "old" disappears, although it is no built-in name, while the cursor stays as the one entry
// counted under others.
TEST_F(Description, StoreSchemeWritesOneEntryPerBuiltInName)
{
    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme);
    scheme->initSystemColors();
    scheme->initDefaultFonts();
    // The colour and the metric are changed from their initial values, so that finding them below
    // shows that the values come from this scheme.
    scheme->setColor(UScheme::kListBack, UColor(uint16_t(0x0100), uint16_t(0x0200), uint16_t(0x0300)));
    scheme->setMetric(UScheme::kMargin, 5);
    add(kTagScheme, "color", {{"name", "old"}, {"value", "#000000"}});
    add(kTagScheme, "cursor", {{"name", "pointer"}, {"path", "p.cur"}});
    description_->storeScheme(scheme.get());
    FTagNode* section = description_->getRootSection(kTagScheme);
    int32_t colours = 0, sizes = 0, fonts = 0, others = 0;
    for (int32_t i = 0; i < section->countChildren(); ++i) {
        switch (section->getChild(i)->getKind()) {
        case kTagColor: ++colours; break;
        case kTagSize: ++sizes; break;
        case kTagFont: ++fonts; break;
        default: ++others; break;
        }
    }
    // The counts follow the lists of built-in names in UScheme: 40 colours, 23 metrics and 14
    // fonts, and with the cursor 78 children in the section. Adding a built-in name there means
    // raising the number here.
    EXPECT_EQ(colours, 40);
    EXPECT_EQ(sizes, 23);
    EXPECT_EQ(fonts, 14);
    EXPECT_EQ(others, 1);
    UColor colour;
    EXPECT_FALSE(description_->getColor("old", colour));
    ASSERT_TRUE(description_->getColor("listback", colour));
    EXPECT_EQ(colour.green, 0x0200);
    auto* margin = static_cast<FSizeNode*>(section->findChild("margin", kTagSize, false));
    ASSERT_NE(margin, nullptr);
    EXPECT_EQ(margin->getValue(), 5);
    auto* mono = static_cast<FFontNode*>(section->findChild("monospaced", kTagFont, false));
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(textOf(mono->getFace()), "Courier New");
    EXPECT_EQ(mono->getSize(), 12);
}

// Mode 0 writes the sections without an enclosing tag, mode 1 puts them inside "skin", and mode 2
// also encloses the templates in a section tag. The header has its tag in mode 0 already.
TEST_F(Description, WriteXmlFollowsTheWritingMode)
{
    add(kTagHeader, "info", {{"name", "Skin-Name"}, {"value", "Night"}});
    add(kTagTemplates, "template", {{"name", "Panel"}});
    const std::string plain = xmlOf(*description_, 0);
    EXPECT_EQ(plain.find("<skin"), std::string::npos);
    EXPECT_EQ(plain.find("<templates"), std::string::npos);
    EXPECT_NE(plain.find("<header"), std::string::npos);
    EXPECT_NE(plain.find("Skin-Name"), std::string::npos);
    // "<template" is also the start of "<templates", so this check has meaning only together with
    // the one above that rules out the section tag.
    EXPECT_NE(plain.find("<template"), std::string::npos);

    const std::string enclosed = xmlOf(*description_, 1);
    // Position 0 means that the text opens with the skin tag: no XML declaration and no blank line
    // stands before it.
    EXPECT_EQ(enclosed.find("<skin>"), 0u);
    EXPECT_NE(enclosed.find("</skin>"), std::string::npos);
    EXPECT_EQ(enclosed.find("<templates"), std::string::npos);

    const std::string full = xmlOf(*description_, 2);
    EXPECT_NE(full.find("<templates"), std::string::npos);
    EXPECT_LT(full.find("<templates"), full.find("Panel"));
}

// A round trip through the file: what saveToFile writes, load can read. The path of the bitmap is
// stored with a backslash, although the attribute was given with a slash.
TEST_F(Description, SaveToFileWritesAFileThatLoadsAgain)
{
    add(kTagResources, "bitmap", {{"name", "a"}, {"path", "bitmaps/a.png"}});
    add(kTagDefinitions, "define", {{"name", "rows"}, {"value", "12"}});
    IPtr<FNPath> path = folder_.temp().path("saved.xml");
    ASSERT_TRUE(description_->saveToFile(*path));
    EXPECT_NE(folder_.temp().read("saved.xml").find("bitmaps\\a.png"), std::string::npos);
    // keep takes the loaded description over and passes the pointer on, null included, so the
    // result can be checked in the usual way.
    UIDescription* loaded = folder_.keep(UIDescription::load(folder_.files(), FPath(String(u"saved.xml"), kFile)));
    ASSERT_NE(loaded, nullptr);
    int32_t rows = 0;
    EXPECT_TRUE(loaded->getInteger("rows", rows));
    EXPECT_EQ(rows, 12);
    EXPECT_NE(loaded->findResource("a"), nullptr);
}

// With 500 definitions a write for each line would take more than 500 system calls. The limit of
// 40 leaves room for the blocks and for what else a save does.
TEST_F(Description, SaveToFileWritesTheLinesInBlocks)
{
    for (int32_t i = 0; i < 500; ++i) {
        // The strings are held in variables because the attribute list takes plain pointers, which
        // must stay good until add has returned.
        const std::string name = "n" + std::to_string(i), value = std::to_string(i);
        add(kTagDefinitions, "define", {{"name", name.c_str()}, {"value", value.c_str()}});
    }
    const std::string xml = xmlOf(*description_, UIDescription::getWritingMode());
    ASSERT_GT(xml.size(), 10000u);
    IPtr<FNPath> path = folder_.temp().path("saved.xml");
    // The count is of a second save: a process's first one makes more writes than its file needs.
    ASSERT_TRUE(description_->saveToFile(*path));
    // The counter belongs to the whole process, so the test takes the difference around one save.
    // A negative value means that the system gives no count, and the comparison would say nothing.
    const int64_t before = testing::ioCallsSoFar(testing::IoCalls::kWrites);
    ASSERT_GE(before, 0) << "the system does not count the writes";
    ASSERT_TRUE(description_->saveToFile(*path));
    EXPECT_LE(testing::ioCallsSoFar(testing::IoCalls::kWrites) - before, 40);
    EXPECT_EQ(folder_.temp().read("saved.xml"), xml);
}

// The old file may be replaced only after the new text is complete. At four size limits the save
// must answer false, leave the previous content as it was and leave no additional file in the
// folder.
TEST_F(Description, AFailedSaveAnswersFalseKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    add(kTagDefinitions, "define", {{"name", "rows"}, {"value", "12"}});
    // Inside the "skin" tag the file ends with the closing tag's line.
    const std::string xml = xmlOf(*description_, 1);
    ASSERT_GT(xml.size(), 4u);
    folder_.temp().write("saved.xml", "the previous version");
    IPtr<FNPath> path = folder_.temp().path("saved.xml");
    // Lists the names in the folder, to compare it before and after a save. They are sorted
    // because a directory iterator promises no order.
    const auto entries = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.temp().native()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = entries();
    const int32_t previous = UIDescription::getWritingMode();
    UIDescription::setWritingMode(1);
    // The limit on file size applies to the whole process, so the test runs in one of its own and
    // leaves the others unaffected.
    runInFreshProcess([&] {
        // A full disk: the write stops at the limit, inside the text or at the last line end.
        for (rlim_t limit : {rlim_t(0), rlim_t(xml.size() / 2), rlim_t(xml.size() - 2), rlim_t(xml.size() - 1)}) {
            // Starts as true, so that the check below can pass only if saveToFile really answered
            // false.
            bool saved = true;
            {
                testing::FileSizeLimit full(limit);
                ASSERT_TRUE(full.isSet());
                saved = description_->saveToFile(*path);
            }
            EXPECT_FALSE(saved) << limit;
            EXPECT_EQ(folder_.temp().read("saved.xml"), "the previous version") << limit;
            EXPECT_EQ(entries(), before) << limit;
        }
        // With the limit gone the same path can be saved, which shows that the failures came from
        // the limit and left nothing behind that blocks a later save.
        EXPECT_TRUE(description_->saveToFile(*path));
        EXPECT_EQ(folder_.temp().read("saved.xml"), xml);
    });
    UIDescription::setWritingMode(previous);
}

// An include is looked for beside the file that names it: "parts/more.xml" in skin/skin.xml is
// skin/parts/more.xml. The sum of 3 needs both definitions, 1 from the file and 2 from the
// include, and the path stays that of the main file.
TEST_F(Description, LoadMergesIncludesBesideTheFile)
{
    folder_.makeFolder("skin");
    folder_.makeFolder("skin/parts");
    folder_.writePng("skin/parts/knob.png", 3, 3, 0x445566);
    folder_.writeText("skin/skin.xml",
                      "<skin><header><include file=\"parts/more.xml\"/></header>"
                      "<definitions><define name=\"a\" value=\"1\"/></definitions></skin>");
    folder_.writeText("skin/parts/more.xml",
                      "<skin><resources><bitmap name=\"knob\" path=\"parts/knob.png\"/></resources>"
                      "<definitions><define name=\"b\" value=\"2\"/></definitions></skin>");
    UIDescription* loaded = folder_.keep(UIDescription::load(folder_.files(), FPath(String(u"skin\\skin.xml"), kFile)));
    ASSERT_NE(loaded, nullptr);
    int32_t a = 0, b = 0;
    EXPECT_TRUE(loaded->getInteger("a", a));
    EXPECT_TRUE(loaded->getInteger("b", b));
    EXPECT_EQ(a + b, 3);
    EXPECT_EQ(loaded->getFileSystem(), folder_.files());
    String path;
    loaded->getPath().getFullPath(path);
    EXPECT_EQ(textOf(path), "skin\\skin.xml");
}

// The strip is 12 high with 3 frames, so the film strip answers 12 / 3 = 4 as its height. The
// "section" element names another resource in its path, not a file, and cuts its part out of that
// bitmap.
TEST_F(Description, LoadedResourcesMakeTheirBitmapsFromTheFolder)
{
    folder_.makeFolder("pictures");
    folder_.writePng("pictures/meter.png", 4, 12, 0x00AA00);
    folder_.writeText("skin.xml",
                      "<skin><resources>"
                      "<filmstrip name=\"empty\" path=\"pictures/meter.png\" framecount=\"0\"/>"
                      "<filmstrip name=\"meter\" path=\"pictures/meter.png\" framecount=\"3\"/>"
                      "<section name=\"top\" path=\"meter\" rect=\"0,0,4,4\"/>"
                      "</resources></skin>");
    UIDescription* loaded = folder_.keep(UIDescription::load(folder_.files(), FPath(String(u"skin.xml"), kFile)));
    ASSERT_NE(loaded, nullptr);
    // A film strip with 0 frames cannot be divided, and its element is left out while loading, so
    // even the lookup of the element finds nothing. The rest of the file loads all the same.
    EXPECT_EQ(loaded->findResource("empty"), nullptr);
    UBitmap* meter = loaded->getBitmap("meter");
    ASSERT_NE(meter, nullptr);
    EXPECT_TRUE(meter->isTypeOf("UFilmStrip"));
    EXPECT_EQ(meter->getHeight(), 4);
    UBitmap* top = loaded->getBitmap("top");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getWidth(), 4);
    EXPECT_EQ(top->getHeight(), 4);
}

TEST_F(Description, CompressedDescriptionIsCopiedByItsDeclaredSizeAndOtherSizesFailTheLoad)
{
    const std::string xml = "<skin><definitions><define name=\"packed\" value=\"7\"/></definitions></skin>";
    struct Case
    {
        // The size handed to beginDecompress, where -1 stands for a size that is not known. 20 is
        // less than the text's length, and size + 1 is one more than it can deliver.
        int64_t declared;
        bool loads;
    };
    // The whole size copies everything; without a size the stream is parsed as it is. Another
    // size than the data's fails the load: in a copy (below 2^31), or while the stream is
    // parsed directly (0, and above 2^31, which makes no copy).
    const Case cases[] = {{int64_t(xml.size()), true}, {-1, true},  {0, false}, {20, false},
                          {int64_t(xml.size()) + 1, false}, {3000000000LL, false}};
    for (const Case& c : cases) {
        IPtr<FFileSystem> files = IPtr<FFileSystem>::adopt(new CompressedFiles(xml, c.declared));
        // A new record for each case, so an error text cannot be left over from the case before.
        // The text is the same whether the copy or the direct parse noticed the wrong size.
        UIDescription::LoadFailure failure;
        UIDescription* loaded =
            folder_.keep(UIDescription::load(files.get(), FPath(String(u"skin.xml"), kFile), 0, &failure));
        EXPECT_EQ(loaded != nullptr, c.loads) << c.declared;
        if (!c.loads) {
            EXPECT_EQ(textOf(failure.error), "The file could not be read.") << c.declared;
        }
        int32_t value = 0;
        if (loaded) {
            EXPECT_TRUE(loaded->getInteger("packed", value)) << c.declared;
            EXPECT_EQ(value, 7);
        }
    }
}

// A missing include fails the whole load, not just its own part. loop.xml includes itself, and the
// nesting limit turns what would be an endless descent into a null answer.
TEST_F(Description, LoadFailsForAMissingIncludeOrTooDeepNesting)
{
    folder_.writeText("missing.xml", "<skin><header><include file=\"nowhere.xml\"/></header></skin>");
    EXPECT_EQ(folder_.keep(UIDescription::load(folder_.files(), FPath(String(u"missing.xml"), kFile))), nullptr);
    folder_.writeText("loop.xml", "<skin><header><include file=\"loop.xml\"/></header></skin>");
    EXPECT_EQ(folder_.keep(UIDescription::load(folder_.files(), FPath(String(u"loop.xml"), kFile))), nullptr);
    folder_.writeText("plain.xml", "<skin/>");
    EXPECT_NE(folder_.keep(UIDescription::load(folder_.files(), FPath(String(u"plain.xml"), kFile))), nullptr);
    // The third argument is the depth already reached. plain.xml loads at depth 0 just above, so
    // the null here comes from the depth alone.
    EXPECT_EQ(UIDescription::load(folder_.files(), FPath(String(u"plain.xml"), kFile), UIDescription::kMaxNesting),
              nullptr);
    EXPECT_EQ(UIDescription::load(nullptr, FPath(String(u"plain.xml"), kFile)), nullptr);
    EXPECT_EQ(UIDescription::load(folder_.files(), FPath(String(u"absent.xml"), kFile)), nullptr);
}

// The text is the one that fails as missing.xml in the test above. With the option off the include
// is not followed, so its missing file does not matter.
TEST_F(Description, IncludesAreIgnoredWithTheOptionOff)
{
    SkinOptionScope noIncludes(kSkinIncludes, false);
    folder_.writeText("main.xml", "<skin><header><include file=\"nowhere.xml\"/></header></skin>");
    EXPECT_NE(folder_.keep(UIDescription::load(folder_.files(), FPath(String(u"main.xml"), kFile))), nullptr);
}

// Five presets are declared and two arrive. broken.xml does not parse, absent.xml does not exist,
// and "Other" expects data of another name than warm.xml holds, so not even a list is made for it.
TEST_F(Description, PresetsGoToThePoolListOfTheirDataText)
{
    IPtr<FAttributes> tree = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(tree->setObject(ConstString("Preset"), new UColor(uint16_t(0x1100), uint16_t(0x2200), uint16_t(0x3300)),
                                true));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        // The tag is the data text of the presets followed by "Preset". This is what ties
        // "SkinTestColors" to the file, and why "SkinTestOther" finds nothing in it.
        ASSERT_TRUE(archive.writeAttributes("SkinTestColorsPreset", *tree));
    }
    const std::string xml(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    folder_.writeText("warm.xml", xml);
    folder_.writeText("cold.xml", xml);
    folder_.writeText("broken.xml", "<SkinTestColorsPreset><unknown");
    add(kTagResources, "preset", {{"name", "Warm"}, {"path", "warm.xml"}, {"data", "SkinTestColors"}});
    add(kTagResources, "preset", {{"name", "Cold"}, {"path", "cold.xml"}, {"data", "SkinTestColors"}, {"flags", "temporary"}});
    add(kTagResources, "preset", {{"name", "Broken"}, {"path", "broken.xml"}, {"data", "SkinTestColors"}});
    add(kTagResources, "preset", {{"name", "Absent"}, {"path", "absent.xml"}, {"data", "SkinTestColors"}});
    add(kTagResources, "preset", {{"name", "Other"}, {"path", "warm.xml"}, {"data", "SkinTestOther"}});
    FPresetPool* pool = FPresetPool::instance();
    ASSERT_NE(pool, nullptr);
    // The pool lives for the process: the list starts empty whatever an earlier load left in it.
    FPresetList* list = pool->getMemoryList(u"SkinTestColors", false);
    ASSERT_NE(list, nullptr);
    list->clear();
    description_->loadPresets();

    // Loading adds to the list that is already there, so the pointer taken earlier is still good.
    ASSERT_EQ(pool->getMemoryList(u"SkinTestColors", false), list);
    // Resources are kept in name order (sorted lookup), so "Cold" comes first.
    ASSERT_EQ(list->countPresets(), 2);
    EXPECT_EQ(ConstString(list->getPresetName(0)).compare(ConstString(u"Cold")), 0);
    // The "temporary" flag of "Cold" makes it a preset that cannot be modified, while "Warm",
    // without flags, can be.
    EXPECT_FALSE(list->canModifyPreset(0));
    EXPECT_EQ(ConstString(list->getPresetName(1)).compare(ConstString(u"Warm")), 0);
    EXPECT_TRUE(list->canModifyPreset(1));
    CmObject* object = list->getPresetObject(0);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->isTypeOf("UColor")) << object->className();
    EXPECT_EQ(static_cast<UColor*>(object)->green, 0x2200);
    EXPECT_FALSE(pool->hasPresetList(u"SkinTestOther", 0));
    // Empties the list again, since the pool and its lists outlive this test.
    list->clear();
}

// A skin bitmap knows just a name and finds the picture through the global wizard's skin
// resources. The description therefore has to be set there before the skin bitmap is made, and the
// earlier resources go back at the end.
TEST_F(Description, SkinBitmapsFindTheirBitmapThroughTheWizard)
{
    folder_.writePng("logo.png", 9, 2, 0xCC0000);
    add(kTagResources, "bitmap", {{"name", "logo"}, {"path", "logo.png"}});
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    ISkinResources* previous = wizard->getSkinResources();
    wizard->setSkinResources(description_);
    IPtr<USkinBitmap> logo = IPtr<USkinBitmap>::adopt(new USkinBitmap("logo"));
    EXPECT_TRUE(logo->isValid());
    EXPECT_EQ(logo->getWidth(), 9);
    // Resolving answers the very bitmap the description holds, so the picture is not loaded a
    // second time.
    EXPECT_EQ(logo->resolveBitmap(), description_->getBitmap("logo"));
    wizard->setSkinResources(previous);
}

} // namespace vorn
