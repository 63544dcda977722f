// Tests of the colour transforms: names built from the groups, the share of each shift an
// element's mask selects, the stored shifts, the skin's ranges and defaults, the handler's list
// and the recolouring of a description's colours and of bitmaps.
#include "gui/skin/ucolortransform.h"

#include "base/classfactory.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/udelegatedbitmap.h"
#include "gui/graphics/udibitmap.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/fresnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using namespace ColorGroup;

// The conversion rewrites the string in place, so it runs on a copy and the const argument stays
// as it was. A null text turns into an empty string, because a std::string must not be built from
// a null pointer.
std::string text8(const String& text)
{
    String copy(text);
    copy.toMultiByte();
    return copy.text8() ? std::string(copy.text8()) : std::string();
}

// The returned pointer adopts the reference that comes with new, so the transform goes when the
// last IPtr lets go and a test releases by hand only the references it asked for besides.
IPtr<UColorTransform> makeTransform(uint32_t group, int32_t hue, int32_t saturation, int32_t lightness)
{
    return IPtr<UColorTransform>::adopt(new UColorTransform(group, hue, saturation, lightness));
}

// Registers a chassis transform and silences every transform of the handler, which other tests
// (or the start-up procedure) may have left with shifts; answers the new one.
IColorTransform* addSilencedChassis(UColorGroupHandler& handler)
{
    // The handler appends what addGroup registers, so the last transform the loop below reaches is
    // the new one. That is why the loop overwrites its answer each time instead of comparing
    // groups.
    UColorGroupHandler::addGroup(kChassis);
    int32_t count = 0;
    handler.countTransforms(count);
    IColorTransform* added = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        IColorTransform* transform = nullptr;
        if (handler.getTransform(i, transform) != 0)
            continue;
        // All three shifts have to be zero: a transform counts as active as soon as one of them is
        // not, and an active leftover would recolour the descriptions of the tests.
        transform->setDeltaHue(0);
        transform->setDeltaSat(0);
        transform->setDeltaLum(0);
        added = transform;
    }
    return added;
}

TEST(UColorTransform, NameFollowsTheGroupBitsAndRangesStartWide)
{
    // The chassis part comes before the display part in a name, a shift bit such as kHue adds
    // nothing to it, and a mask without any group leaves the bare prefix. The settings keys and
    // the skin's property collections are found by these names.
    const struct
    {
        uint32_t group;
        const char* name;
    } cases[] = {
        {kChassis, "ColorTransformChassis"},
        {kChassis | kDisplay, "ColorTransformChassisDisplay"},
        {kDisplay | kHue, "ColorTransformDisplay"},
        {0, "ColorTransform"},
    };
    for (const auto& c : cases) {
        IPtr<UColorTransform> transform = makeTransform(c.group, 1, 2, 3);
        EXPECT_EQ(text8(transform->getName()), c.name) << c.group;
    }
    // Only the saturation differs from zero, so this one number decides the activity: 5 makes the
    // transform active, and setting it to 0 a few lines on makes it inactive.
    IPtr<UColorTransform> transform = makeTransform(kChassis, 0, 5, 0);
    EXPECT_EQ(transform->getRangeHue(), 180);
    EXPECT_EQ(transform->getRangeSat(), 100);
    EXPECT_EQ(transform->getRangeLum(), 100);
    EXPECT_EQ(transform->getDefaultHue(), 0);
    EXPECT_TRUE(transform->isActive());
    transform->setDeltaSat(0);
    EXPECT_FALSE(transform->isActive());
    // The range of 180 describes what an editor should offer and does not limit the setter, so 500
    // is stored as given.
    transform->setDeltaHue(500);
    EXPECT_EQ(transform->getDeltaHue(), 500) << "no clamping to the range";
    // The clone brings its own reference, which adopt takes over. That the copy has both the hue
    // of 500 and the same name shows that shifts and group bits are copied.
    IPtr<UColorTransform> copy = IPtr<UColorTransform>::adopt(static_cast<UColorTransform*>(transform->clone()));
    EXPECT_EQ(copy->getDeltaHue(), 500);
    EXPECT_EQ(text8(copy->getName()), "ColorTransformChassis");
}

TEST(UColorTransform, AnElementsMaskSelectsTheShareOfEachShift)
{
    // A mask without shift bits takes all three shifts whole. Once any shift bit is present, a
    // channel that the mask does not name gets zero. With a saturation of 40, kSat50 gives 20 and
    // kSat25 gives 10 even beside kSat, while kSat75 wins over kSat25 and gives 30. Fractions are
    // cut towards zero: a quarter of 10 is 2.5 and becomes 2, a quarter of -10 becomes -2. Three
    // quarters of the lightness -20 are -15.
    const struct
    {
        uint32_t mask;
        int32_t saturationShift;
        int32_t hue, saturation, lightness;
    } cases[] = {
        {kChassis, 40, 30, 40, -20},
        {kChassis | kSat50 | kLum, 40, 0, 20, -20},
        {kSat | kSat25, 40, 0, 10, 0},
        {kSat25 | kSat75, 40, 0, 30, 0},
        {kSat25, 10, 0, 2, 0},
        {kSat25, -10, 0, -2, 0},
        {kHue | kLum75, 40, 30, 0, -15},
    };
    for (const auto& c : cases) {
        IPtr<UColorTransform> transform = makeTransform(kChassis, 30, c.saturationShift, -20);
        // The answer is adopted in every case, also when it is the source transform itself.
        // deriveFor therefore has to hand out a counted reference for a plain group too, or the
        // object would be released twice.
        IPtr<IColorTransform> derived = IPtr<IColorTransform>::adopt(UColorTransform::deriveFor(*transform, c.mask));
        EXPECT_EQ(derived->getDeltaHue(), c.hue) << c.mask;
        EXPECT_EQ(derived->getDeltaSat(), c.saturation) << c.mask;
        EXPECT_EQ(derived->getDeltaLum(), c.lightness) << c.mask;
        // The cast brings both sides to the same interface type, so the addresses can be compared.
        // Identity is expected exactly when the mask holds no shift bits; otherwise a separate
        // transform carries the reduced numbers.
        EXPECT_EQ(derived.get() == static_cast<IColorTransform*>(transform.get()), (c.mask & kShiftMask) == 0)
            << "the transform itself serves a plain group";
    }
}

// The three chassis keys are removed before and after each test, so no test sees numbers that
// another one stored. The sandbox is a member and thus exists from before SetUp asks for the
// section until after TearDown has cleared it.
class ColorTransformSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        section_ = getColorGroupSettings();
        ASSERT_NE(section_, nullptr);
        clear();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the section can still
        // be null here.
        if (section_)
            clear();
    }
    void clear()
    {
        for (const char* key : {"ColorTransformChassis(dH)", "ColorTransformChassis(dS)", "ColorTransformChassis(dL)"})
            section_->removeKey(key);
    }
    static int32_t stored(FDefaults& section, const char* key)
    {
        // No test expects -999, so a key that the section cannot deliver shows up as a wrong
        // number instead of passing for a stored zero.
        int32_t value = -999;
        section.getIntChecked(key, value);
        return value;
    }

    SettingsSandbox sandbox_;
    FDefaults* section_ = nullptr;
};

TEST_F(ColorTransformSettings, RegisterKeepsStoredShiftsSaveReplacesThemLoadNeedsAllThree)
{
    IPtr<UColorTransform> transform = makeTransform(kChassis, 10, 20, 30);
    // One key is present and two are missing when the settings are registered. Registering fills
    // only the gaps, so 99 survives beside 20 and 30; saving afterwards writes all three and turns
    // the 99 into 10.
    section_->setInt("ColorTransformChassis(dH)", 99);
    transform->registerSettings(*section_);
    EXPECT_EQ(stored(*section_, "ColorTransformChassis(dH)"), 99) << "a stored key keeps its number";
    EXPECT_EQ(stored(*section_, "ColorTransformChassis(dS)"), 20);
    EXPECT_EQ(stored(*section_, "ColorTransformChassis(dL)"), 30);
    transform->saveSettings(*section_);
    EXPECT_EQ(stored(*section_, "ColorTransformChassis(dH)"), 10);

    // The same group gives the same key names, and the zeros it starts with make sure that 10, 20
    // and 30 can only come from the section.
    IPtr<UColorTransform> other = makeTransform(kChassis, 0, 0, 0);
    EXPECT_TRUE(other->loadSettings(*section_));
    EXPECT_EQ(other->getDeltaHue(), 10);
    EXPECT_EQ(other->getDeltaSat(), 20);
    EXPECT_EQ(other->getDeltaLum(), 30);

    // Loading is all or nothing. With the lightness key gone the two remaining keys are not
    // applied either, so the hue stays at its constructor value 1 instead of becoming 10.
    section_->removeKey("ColorTransformChassis(dL)");
    IPtr<UColorTransform> partial = makeTransform(kChassis, 1, 2, 3);
    EXPECT_FALSE(partial->loadSettings(*section_));
    EXPECT_EQ(partial->getDeltaHue(), 1) << "nothing changes when a key is missing";
}

TEST_F(ColorTransformSettings, WithOnlyTheHueStoredTheDefaultsAreTakenAndTheMissingKeysWritten)
{
    // A lone hue is not enough to load, so loadOrInit falls back to the skin defaults, which are
    // zero here, and then registers them. The transform thus ends with hue 0 although 45 is
    // stored, and the sevens from the constructor are replaced. The answer is true on this path as
    // well.
    section_->setInt("ColorTransformChassis(dH)", 45);
    IPtr<UColorTransform> transform = makeTransform(kChassis, 7, 7, 7);
    EXPECT_TRUE(transform->loadOrInit());
    EXPECT_EQ(transform->getDeltaHue(), 0) << "the skin defaults";
    EXPECT_EQ(transform->getDeltaSat(), 0);
    EXPECT_EQ(stored(*section_, "ColorTransformChassis(dH)"), 45) << "the stored hue keeps its number";
    EXPECT_EQ(stored(*section_, "ColorTransformChassis(dS)"), 0);
    EXPECT_EQ(stored(*section_, "ColorTransformChassis(dL)"), 0);

    // With the last two numbers set, the section holds a complete set, and the same call now loads
    // it: 45, -30 and 12 reach the transform instead of the defaults.
    section_->setInt("ColorTransformChassis(dS)", -30);
    section_->setInt("ColorTransformChassis(dL)", 12);
    IPtr<UColorTransform> again = makeTransform(kChassis, 0, 0, 0);
    EXPECT_TRUE(again->loadOrInit());
    EXPECT_EQ(again->getDeltaHue(), 45);
    EXPECT_EQ(again->getDeltaSat(), -30);
    EXPECT_EQ(again->getDeltaLum(), 12);
}

// A skin parsed from the text is the global wizard's description for the test's life.
class ColorTransformSkin : public ::testing::Test
{
protected:
    void load(const char* xml)
    {
        skintest::parseSkin(xml, skin_);
        ASSERT_TRUE(skin_.ok);
        ASSERT_NE(UIWizard::getGlobal(), nullptr);
        // The description must stay alive while the wizard uses it. The fixture holds it in skin_,
        // and TearDown takes it from the wizard before that member is destroyed.
        UIWizard::getGlobal()->setDescription(skin_.description);
    }
    void TearDown() override
    {
        if (UIWizard* wizard = UIWizard::getGlobal())
            wizard->setDescription(nullptr);
        // Applying the transforms is given the default scheme, which outlives the test, so it goes
        // back to its defaults for the tests that follow.
        if (UScheme* scheme = UDelegatingScheme::getDefaultScheme())
            scheme->resetToDefaults();
    }
    // 0xRRGGBB.
    uint32_t colourOf(const char* name)
    {
        UColor colour;
        EXPECT_TRUE(skin_.description->getColor(name, colour)) << name;
        return colour.getRGB();
    }

    SettingsSandbox sandbox_;
    skintest::ParsedSkin skin_;
};

TEST_F(ColorTransformSkin, SkinPropertiesGiveRangesAndDefaults)
{
    // The collection carries the transform's own name, which is how readSkinSettings finds it.
    // Just three properties are given, so the ranges of saturation and lightness and the default
    // saturation show what an absent property means.
    load(R"(<skin><resources><propertycollection name="ColorTransformChassis">)"
         R"(<property name="rangeHue" value="90"/><property name="deltaHue" value="20"/>)"
         R"(<property name="deltaLum" value="-5"/></propertycollection></resources></skin>)");
    IPtr<UColorTransform> chassis = makeTransform(kChassis, 0, 0, 0);
    EXPECT_TRUE(chassis->readSkinSettings());
    EXPECT_EQ(chassis->getRangeHue(), 90);
    EXPECT_EQ(chassis->getRangeSat(), 100) << "absent: its default";
    EXPECT_EQ(chassis->getDefaultHue(), 20);
    EXPECT_EQ(chassis->getDefaultLum(), -5);
    IPtr<UColorTransform> display = makeTransform(kDisplay, 0, 0, 0);
    EXPECT_FALSE(display->readSkinSettings()) << "no collection of its name";
    EXPECT_EQ(display->getRangeHue(), 180);
}

TEST_F(ColorTransformSkin, ActiveTransformsShiftTheColoursOfTheirGroupOnly)
{
    // All four colours start from the same value, so a difference at the end can only come from
    // the group and shift words of each element.
    load(R"(<skin><scheme><color name="Body" value="#336699" group="chassis"/>)"
         R"(<color name="Half" value="#336699" group="chassis sat50 lum"/>)"
         R"(<color name="Screen" value="#336699" group="display"/>)"
         R"(<color name="Plain" value="#336699"/></scheme></skin>)");
    const uint32_t original = colourOf("Body");
    // There is one handler per process, and constructing one makes it the instance that
    // getInstance answers. The test therefore makes one only when none exists and releases only
    // its own, leaving a handler that was already there in place.
    const bool ownHandler = UColorGroupHandler::getInstance() == nullptr;
    UColorGroupHandler* handler = ownHandler ? new UColorGroupHandler() : UColorGroupHandler::getInstance();
    ASSERT_EQ(UColorGroupHandler::getInstance(), handler);
    // Counted before the group is added, this number is also the index at which the new transform
    // must appear; the next index is already past the end and answers 1.
    const int32_t before = [&] {
        int32_t count = 0;
        handler->countTransforms(count);
        return count;
    }();
    IColorTransform* chassis = addSilencedChassis(*handler);
    ASSERT_NE(chassis, nullptr);
    IColorTransform* listed = nullptr;
    ASSERT_EQ(handler->getTransform(before, listed), 0);
    EXPECT_EQ(listed, chassis) << "appended";
    // A lookup matches when any group bit is shared, so chassis and display together find the
    // chassis transform. This is checked only with a handler of the test's own, since an existing
    // one may hold further transforms that would match first.
    if (ownHandler) {
        EXPECT_EQ(static_cast<IColorTransform*>(UColorGroupHandler::findTransform(kChassis | kDisplay)), chassis);
        EXPECT_EQ(UColorGroupHandler::findTransform(kDisplay), nullptr);
    }
    EXPECT_EQ(handler->getTransform(before + 1, listed), 1);

    EXPECT_TRUE(applyColorTransforms(skin_.description, *handler, UDelegatingScheme::getDefaultScheme()));
    EXPECT_EQ(colourOf("Body"), original) << "an inactive transform changes nothing";

    chassis->setDeltaHue(120);
    chassis->setDeltaSat(-40);
    chassis->setDeltaLum(30);
    EXPECT_TRUE(applyColorTransforms(skin_.description, *handler, UDelegatingScheme::getDefaultScheme()));
    // The expected colours come from UColor::adjust with the shares worked out by hand. "Body"
    // takes 120, -40 and 30 whole. "Half" names half the saturation and the lightness, so it gets
    // -20 and 30, and its hue shift is 0 because the mask does not name the hue.
    UColor full(original);
    full.adjust(120, -40, 30);
    UColor half(original);
    half.adjust(0, -20, 30);
    EXPECT_EQ(colourOf("Body"), full.getRGB());
    EXPECT_EQ(colourOf("Half"), half.getRGB());
    EXPECT_EQ(colourOf("Screen"), original) << "another group";
    EXPECT_EQ(colourOf("Plain"), original) << "no group";
    // These two checks guard the ones above: if the shifts did not change the colour, or both
    // elements came out alike, the equalities would hold without proving anything.
    EXPECT_NE(full.getRGB(), original);
    EXPECT_NE(half.getRGB(), full.getRGB());

    EXPECT_FALSE(applyColorTransforms(nullptr, *handler, UDelegatingScheme::getDefaultScheme()));
    if (ownHandler) {
        handler->release();
        EXPECT_EQ(UColorGroupHandler::getInstance(), nullptr);
        EXPECT_EQ(UColorGroupHandler::findTransform(kChassis), nullptr);
    }
}

TEST_F(ColorTransformSkin, TheWizardAppliesAListToItsDescription)
{
    load(R"(<skin><scheme><color name="Body" value="#336699" group="chassis"/></scheme></skin>)");
    UIWizard* wizard = UIWizard::getGlobal();
    void* asked = nullptr;
    ASSERT_EQ(wizard->queryInterface(IColorTransformList::iid().data(), &asked), kResultOk);
    auto* list = static_cast<IColorTransformList*>(asked);
    // The wizard offers the list interface but holds no transforms of its own. Its count call
    // answers 1 and still sets the number, which the start value of -1 makes visible, and asking
    // for index 0 answers 1 too.
    int32_t count = -1;
    EXPECT_EQ(list->countTransforms(count), 1);
    EXPECT_EQ(count, 0);
    IColorTransform* none = nullptr;
    EXPECT_EQ(list->getTransform(0, none), 1);

    const bool ownHandler = UColorGroupHandler::getInstance() == nullptr;
    UColorGroupHandler* handler = ownHandler ? new UColorGroupHandler() : UColorGroupHandler::getInstance();
    IColorTransform* chassis = addSilencedChassis(*handler);
    ASSERT_NE(chassis, nullptr);
    chassis->setDeltaHue(60);
    chassis->setDeltaSat(0);
    chassis->setDeltaLum(0);
    const uint32_t before = colourOf("Body");
    EXPECT_EQ(list->applyColorGroups(handler), 0);
    // The hue goes back to zero as soon as it has been applied, because a handler shared with
    // other tests would otherwise stay active. The check below still holds, as the description's
    // colour has already been changed.
    chassis->setDeltaHue(0);
    UColor expected(before);
    expected.adjust(60, 0, 0);
    EXPECT_EQ(colourOf("Body"), expected.getRGB());
    EXPECT_EQ(list->applyColorGroups(nullptr), 0) << "no list: nothing to apply";
    // This gives back the reference that queryInterface added for the list pointer.
    list->release();
    if (ownHandler)
        handler->release();
}

TEST_F(ColorTransformSkin, BitmapElementsOfTheGroupAreShiftedInPlace)
{
    load(R"(<skin><resources><bitmap name="Knob" path="knob.png" group="chassis"/>)"
         R"(<bitmap name="Meter" path="meter.png" group="display"/></resources></skin>)");
    FTagNode* resources = skin_.description->getRootSection(kTagResources);
    ASSERT_NE(resources, nullptr);
    ASSERT_EQ(resources->countChildren(), 2);
    IPtr<UDIBitmap> pixels[2];
    for (int32_t i = 0; i < 2; ++i) {
        // The kind is checked before the cast to FBitmapNode, as a static_cast does not check it.
        ASSERT_TRUE(resources->getChild(i)->isKind(kTagBitmap));
        // Small bitmaps made here take the place of the picture files named in the text. The test
        // keeps its own pointers to them, so it can read the same pixels after the transforms have
        // run and see that they were changed in place.
        pixels[i] = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 32));
        pixels[i]->setPixel(Point(0, 0), 0xFF336699u);
        static_cast<FBitmapNode*>(resources->getChild(i))->setBitmap(pixels[i].get());
    }
    const bool ownHandler = UColorGroupHandler::getInstance() == nullptr;
    UColorGroupHandler* handler = ownHandler ? new UColorGroupHandler() : UColorGroupHandler::getInstance();
    IColorTransform* chassis = addSilencedChassis(*handler);
    ASSERT_NE(chassis, nullptr);
    chassis->setDeltaHue(90);
    chassis->setDeltaSat(0);
    chassis->setDeltaLum(0);
    EXPECT_TRUE(applyColorTransforms(skin_.description, *handler, UDelegatingScheme::getDefaultScheme()));
    chassis->setDeltaHue(0);
    uint32_t knob = 0;
    uint32_t meter = 0;
    pixels[0]->getPixel(Point(0, 0), knob);
    pixels[1]->getPixel(Point(0, 0), meter);
    EXPECT_NE(knob, 0xFF336699u) << "the chassis bitmap turned";
    EXPECT_EQ(meter, 0xFF336699u) << "the display bitmap did not";
    if (ownHandler)
        handler->release();
}

TEST(UColorGroupHandler, OtherComponentsReachTheListByItsClassIdentifier)
{
    const bool ownHandler = UColorGroupHandler::getInstance() == nullptr;
    UColorGroupHandler* handler = ownHandler ? new UColorGroupHandler() : UColorGroupHandler::getInstance();
    // The factory hands out the one existing handler for this class identifier instead of building
    // another, as the comparison below shows. The answer still carries a reference, which
    // made->release() gives back.
    FUnknown* made = ClassFactory::instance()->createInstance(UColorGroupHandler::listClassId().data());
    ASSERT_NE(made, nullptr);
    IColorTransformList* list = static_cast<IColorTransformList*>(made);
    EXPECT_EQ(list, static_cast<IColorTransformList*>(handler));
    EXPECT_EQ(list->applyColorGroups(list), 1) << "the handler applies nothing itself";
    IPtr<UColorTransform> transform = makeTransform(kDisplay, 0, 0, 0);
    void* asked = nullptr;
    EXPECT_EQ(transform->queryInterface(IColorTransform::iid().data(), &asked), kResultOk);
    EXPECT_EQ(asked, static_cast<IColorTransform*>(transform.get()));
    // queryInterface added a reference for the pointer in asked; releasing it here leaves just the
    // one that the IPtr owns.
    transform->release();
    made->release();
    if (ownHandler) {
        handler->release();
        // Once the handler is gone the factory has nothing to hand out and answers null, so
        // callers of this identifier have to expect null.
        EXPECT_EQ(ClassFactory::instance()->createInstance(UColorGroupHandler::listClassId().data()), nullptr)
            << "no handler, no list";
    }
}

TEST(UColorTransform, BitmapsAreShiftedThroughTheirDelegatesAndCopiesLeaveTheSource)
{
    auto fill = [](UDIBitmap& bitmap, uint32_t pixel) {
        for (int32_t y = 0; y < bitmap.getHeight(); ++y)
            for (int32_t x = 0; x < bitmap.getWidth(); ++x)
                bitmap.setPixel(Point(x, y), pixel);
    };
    // One pixel is enough to judge a bitmap, since fill gave all of them the same value.
    auto pixel = [](UDIBitmap& bitmap) {
        uint32_t value = 0;
        bitmap.getPixel(Point(1, 1), value);
        return value;
    };
    auto source = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(4, 4), 32));
    fill(*source, 0xFF336699u);
    auto expected = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(4, 4), 32));
    fill(*expected, 0xFF336699u);
    expected->adjustHsl(90, 0, 0);
    // If a hue shift of 90 left this colour alone, the equalities below would pass even if nothing
    // had been applied, so the test stops here in that case.
    ASSERT_NE(pixel(*expected), 0xFF336699u);

    IPtr<UColorTransform> turn = makeTransform(kChassis, 90, 0, 0);
    auto target = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(4, 4), 32));
    auto delegated = IPtr<UDelegatedBitmap>::adopt(new UDelegatedBitmap(source.get()));
    // The pixels are read through the delegate and the shifted ones go to the target. Only the
    // target may change, which is why the source is compared with its first value before the
    // in-place call.
    UColorTransform::applyToCopy(*turn, delegated.get(), target.get());
    EXPECT_EQ(pixel(*target), pixel(*expected));
    EXPECT_EQ(pixel(*source), 0xFF336699u) << "the source keeps its pixels";

    UColorTransform::applyToBitmap(*turn, delegated.get());
    EXPECT_EQ(pixel(*source), pixel(*expected)) << "through the delegate, in place";
    // A null bitmap has to be accepted without effect.
    UColorTransform::applyToBitmap(*turn, nullptr);
    IPtr<UColorTransform> none = makeTransform(kChassis, 0, 0, 0);
    // The source has already been turned by 90 at this point, so it is compared with the turned
    // value and not with its first colour.
    UColorTransform::applyToBitmap(*none, source.get());
    EXPECT_EQ(pixel(*source), pixel(*expected)) << "zero shifts leave the pixels";
}

} // namespace
} // namespace vorn
