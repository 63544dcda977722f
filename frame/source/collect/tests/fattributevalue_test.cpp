// Tests of the attribute value: ownership and reference counts of objects and interfaces, texts
// that point or own, copies, the keyed forms and the binary form.
#include "collect/fattributevalue.h"

#include "attributetest.h"
#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/cmbuffer.h"
#include "collect/cmstring.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using test::Keeper;
using test::Probe;
using test::streamOf;
using test::TestArchive;

IPtr<FAttributeValue> newValue() { return IPtr<FAttributeValue>::adopt(new FAttributeValue); }

// A foreign object (no CmObject) that may answer the copy interface.
class Foreign : public ICloneable
{
public:
    // cloneable decides whether queryInterface admits to ICloneable, and clones, if given, points
    // to a counter in the test that clone raises.
    explicit Foreign(bool cloneable, int32_t* clones = nullptr) : cloneable_(cloneable), clones_(clones) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // The class derives from ICloneable in either case, so the flag has to be checked here for
        // an object to pass as one that can't be cloned.
        if (FUnknown::iid().equals(iid) || (cloneable_ && ICloneable::iid().equals(iid))) {
            // A successful query hands out a reference, which the caller must release.
            addRef();
            *obj = static_cast<ICloneable*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override
    {
        // The new count is kept in a local variable because the member can't be read any more
        // after the delete.
        const int32_t left = --count;
        if (left == 0)
            delete this;
        return uint32_t(left);
    }
    FUnknown* clone() override
    {
        if (clones_)
            ++*clones_;
        // The clone starts with a count of 1 that belongs to the caller, and it reports further
        // clones to the same counter.
        return new Foreign(cloneable_, clones_);
    }

    int32_t count = 1;

private:
    // With a private destructor the object can't be put on the stack or deleted from outside, so
    // release is the way to end it.
    ~Foreign() override = default;

    bool cloneable_;
    int32_t* clones_;
};

TEST(FAttributeValue, RetainedObjectGetsAReferenceAndReleasesIt)
{
    auto* probe = new Probe;
    {
        IPtr<FAttributeValue> value = newValue();
        // A retained object gets a reference in addition to the caller's, which makes 2. The end
        // of the value gives back just that one.
        value->setObject(probe, FAttributeValue::kRetained);
        EXPECT_EQ(probe->getRefCount(), 2);
        EXPECT_EQ(value->getObject(), probe);
        EXPECT_EQ(value->getFlags(), FAttributeValue::kObject | FAttributeValue::kRetained);
    }
    EXPECT_EQ(probe->getRefCount(), 1);
    probe->release();
}

TEST(FAttributeValue, OwnedObjectTakesOverTheCallersReference)
{
    int32_t destroyed = 0;
    auto* probe = new Probe(&destroyed);
    IPtr<FAttributeValue> value = newValue();
    // An owned object gets no new reference: the value takes over the caller's, so the caller must
    // not release it afterwards.
    value->setObject(probe, FAttributeValue::kOwned);
    EXPECT_EQ(probe->getRefCount(), 1);
    value->clear();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(value->getObject(), nullptr);
    // clear drops the object but leaves the kind, so the value is now an object value holding
    // null.
    EXPECT_EQ(value->getKind(), FAttributeValue::kObject);
}

TEST(FAttributeValue, PlainObjectIsNeverReleased)
{
    auto* probe = new Probe;
    {
        IPtr<FAttributeValue> value = newValue();
        // With neither flag the value holds a bare pointer and leaves the count alone, both when
        // the integer replaces it and when the value ends.
        value->setObject(probe, 0);
        value->setInt(1);
    }
    EXPECT_EQ(probe->getRefCount(), 1);
    probe->release();
}

TEST(FAttributeValue, SettingTheHeldObjectAgainChangesOnlyHowItIsHeld)
{
    // References of the probe after setting it again, the caller's own included: the caller
    // keeps its reference except when it hands it over (owned).
    struct Case
    {
        uint16_t first;
        uint16_t second;
        int32_t count;
        bool callerStillHolds;
    } cases[] = {
        {FAttributeValue::kRetained, FAttributeValue::kRetained, 2, true},
        {FAttributeValue::kRetained, FAttributeValue::kOwned, 1, false},
        {FAttributeValue::kRetained, 0, 1, true},
        {0, FAttributeValue::kRetained, 2, true},
        {0, FAttributeValue::kOwned, 1, false},
        {0, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        int32_t destroyed = 0;
        auto* probe = new Probe(&destroyed);
        IPtr<FAttributeValue> value = newValue();
        value->setObject(probe, c.first);
        // Take retained, then owned: the count is 2, the caller's reference and the value's.
        // Owning takes over the caller's, so one of the two has to be dropped and 1 is left. From
        // retained to plain the value drops its own reference, and from plain to retained it adds
        // one.
        value->setObject(probe, c.second);
        EXPECT_EQ(probe->getRefCount(), c.count);
        EXPECT_EQ(value->getObject(), probe);
        // The mask strips the kind from the flags, leaving just how the object is held.
        EXPECT_EQ(value->getFlags() & (FAttributeValue::kRetained | FAttributeValue::kOwned), c.second);
        value.reset();
        // If the caller's reference was handed over, the end of the value destroys the probe.
        // Otherwise the caller's reference keeps it alive until the release below.
        EXPECT_EQ(destroyed, c.callerStillHolds ? 0 : 1);
        if (c.callerStillHolds) {
            EXPECT_EQ(probe->getRefCount(), 1);
            probe->release();
        }
        EXPECT_EQ(destroyed, 1);
    }
}

TEST(FAttributeValue, ReplacingAnObjectReleasesTheOldOne)
{
    int32_t destroyed = 0;
    IPtr<FAttributeValue> value = newValue();
    value->setObject(new Probe(&destroyed), FAttributeValue::kOwned);
    // The old object is released when another object takes its place, and a change to text
    // releases the second one in the same way.
    value->setObject(new Probe(&destroyed), FAttributeValue::kOwned);
    EXPECT_EQ(destroyed, 1);
    value->setString("text", false);
    EXPECT_EQ(destroyed, 2);
}

TEST(FAttributeValue, OwningAndRetainingTogetherHoldOneReference)
{
    int32_t destroyed = 0;
    auto* probe = new Probe(&destroyed);
    IPtr<FAttributeValue> value = newValue();
    // Owning wins over retaining: no reference is added and the retained flag is dropped. A second
    // reference would keep the probe alive after the value's end.
    value->setObject(probe, FAttributeValue::kOwned | FAttributeValue::kRetained);
    EXPECT_EQ(probe->getRefCount(), 1);
    EXPECT_EQ(value->getFlags() & (FAttributeValue::kOwned | FAttributeValue::kRetained), FAttributeValue::kOwned);
    value.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(FAttributeValue, TakeObjectHandsOverWithoutRelease)
{
    int32_t destroyed = 0;
    IPtr<FAttributeValue> value = newValue();
    auto* probe = new Probe(&destroyed);
    value->setObject(probe, FAttributeValue::kOwned);
    // The value gives its reference away and forgets the object, so its own end destroys nothing
    // and the caller has to release what it took.
    CmObject* taken = value->takeObject();
    EXPECT_EQ(taken, probe);
    value.reset();
    EXPECT_EQ(destroyed, 0);
    taken->release();
    EXPECT_EQ(destroyed, 1);

    IPtr<FAttributeValue> number = newValue();
    number->setInt(5);
    // A value that holds no object has nothing to hand over and answers null.
    EXPECT_EQ(number->takeObject(), nullptr);
}

TEST(FAttributeValue, AttributeFlagsSurviveEverySetter)
{
    IPtr<FStringIDAttribute> attribute = IPtr<FStringIDAttribute>::adopt(new FStringIDAttribute(
        "x", FAttributeValue::kCreateTransient | FAttributeValue::kCreateNotCopied | FAttributeValue::kCreateAppend
                 | FAttributeValue::kCreateByReference));
    // The flags given at creation turn into lasting flags of the attribute. Append has no
    // counterpart among them, as the flags are exactly these three.
    const uint16_t kept = FAttributeValue::kTransient | FAttributeValue::kNotCopied | FAttributeValue::kByReference;
    EXPECT_EQ(attribute->getFlags(), kept);
    attribute->setInt(1);
    EXPECT_EQ(attribute->getFlags(), kept | FAttributeValue::kInteger);
    attribute->setString16(u"t", true);
    // A setter exchanges the kind and the flags that belong to the text, and leaves the
    // attribute's own flags in place. The pointer value below therefore loses both the pointed and
    // the wide flag.
    EXPECT_EQ(attribute->getFlags(), kept | FAttributeValue::kString | FAttributeValue::kPointed | FAttributeValue::kWide);
    attribute->setPointer(nullptr);
    EXPECT_EQ(attribute->getFlags(), kept | FAttributeValue::kPointer);
    EXPECT_TRUE(attribute->isArchivedByReference());
}

TEST(FAttributeValue, PointedTextIsTheCallersAndCopiesAreOwned)
{
    const char* text = "caller";
    IPtr<FAttributeValue> value = newValue();
    // With true the value points at the caller's text, with false it makes a copy. The caller has
    // to keep a pointed text alive.
    value->setString(text, true);
    EXPECT_EQ(value->getString8(), text);
    EXPECT_EQ(value->getFlags(), FAttributeValue::kString | FAttributeValue::kPointed);

    // The value pointed at the caller's text until now. Storing the copy must not write through
    // that pointer, which the last check on text confirms.
    value->setString("copy", false);
    EXPECT_EQ(value->getFlags(), FAttributeValue::kString);
    EXPECT_STREQ(value->getString8(), "copy");
    EXPECT_STREQ(text, "caller");

    const char16_t* wide = u"wide caller";
    value->setString16(wide, true);
    EXPECT_EQ(value->getString16(), wide);
    // The text moves into storage of the value's own and the pointed flag goes, while the width
    // stays the same. From here on the caller's text is no longer needed.
    value->makeOwnedCopy();
    EXPECT_NE(value->getString16(), wide);
    EXPECT_EQ(std::u16string(value->getString16()), u"wide caller");
    EXPECT_EQ(value->getFlags(), FAttributeValue::kString | FAttributeValue::kWide);
}

TEST(FAttributeValue, OwnedTextIsReplacedInPlace)
{
    IPtr<FAttributeValue> value = newValue();
    value->setString("first", false);
    const char* before = value->getString8();
    value->setString16(u"second", false);
    EXPECT_TRUE(value->isWideString());
    EXPECT_EQ(std::u16string(value->getString16()), u"second");
    // The old pointer is compared but not read, because the text it pointed to need not exist any
    // more.
    EXPECT_NE(static_cast<const void*>(before), static_cast<const void*>(value->getString16()));
}

TEST(FAttributeValue, PointingAtItsOwnTextKeepsTheCopy)
{
    IPtr<FAttributeValue> value = newValue();
    value->setString("own", false);
    // The value is asked to point at the very text it owns. Giving up the copy first would leave
    // it pointing at freed memory, so the copy is kept and the pointed flag stays off.
    value->setString(value->getString8(), true);
    EXPECT_EQ(value->getFlags() & FAttributeValue::kPointed, 0);
    EXPECT_STREQ(value->getString8(), "own");
}

TEST(FAttributeValue, ReadingTheOtherWidthConverts)
{
    IPtr<FAttributeValue> owned = newValue();
    owned->setString("na\xefve", false);
    EXPECT_FALSE(owned->isWideString());
    // The read converts the stored text, 0xEF becoming U+00EF, and sets the wide flag. Reading a
    // text in the other width is thus a change to the value.
    EXPECT_EQ(std::u16string(owned->getString16()), u"na\u00efve");
    EXPECT_TRUE(owned->isWideString());
    EXPECT_EQ(owned->getFlags(), FAttributeValue::kString | FAttributeValue::kWide);
    EXPECT_STREQ(owned->getString8(), "na\xefve");
    EXPECT_EQ(owned->getFlags(), FAttributeValue::kString);

    const char* narrow = "pointed";
    IPtr<FAttributeValue> pointed = newValue();
    pointed->setString(narrow, true);
    EXPECT_EQ(std::u16string(pointed->getString16()), u"pointed");
    // The caller's text can't be converted where it stands, so the value keeps the converted text
    // as its own and the pointed flag goes. The caller's text is unchanged.
    EXPECT_EQ(pointed->getFlags() & FAttributeValue::kPointed, 0);
    EXPECT_STREQ(narrow, "pointed");

    IPtr<FAttributeValue> number = newValue();
    number->setInt(1);
    EXPECT_EQ(number->getString8(), nullptr);
    EXPECT_EQ(number->getString16(), nullptr);
}

TEST(FAttributeValue, CmStringHeldAsObjectGivesItsText)
{
    IPtr<FAttributeValue> value = newValue();
    value->setObject(new CmString(u"object"), FAttributeValue::kOwned);
    // The width is asked of the CmString that the value holds. The 8-bit read then converts that
    // object, so the answer changes although the value still holds the same kind.
    EXPECT_TRUE(value->isWideString());
    EXPECT_STREQ(value->getString8(), "object");
    EXPECT_FALSE(value->isWideString());
}

TEST(FAttributeValue, NumbersFromTexts)
{
    IPtr<FAttributeValue> value = newValue();
    value->setString(" -42", false);
    EXPECT_EQ(value->getInt(), -42);
    // A leading blank is skipped, but a letter before the number gives 0. The readers of the
    // attribute set go further and find the 5 in "take 5".
    value->setString("x1", false);
    EXPECT_EQ(value->getInt(), 0);
    value->setString16(u"1,5", false);
    EXPECT_EQ(value->getFloat(), 1.5);
    value->setFloat(2.5);
    EXPECT_EQ(value->getFloat(), 2.5);
    // The value itself doesn't convert between its two kinds of number: a float reads as the
    // integer 0 and an integer as the float 0. Such a 0 can also be a stored one, so check the
    // kind first.
    EXPECT_EQ(value->getInt(), 0);
    value->setInt(7);
    EXPECT_EQ(value->getInt(), 7);
    EXPECT_EQ(value->getFloat(), 0);
}

TEST(FAttributeValue, PlainPointerValue)
{
    int target = 0;
    IPtr<FAttributeValue> value = newValue();
    value->setPointer(&target);
    EXPECT_EQ(value->getPointer(), &target);
    EXPECT_EQ(value->getKind(), FAttributeValue::kPointer);
    value->setInt(1);
    // Once another kind is set, the old pointer isn't handed out any more.
    EXPECT_EQ(value->getPointer(), nullptr);
}

TEST(FAttributeValue, CopiesFollowTheOwnershipOfObjects)
{
    int32_t destroyed = 0;
    auto* probe = new Probe(&destroyed, 3);

    IPtr<FAttributeValue> owned = newValue();
    owned->setObject(probe, FAttributeValue::kOwned);
    // An owned object belongs to one value, so the copy gets a clone of it with the same flags.
    // The original's count stays at 1.
    IPtr<FAttributeValue> ownedCopy = IPtr<FAttributeValue>::adopt(static_cast<FAttributeValue*>(owned->clone()));
    ASSERT_NE(ownedCopy->getObject(), nullptr);
    EXPECT_NE(ownedCopy->getObject(), probe);
    EXPECT_TRUE(ownedCopy->getObject()->isEqual(probe));
    EXPECT_EQ(ownedCopy->getFlags(), owned->getFlags());
    EXPECT_EQ(probe->getRefCount(), 1);

    IPtr<FAttributeValue> retained = newValue();
    retained->setObject(probe, FAttributeValue::kRetained);
    IPtr<FAttributeValue> retainedCopy = IPtr<FAttributeValue>::adopt(static_cast<FAttributeValue*>(retained->clone()));
    EXPECT_EQ(retainedCopy->getObject(), probe);
    // The three references are those of owned, retained and retainedCopy. A copy of a retained
    // object shares it and adds a reference.
    EXPECT_EQ(probe->getRefCount(), 3);

    IPtr<FAttributeValue> plain = newValue();
    plain->setObject(probe, 0);
    IPtr<FAttributeValue> plainCopy = IPtr<FAttributeValue>::adopt(static_cast<FAttributeValue*>(plain->clone()));
    EXPECT_EQ(plainCopy->getObject(), probe);
    // A plain pointer is copied as it is, so the count doesn't move.
    EXPECT_EQ(probe->getRefCount(), 3);

    retainedCopy.reset();
    retained.reset();
    EXPECT_EQ(probe->getRefCount(), 1);
    // The clone reports to the same counter as the probe, so this is the first of the two
    // destructions.
    ownedCopy.reset();
    EXPECT_EQ(destroyed, 1);
    // plain and plainCopy still hold the probe's address when it is destroyed. That works because
    // they neither read nor release it when they end.
    owned.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(FAttributeValue, CopyOfAnOwnedInterfaceClonesOrRetains)
{
    int32_t clones = 0;
    auto* cloneable = new Foreign(true, &clones);
    IPtr<FAttributeValue> value = newValue();
    value->setInterface(cloneable, FAttributeValue::kOwned);
    // The interface is owned, so copying asks the object for ICloneable and clones it.
    IPtr<FAttributeValue> copy = IPtr<FAttributeValue>::adopt(static_cast<FAttributeValue*>(value->clone()));
    EXPECT_EQ(clones, 1);
    EXPECT_NE(copy->getInterface(), cloneable);
    EXPECT_EQ(copy->getFlags(), FAttributeValue::kInterface | FAttributeValue::kOwned);
    // The query for ICloneable added a reference. The count of 1 shows that it was given back
    // after cloning.
    EXPECT_EQ(cloneable->count, 1);
    EXPECT_EQ(static_cast<Foreign*>(static_cast<ICloneable*>(copy->getInterface()))->count, 1);

    auto* fixed = new Foreign(false);
    value->setInterface(fixed, FAttributeValue::kOwned);
    copy = IPtr<FAttributeValue>::adopt(static_cast<FAttributeValue*>(value->clone()));
    EXPECT_EQ(copy->getInterface(), fixed);
    // This object can't be cloned, so the copy shares it. The copy's flag changes from owned to
    // retained, since it holds an added reference and not the original one.
    EXPECT_EQ(copy->getFlags(), FAttributeValue::kInterface | FAttributeValue::kRetained);
    EXPECT_EQ(fixed->count, 2);
    copy.reset();
    EXPECT_EQ(fixed->count, 1);

    auto* held = new Foreign(false);
    // The value owned the last reference to fixed, so this call destroys it. The new object is
    // retained, which leaves the test's own reference to be released at the end.
    value->setInterface(held, FAttributeValue::kRetained);
    EXPECT_EQ(held->count, 2);
    copy = IPtr<FAttributeValue>::adopt(static_cast<FAttributeValue*>(value->clone()));
    EXPECT_EQ(held->count, 3);
    copy.reset();
    value.reset();
    EXPECT_EQ(held->count, 1);
    held->release();
}

TEST(FAttributeValue, CopiesOfTextsAndNumbers)
{
    const char* caller = "caller";
    IPtr<FAttributeValue> pointed = newValue();
    pointed->setString(caller, true);
    IPtr<FAttributeValue> copy = IPtr<FAttributeValue>::adopt(static_cast<FAttributeValue*>(pointed->clone()));
    // The copy of a pointed text points at the same caller's text, so that text must outlive the
    // copy as well. An owned text gets a buffer of its own.
    EXPECT_EQ(copy->getString8(), caller);

    IPtr<FAttributeValue> owned = newValue();
    owned->setString16(u"owned", false);
    copy = IPtr<FAttributeValue>::adopt(static_cast<FAttributeValue*>(owned->clone()));
    EXPECT_NE(copy->getString16(), owned->getString16());
    EXPECT_TRUE(copy->isWideString());
    EXPECT_EQ(std::u16string(copy->getString16()), u"owned");

    IPtr<FAttributeValue> real = newValue();
    real->setFloat(0.125);
    copy = IPtr<FAttributeValue>::adopt(static_cast<FAttributeValue*>(real->clone()));
    EXPECT_EQ(copy->getFloat(), 0.125);
}

TEST(FStringIDAttribute, EqualAndOrderedByTheWholeNameCaseSensitively)
{
    IPtr<FStringIDAttribute> a = IPtr<FStringIDAttribute>::adopt(new FStringIDAttribute("Name"));
    IPtr<FStringIDAttribute> same = IPtr<FStringIDAttribute>::adopt(new FStringIDAttribute(u"Name"));
    IPtr<FStringIDAttribute> lower = IPtr<FStringIDAttribute>::adopt(new FStringIDAttribute("name"));
    IPtr<FStringIDAttribute> longer = IPtr<FStringIDAttribute>::adopt(new FStringIDAttribute("Names"));
    // One name was given as 8-bit and the other as 16-bit text; equality depends on the characters
    // and not on the width.
    EXPECT_TRUE(a->isEqual(same));
    EXPECT_FALSE(a->isEqual(lower));
    EXPECT_FALSE(a->isEqual(longer));
    EXPECT_EQ(a->compare(static_cast<CmObject*>(same.get())), 0);
    // 'N' is 0x4E and comes before 'n', 0x6E, which gives -1.
    EXPECT_EQ(a->compare(static_cast<CmObject*>(lower.get())), -1);
    // "Names" starts with the whole of "Name", and the longer name sorts after it.
    EXPECT_EQ(longer->compare(static_cast<CmObject*>(a.get())), 1);
}

// True when the text's buffer lies in the bytes just after the object, which make allocates with it.
template <class T>
bool inTheObjectsBlock(const T* object, const ConstString& text)
{
    // T has to be the class that make created, because its size decides where the tail begins.
    const char* tail = reinterpret_cast<const char*>(object) + sizeof(T);
    return text.rawBuffer() == tail;
}

TEST(FStringIDAttribute, MadeAttributesKeepTheirNameInTheirOwnBlock)
{
    for (const ConstString& name : {ConstString("Track Name"), ConstString(u"Spur \u00e9")}) {
        // The 2 is a creation flag and shows up in the attribute as kNotCopied.
        IPtr<FStringIDAttribute> made = IPtr<FStringIDAttribute>::adopt(FStringIDAttribute::make(name, 2));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(inTheObjectsBlock(made.get(), made->getName()));
        EXPECT_TRUE(made->hasName(name));
        EXPECT_EQ(made->getFlags(), FAttributeValue::kNotCopied);
        // Copies own their name; converting the name takes it out of the block.
        IPtr<CmObject> copy = IPtr<CmObject>::adopt(made->clone());
        EXPECT_TRUE(static_cast<FStringIDAttribute*>(copy.get())->hasName(name));
        // The copy's name is tested against the block of the original: a copy that still used it
        // would be left with a dangling name once the original is gone.
        EXPECT_FALSE(inTheObjectsBlock(made.get(), static_cast<FStringIDAttribute*>(copy.get())->getName()));
        const bool wide = name.isWide();
        // Asking for the width the name doesn't have forces a conversion, and the converted name
        // is stored outside the block.
        if (wide)
            EXPECT_STREQ(made->getName().text8(), "Spur \xe9");
        else
            EXPECT_EQ(std::u16string(made->getName().text16()), u"Track Name");
        EXPECT_FALSE(inTheObjectsBlock(made.get(), made->getName()));
        // After the conversion the two names have different widths, yet they still match.
        EXPECT_TRUE(made->hasName(static_cast<FStringIDAttribute*>(copy.get())->getName()));
    }
}

TEST(CmString, MadeStringsKeepTheirTextInTheirOwnBlock)
{
    IPtr<CmString> made = IPtr<CmString>::adopt(CmString::make(ConstString("short value")));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(inTheObjectsBlock(made.get(), *made));
    EXPECT_STREQ(made->text8(), "short value");
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(made->clone());
    EXPECT_TRUE(made->isEqual(copy));
    // The block was sized for the 11 characters of the first text. These 35 don't fit, so the
    // string has to move to another buffer; the copy made before keeps the short text.
    made->assign8("a longer value than the block holds");
    EXPECT_FALSE(inTheObjectsBlock(made.get(), *made));
    EXPECT_STREQ(made->text8(), "a longer value than the block holds");
    EXPECT_STREQ(static_cast<CmString*>(copy.get())->text8(), "short value");
}

TEST(FIntIDAttribute, SortsByUnsignedIdentifier)
{
    IPtr<CmOrderedArray> array = IPtr<CmOrderedArray>::adopt(new CmOrderedArray(0, 10));
    // The array takes over the reference of each attribute added, so the new objects below need no
    // release here.
    array->setOwnership(CmContainer::kTakesOver);
    // The largest identifier goes in first. As signed numbers 0xFFFFFFFF would be -1 and
    // 0x80000000 the smallest of all, and both would come before 1. The expected order puts 1
    // first.
    array->add(new FIntIDAttribute(0xFFFFFFFFu));
    array->add(new FIntIDAttribute(1));
    array->add(new FIntIDAttribute(0x80000000u));
    ASSERT_EQ(array->count(), 3);
    EXPECT_EQ(static_cast<FIntIDAttribute*>(array->at(0))->getID(), 1u);
    EXPECT_EQ(static_cast<FIntIDAttribute*>(array->at(1))->getID(), 0x80000000u);
    EXPECT_EQ(static_cast<FIntIDAttribute*>(array->at(2))->getID(), 0xFFFFFFFFu);
    IPtr<FIntIDAttribute> key = IPtr<FIntIDAttribute>::adopt(new FIntIDAttribute(0xFFFFFFFFu));
    // The key is another object with the same identifier, so it is found by its value and not by
    // its address.
    EXPECT_EQ(array->indexOf(key), 2);
    EXPECT_EQ(key->compare(array->at(0)), 1);
}

// Writes the value through an archive and reads it back into a new value of the same class.
template <class T>
IPtr<T> roundTrip(const T& value, int32_t* readResult = nullptr)
{
    IPtr<FMemoryStream> stream = streamOf({});
    {
        // The inner block ends the writer before the stream is rewound and read.
        TestArchive writer(*stream, CmStreamContext::kWriting);
        EXPECT_TRUE(value.writeBinary(writer));
    }
    // Writing leaves the position at the end of the stream, so reading has to go back to the
    // start.
    stream->rewind();
    TestArchive reader(*stream, CmStreamContext::kReading);
    IPtr<T> read = IPtr<T>::adopt(new T);
    const bool ok = read->readBinary(reader);
    // A fatal check can't be used in a function that returns a value. The failure is recorded here
    // and the caller gets a null pointer, which it has to test before use.
    EXPECT_TRUE(ok);
    // Reading must use up exactly the bytes that were written; otherwise a value stored after this
    // one would be read from the wrong place.
    EXPECT_EQ(stream->tell(), stream->getSize());
    if (readResult)
        *readResult = reader.getResult();
    return ok ? read : IPtr<T>();
}

TEST(FAttributeValue, BinaryRoundTripOfEveryStorableKind)
{
    // The name has a character beyond ASCII and the attribute carries a flag of its own, so the
    // round trips also test the key and the flags.
    IPtr<FStringIDAttribute> value = IPtr<FStringIDAttribute>::adopt(
        new FStringIDAttribute(u"n\u00e4me", FAttributeValue::kCreateTransient));

    // The number is negative and needs more than 32 bits, so a shortened or unsigned integer would
    // show.
    value->setInt(-0x123456789LL);
    IPtr<FStringIDAttribute> read = roundTrip(*value);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::u16string(read->getName().text16()), u"n\u00e4me");
    EXPECT_EQ(read->getFlags(), value->getFlags());
    EXPECT_EQ(read->getInt(), -0x123456789LL);

    // -0.1 has no exact binary form, so the comparison below holds only if the full double comes
    // back.
    value->setFloat(-0.1);
    read = roundTrip(*value);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getFloat(), -0.1);

    value->setString16(u"\u00e9t\u00e9", false);
    read = roundTrip(*value);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isWideString());
    EXPECT_EQ(read->getFlags(), value->getFlags());
    EXPECT_EQ(std::u16string(read->getString16()), u"\u00e9t\u00e9");

    value->setString("eight", false);
    read = roundTrip(*value);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isWideString());
    EXPECT_STREQ(read->getString8(), "eight");

    const uint8_t bytes[] = {9, 8, 7};
    value->setObject(new CmBuffer(bytes, 3), FAttributeValue::kOwned);
    read = roundTrip(*value);
    ASSERT_TRUE(read);
    ASSERT_NE(read->getObject(), nullptr);
    EXPECT_TRUE(read->getObject()->isTypeOf("CmBuffer"));
    EXPECT_TRUE(read->getObject()->isEqual(value->getObject()));
    // Reading creates the object, and its one reference belongs to the value that was read.
    EXPECT_EQ(read->getObject()->getRefCount(), 1);
}

TEST(FAttributeValue, ObjectsReadBackAreHeldWithTheirOwnReference)
{
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString("plain"));
    IPtr<FAttributeValue> value = newValue();
    value->setObject(text, 0);
    IPtr<FAttributeValue> read = roundTrip(*value);
    ASSERT_TRUE(read);
    // The value written held a bare pointer. The object read back is new and has no other holder,
    // so the value that reads it must own it or it would leak.
    EXPECT_EQ(read->getFlags() & (FAttributeValue::kOwned | FAttributeValue::kRetained), FAttributeValue::kOwned);
    ASSERT_NE(read->getObject(), nullptr);
    EXPECT_NE(read->getObject(), text.get());
    EXPECT_EQ(read->getObject()->getRefCount(), 1);
    // Writing leaves no reference behind on the original.
    EXPECT_EQ(text->getRefCount(), 1);
}

TEST(FAttributeValue, NullObjectRoundTrips)
{
    IPtr<FAttributeValue> value = newValue();
    value->setObject(nullptr, FAttributeValue::kOwned);
    IPtr<FAttributeValue> read = roundTrip(*value);
    ASSERT_TRUE(read);
    // A null object keeps its kind, so it can be told apart from a value that holds nothing at
    // all.
    EXPECT_EQ(read->getKind(), FAttributeValue::kObject);
    EXPECT_EQ(read->getObject(), nullptr);
}

TEST(FAttributeValue, InterfaceIsWrittenThroughADelegatingWrapper)
{
    auto keeper = IPtr<Keeper>::adopt(new Keeper);
    // The level marks the state, so that a keeper loaded from the archive can be told from a newly
    // made one.
    keeper->level = 7;
    IPtr<FAttributeValue> value = newValue();
    value->setInterface(static_cast<IPersistent*>(keeper.get()), FAttributeValue::kRetained);
    EXPECT_EQ(keeper->getRefCount(), 2);
    IPtr<FAttributeValue> read = roundTrip(*value);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getKind(), FAttributeValue::kInterface);
    // The query adds a reference that the local pointer holds, which is why the count at the end
    // is 2.
    auto persistent = queryInterface<IPersistent>(read->getInterface());
    ASSERT_TRUE(persistent);
    EXPECT_NE(persistent.get(), static_cast<IPersistent*>(keeper.get())) << "a new object, loaded from what was saved";
    EXPECT_EQ(static_cast<Keeper*>(persistent.get())->level, 7);
    EXPECT_EQ(static_cast<Keeper*>(persistent.get())->getRefCount(), 2) << "the value's reference and this query's";
}

// Archives of earlier versions hold an interface value as an empty record (a count of 0 where
// the class text now stands): it reads as a value without an interface, and what follows it reads
// as before.
TEST(FAttributeValue, AnEmptyInterfaceRecordOfAnOlderArchiveReadsAsNoInterface)
{
    IPtr<FMemoryStream> stream = streamOf({0x10, 0x01, 0, 0, 0, 0, 0x01, 0x00, 5, 0, 0, 0, 0, 0, 0, 0});
    TestArchive reader(*stream, CmStreamContext::kReading);
    IPtr<FAttributeValue> older = newValue();
    ASSERT_TRUE(older->readBinary(reader));
    EXPECT_EQ(older->getKind(), FAttributeValue::kInterface);
    EXPECT_EQ(older->getInterface(), nullptr);
    IPtr<FAttributeValue> next = newValue();
    // The integer's record follows at once: two bytes of flags, then the 5 in eight bytes. It
    // reads correctly only if the empty record used exactly its own bytes.
    ASSERT_TRUE(next->readBinary(reader));
    EXPECT_EQ(next->getInt(), 5);
    EXPECT_EQ(stream->tell(), stream->getSize());
    EXPECT_EQ(reader.getResult(), 0);
}

TEST(FAttributeValue, ValuesThatCannotBeStoredRefuseToWrite)
{
    int target = 0;
    IPtr<FAttributeValue> value = newValue();
    IPtr<FMemoryStream> stream = streamOf({});
    TestArchive writer(*stream, CmStreamContext::kWriting);
    // A value without a kind, a text that points at the caller's and a plain pointer are all
    // refused.
    EXPECT_FALSE(value->writeBinary(writer));
    value->setString("caller", true);
    EXPECT_FALSE(value->writeBinary(writer));
    value->setPointer(&target);
    EXPECT_FALSE(value->writeBinary(writer));
    // The stream is still empty, so a refusal comes before the first byte, even before the flags.
    // A half-written record would spoil what follows.
    EXPECT_EQ(stream->getSize(), 0);
    value->setString("caller", true);
    // Once the text is the value's own it can be stored.
    value->makeOwnedCopy();
    EXPECT_TRUE(value->writeBinary(writer));
}

TEST(FAttributeValue, UnreadableFlagsAndUnknownKindsReportErrorMinus97)
{
    const std::vector<uint8_t> inputs[] = {
        {0x01},             // truncated flags
        {0x00, 0x00},       // no kind
        {0x00, 0x02},       // plain pointer
        {0x03, 0x00, 1, 2}, // two kinds at once
    };
    for (const auto& bytes : inputs) {
        IPtr<FMemoryStream> stream = streamOf(bytes);
        TestArchive reader(*stream, CmStreamContext::kReading);
        IPtr<FAttributeValue> value = newValue();
        // The value starts as an integer so that the test can see the failed read clear it: no
        // kind is left afterwards, not the old 5.
        value->setInt(5);
        EXPECT_FALSE(value->readBinary(reader));
        EXPECT_EQ(reader.getResult(), -97);
        EXPECT_EQ(value->getKind(), 0);
    }
}

TEST(FAttributeValue, TruncatedPayloadsFail)
{
    // Here the flags are complete and valid, and what should follow them is missing, cut short or
    // null.
    const std::vector<uint8_t> inputs[] = {
        {0x01, 0x00, 1, 2, 3},   // integer of 3 bytes
        {0x04, 0x00},            // double missing
        {0x08, 0x00},            // text object missing
        {0x18, 0x00, 0, 0, 0, 0}, // text record that is null
    };
    for (const auto& bytes : inputs) {
        IPtr<FMemoryStream> stream = streamOf(bytes);
        TestArchive reader(*stream, CmStreamContext::kReading);
        IPtr<FAttributeValue> value = newValue();
        EXPECT_FALSE(value->readBinary(reader));
        // Even the records that announce a text leave no text behind, so a caller can't pick up a
        // partly read one.
        EXPECT_EQ(value->getString8(), nullptr);
    }
}

TEST(FStringIDAttribute, ReadingFailsOnADamagedName)
{
    // The count takes four bytes, lowest first. The first row announces 10 characters and supplies
    // two; the second announces 0xC351, which is 50001.
    const std::vector<uint8_t> inputs[] = {
        {10, 0, 0, 0, 'a', 'b'},             // count beyond the data
        {0x51, 0xC3, 0, 0, 'a', 0, 1, 0},    // count above the limit
        {2, 0},                              // count cut short
    };
    for (const auto& bytes : inputs) {
        IPtr<FMemoryStream> stream = streamOf(bytes);
        TestArchive reader(*stream, CmStreamContext::kReading);
        IPtr<FStringIDAttribute> attribute = IPtr<FStringIDAttribute>::adopt(new FStringIDAttribute("kept"));
        EXPECT_FALSE(attribute->readBinary(reader));
        // The old name is still there, so the name is replaced only when the new one has been read
        // in full.
        EXPECT_STREQ(attribute->getName().text8(), "kept");
    }
}

TEST(FAttributeValue, KeyedFormsWriteTheirKeyFirst)
{
    IPtr<FIntIDAttribute> value = IPtr<FIntIDAttribute>::adopt(new FIntIDAttribute(0xA1B2C3D4u));
    value->setInt(3);
    IPtr<FMemoryStream> stream = streamOf({});
    {
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(value->writeBinary(writer));
    }
    // The identifier is written lowest byte first, so 0xA1B2C3D4 becomes D4 C3 B2 A1. Two bytes of
    // flags and the 3 in eight bytes follow, 14 bytes in all.
    EXPECT_EQ(test::bytesOf(*stream),
              (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1, 0x01, 0x00, 3, 0, 0, 0, 0, 0, 0, 0}));
    IPtr<FIntIDAttribute> read = roundTrip(*value);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getID(), 0xA1B2C3D4u);
    EXPECT_EQ(read->getInt(), 3);

    IPtr<FStringIDAttribute> named = IPtr<FStringIDAttribute>::adopt(new FStringIDAttribute("ab"));
    named->setInt(1);
    IPtr<FMemoryStream> namedStream = streamOf({});
    {
        TestArchive writer(*namedStream, CmStreamContext::kWriting);
        ASSERT_TRUE(named->writeBinary(writer));
    }
    const std::vector<uint8_t> bytes = test::bytesOf(*namedStream);
    // The check has to be fatal, because the next one takes nine bytes from the vector and would
    // run past the end of a shorter one.
    ASSERT_GE(bytes.size(), 9u);
    // The count of 3 includes the closing zero of "ab". Count, text and flags make up 4 + 3 + 2 =
    // 9 bytes; the integer after them is not compared here.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
              (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 0, 0x01, 0x00}));
}

TEST(FAttributeValue, ClassesAreRegistered)
{
    struct Entry
    {
        const char* name;
        const char* base;
    };
    for (const Entry& entry : {Entry{"FAttributeValue", "CmObject"}, Entry{"FStringIDAttribute", "FAttributeValue"},
                               Entry{"FIntIDAttribute", "FAttributeValue"}}) {
        const MetaClass* record = ClassFactory::instance()->findByName(entry.name);
        ASSERT_NE(record, nullptr) << entry.name;
        // Both pointers are checked with a fatal test, since the line below follows them to the
        // name of the base class.
        ASSERT_NE(record->base, nullptr) << entry.name;
        EXPECT_STREQ(record->base->className, entry.base) << entry.name;
        FUnknown* made = ClassFactory::instance()->createInstanceByName(entry.name);
        CmObject* object = toCmObject(made);
        ASSERT_NE(object, nullptr) << entry.name;
        EXPECT_TRUE(object->isTypeOf("FAttributeValue"));
        // An object made by name has had no value set, so its kind is 0.
        EXPECT_EQ(static_cast<FAttributeValue*>(object)->getKind(), 0);
        made->release();
    }
}

} // namespace
} // namespace vorn
