// Tests of the object-converter registry: order, the stop answer, references, typed getters.
#include "gui/dialogs/converter.h"

#include "collect/cmstring.h"
#include "gui/graphics/udibitmap.h"
#include "storage/fnpath.h"
#include "storage/furl.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Answers a fixed result to every question and converts into a CmString of its label.
class ProbeConverter : public ObjectConverter
{
public:
    VORN_DECLARE_TYPE(ProbeConverter, ObjectConverter)

    ProbeConverter(tresult answer, const char16_t* label) : answer_(answer), label_(label) {}

    tresult canConvert(FUnknown*, const char* target) override
    {
        ++questions;
        // A std::string must not be assigned from a null pointer, so a null target is recorded as
        // empty text.
        lastTarget = target ? target : "";
        return answer_;
    }
    FUnknown* convert(FUnknown*, const char*) override
    {
        ++conversions;
        // The string leaves with the one reference it was created with, and whoever asked for the
        // conversion has to release it.
        return static_cast<CmObject*>(new CmString(label_));
    }
    // Only the answer and the label are carried over; the copy starts with zero counts and no last
    // target.
    CmObject* clone() const override { return new ProbeConverter(answer_, label_); }

    int32_t questions = 0;
    int32_t conversions = 0;
    std::string lastTarget;

private:
    // Private, so a test can neither put a probe on the stack nor delete it; it ends when its last
    // reference is released.
    ~ProbeConverter() override = default;

    tresult answer_;
    // Kept as a bare pointer, not copied, so the text must outlive the probe; the tests pass
    // literals.
    const char16_t* label_;
};

// Says yes but hands back an object of another class than the one asked for.
class WrongClassConverter : public ObjectConverter
{
public:
    VORN_DECLARE_TYPE(WrongClassConverter, ObjectConverter)

    tresult canConvert(FUnknown*, const char*) override { return kResultOk; }
    FUnknown* convert(FUnknown*, const char*) override
    {
        made = new CmString(u"not a path");
        // The creation reference goes to the caller and this second one stays with made, so a test
        // can still read the count after the caller has let go.
        made->addRef();
        return static_cast<CmObject*>(made);
    }

    // Null until convert has run, which also shows a test whether the conversion was reached.
    CmString* made = nullptr;

private:
    ~WrongClassConverter() override
    {
        if (made)
            made->release();
    }
};

// Adopting takes over the creation reference without adding one, so a new probe has a count of 1.
// The reference test below counts up from that.
IPtr<ProbeConverter> probe(tresult answer, const char16_t* label)
{
    return IPtr<ProbeConverter>::adopt(new ProbeConverter(answer, label));
}

IPtr<Converter> registry() { return IPtr<Converter>::adopt(new Converter); }

// Reads the text without touching the reference count. An object that is no CmString gives a
// marker text, so the comparison fails readably instead of going through a bad cast.
std::u16string textOf(FUnknown* object)
{
    CmObject* cm = toCmObject(object);
    if (!cm || !cm->isTypeOf("CmString", true))
        return u"<not a string>";
    return static_cast<CmString*>(cm)->text16();
}

TEST(Converter, AnswersItsTypeNames)
{
    IPtr<Converter> c = registry();
    EXPECT_STREQ(c->className(), "Converter");
    for (const char* name : {"Converter", "CmObject", "FObject"})
        EXPECT_TRUE(c->isTypeOf(name, true)) << name;
    // The registry holds converters but is not one itself, even when base types are accepted.
    EXPECT_FALSE(c->isTypeOf("ObjectConverter", true));
}

TEST(Converter, EmptyRegistryConvertsNothing)
{
    IPtr<Converter> c = registry();
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString(u"x"));
    EXPECT_FALSE(c->canConvert(static_cast<CmObject*>(text.get()), "CmString"));
    // The source already is a CmString, yet the plain convert gives null: falling back to the
    // object itself is left to the typed getters.
    EXPECT_EQ(c->convert(static_cast<CmObject*>(text.get()), "CmString"), nullptr);
    // A null converter is ignored and takes no entry, so the count stays 0.
    c->addConverter(nullptr);
    EXPECT_EQ(c->countConverters(), 0);
}

TEST(Converter, AsksInRegistrationOrderAndFirstYesWins)
{
    IPtr<Converter> c = registry();
    IPtr<ProbeConverter> no = probe(kResultFalse, u"no");
    IPtr<ProbeConverter> first = probe(kResultOk, u"first");
    IPtr<ProbeConverter> second = probe(kResultOk, u"second");
    c->addConverter(no.get());
    c->addConverter(first.get());
    c->addConverter(second.get());
    IPtr<CmString> source = IPtr<CmString>::adopt(new CmString(u"s"));
    FUnknown* object = static_cast<CmObject*>(source.get());

    EXPECT_TRUE(c->canConvert(object, "Anything"));
    EXPECT_EQ(no->lastTarget, "Anything");
    // The search ended at the first yes, so the third converter was not even asked.
    EXPECT_EQ(second->questions, 0);

    FUnknown* made = c->convert(object, "Anything");
    EXPECT_EQ(textOf(made), u"first");
    EXPECT_EQ(first->conversions, 1);
    EXPECT_EQ(second->conversions, 0);
    // Ends the test before the release below would go through a null pointer.
    ASSERT_NE(made, nullptr);
    made->release();
}

// Each row puts a converter with the given answer before one that says yes. With kStopAsking,
// canConvert gives false without reaching the second, while convert passes over the first and
// still returns "B". Any other refusal in the table, such as -1, only moves both on to the next
// converter.
TEST(Converter, StopAnswerEndsCanConvertButNotConvert)
{
    const struct
    {
        tresult firstAnswer;
        bool canConvert;
    } cases[] = {
        {kStopAsking, false},
        {kResultFalse, true},
        {int32_t(0x80004002u), true},
        {-1, true},
    };
    for (const auto& row : cases) {
        IPtr<Converter> c = registry();
        IPtr<ProbeConverter> a = probe(row.firstAnswer, u"A");
        IPtr<ProbeConverter> b = probe(kResultOk, u"B");
        c->addConverter(a.get());
        c->addConverter(b.get());
        IPtr<CmString> source = IPtr<CmString>::adopt(new CmString(u"s"));
        FUnknown* object = static_cast<CmObject*>(source.get());

        EXPECT_EQ(c->canConvert(object, "CmString"), row.canConvert) << row.firstAnswer;
        FUnknown* made = c->convert(object, "CmString");
        EXPECT_EQ(textOf(made), u"B") << row.firstAnswer;
        // An answer other than kResultOk must keep the converter from being used, whichever
        // refusal it was.
        EXPECT_EQ(a->conversions, 0);
        // A failed EXPECT does not leave the loop, so made may be null here and the remaining rows
        // still run.
        if (made)
            made->release();
    }
}

TEST(Converter, HoldsOneReferencePerEntryAndReleasesThemWithTheRegistry)
{
    // Declared outside the block so that it outlives the registry and its count can be read
    // afterwards.
    IPtr<ProbeConverter> a = probe(kResultFalse, u"A");
    {
        IPtr<Converter> c = registry();
        c->addConverter(a.get());
        EXPECT_EQ(a->getRefCount(), 2);
        // Adding the same converter again is not filtered out: it makes a second entry with a
        // reference of its own, 1 + 2 = 3.
        c->addConverter(a.get());
        EXPECT_EQ(a->getRefCount(), 3);
        EXPECT_EQ(c->countConverters(), 2);

        CmObject* copy = c->clone();
        ASSERT_TRUE(copy && copy->isA("Converter"));
        EXPECT_EQ(static_cast<Converter*>(copy)->countConverters(), 2);
        // The clone shares the converters instead of copying them and takes one reference for each
        // of its two entries, 3 + 2 = 5.
        EXPECT_EQ(a->getRefCount(), 5);
        copy->release();
        EXPECT_EQ(a->getRefCount(), 3);
    }
    // The registry went with the block and gave back both references; only the test's own is left.
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST(Converter, TypedGettersFallBackToTheObjectItself)
{
    IPtr<Converter> c = registry();
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString(u"hello"));
    IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath(ConstString(u"\\tmp\\a.wav"), kFile));
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 32));
    FUnknown* asText = static_cast<CmObject*>(text.get());
    FUnknown* asPath = static_cast<CmObject*>(path.get());
    FUnknown* asBitmap = static_cast<CmObject*>(bitmap.get());

    EXPECT_TRUE(c->canGetString(asText));
    EXPECT_FALSE(c->canGetString(asPath));
    EXPECT_TRUE(c->canGetPath(asPath));
    EXPECT_FALSE(c->canGetPath(asText));
    EXPECT_TRUE(c->canGetBitmap(asBitmap));
    EXPECT_FALSE(c->canGetBitmap(asPath));
    EXPECT_FALSE(c->canGetString(nullptr));

    CmString* sameText = c->getString(asText);
    EXPECT_EQ(sameText, text.get());
    // The getter returned the source itself with a reference added, one for text and one for the
    // caller, so the caller releases the result just as it would a converted object.
    EXPECT_EQ(text->getRefCount(), 2);
    sameText->release();
    FPath* samePath = c->getPath(asPath);
    EXPECT_EQ(samePath, static_cast<FPath*>(path.get()));
    EXPECT_EQ(path->getRefCount(), 2);
    samePath->release();
    UBitmap* sameBitmap = c->getBitmap(asBitmap);
    EXPECT_EQ(sameBitmap, static_cast<UBitmap*>(bitmap.get()));
    sameBitmap->release();
    EXPECT_EQ(bitmap->getRefCount(), 1);

    // No converter is registered and the type does not fit, so nothing is left to return; the
    // count checked below shows that the failed attempt kept no reference on path.
    EXPECT_EQ(c->getString(asPath), nullptr);
    EXPECT_EQ(c->getBitmap(asText), nullptr);
    EXPECT_EQ(path->getRefCount(), 1);
}

// The source is a CmString already, so a getter that tried the type fallback first would return it
// unchanged; the new object proves that the converter comes first.
TEST(Converter, TypedGettersPreferAConverterAndItsTarget)
{
    IPtr<Converter> c = registry();
    IPtr<ProbeConverter> toText = probe(kResultOk, u"converted");
    c->addConverter(toText.get());
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString(u"original"));

    EXPECT_TRUE(c->canGetString(static_cast<CmObject*>(text.get())));
    EXPECT_EQ(toText->lastTarget, "CmString");
    CmString* made = c->getString(static_cast<CmObject*>(text.get()));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, text.get());
    EXPECT_EQ(made->text16(), std::u16string(u"converted"));
    // The getter passes on the reference that convert gave it and adds none.
    EXPECT_EQ(made->getRefCount(), 1);
    made->release();
    EXPECT_EQ(text->getRefCount(), 1);

    // The result does not matter here; the call is made for the target name the probe records,
    // which is the base class FPath and not FNPath.
    c->canGetPath(static_cast<CmObject*>(text.get()));
    EXPECT_EQ(toText->lastTarget, "FPath");
    c->canGetBitmap(static_cast<CmObject*>(text.get()));
    EXPECT_EQ(toText->lastTarget, "UBitmap");
}

TEST(Converter, StopAnswerStillAllowsTheTypeFallback)
{
    IPtr<Converter> c = registry();
    IPtr<ProbeConverter> stop = probe(kStopAsking, u"stop");
    c->addConverter(stop.get());
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString(u"t"));
    EXPECT_FALSE(c->canConvert(static_cast<CmObject*>(text.get()), "CmString"));
    // The refusal ends only the search through the converters. The getter's own look at the
    // object's type follows it and finds a CmString.
    EXPECT_TRUE(c->canGetString(static_cast<CmObject*>(text.get())));
}

TEST(Converter, ResultOfTheWrongClassIsReleasedNotReturned)
{
    IPtr<Converter> c = registry();
    IPtr<WrongClassConverter> wrong = IPtr<WrongClassConverter>::adopt(new WrongClassConverter);
    c->addConverter(wrong.get());
    // A string source, so the type fallback cannot supply a path either and null is the only right
    // result.
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString(u"t"));

    EXPECT_EQ(c->getPath(static_cast<CmObject*>(text.get())), nullptr);
    ASSERT_NE(wrong->made, nullptr);
    // Convert left two references, the caller's and the one in made. A count of 1 means getPath
    // released its own when the object turned out to be no path.
    EXPECT_EQ(wrong->made->getRefCount(), 1);
}

TEST(Converter, UrlPathConverterTurnsAUrlIntoAPathAndBack)
{
    IPtr<Converter> c = registry();
    IPtr<UrlPathConverter> urls = IPtr<UrlPathConverter>::adopt(new UrlPathConverter);
    c->addConverter(urls.get());
    IPtr<FNPath> native = IPtr<FNPath>::adopt(new FNPath(ConstString(u"\\tmp\\take 1.wav"), kFile));

    FUnknown* made = c->convert(static_cast<CmObject*>(native.get()), "FUrl");
    CmObject* object = toCmObject(made);
    ASSERT_TRUE(object && object->isTypeOf("FUrl", true));
    FUrl* url = static_cast<FUrl*>(object);
    String full;
    url->getFullPath(full);
    // Backslashes become slashes after the file scheme, and the blank in the name stays as it is,
    // not escaped.
    EXPECT_EQ(std::u16string(full.text16()), u"file:///tmp/take 1.wav");

    FPath* back = c->getPath(made);
    ASSERT_NE(back, nullptr);
    FNPath* nativeAgain = castToFNPath(static_cast<CmObject*>(back));
    ASSERT_NE(nativeAgain, nullptr);
    EXPECT_EQ(nativeAgain->compare(native), 0);
    back->release();
    // object and url are only other pointers to made, so this one release covers all three.
    made->release();
}

TEST(Converter, RegisterUrlPathConverterAddsOneConverterOnce)
{
    Converter* global = Converter::instance();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(Converter::instance(), global);
    registerUrlPathConverter();
    // The global registry outlives single tests, so it may hold converters already. The count is
    // taken after the first call, and only the second call has to leave it unchanged.
    const int32_t count = global->countConverters();
    registerUrlPathConverter();
    EXPECT_EQ(global->countConverters(), count);
    IPtr<FNPath> native = IPtr<FNPath>::adopt(new FNPath(ConstString(u"\\tmp\\x.txt"), kFile));
    EXPECT_TRUE(global->canConvert(static_cast<CmObject*>(native.get()), "FUrl"));
}

} // namespace
} // namespace vorn
