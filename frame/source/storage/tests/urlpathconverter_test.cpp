// Tests of the converter between native paths and "file" URLs.
#include "storage/urlpathconverter.h"

#include "storage/fnpath.h"
#include "storage/furl.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Goes through a String copy because text16 is called on a String, and returns a std::u16string so
// that EXPECT_EQ compares characters and not pointers.
std::u16string text(const ConstString& s)
{
    String copy(s);
    return copy.text16();
}

// adopt takes over the reference that new made, so the count stays at one and the IPtr frees the
// converter.
IPtr<UrlPathConverter> converter() { return IPtr<UrlPathConverter>::adopt(new UrlPathConverter); }

TEST(UrlPathConverter, AnswersWhichConversionsItMakes)
{
    IPtr<FNPath> native = IPtr<FNPath>::adopt(new FNPath(ConstString(u"\\tmp\\a.wav"), kFile));
    FUrl file{ConstString(u"file:///tmp/a.wav")};
    FUrl web{ConstString(u"zz://h/a.wav")};
    IPtr<UrlPathConverter> c = converter();
    // Each kind of path is accepted as the other kind and as the bases "FPath" and "CmObject", but
    // not as its own class. The "zz" URL is refused for its protocol, and a null source or null
    // target name gets a plain no.
    const struct
    {
        FUnknown* source;
        const char* target;
        tresult answer;
    } cases[] = {
        {native.get(), "FUrl", kResultOk},      {native.get(), "FPath", kResultOk},
        {native.get(), "CmObject", kResultOk},  {native.get(), "FNPath", kResultFalse},
        {static_cast<FPath*>(&file), "FNPath", kResultOk}, {static_cast<FPath*>(&file), "FPath", kResultOk},
        {static_cast<FPath*>(&file), "FUrl", kResultFalse}, {static_cast<FPath*>(&web), "FNPath", kResultFalse},
        {nullptr, "FUrl", kResultFalse},        {native.get(), nullptr, kResultFalse},
    };
    for (const auto& row : cases)
        EXPECT_EQ(c->canConvert(row.source, row.target), row.answer) << (row.target ? row.target : "null");
    // Asks from the CmObject side, so the answer has to come from ObjectConverter::queryInterface
    // and the call through the interface must reach the same override.
    IPtr<IObjectConverter> face = queryInterface<IObjectConverter>(static_cast<CmObject*>(c.get()));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->canConvert(native, "FUrl"), kResultOk);
}

TEST(UrlPathConverter, ConvertsBothWays)
{
    IPtr<UrlPathConverter> c = converter();
    IPtr<FNPath> native = IPtr<FNPath>::adopt(new FNPath(ConstString(u"\\tmp\\take 1.wav"), kFile));
    // convert hands over one reference in a raw pointer, so the test has to release made and back
    // itself once url and path are no longer used.
    FUnknown* made = c->convert(native, "FUrl");
    ASSERT_NE(made, nullptr);
    CmObject* object = toCmObject(made);
    ASSERT_TRUE(object && object->isTypeOf("FUrl", true));
    FUrl* url = static_cast<FUrl*>(object);
    EXPECT_EQ(text(url->getProtocol()), u"file");
    EXPECT_EQ(text(url->getFile()), u"/tmp/take 1.wav");
    EXPECT_EQ(text(url->getName()), u"take 1.wav");

    // "%20" decodes to a space, so this URL names the same file as native and compare gives 0.
    FUrl encoded{ConstString(u"file:///tmp/take%201.wav")};
    FUnknown* back = c->convert(static_cast<FPath*>(&encoded), "FNPath");
    ASSERT_NE(back, nullptr);
    FNPath* path = castToFNPath(back);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->compare(native), 0);
    EXPECT_EQ(path->getKind(), kFile);
    made->release();
    back->release();

    FUrl web{ConstString(u"zz://h/x")};
    EXPECT_EQ(c->convert(static_cast<FPath*>(&web), "FNPath"), nullptr);
    EXPECT_EQ(c->convert(nullptr, "FNPath"), nullptr);
}

TEST(UrlPathConverter, ANativeNameHoldingAPercentSignComesBackUnchanged)
{
    // The URL's file part is read percent-decoded: a "%" of the name must not read as an escape.
    IPtr<UrlPathConverter> c = converter();
    // "100%41 mix.wav" travels as "100%2541 mix.wav" and decodes to the name it started as;
    // unescaped it would return as "100A mix.wav". The last name holds percent signs that form no
    // valid escape.
    for (const char16_t* name : {u"\\tmp\\100%41 mix.wav", u"\\tmp\\50%25.wav", u"\\tmp\\odd%zz%"}) {
        IPtr<FNPath> native = IPtr<FNPath>::adopt(new FNPath(ConstString(name), kFile));
        FUnknown* made = c->convert(native, "FUrl");
        ASSERT_NE(made, nullptr);
        FUnknown* back = c->convert(made, "FNPath");
        ASSERT_NE(back, nullptr);
        FNPath* path = castToFNPath(back);
        ASSERT_NE(path, nullptr);
        String full;
        path->getFullPath(full);
        EXPECT_EQ(text(full), std::u16string(name));
        made->release();
        back->release();
    }
}

TEST(FNPath, FromPathOrUrlTakesNativePathsAndFileUrls)
{
    IPtr<FNPath> native = IPtr<FNPath>::adopt(new FNPath(ConstString(u"\\tmp\\take 1.wav"), kFile));
    // A native path comes back as the same object with one more reference, hence the count of 2
    // until same is released.
    FNPath* same = FNPath::fromPathOrUrl(static_cast<FPath*>(native.get()));
    EXPECT_EQ(same, native.get());
    EXPECT_EQ(native->getRefCount(), 2);
    same->release();

    FUrl encoded{ConstString(u"file:///tmp/take%201.wav")};
    // A "file" URL gives a new path whose single reference belongs to the caller, unlike the
    // shared object above.
    FNPath* converted = FNPath::fromPathOrUrl(static_cast<FPath*>(&encoded));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->compare(native), 0);
    EXPECT_EQ(converted->getRefCount(), 1);
    converted->release();

    // Neither a URL of another protocol nor null has a native path, so both give null.
    FUrl web{ConstString(u"zz://h/x")};
    EXPECT_EQ(FNPath::fromPathOrUrl(static_cast<FPath*>(&web)), nullptr);
    EXPECT_EQ(FNPath::fromPathOrUrl(nullptr), nullptr);
}

} // namespace
} // namespace vorn
