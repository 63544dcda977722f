// Tests of the wizard's skin variables, dependents and view classes, and of the bitmaps and
// collections that follow the skin, and the icon bitmap.
#include "gui/skin/ubitmapcollection.h"
#include "gui/skin/uiconbitmap.h"
#include "gui/skin/uskinbitmap.h"

#include "gui/graphics/udibitmap.h"
#include "gui/os/oswindow.h"
#include "gui/values/fcontroller.h"
#include "gui/skin/tests/schemetesting.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vorn {

namespace {

// A loaded skin's resources, installed on the global wizard for the test's lifetime.
class FakeSkin : public ISkinResources
{
public:
    // The constructor only installs the resources. Tests that add entries for holders that already
    // exist call notifySkinDependents themselves.
    FakeSkin() { UIWizard::getGlobal()->setSkinResources(this); }
    ~FakeSkin() override
    {
        // Uninstalled first, so the wizard no longer points at this object while its entries are
        // released. Tests declare the FakeSkin before the objects that use it, so those are
        // destroyed before it.
        UIWizard::getGlobal()->setSkinResources(nullptr);
        for (auto& entry : bitmaps)
            entry.second->release();
        for (auto& entry : collections)
            entry.second->release();
    }
    UBitmap* findBitmap(const char* name) override
    {
        // Looks up with find rather than the index operator, which would insert a null entry for
        // an unknown name, and the destructor would then call release on it.
        auto it = bitmaps.find(name);
        return it == bitmaps.end() ? nullptr : it->second;
    }
    UBitmapCollection* findBitmapCollection(const char* name) override
    {
        auto it = collections.find(name);
        return it == collections.end() ? nullptr : it->second;
    }
    // Takes over the reference.
    void addBitmap(const char* name, UBitmap* bitmap) { bitmaps[name] = bitmap; }
    // Takes over the reference as addBitmap does. Use each name once: the assignment replaces a
    // stored pointer without releasing it.
    void addCollection(const char* name, UBitmapCollection* collection) { collections[name] = collection; }

    // Each entry owns one reference. A test that erases an entry takes that reference back and has
    // to release it.
    std::map<std::string, UBitmap*> bitmaps;
    std::map<std::string, UBitmapCollection*> collections;
};

// Writes its name to a shared log whenever it is told of a skin change, so the log shows who was
// told and in what order. Nothing here registers it; the ISkinDependent base does that.
class RecordingDependent : public ISkinDependent
{
public:
    RecordingDependent(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void skinChanged() override { log_.push_back(name_); }

private:
    std::string name_;
    // Held by reference, so the log must outlive the recorder.
    std::vector<std::string>& log_;
};

} // namespace

TEST(UIWizard, SkinVariablesAreSetAndClearedByExactName)
{
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(UIWizard::peekGlobal(), wizard);
    EXPECT_FALSE(wizard->isDefined("Language:Asia"));
    wizard->define("Language:Asia");
    // Defining a name twice does not count up: the single undefine below has to clear it.
    wizard->define("Language:Asia");
    EXPECT_TRUE(wizard->isDefined("Language:Asia"));
    EXPECT_FALSE(wizard->isDefined("language:asia"));
    wizard->undefine("Language:Asia");
    EXPECT_FALSE(wizard->isDefined("Language:Asia"));
    EXPECT_FALSE(wizard->isDefined(nullptr));
}

TEST(UIWizard, ConditionsCombineWordsLeftToRight)
{
    // A controller that knows the condition "edit".
    class Conditions : public FController
    {
    public:
        bool testCondition(const char* name) override { return std::string(name) == "edit"; }
    };
    auto controller = IPtr<Conditions>::adopt(new Conditions());
    UIWizard* wizard = UIWizard::getGlobal();
    // Defined so that the cases can mix a word the wizard knows with one that only the controller
    // knows. The wizard is global, so the variable is removed again at the end; other tests expect
    // it to be undefined.
    wizard->define("Language:Asia");
    struct Case
    {
        const char* text;
        bool result;
    };
    // Each operator is applied to the result so far. In "other OR edit AND other", false OR true
    // gives true, and true AND false gives false. XOR of two true words is false, and a second NOT
    // cancels the first.
    const Case cases[] = {
        {"", false},
        {"edit", true},
        {"Language:Asia", true},
        {"other", false},
        {"NOT edit", false},
        {"NOT NOT edit", true},
        {"edit AND other", false},
        {"other OR Language:Asia", true},
        {"edit XOR Language:Asia", false},
        {"edit AND NOT other", true},
        {"  edit   other ", false},
        {"other OR edit AND other", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wizard->evaluateCondition(c.text, controller->asController()), c.result) << c.text;
    EXPECT_FALSE(wizard->evaluateCondition(nullptr, nullptr));
    // Without a controller the wizard's own variables still answer.
    EXPECT_TRUE(wizard->evaluateCondition("Language:Asia", nullptr));
    wizard->undefine("Language:Asia");
}

TEST(UIWizard, DependentsAreToldInRegistrationOrderUntilTheyGo)
{
    UIWizard* wizard = UIWizard::getGlobal();
    // Other objects may already be registered with the global wizard, so counts are compared with
    // this starting value.
    int32_t before = wizard->countSkinDependents();
    std::vector<std::string> log;
    {
        RecordingDependent first("first", log);
        // Held by pointer so that it can be destroyed between the two notifications while its
        // neighbours stay registered.
        auto second = std::make_unique<RecordingDependent>("second", log);
        RecordingDependent third("third", log);
        EXPECT_EQ(wizard->countSkinDependents(), before + 3);
        wizard->notifySkinDependents();
        EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
        second.reset();
        log.clear();
        wizard->notifySkinDependents();
        EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    }
    EXPECT_EQ(wizard->countSkinDependents(), before);
}

TEST(UIWizard, DependentDestroyedDuringNotificationIsNotTold)
{
    // Destroys another dependent from inside its own skinChanged, which shrinks the wizard's list
    // while it is being walked.
    struct Killer : public ISkinDependent
    {
        std::unique_ptr<ISkinDependent>* victim = nullptr;
        void skinChanged() override { victim->reset(); }
    };
    std::vector<std::string> log;
    // Must be created before the victim: dependents are told in registration order, so the killer
    // gets its turn first.
    Killer killer;
    std::unique_ptr<ISkinDependent> victim = std::make_unique<RecordingDependent>("victim", log);
    killer.victim = &victim;
    UIWizard::getGlobal()->notifySkinDependents();
    // The victim was registered when the notification started but was gone before its turn, so its
    // name must not appear.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(victim, nullptr);
}

TEST(USkinBitmap, WithoutASkinItIsNotLoaded)
{
    auto bitmap = IPtr<USkinBitmap>::adopt(new USkinBitmap("bmNothing"));
    EXPECT_FALSE(bitmap->isValid());
    EXPECT_EQ(bitmap->getWidth(), 0);
    EXPECT_EQ(bitmap->getHeight(), 0);
    EXPECT_TRUE(bitmap->getBounds().equals(Rect(0, 0, 0, 0)));
    EXPECT_EQ(bitmap->getHandle(), nullptr);
    // With no bitmap behind the name there is nothing to scale, so resize refuses.
    EXPECT_FALSE(bitmap->resize(Point(4, 4)));
    EXPECT_TRUE(bitmap->isTypeOf("USkinBitmap"));
    EXPECT_TRUE(bitmap->isTypeOf("UBitmap"));
    DrawingCanvas canvas(10, 10);
    {
        UDrawPort port(canvas.view);
        // Drawing a bitmap that is not loaded is allowed and must leave the canvas as it was.
        port.drawBitmap(bitmap.get(), URect(0, 0, 4, 4), URect(0, 0, 4, 4), UDrawDevice::kTransferCopy);
    }
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 10, 10)), 0);
}

TEST(USkinBitmap, FollowsTheSkinAcrossChanges)
{
    FakeSkin skin;
    auto bitmap = IPtr<USkinBitmap>::adopt(new USkinBitmap("bmToolbarPush"));
    EXPECT_FALSE(bitmap->isValid());

    auto* picture = new UDIBitmap(Point(6, 3), 32);
    picture->fill(UColor(uint32_t(0x3366CC)));
    skin.addBitmap("bmToolbarPush", picture);
    UIWizard::getGlobal()->notifySkinDependents();
    ASSERT_TRUE(bitmap->isValid());
    // The very object the skin holds, not a copy of it.
    EXPECT_EQ(bitmap->resolveBitmap(), picture);
    EXPECT_EQ(bitmap->getWidth(), 6);
    EXPECT_EQ(bitmap->getHeight(), 3);

    DrawingCanvas canvas(10, 10);
    {
        UDrawPort port(canvas.view);
        port.drawBitmap(bitmap.get(), URect(0, 0, 6, 3), URect(1, 1, 7, 4), UDrawDevice::kTransferCopy);
    }
    // The 6 by 3 picture placed at (1, 1) covers columns 1 to 6 and rows 1 to 3, so (6, 3) is its
    // last pixel and (7, 3) lies outside.
    EXPECT_EQ(canvas.rgb(1, 1), 0x3366CCu);
    EXPECT_EQ(canvas.rgb(6, 3), 0x3366CCu);
    EXPECT_EQ(canvas.rgb(7, 3), 0u);

    // A skin made after the bitmap was looked up: a new object made from the name is usable at once.
    auto late = IPtr<USkinBitmap>::adopt(new USkinBitmap("bmToolbarPush"));
    EXPECT_TRUE(late->isValid());

    // Erasing the entry does not release it, so the skin's reference now belongs to this test. It
    // is given back at the end, after both holders have been told that the name is gone.
    skin.bitmaps.erase("bmToolbarPush");
    UIWizard::getGlobal()->notifySkinDependents();
    EXPECT_FALSE(bitmap->isValid());
    EXPECT_FALSE(late->isValid());
    picture->release();
}

TEST(USkinBitmap, HoldersShareTheSkinsBitmap)
{
    FakeSkin skin;
    skin.addBitmap("bmShared", new UDIBitmap(Point(2, 2), 24));
    auto a = IPtr<USkinBitmap>::adopt(new USkinBitmap("bmShared"));
    auto b = IPtr<USkinBitmap>::adopt(new USkinBitmap("bmShared"));
    EXPECT_FALSE(b->hasTransparency());
    // The signed argument picks a standard colour by index, unlike the unsigned packed values used
    // elsewhere. Index 15 is the green 0x00FF00 checked below.
    a->setTransparentColor(UColor(int32_t(15)));
    // The transparent colour was set through the other holder; it shows here because both resolve
    // to the same bitmap.
    EXPECT_TRUE(b->hasTransparency());
    ASSERT_NE(b->getTransparentColor(), nullptr);
    EXPECT_EQ(b->getTransparentColor()->getRGB(), 0x00FF00u);

    auto copy = IPtr<CmObject>::adopt(a->clone());
    EXPECT_EQ(static_cast<USkinBitmap*>(copy.get())->resolveBitmap(), a->resolveBitmap());
}

TEST(USkinBitmap, ResizeMakesAPrivateCopyUntilTheNextSkinChange)
{
    FakeSkin skin;
    auto* picture = new UDIBitmap(Point(4, 4), 32);
    picture->fill(UColor(uint32_t(0x102030)));
    skin.addBitmap("bmBack", picture);
    auto bitmap = IPtr<USkinBitmap>::adopt(new USkinBitmap("bmBack"));
    // Asking for the size it already has answers false and keeps the skin's bitmap.
    EXPECT_FALSE(bitmap->resize(Point(4, 4)));
    EXPECT_EQ(bitmap->resolveBitmap(), picture);

    ASSERT_TRUE(bitmap->resize(Point(8, 2)));
    EXPECT_NE(bitmap->resolveBitmap(), picture);
    EXPECT_EQ(bitmap->getWidth(), 8);
    EXPECT_EQ(bitmap->getHeight(), 2);
    EXPECT_EQ(bitmap->getBitsPerPixel(), 32);
    auto* copy = static_cast<UDIBitmap*>(bitmap->resolveBitmap());
    uint32_t value = 0;
    // Column 5 does not exist in the 4-wide source, so finding the colour there shows that the
    // picture was stretched, not just copied into a corner. The mask below ignores the alpha byte.
    ASSERT_TRUE(copy->getPixel(Point(5, 1), value));
    EXPECT_EQ(value & 0xFFFFFF, 0x102030u);
    // The skin's own picture must keep its size, as other holders may share it.
    EXPECT_EQ(picture->getWidth(), 4);

    // Resizing again starts from the skin's own bitmap.
    ASSERT_TRUE(bitmap->resize(Point(3, 3)));
    EXPECT_EQ(bitmap->getWidth(), 3);

    // A skin change drops the private copy, and the name resolves to the skin's bitmap again.
    UIWizard::getGlobal()->notifySkinDependents();
    EXPECT_EQ(bitmap->resolveBitmap(), picture);
}

TEST(UBitmapCollection, NamesFindTheirBitmapsAndIndicesOutsideGiveNull)
{
    auto* a = new UDIBitmap(Point(1, 1), 32);
    auto* b = new UDIBitmap(Point(2, 2), 32);
    auto collection = IPtr<UBitmapCollection>::adopt(new UBitmapCollection());
    EXPECT_TRUE(collection->add(a, "a"));
    // A null name is stored as an empty one, which is why find("") returns this bitmap.
    EXPECT_TRUE(collection->add(b, nullptr));
    // A null bitmap is refused, and the count stays at 2.
    EXPECT_FALSE(collection->add(nullptr, "c"));
    EXPECT_EQ(collection->count(), 2);
    EXPECT_EQ(collection->find("a"), a);
    EXPECT_EQ(collection->find(""), b);
    EXPECT_EQ(collection->find("b"), nullptr);
    EXPECT_EQ(collection->at(2), nullptr);
    EXPECT_EQ(collection->at(-1), nullptr);
    EXPECT_EQ(collection->getCurrent(), nullptr);
    EXPECT_TRUE(collection->select(1));
    EXPECT_EQ(collection->getCurrentBitmap(), b);
    // An index outside the range still answers true: it clears the selection.
    EXPECT_TRUE(collection->select(5));
    EXPECT_EQ(collection->getCurrent(), nullptr);

    int32_t held = a->getRefCount();
    {
        auto copy = IPtr<CmObject>::adopt(collection->clone());
        // A clone shares the bitmaps and adds one reference to each, given back when the copy
        // goes.
        EXPECT_EQ(a->getRefCount(), held + 1);
        EXPECT_EQ(static_cast<UBitmapCollection*>(copy.get())->find("a"), a);
    }
    EXPECT_EQ(a->getRefCount(), held);

    auto first = IPtr<UBitmapCollection>::adopt(new UBitmapCollection(new UDIBitmap(Point(1, 1), 32), "first"));
    // A collection made with a first bitmap starts with it selected, while an empty one starts
    // with no selection.
    EXPECT_EQ(first->getCurrent(), first->at(0));
    EXPECT_NE(first->getCurrent(), nullptr);
}

TEST(USkinBitmapCollection, AnswersNothingUntilASkinChangeFindsTheCollection)
{
    FakeSkin skin;
    auto* scrollbar = new UBitmapCollection();
    scrollbar->add(new UDIBitmap(Point(3, 3), 32), "up");
    scrollbar->add(new UDIBitmap(Point(4, 4), 32), "down");
    skin.addCollection("scrollbar", scrollbar);

    auto collection = IPtr<USkinBitmapCollection>::adopt(new USkinBitmapCollection("scrollbar"));
    // The skin already has the collection, yet creating the object does not look it up. This
    // differs from USkinBitmap, which is usable at once.
    EXPECT_FALSE(collection->isLoaded());
    EXPECT_EQ(collection->getCount(), 0);
    EXPECT_EQ(collection->getBitmap(0), nullptr);
    EXPECT_FALSE(collection->select(0));

    UIWizard::getGlobal()->notifySkinDependents();
    ASSERT_TRUE(collection->isLoaded());
    EXPECT_EQ(collection->getCount(), 2);
    EXPECT_EQ(collection->getBitmap(1)->getWidth(), 4);
    // Answers come from the skin's own collection, so the same bitmap objects are returned.
    EXPECT_EQ(collection->find("up"), scrollbar->at(0));
    collection->setIndex(1);
    EXPECT_EQ(collection->getCurrentBitmap(), scrollbar->at(1));

    auto missing = IPtr<USkinBitmapCollection>::adopt(new USkinBitmapCollection("nothing"));
    UIWizard::getGlobal()->notifySkinDependents();
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_TRUE(missing->isTypeOf("UBitmapCollection"));
}

TEST(UIconBitmap, RendersTheIconOverGreenAndDrawsItWithItsTransparency)
{
    OsIcon icon;
    icon.width = 4;
    icon.height = 2;
    // Left half opaque red, right half fully transparent.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            icon.pixels.push_back(x < 2 ? 0xFFFF0000u : 0x00000000u);
    auto bitmap = IPtr<UIconBitmap>::adopt(new UIconBitmap(&icon));
    // The source pixels are dropped right after construction, so the checks below depend on what
    // the bitmap kept for itself.
    icon.pixels.clear();
    ASSERT_TRUE(bitmap->hasIcon());
    EXPECT_EQ(bitmap->getWidth(), 4);
    EXPECT_EQ(bitmap->getHeight(), 2);
    ASSERT_NE(bitmap->getTransparentColor(), nullptr);
    EXPECT_EQ(bitmap->getTransparentColor()->getRGB(), 0x00FF00u);
    ASSERT_NE(bitmap->getHandle(), nullptr);
    EXPECT_EQ(bitmap->getHandle()->pixelAt(0, 0) & 0xFFFFFF, 0xFF0000u);
    // The transparent half lets the green background through, and green is also the bitmap's
    // transparent colour.
    EXPECT_EQ(bitmap->getHandle()->pixelAt(3, 1) & 0xFFFFFF, 0x00FF00u);

    DrawingCanvas canvas(10, 10);
    {
        UDrawPort port(canvas.view);
        port.drawBitmap(bitmap.get(), URect(0, 0, 4, 2), URect(2, 2, 6, 4), UDrawDevice::kTransferCopy);
    }
    EXPECT_EQ(canvas.rgb(2, 2), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(3, 3), 0xFF0000u);
    // The icon lands on columns 2 to 5. Its green half, columns 4 and 5, is skipped and the canvas
    // stays 0 there.
    EXPECT_EQ(canvas.rgb(4, 2), 0u);
    EXPECT_EQ(canvas.rgb(5, 3), 0u);

    auto copy = IPtr<CmObject>::adopt(bitmap->clone());
    EXPECT_TRUE(static_cast<UIconBitmap*>(copy.get())->hasIcon());
}

TEST(UIconBitmap, WithoutAnIconItIsAnEmptyPlainBitmap)
{
    auto bitmap = IPtr<UIconBitmap>::adopt(new UIconBitmap(nullptr));
    EXPECT_FALSE(bitmap->hasIcon());
    EXPECT_EQ(bitmap->getWidth(), 0);
    // Claims 3 by 3 pixels but holds none, so it must be treated like a missing icon.
    OsIcon broken;
    broken.width = 3;
    broken.height = 3;
    auto truncated = IPtr<UIconBitmap>::adopt(new UIconBitmap(&broken));
    EXPECT_FALSE(truncated->hasIcon());
    EXPECT_EQ(truncated->getWidth(), 0);
}

} // namespace vorn
