// Tests of the data converter: forms a source lacks are made through the converter registry,
// once, and the source's own forms are passed on as they are.
#include "gui/os/win/udataconverter.h"

#include "collect/cmstring.h"
#include "gui/dialogs/converter.h"
#include "gui/graphics/udibitmap.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// An object of the tests that the registry's test converters turn into a text, a path or a
// bitmap as its fields say; every other object is left to the other converters.
class ProbeItem : public CmObject
{
public:
    VORN_DECLARE_TYPE(ProbeItem, CmObject)

    const char16_t* text = nullptr;  // converts to "CmString" when set
    const char16_t* path = nullptr;  // converts to "FPath" when set
    bool bitmap = false;             // converts to "UBitmap"
    bool stopBitmap = false;         // answers "stop asking" for "UBitmap"
    // Raised by each ProbeItemConverter::convert() call, whatever the target. The tests read it to
    // tell a remembered result from a second conversion.
    int32_t conversions = 0;

protected:
    ~ProbeItem() override = default;
};

// Gives null for an object of another type, which is how the test converters leave foreign objects
// alone. The type is checked by name before the downcast.
ProbeItem* probeOf(FUnknown* object)
{
    CmObject* cm = toCmObject(object);
    return cm && cm->isA("ProbeItem") ? static_cast<ProbeItem*>(cm) : nullptr;
}

// Answers for probe items from their fields: canConvert() reads them without changing anything,
// while convert() makes a new object and counts the call.
class ProbeItemConverter : public ObjectConverter
{
public:
    VORN_DECLARE_TYPE(ProbeItemConverter, ObjectConverter)

    tresult canConvert(FUnknown* source, const char* target) override
    {
        // A null target has to be turned away before the std::string below is built, since
        // building one from a null pointer is undefined.
        ProbeItem* item = probeOf(source);
        if (!item || !target)
            return kResultFalse;
        const std::string name(target);
        // Tested ahead of the `bitmap` field, so an item with both fields set answers "stop
        // asking" rather than yes.
        if (name == "UBitmap" && item->stopBitmap)
            return kStopAsking;
        const bool can = (name == "CmString" && item->text) || (name == "FPath" && item->path)
                         || (name == "UBitmap" && item->bitmap);
        return can ? kResultOk : kResultFalse;
    }
    FUnknown* convert(FUnknown* source, const char* target) override
    {
        ProbeItem* item = probeOf(source);
        if (!item)
            return nullptr;
        // Counted before the target is looked at, so text, path and bitmap conversions all add to
        // the same number.
        ++item->conversions;
        // Relies on canConvert() having said yes: the text and path are used without a null check,
        // and a name other than the two tested here ends in the bitmap.
        const std::string name(target);
        if (name == "CmString")
            return static_cast<CmObject*>(new CmString(item->text));
        if (name == "FPath")
            return static_cast<CmObject*>(new FNPath(ConstString(item->path), kFile));
        // The width of 4 tells this picture from the fallback's 9 and the 6 of ProbePicturePaths.
        return static_cast<CmObject*>(new UDIBitmap(Point(4, 3), 32));
    }
};

// Says yes to every bitmap question about a probe item: only reached when no earlier answer
// stopped the search.
class ProbeBitmapFallback : public ObjectConverter
{
public:
    VORN_DECLARE_TYPE(ProbeBitmapFallback, ObjectConverter)

    tresult canConvert(FUnknown* source, const char* target) override
    {
        return probeOf(source) && target && std::string(target) == "UBitmap" ? kResultOk : kResultFalse;
    }
    FUnknown* convert(FUnknown*, const char*) override { return static_cast<CmObject*>(new UDIBitmap(Point(9, 9), 32)); }
};

// Makes a 6 x 5 bitmap of a native path with the extension "probepic".
class ProbePicturePaths : public ObjectConverter
{
public:
    VORN_DECLARE_TYPE(ProbePicturePaths, ObjectConverter)

    tresult canConvert(FUnknown* source, const char* target) override
    {
        FNPath* path = castToFNPath(source);
        String extension;
        // The order matters: `extension` holds something to compare only after getExtension() has
        // succeeded, and a source that is no path stops at the first test.
        const bool picture = path && path->getExtension(extension) && extension.compare(ConstString(u"probepic")) == 0;
        return picture && target && std::string(target) == "UBitmap" ? kResultOk : kResultFalse;
    }
    FUnknown* convert(FUnknown*, const char*) override { return static_cast<CmObject*>(new UDIBitmap(Point(6, 5), 32)); }
};

// A source with objects and, as the test sets them, a text, files and a bitmap.
class ObjectSource : public CmObject, public IDataSource
{
public:
    VORN_DECLARE_TYPE(ObjectSource, CmObject)

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // IDataSource is answered here and any other interface is left to CmObject. A null `obj`
        // skips the first branch because there is nowhere to store the answer.
        if (obj && answerInterface<IDataSource>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    // Both reference calls are forwarded to CmObject, so the object keeps a single count.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    bool hasObjects() override { return !objects.empty(); }
    int32_t countObjects() override { return int32_t(objects.size()); }
    // The range is checked before the cast to size_t, where -1 would become a huge index. The
    // pointer is lent: the vector keeps its reference.
    CmObject* getObject(int32_t i) override { return i >= 0 && i < countObjects() ? objects[size_t(i)].get() : nullptr; }
    bool hasText() override { return text != nullptr; }
    bool getText(String& out) override
    {
        // Appends, so whatever the caller already had in `out` stays in front of the text.
        if (text)
            out.append16(text);
        return text != nullptr;
    }
    bool hasRichText() override { return false; }
    bool getRichText(String&) override { return false; }
    bool hasFiles() override { return !files.empty(); }
    int32_t countFiles() override { return int32_t(files.size()); }
    FPath* getFile(int32_t i) override { return i >= 0 && i < countFiles() ? files[size_t(i)].get() : nullptr; }
    bool hasBitmap() override { return bitmap != nullptr; }
    UBitmap* getBitmap() override { return bitmap.get(); }

    // The returned item is lent. `objects` owns it, so it can be set up and read for as long as
    // the source keeps it.
    ProbeItem* addItem()
    {
        objects.push_back(IPtr<CmObject>::adopt(new ProbeItem));
        return static_cast<ProbeItem*>(objects.back().get());
    }

    // The order is significant: the tests expect the first object that can give a form to be the
    // one converted.
    std::vector<IPtr<CmObject>> objects;
    std::vector<IPtr<FPath>> files;
    const char16_t* text = nullptr;
    IPtr<UDIBitmap> bitmap;

protected:
    ~ObjectSource() override = default;
};

class UDataConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry is process-wide; the test converters are added once and answer only
        // for probe items.
        static const bool registered = [] {
            // This runs once per process and its result is kept, so a missing registry fails the
            // assertion below in every test of the fixture.
            Converter* registry = Converter::instance();
            if (!registry)
                return false;
            IPtr<ProbeItemConverter> items = IPtr<ProbeItemConverter>::adopt(new ProbeItemConverter);
            IPtr<ProbeBitmapFallback> fallback = IPtr<ProbeBitmapFallback>::adopt(new ProbeBitmapFallback);
            IPtr<ProbePicturePaths> pictures = IPtr<ProbePicturePaths>::adopt(new ProbePicturePaths);
            // The item converter has to be asked before the fallback. Were the fallback asked
            // first, its yes would give the stopped item a picture 9 wide where the stop test
            // expects 4.
            registry->addConverter(items.get());
            registry->addConverter(fallback.get());
            registry->addConverter(pictures.get());
            return true;
        }();
        ASSERT_TRUE(registered);
        // Each test starts with an empty source, so objects or text set by one test do not reach
        // the next.
        source = IPtr<ObjectSource>::adopt(new ObjectSource);
    }

    // With 0 the source's text, files and bitmap are presented as objects when it has none of its
    // own; with 1 they are not.
    IPtr<UDataConverter> wrap(int32_t objectsOnly)
    {
        return IPtr<UDataConverter>::adopt(new UDataConverter(source.get(), objectsOnly));
    }

    IPtr<ObjectSource> source;
};

// A null object or one of another type gives a marker text, so a wrong result shows as a readable
// mismatch instead of a crash.
std::u16string textOf(CmObject* object)
{
    return object && object->isTypeOf("CmString", true) ? std::u16string(static_cast<CmString*>(object)->text16())
                                                        : u"<not a string>";
}

// Index 0 is asked for although the count is 0: a converter without a source has to answer null
// there.
TEST_F(UDataConverterTest, WithoutSourceAnswersNothing)
{
    IPtr<UDataConverter> empty = IPtr<UDataConverter>::adopt(new UDataConverter(nullptr, 0));
    String text;
    EXPECT_FALSE(empty->hasObjects());
    EXPECT_EQ(empty->countObjects(), 0);
    EXPECT_FALSE(empty->hasText());
    EXPECT_FALSE(empty->getText(text));
    EXPECT_FALSE(empty->hasFiles());
    EXPECT_EQ(empty->getFile(0), nullptr);
    EXPECT_FALSE(empty->hasBitmap());
    EXPECT_EQ(empty->getBitmap(), nullptr);
}

TEST_F(UDataConverterTest, TextAloneBecomesTheOnlyObjectUnlessObjectsOnly)
{
    source->text = u"just text";
    IPtr<UDataConverter> presenting = wrap(0);
    EXPECT_TRUE(presenting->hasObjects());
    ASSERT_EQ(presenting->countObjects(), 1);
    EXPECT_EQ(textOf(presenting->getObject(0)), u"just text");
    EXPECT_EQ(presenting->getObject(1), nullptr);
    // Asked again after the object was fetched: making the text object must not change the answer.
    EXPECT_TRUE(presenting->hasObjects());

    // The source is unchanged and still has its text, so the different answers come from the flag
    // alone.
    IPtr<UDataConverter> objectsOnly = wrap(1);
    EXPECT_FALSE(objectsOnly->hasObjects());
    EXPECT_EQ(objectsOnly->countObjects(), 0);
    EXPECT_EQ(objectsOnly->getObject(0), nullptr);
}

TEST_F(UDataConverterTest, FilesTextAndBitmapBecomeObjectsInThatOrder)
{
    source->files.push_back(IPtr<FPath>::adopt(new FNPath(ConstString(u"\\tmp\\a.wav"), kFile)));
    source->text = u"t";
    source->bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(1, 1), 32));
    IPtr<UDataConverter> c = wrap(0);
    ASSERT_EQ(c->countObjects(), 3);
    EXPECT_TRUE(c->getObject(0)->isTypeOf("FPath", true));
    EXPECT_EQ(textOf(c->getObject(1)), u"t");
    // The very bitmap of the source is expected, not a copy, hence the comparison of pointers.
    EXPECT_EQ(c->getObject(2), static_cast<CmObject*>(source->bitmap.get()));
}

TEST_F(UDataConverterTest, OnlyObjectsThatGiveAPathCountAsFiles)
{
    source->addItem();
    source->addItem()->path = u"\\tmp\\second.wav";
    IPtr<UDataConverter> c = wrap(1);
    EXPECT_TRUE(c->hasFiles());
    // File indexes count the objects that convert, not their places in the source: index 0 here is
    // the second item, because the first has no path.
    ASSERT_EQ(c->countFiles(), 1);
    FPath* path = c->getFile(0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::u16string(path->getName().text16()), u"second.wav");
    EXPECT_EQ(c->getFile(1), nullptr);
    EXPECT_EQ(c->getFile(-1), nullptr);
}

TEST_F(UDataConverterTest, TextIsConvertedOnceFromTheFirstObjectThatGivesOne)
{
    source->addItem();
    ProbeItem* first = source->addItem();
    first->text = u"first";
    ProbeItem* second = source->addItem();
    second->text = u"second";
    IPtr<UDataConverter> c = wrap(1);
    EXPECT_TRUE(c->hasText());
    // hasText() has to be settled by canConvert() alone, so asking does not cost a conversion.
    EXPECT_EQ(first->conversions, 0);
    for (int round = 0; round < 2; ++round) {
        // A new string with a prefix is used in both rounds, showing that remembered text is
        // appended just as freshly converted text is. The counts below stay at 1 and 0.
        String text(u"> ");
        ASSERT_TRUE(c->getText(text));
        EXPECT_EQ(std::u16string(text.text16()), u"> first");
    }
    EXPECT_EQ(first->conversions, 1);
    EXPECT_EQ(second->conversions, 0);
}

TEST_F(UDataConverterTest, SourceFormsArePassedOnWithoutConversion)
{
    // The item could give both forms, so a count of 0 at the end shows that the source's own text
    // and bitmap were preferred.
    ProbeItem* item = source->addItem();
    item->text = u"converted";
    item->bitmap = true;
    source->text = u"own";
    source->bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 32));
    IPtr<UDataConverter> c = wrap(0);
    String text;
    ASSERT_TRUE(c->getText(text));
    EXPECT_EQ(std::u16string(text.text16()), u"own");
    EXPECT_EQ(c->getBitmap(), static_cast<UBitmap*>(source->bitmap.get()));
    // Even with the flag at 0 the source's text and bitmap are not added as objects, because it
    // already has one.
    EXPECT_EQ(c->countObjects(), 1);
    EXPECT_EQ(c->getObject(0), static_cast<CmObject*>(item));
    EXPECT_EQ(item->conversions, 0);
}

TEST_F(UDataConverterTest, StopAnswerEndsTheBitmapSearchForThatObjectOnly)
{
    // Placed first so that the search meets the stop answer before it reaches an item that gives a
    // bitmap.
    ProbeItem* stopped = source->addItem();
    stopped->stopBitmap = true;
    ProbeItem* giving = source->addItem();
    giving->bitmap = true;
    IPtr<UDataConverter> c = wrap(1);
    EXPECT_TRUE(c->hasBitmap());
    UBitmap* bitmap = c->getBitmap();
    ASSERT_NE(bitmap, nullptr);
    // The probe converter's picture, not the fallback's 9 x 9 one for the stopped item.
    EXPECT_EQ(bitmap->getWidth(), 4);
    EXPECT_EQ(stopped->conversions, 0);
    EXPECT_EQ(giving->conversions, 1);
    // The same pointer and an unchanged count show that the converted bitmap is kept and handed
    // out again.
    EXPECT_EQ(c->getBitmap(), bitmap);
    EXPECT_EQ(giving->conversions, 1);
}

TEST_F(UDataConverterTest, WithoutAnObjectBitmapTheFirstFileThatGivesOneIsUsed)
{
    source->files.push_back(IPtr<FPath>::adopt(new FNPath(ConstString(u"\\tmp\\a.txt"), kFile)));
    IPtr<UDataConverter> textOnly = wrap(1);
    EXPECT_FALSE(textOnly->hasBitmap());
    EXPECT_EQ(textOnly->getBitmap(), nullptr);

    source->files.push_back(IPtr<FPath>::adopt(new FNPath(ConstString(u"\\tmp\\b.probepic"), kFile)));
    source->files.push_back(IPtr<FPath>::adopt(new FNPath(ConstString(u"\\tmp\\c.probepic"), kFile)));
    // A new converter is made for the changed source, so nothing the first one found out can
    // affect the result.
    IPtr<UDataConverter> c = wrap(1);
    EXPECT_TRUE(c->hasBitmap());
    UBitmap* bitmap = c->getBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getWidth(), 6);
    // The one reference is the converter's own: getBitmap() lends the bitmap, and the caller must
    // not release it.
    EXPECT_EQ(bitmap->getRefCount(), 1);
}

TEST_F(UDataConverterTest, CloneSharesTheSourceAndWhatWasConverted)
{
    ProbeItem* item = source->addItem();
    item->text = u"shared";
    IPtr<UDataConverter> c = wrap(1);
    String text;
    ASSERT_TRUE(c->getText(text));
    // Taken after wrap(), so it includes the first converter's reference and the clone has to add
    // exactly one.
    const int32_t sourceRefs = source->getRefCount();
    CmObject* copy = c->clone();
    ASSERT_TRUE(copy && copy->isA("UDataConverter"));
    // The clone arrives with a reference that belongs to the caller, so it is adopted. The type
    // was checked above, before this downcast.
    IPtr<UDataConverter> other = IPtr<UDataConverter>::adopt(static_cast<UDataConverter*>(copy));
    EXPECT_EQ(source->getRefCount(), sourceRefs + 1);
    EXPECT_EQ(other->getSourceObjectsOnly(), 1);
    String again;
    ASSERT_TRUE(other->getText(again));
    EXPECT_EQ(std::u16string(again.text16()), u"shared");
    // Still 1 after the clone gave its text: it used the result the first converter had already
    // made.
    EXPECT_EQ(item->conversions, 1);
}

} // namespace
} // namespace vorn
