// Tests of the component registry: registration order, look-ups, availability, creation,
// view components, plug-in wrappers and the registry interface.
#include "storage/fcomponentregistry.h"

#include "base/classfactory.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/cmstring.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/moduletesting.h"
#include "storage/tests/settingssandbox.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Stands in for a component. The tests ask created objects for their type with isA, so the type
// name and the base given to the declaration below decide what those checks see.
class Thing : public CmObject
{
public:
    VORN_DECLARE_TYPE(Thing, CmObject)
};

// Adds a second level under Thing. Look-ups that climb from an object's own class to its bases,
// and creation by type, need an object that is both a SpecialThing and a Thing.
class SpecialThing : public Thing
{
public:
    VORN_DECLARE_TYPE(SpecialThing, Thing)
};

// The class functions hand their new object over with its one reference, which the tests take with
// adopt. This one and the next make objects of different types, so the type of a result tells
// which function ran; makeNothing plays a class whose creation fails.
CmObject* makeThing(CmObject*, FComponentDescription*) { return new Thing; }
CmObject* makeSpecialThing(CmObject*, FComponentDescription*) { return new SpecialThing; }
CmObject* makeNothing(CmObject*, FComponentDescription*) { return nullptr; }

// Holds the address only and takes no reference, so it may be compared with a context but not used
// once that context has gone.
CmObject* gLastContext = nullptr;
CmObject* makeRecordingContext(CmObject* context, FComponentDescription*)
{
    gLastContext = context;
    return new Thing;
}

std::string name8(const FComponentDescription* description)
{
    return description ? std::string(description->getName8()) : std::string("<none>");
}

// The registration order B/x, A/y, A/b differs from the sorted order A/b, A/y, B/x. An index
// counts within its category, so x is number 0 of "B" although two classes stand before it in the
// list.
TEST(FComponentRegistry, KeepsClassesSortedByCategoryThenName)
{
    FComponentRegistry registry;
    ASSERT_TRUE(registry.registerClass("B", "x", 1, makeThing, nullptr));
    ASSERT_TRUE(registry.registerClass("A", "y", 1, makeThing, nullptr));
    ASSERT_TRUE(registry.registerClass("A", "b", 1, makeThing, nullptr));
    EXPECT_EQ(name8(registry.getClassDescription("A", 0)), "b");
    EXPECT_EQ(name8(registry.getClassDescription("A", 1)), "y");
    // One past the last index and a negative index both answer null instead of a class from a
    // neighbouring category.
    EXPECT_EQ(registry.getClassDescription("A", 2), nullptr);
    EXPECT_EQ(registry.getClassDescription("A", -1), nullptr);
    EXPECT_EQ(name8(registry.getClassDescription("B", 0)), "x");
    EXPECT_EQ(registry.countComponents("A"), 2);
    EXPECT_EQ(registry.countComponents("Nothing"), 0);
    EXPECT_STREQ(registry.getClassName("A", 1), "y");
    EXPECT_EQ(registry.getClassName("A", 5), nullptr);
    EXPECT_FALSE(registry.addDescription(nullptr));
}

// Checks getClassDescriptions against countComponents and getClassDescription, so the three ways
// of reading a category cannot drift apart.
TEST(FComponentRegistry, TheClassesOfACategoryAreAnsweredTogetherInTheOrderOfTheirIndices)
{
    FComponentRegistry registry;
    for (const char* name : {"m", "c", "x", "a"})
        ASSERT_TRUE(registry.registerClass("Middle", name, 1, makeThing, nullptr));
    // By name "After" and "Before" both sort in front of "Middle", so the list reads b, z, a, c,
    // m, x and index 0 of "Middle" is the third class of the whole list.
    ASSERT_TRUE(registry.registerClass("After", "b", 1, makeThing, nullptr));
    ASSERT_TRUE(registry.registerClass("Before", "z", 1, makeThing, nullptr));
    for (const char* category : {"Middle", "After", "Before", "Nothing"}) {
        SCOPED_TRACE(category);
        const std::vector<FComponentDescription*> all = registry.getClassDescriptions(category);
        // The sizes must agree before the loop runs, since it compares only as many entries as the
        // vector has. For "Nothing" both are 0 and the loop is skipped.
        ASSERT_EQ(int32_t(all.size()), registry.countComponents(category));
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i], registry.getClassDescription(category, int32_t(i)));
    }
    std::vector<std::string> names;
    for (const FComponentDescription* description : registry.getClassDescriptions("Middle"))
        names.push_back(name8(description));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "m", "x"}));
}

// Runs the same steps on the registry and on a plain CmLinkedList filled with addSorted, and
// compares the two orders after each step. The list is the yardstick: a faster way of finding the
// place in the registry must still give the order addSorted gives.
TEST(FComponentRegistry, ClassesTakeThePlacesASortedInsertionIntoTheListGivesThemAlsoAfterRemovals)
{
    // Equal names (behind their equals, but in front of an equal head), categories between
    // others, the front and the back, and registrations after removals.
    const struct
    {
        const char* category;
        const char* name;
        // Acts one step late: the class of step i - 1 is removed once step i has been compared.
        // The flags stand at steps 1, 5 and 7, so a later step remains to compare the result; a
        // flag on the last entry would remove nothing.
        bool removeAfterwards;
    } steps[] = {{"M", "k", false}, {"M", "k", true},  {"M", "a", false}, {"M", "a", false}, {"A", "z", false},
                 {"Z", "a", true},  {"M", "k", false}, {"M", "b", true},  {"A", "z", false}, {"Z", "z", false},
                 {"M", "a", false}, {"M", "c", false}, {"", "", false},   {"Z", "z", false}, {"M", "b", false}};
    FComponentRegistry registry;
    CmLinkedList expected;
    std::vector<FUID> ids;
    for (size_t i = 0; i < std::size(steps); ++i) {
        // The identifiers differ from step to step (1 for step 0, 2 for step 1), so findByID picks
        // out exactly the class just registered even where category and name repeat.
        ids.push_back(FUID::fromInts(uint32_t(i + 1), 0, 0, 0));
        // The address of the last vector element holds only until the next push_back, which may
        // move the elements. It is therefore passed for this call and not kept by the test.
        ASSERT_TRUE(registry.registerClass(steps[i].category, steps[i].name, 1, makeThing, &ids.back()));
        ASSERT_TRUE(expected.addSorted(registry.findByID(ids.back())));
        // Both walks collect object addresses, not names. Two classes with equal category and name
        // would look alike by name, and a swap between them would go unnoticed.
        std::vector<CmObject*> had;
        std::vector<CmObject*> wanted;
        CmLinkedListIterator walk(&registry.getClasses());
        while (CmObject* item = walk.next())
            had.push_back(item);
        CmLinkedListIterator want(&expected);
        while (CmObject* item = want.next())
            wanted.push_back(item);
        EXPECT_EQ(had, wanted) << "after step " << i;
        if (i > 0 && steps[i - 1].removeAfterwards) {
            // The description has to be taken from the expected list first, because it is found
            // through the registry; after removeClass the identifier no longer leads to it.
            ASSERT_TRUE(expected.remove(registry.findByID(ids[i - 1])));
            registry.removeClass(ids[i - 1]);
        }
    }
}

// Case is ignored in the name alone. "zlib compressor" finds "Zlib Compressor", while "compression
// engine" does not match its category, and "Zlib" fails because the whole name has to match.
TEST(FComponentRegistry, FindsNamesIgnoringCaseButCategoriesExactly)
{
    FComponentRegistry registry;
    registry.registerClass("Compression Engine", "Zlib Compressor", 1, makeThing, nullptr);
    EXPECT_EQ(name8(registry.findClass("Compression Engine", "zlib compressor")), "Zlib Compressor");
    EXPECT_EQ(registry.findClass("compression engine", "Zlib Compressor"), nullptr);
    EXPECT_EQ(registry.findClass("Compression Engine", "Zlib"), nullptr);
}

// Registering a name twice with registerClass is not an error. Two classes result, and a look-up
// by name leads to the one registered first, told apart here by its identifier.
TEST(FComponentRegistry, DuplicatesStayAndLookUpsFindTheFirst)
{
    FComponentRegistry registry;
    const FUID first = FUID::fromInts(1, 2, 3, 4);
    const FUID second = FUID::fromInts(5, 6, 7, 8);
    registry.registerClass("C", "same", 1, makeThing, &first);
    registry.registerClass("C", "same", kManyInstances, makeThing, &second);
    EXPECT_EQ(registry.countComponents("C"), 2);
    EXPECT_EQ(registry.findClass("C", "same")->getClassID(), first);
    // The cardinality tells which class has which index: the second registration carries
    // kManyInstances and is expected at index 1. An index without a class, such as 7, answers 1.
    EXPECT_EQ(registry.getCardinality("C", 1), kManyInstances);
    EXPECT_EQ(registry.getCardinality("C", 7), 1);
}

// Unlike registerClass, registerClassOnce adds nothing when the category already has the name, and
// the class there stays as it was.
TEST(FComponentRegistry, RegisteringOnceKeepsTheFirstClassOfTheNameAndTakesItAgainAfterTheEnd)
{
    FComponentRegistry registry;
    const FUID first = FUID::fromInts(1, 2, 3, 4);
    const FUID second = FUID::fromInts(5, 6, 7, 8);
    ASSERT_TRUE(registry.registerClassOnce("C", "once", 1, makeThing, &first));
    // Answers true although nothing is added, so the result does not tell whether the class is
    // new. "ONCE" counts as the same name as "once", since case is ignored here too.
    ASSERT_TRUE(registry.registerClassOnce("C", "ONCE", kManyInstances, makeThing, &second));
    EXPECT_EQ(registry.countComponents("C"), 1);
    EXPECT_EQ(registry.findClass("C", "once")->getClassID(), first);
    // The same name in another category is another class.
    ASSERT_TRUE(registry.registerClassOnce("D", "once", 1, makeThing, &second));
    EXPECT_EQ(registry.countComponents("D"), 1);
    registry.terminate();
    ASSERT_EQ(registry.findClass("C", "once"), nullptr);
    // After terminate the name is free again. Finding the second identifier shows that the class
    // was really registered anew and the old one not brought back.
    ASSERT_TRUE(registry.registerClassOnce("C", "once", 1, makeThing, &second));
    EXPECT_EQ(registry.findClass("C", "once")->getClassID(), second);
}

TEST(FComponentRegistry, FindsAndRemovesByIdentifier)
{
    FComponentRegistry registry;
    const FUID id = FUID::fromInts(0x11, 0x22, 0x33, 0x44);
    const FUID unknown = FUID::fromInts(9, 9, 9, 9);
    registry.registerClass("Cat", "one", 1, makeThing, &id);
    // A null identifier is allowed. The class can be found by category and name, but its
    // identifier reports itself as not valid.
    registry.registerClass("Cat", "none", 1, makeThing, nullptr);
    EXPECT_EQ(name8(registry.findByID(id)), "one");
    EXPECT_STREQ(registry.getClassNameByID(id), "one");
    EXPECT_EQ(registry.getClassNameByID(unknown), nullptr);
    EXPECT_TRUE(registry.isAvailable(id));
    EXPECT_FALSE(registry.isAvailable(unknown));
    EXPECT_FALSE(registry.findClass("Cat", "none")->getClassID().isValid());

    // Removing an identifier that no class has leaves the list alone, so the count stays 2; only
    // the next removal brings it down to 1.
    registry.removeClass(unknown);
    EXPECT_EQ(registry.countComponents("Cat"), 2);
    registry.removeClass(id);
    EXPECT_EQ(registry.findByID(id), nullptr);
    EXPECT_EQ(registry.countComponents("Cat"), 1);
}

// Classes sharing an identifier (those registered without one share the zero identifier): the
// lookup and the removal by it take the first of the list, wherever it stands, and the others
// keep their order.
TEST(FComponentRegistry, ClassesOfOneIdentifierAreFoundAndRemovedFirstOfTheListFirst)
{
    FComponentRegistry registry;
    const FUID shared = FUID::fromInts(7, 7, 7, 7);
    const FUID other = FUID::fromInts(1, 1, 1, 1);
    const struct
    {
        const char* name;
        const FUID* id;
    } classes[] = {{"m", &shared}, {"b", &other}, {"m", &shared}, {"z", &shared}, {"a", &other}, {"m", &shared}};
    for (const auto& c : classes)
        ASSERT_TRUE(registry.registerClass("C", c.name, 1, makeThing, c.id));
    // Takes a snapshot of the addresses in list order. Later rounds compare a new snapshot with
    // the first one, less the entries removed so far.
    auto listed = [&registry] {
        std::vector<CmObject*> items;
        CmLinkedListIterator walk(&registry.getClasses());
        while (CmObject* item = walk.next())
            items.push_back(item);
        return items;
    };
    std::vector<CmObject*> expected = listed();
    ASSERT_EQ(expected.size(), 6u);
    // The list: a b m m m z; "m" equal to no head goes behind its equals.
    for (const char* name : {"m", "m", "m", "z"}) {
        // Works out the expected answer on the snapshot by a plain search from the front. It
        // passes a and b, which have the other identifier, and stops at the first m.
        auto first = std::find_if(expected.begin(), expected.end(), [&shared](CmObject* item) {
            return static_cast<FComponentDescription*>(item)->getClassID() == shared;
        });
        ASSERT_NE(first, expected.end());
        EXPECT_EQ(registry.findByID(shared), *first) << name;
        EXPECT_EQ(name8(registry.findByID(shared)), name);
        // The entry leaves the snapshot along with its class. If it stayed, the search of the next
        // round would read the identifier of a description the registry has already let go.
        expected.erase(first);
        registry.removeClass(shared);
        EXPECT_EQ(listed(), expected) << name;
    }
    EXPECT_EQ(registry.findByID(shared), nullptr);
    // With the shared classes gone, a and b remain under the other identifier. a comes first in
    // the list, so it is found first, and the two removals below empty the registry one class at a
    // time.
    EXPECT_EQ(name8(registry.findByID(other)), "a");
    registry.removeClass(other);
    registry.removeClass(other);
    EXPECT_EQ(registry.getClasses().count(), 0);
    // An identifier whose classes have all been removed can be registered again and leads to the
    // new class, with nothing left over from the earlier ones.
    ASSERT_TRUE(registry.registerClass("C", "again", 1, makeThing, &shared));
    EXPECT_EQ(name8(registry.findByID(shared)), "again");
}

// Follows the switch both ways: a stored 0 makes a newly registered class unavailable, and
// storeAvailability writes the present state of a category back.
TEST(FComponentRegistry, AvailabilityComesFromAndGoesToTheUserDefaults)
{
    SettingsSandbox sandbox;
    FDefaultPool& defaults = FDefaultPool::instance();
    // The section is built from the category: "Audio Process" is stored under "Category Audio
    // Process", with the class names as keys. Changing this path would lose the settings users
    // already have.
    const char* section = "Components\\Category Audio Process\\Available";
    // Has to be stored before the class is registered and looked up, for the class is expected to
    // start switched off.
    defaults.setInt(section, "Switched Off", 0);
    FComponentRegistry registry;
    registry.registerClass("Audio Process", "Switched Off", 1, makeThing, nullptr);
    registry.registerClass("Audio Process", "Never Stored", 1, makeThing, nullptr);
    FComponentDescription* off = registry.findClass("Audio Process", "Switched Off");
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->isAvailable());
    // Without a stored value a class counts as available.
    EXPECT_TRUE(registry.findClass("Audio Process", "Never Stored")->isAvailable());

    off->setAvailable(true);
    // Writes every class of the category, not just the changed one: "Never Stored" now gets an
    // entry with the value 1 as well.
    registry.storeAvailability("Audio Process");
    // Neither 0 nor 1, so the comparison below cannot pass on a value that was never read.
    int32_t value = -1;
    ASSERT_TRUE(defaults.getInt(section, "Switched Off", value));
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(defaults.getInt(section, "Never Stored", value));
    EXPECT_EQ(value, 1);
    registry.findClass("Audio Process", "Never Stored")->setAvailable(false);
    registry.storeAvailability("Audio Process");
    ASSERT_TRUE(defaults.getInt(section, "Never Stored", value));
    EXPECT_EQ(value, 0);
    defaults.removeSection(section, 0);
}

TEST(FComponentRegistry, CountingScansTheProgramFolderOnce)
{
    // Counting and answering all classes of a category both scan first.
    for (const bool all : {false, true}) {
        // Each way gets a registry of its own. Once a registry has scanned it stays scanned, so a
        // shared one would let the second way pass without scanning anything.
        SCOPED_TRACE(all);
        SettingsSandbox sandbox;
        FComponentRegistry registry;
        // Creating a registry does not scan by itself; the first question about a category does,
        // even when the answer is that there is nothing.
        EXPECT_FALSE(registry.isScanned());
        if (all)
            EXPECT_TRUE(registry.getClassDescriptions("Nobody Registers This").empty());
        else
            EXPECT_EQ(registry.countComponents("Nobody Registers This"), 0);
        EXPECT_TRUE(registry.isScanned());
    }
}

// Covers the ways to create a component and their failures. Every failure answers null: an unknown
// name or identifier, a function that returns nothing, a class without a function, and an object
// of the wrong type.
TEST(FComponentRegistry, CreatesByNameIndexIdentifierAndType)
{
    FComponentRegistry registry;
    const FUID id = FUID::fromInts(0xA, 0xB, 0xC, 0xD);
    registry.registerClass("Kind", "plain", 1, makeThing, &id);
    registry.registerClass("Kind", "special", 1, makeSpecialThing, nullptr);
    registry.registerClass("Kind", "broken", 1, makeNothing, nullptr);
    registry.registerClass("Kind", "uncreatable", 1, nullptr, nullptr);

    IPtr<Thing> context = IPtr<Thing>::adopt(new Thing);
    IPtr<CmObject> byName = IPtr<CmObject>::adopt(registry.createComponent(context.get(), "Kind", "SPECIAL"));
    ASSERT_TRUE(byName);
    EXPECT_TRUE(byName->isA("SpecialThing"));
    // Indices follow the sorted names, not the registration: broken is 0, plain 1, special 2 and
    // uncreatable 3. Index 1 therefore makes a Thing, and index 2 further down a SpecialThing.
    IPtr<CmObject> byIndex = IPtr<CmObject>::adopt(registry.createComponentByIndex(nullptr, "Kind", 1));
    ASSERT_TRUE(byIndex);
    EXPECT_TRUE(byIndex->isA("Thing"));
    IPtr<CmObject> byId = IPtr<CmObject>::adopt(registry.createComponentByID(nullptr, id));
    ASSERT_TRUE(byId);
    EXPECT_TRUE(byId->isA("Thing"));
    EXPECT_EQ(registry.createComponent(nullptr, "Kind", "broken"), nullptr);
    EXPECT_EQ(registry.createComponent(nullptr, "Kind", "uncreatable"), nullptr);
    EXPECT_EQ(registry.createComponent(nullptr, "Kind", "absent"), nullptr);
    EXPECT_EQ(registry.createComponentByID(nullptr, FUID::fromInts(1, 1, 1, 1)), nullptr);

    // The type asked for may be a base of the object made: special makes a SpecialThing, which is
    // a Thing too. The other way round fails, as plain makes a Thing that is no SpecialThing.
    IPtr<CmObject> typed =
        IPtr<CmObject>::adopt(registry.createComponentOfTypeByName("Thing", nullptr, "Kind", "special"));
    EXPECT_TRUE(typed);
    EXPECT_EQ(registry.createComponentOfTypeByName("SpecialThing", nullptr, "Kind", "plain"), nullptr);
    EXPECT_EQ(registry.createComponentOfTypeByID("SpecialThing", nullptr, id), nullptr);
    IPtr<CmObject> typedById = IPtr<CmObject>::adopt(registry.createComponentOfTypeByID("Thing", nullptr, id));
    EXPECT_TRUE(typedById);
    IPtr<CmObject> typedByIndex = IPtr<CmObject>::adopt(registry.createComponentOfType("SpecialThing", nullptr, "Kind", 2));
    EXPECT_TRUE(typedByIndex);
    EXPECT_EQ(registry.createComponentOfType("SpecialThing", nullptr, "Kind", 1), nullptr);
}

TEST(FComponentRegistry, CreationMarksTheClassAvailableAndPassesTheContext)
{
    FComponentRegistry registry;
    registry.registerClass("Ctx", "recording", 1, makeRecordingContext, nullptr);
    FComponentDescription* description = registry.findClass("Ctx", "recording");
    // Switched off on purpose. Creation is not refused for an unavailable class; success turns the
    // mark back on, which is checked after the object has been made.
    description->setAvailable(false);
    IPtr<Thing> context = IPtr<Thing>::adopt(new Thing);
    IPtr<CmObject> made = IPtr<CmObject>::adopt(registry.createComponent(context.get(), "Ctx", "recording"));
    // The context given to createComponent must reach the class function unchanged. Comparing
    // addresses works because context still holds its object here.
    EXPECT_EQ(gLastContext, context.get());
    EXPECT_TRUE(description->isAvailable());
    EXPECT_EQ(registry.createInstanceByID(FUID::fromInts(7, 7, 7, 7), false), nullptr);
}

// The class names of the object serve as component names, its own first and then those of its
// bases. In "Editor" a SpecialThing finds its own entry; in "Other" a Thing finds none of its own
// and ends at "CmObject".
TEST(FComponentRegistry, FindsTheClassForAnObjectByOwnClassFirst)
{
    FComponentRegistry registry;
    registry.registerClass("Editor", "Thing", 1, makeThing, nullptr);
    registry.registerClass("Editor", "SpecialThing", 1, makeThing, nullptr);
    registry.registerClass("Other", "CmObject", 1, makeThing, nullptr);
    IPtr<SpecialThing> special = IPtr<SpecialThing>::adopt(new SpecialThing);
    IPtr<Thing> thing = IPtr<Thing>::adopt(new Thing);
    EXPECT_EQ(name8(registry.findForObject(special.get(), "Editor")), "SpecialThing");
    EXPECT_EQ(name8(registry.findForObject(thing.get(), "Editor")), "Thing");
    EXPECT_EQ(name8(registry.findForObject(thing.get(), "Other")), "CmObject");
    EXPECT_EQ(registry.findForObject(thing.get(), "None"), nullptr);
    IPtr<CmObject> made = IPtr<CmObject>::adopt(registry.createComponentForObject(thing.get(), "Editor"));
    EXPECT_TRUE(made);
}

// A serial number is given out when first asked for, not at registration. c is asked first and
// gets n, then a gets n + 1 and b gets n + 2; asking again repeats the number.
TEST(FComponentDescription, SerialNumbersAreStableAndGivenInOrderOfAsking)
{
    FComponentRegistry registry;
    registry.registerClass("Serial", "a", 1, makeThing, nullptr);
    registry.registerClass("Serial", "b", 1, makeThing, nullptr);
    registry.registerClass("Serial", "c", 1, makeThing, nullptr);
    FComponentDescription* a = registry.getClassDescription("Serial", 0);
    FComponentDescription* b = registry.getClassDescription("Serial", 1);
    FComponentDescription* c = registry.getClassDescription("Serial", 2);
    // The other numbers are checked relative to this one, so the test does not depend on how many
    // were given out earlier in the same process. Only the lower bound of 1 is fixed.
    const int32_t first = c->getSerialNumber();
    EXPECT_EQ(a->getSerialNumber(), first + 1);
    EXPECT_EQ(b->getSerialNumber(), first + 2);
    EXPECT_EQ(c->getSerialNumber(), first);
    EXPECT_EQ(a->getSerialNumber(), first + 1);
    EXPECT_GE(first, 1);
}

// A class that is part of the program has no module file of its own, so its description answers
// with the executable: its name, a path inside the program folder and a vendor that is not empty.
TEST(FComponentDescription, CompiledInClassesDescribeTheProgram)
{
    SettingsSandbox sandbox;
    FComponentRegistry registry;
    registry.registerClass("Program", "p", 1, makeThing, nullptr);
    FComponentDescription* description = registry.findClass("Program", "p");
    String fileName(description->getFileName());
    EXPECT_EQ(fileName.compare(getExecutableName()), 0);
    EXPECT_TRUE(description->getPath().isInside(getProgramFolder()));
    EXPECT_EQ(description->getPath().getName().compare(getExecutableName()), 0);
    EXPECT_NE(description->getVendor()[0], 0);
    // Adds to the name instead of replacing it: registered as "p" and given "q", the description
    // now answers "pq".
    description->setName(ConstString("q"));
    EXPECT_EQ(String(description->getName()).compare(ConstString(u"pq")), 0);
    EXPECT_EQ(description->getLocation().length(), 0);
    EXPECT_EQ(description->getClassFlags(), 0u);
}

int gMade = 0;
// An FObject that is not a CmObject. Where the registry has to answer a CmObject, such an object
// needs a wrapper around it.
class Counted : public FObject
{
public:
    Counted() { ++gMade; }
};
// Counts its calls in the int that user points to, so that int must live as long as the class can
// be created. Classes registered with a null user have to use another function, such as makeNull.
FUnknown* makeCounted(void* user)
{
    *static_cast<int*>(user) += 1;
    return new Counted;
}
FUnknown* makeNull(void*) { return nullptr; }

// Functions of compiled-in classes make an FUnknown, whereas createComponent answers a CmObject.
// The test follows the references through the wrapper between them, where one too many would leak
// the object and one too few would destroy it early.
TEST(FCompiledInComponentDescription, WrapsTheFunctionsObjectWithOneReference)
{
    FComponentRegistry registry;
    int calls = 0;
    const FUID id = FUID::fromInts(3, 1, 4, 1);
    ASSERT_TRUE(registry.registerCompiledInClass(kManyInstances, "compiled", "Built In", &id, makeCounted, &calls));
    registry.registerCompiledInClass(1, "nothing", "Built In", nullptr, makeNull, nullptr);

    IPtr<CmObject> component = IPtr<CmObject>::adopt(registry.createComponent(nullptr, "Built In", "compiled"));
    ASSERT_TRUE(component);
    EXPECT_TRUE(component->isA("CmDelegatingUnknown"));
    EXPECT_EQ(component->getRefCount(), 1);
    // The answer 2 shows that the wrapper held exactly one reference before this call. The release
    // on the next line gives the extra one back.
    EXPECT_EQ(static_cast<CmDelegatingUnknown*>(component.get())->getObject()->addRef(), 2u);
    static_cast<CmDelegatingUnknown*>(component.get())->getObject()->release();
    EXPECT_EQ(calls, 1);

    // With false the function's object comes back as it is, without a wrapper; that is why it does
    // not turn into a CmObject below.
    IPtr<FUnknown> raw = IPtr<FUnknown>::adopt(registry.createInstanceByID(id, false));
    ASSERT_TRUE(raw);
    EXPECT_EQ(toCmObject(raw.get()), nullptr);
    EXPECT_EQ(static_cast<Counted*>(static_cast<FObject*>(raw.get()))->getRefCount(), 1);
    // With true the same class answers the wrapper, passed as an FUnknown and again with a single
    // reference.
    IPtr<FUnknown> asObject = IPtr<FUnknown>::adopt(registry.createInstanceByID(id, true));
    ASSERT_TRUE(asObject);
    // The casts go down step by step without a check. They hold only because the call with true
    // answers a CmObject.
    CmObject* wrapper = static_cast<CmObject*>(static_cast<FObject*>(asObject.get()));
    EXPECT_TRUE(wrapper->isA("CmDelegatingUnknown"));
    EXPECT_EQ(wrapper->getRefCount(), 1);
    // One call for createComponent and one for each createInstanceByID: every creation runs the
    // function again, and no object is reused.
    EXPECT_EQ(calls, 3);
    // A function that returns null gives a null component, not a wrapper around nothing.
    EXPECT_EQ(registry.createComponent(nullptr, "Built In", "nothing"), nullptr);
}

TEST(FComponentRegistry, InterfaceCreatesByNameAndByIdentifierText)
{
    FComponentRegistry registry;
    int calls = 0;
    const FUID id = FUID::fromInts(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321);
    registry.registerCompiledInClass(1, "Thing Maker", "Makers", &id, makeCounted, &calls);
    IComponentRegistry* face = nullptr;
    ASSERT_EQ(registry.queryInterface(IComponentRegistry::iid().data(), reinterpret_cast<void**>(&face)), kResultOk);
    ASSERT_EQ(face, static_cast<IComponentRegistry*>(&registry));
    EXPECT_EQ(face->countClasses("Makers"), 1);
    EXPECT_STREQ(face->getClassName("Makers", 0), "Thing Maker");
    EXPECT_EQ(face->getClassName("Makers", 1), nullptr);

    IPtr<FUnknown> byName = IPtr<FUnknown>::adopt(face->createInstance("Makers", "thing maker"));
    EXPECT_TRUE(byName);
    // Room for the 32 hexadecimal digits of an identifier and the closing zero.
    char text[33];
    id.toString(text);
    // "UID" as the category makes the name be read as the text of an identifier, so the class is
    // found without its category or name being known.
    IPtr<FUnknown> byId = IPtr<FUnknown>::adopt(face->createInstance("UID", text));
    EXPECT_TRUE(byId);
    EXPECT_EQ(calls, 2);
    // In turn: empty, too short, 32 characters with one that is no hexadecimal digit, 33 digits,
    // and null. None may reach the class function, which the unchanged count of 2 confirms below.
    const char* bad[] = {"", "1234", "G2345678123456781234567812345678", "123456781234567812345678123456789", nullptr};
    for (const char* name : bad)
        EXPECT_EQ(face->createInstance("UID", name), nullptr) << (name ? name : "null");
    // Only "UID" in capitals has the special meaning. "uid" is a category like others, and no
    // class is registered in it.
    EXPECT_EQ(face->createInstance("uid", text), nullptr);
    EXPECT_EQ(calls, 2);
    // detach gives the pointer's reference up to releaseInstance, which would otherwise be
    // released a second time when byName ends. The answer 0 means that this was the last one.
    EXPECT_EQ(face->releaseInstance(byName.detach()), 0u);
}

// Asking the class factory for the interface leads to the one registry of the program instead of
// making another.
TEST(FComponentRegistry, ClassRecordOfTheInterfaceAnswersTheProgramRegistry)
{
    FUnknown* made = ClassFactory::instance()->createInstance(IComponentRegistry::iid().data());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, static_cast<IComponentRegistry*>(&FComponentRegistry::instance()));
    // Gives back the reference that came with made. One remains, so the shared registry outlives
    // callers that release what they were given.
    EXPECT_EQ(made->release(), 1u);
    EXPECT_EQ(&FComponentRegistry::instance(), &FComponentRegistry::instance());
    // The type name the registry answers to here differs from the name of its C++ class. Code that
    // asks for the type by text depends on it.
    EXPECT_TRUE(FComponentRegistry::instance().isTypeOf("FModuleManager", true));
}

// The two working view functions return different types, CmString and Thing, so a test can tell
// from the result which entry was used.
CmObject* makeView(CmObject*, CmObject*) { return new CmString; }
CmObject* makeOwnView(CmObject*, CmObject*) { return new Thing; }
CmObject* makeNoView(CmObject*, CmObject*) { return nullptr; }

TEST(FComponentRegistry, ViewOfTheOwnClassWinsOverViewsOfBaseClasses)
{
    FComponentRegistry registry;
    registry.registerViewComponent("Thing", "Inspector View", makeView);
    IPtr<SpecialThing> special = IPtr<SpecialThing>::adopt(new SpecialThing);
    // SpecialThing has no entry yet, so the view registered for its base Thing is used.
    IPtr<CmObject> view = IPtr<CmObject>::adopt(registry.createViewComponent(special.get(), nullptr, "Inspector View", 0));
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isA("CmString"));
    EXPECT_EQ(registry.createViewComponent(special.get(), nullptr, "Editor Window", 0), nullptr);

    registry.registerViewComponent("SpecialThing", "Inspector View", makeOwnView);
    IPtr<CmObject> own = IPtr<CmObject>::adopt(registry.createViewComponent(special.get(), nullptr, "Inspector View", 0));
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->isA("Thing"));
    // Counts the entries for the object's class and for its bases, here one each. The kind is
    // compared exactly, so "inspector view" finds none, and a plain Thing does not see the entry
    // of the derived class.
    EXPECT_EQ(registry.countViewComponents(special.get(), "Inspector View"), 2);
    EXPECT_EQ(registry.countViewComponents(special.get(), "inspector view"), 0);
    IPtr<Thing> thing = IPtr<Thing>::adopt(new Thing);
    EXPECT_EQ(registry.countViewComponents(thing.get(), "Inspector View"), 1);
}

// A null answer does not mean that the counter has passed the last view: here 0 and 1 give null,
// while 2 gives the view of the base class.
TEST(FComponentRegistry, ViewCounterCarriesOverToBaseClassViews)
{
    FComponentRegistry registry;
    registry.registerViewComponent("SpecialThing", "Setup", makeNoView);
    registry.registerViewComponent("Thing", "Setup", makeView);
    IPtr<SpecialThing> special = IPtr<SpecialThing>::adopt(new SpecialThing);
    // The own view answers nothing, also when the second walk meets it again; that walk counts
    // on from the first, so the base view is the third.
    EXPECT_EQ(registry.createViewComponent(special.get(), nullptr, "Setup", 0), nullptr);
    EXPECT_EQ(registry.createViewComponent(special.get(), nullptr, "Setup", 1), nullptr);
    IPtr<CmObject> second = IPtr<CmObject>::adopt(registry.createViewComponent(special.get(), nullptr, "Setup", 2));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isA("CmString"));
}

// Class, kind and function together make up an entry. Repeating all three changes nothing; a
// difference in any one of them adds an entry.
TEST(FComponentRegistry, TheSameViewEntryRegisteredAgainIsKeptOnce)
{
    FComponentRegistry registry;
    IPtr<Thing> thing = IPtr<Thing>::adopt(new Thing);
    registry.registerViewComponent("Thing", "Setup", makeView);
    registry.registerViewComponent("Thing", "Setup", makeView);
    EXPECT_EQ(registry.countViewComponents(thing.get(), "Setup"), 1);
    // Another function, kind or class is another entry.
    registry.registerViewComponent("Thing", "Setup", makeOwnView);
    registry.registerViewComponent("Thing", "Inspector View", makeView);
    registry.registerViewComponent("SpecialThing", "Setup", makeView);
    EXPECT_EQ(registry.countViewComponents(thing.get(), "Setup"), 2);
    EXPECT_EQ(registry.countViewComponents(thing.get(), "Inspector View"), 1);
    IPtr<SpecialThing> special = IPtr<SpecialThing>::adopt(new SpecialThing);
    // Two entries of Thing, with makeView and makeOwnView, and one of SpecialThing. The same
    // function counts again because it is registered for another class.
    EXPECT_EQ(registry.countViewComponents(special.get(), "Setup"), 3);
    // An ended registry takes the entry again.
    registry.terminate();
    registry.registerViewComponent("Thing", "Setup", makeView);
    EXPECT_EQ(registry.countViewComponents(thing.get(), "Setup"), 1);
}

// A foreign object for the wrapper test: it answers one interface more than FObject does and
// passes every other question on.
class Probe : public FObject
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (std::memcmp(iid, kProbeId.bytes, 16) == 0) {
            // The caller receives a reference of its own and has to release it, as is the rule for
            // queryInterface.
            addRef();
            *obj = static_cast<FUnknown*>(this);
            return kResultOk;
        }
        return FObject::queryInterface(iid, obj);
    }
    static constexpr InterfaceId kProbeId = makeInterfaceId(0xCAFE0001, 0x0, 0x0, 0x1);
};

FUnknown* gWrappedObject = nullptr;
// Receives the foreign object inside a CmDelegatingUnknown, which the cast relies on. It makes a
// Thing only if description and context are both null, so a result also proves that
// wrapPluginObject passes neither.
CmObject* wrapProbe(CmObject* wrapped, FComponentDescription* description, CmObject* context)
{
    gWrappedObject = static_cast<CmDelegatingUnknown*>(wrapped)->getObject();
    return description || context ? nullptr : new Thing;
}

TEST(FComponentRegistry, WrapsForeignObjectsThatAnswerTheWrappersInterface)
{
    FComponentRegistry registry;
    // A static call: the wrapper is registered for all registries and not tied to the one above.
    FComponentRegistry::registerPluginWrapper(FUID(Probe::kProbeId.bytes), wrapProbe);
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe);
    IPtr<CmObject> wrapped = IPtr<CmObject>::adopt(registry.wrapPluginObject(probe.get()));
    ASSERT_TRUE(wrapped);
    EXPECT_TRUE(wrapped->isA("Thing"));
    EXPECT_EQ(gWrappedObject, probe.get());
    // Every reference taken while asking for the interface and wrapping has been given back, since
    // the Thing made here does not hold the probe.
    EXPECT_EQ(probe->getRefCount(), 1);
    IPtr<FObject> other = IPtr<FObject>::adopt(new FObject);
    // A plain FObject does not answer the interface of the wrapper, so there is nothing to wrap it
    // with. A null object gives null as well.
    EXPECT_EQ(registry.wrapPluginObject(other.get()), nullptr);
    EXPECT_EQ(registry.wrapPluginObject(nullptr), nullptr);
}

// Answers the interface of its identifier.
class StreamSourceProbe : public FObject
{
public:
    explicit StreamSourceProbe(const FUID& id) : id_(id) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && std::memcmp(iid, id_.data(), 16) == 0) {
            addRef();
            *obj = static_cast<FUnknown*>(this);
            return kResultOk;
        }
        return FObject::queryInterface(iid, obj);
    }

private:
    FUID id_;
};

const FUID kRefusedStreamId(makeInterfaceId(0xCAFE0002, 0x0, 0x0, 0x1).bytes);
const FUID kAdaptedStreamId(makeInterfaceId(0xCAFE0003, 0x0, 0x0, 0x1).bytes);
// Records which adapters were asked and in which order. It has to be emptied before each case, or
// the names of the case before would be compared too.
std::vector<std::string> gAdaptersAsked;
CmObject* refuseStream(FUnknown*)
{
    gAdaptersAsked.push_back("refused");
    return nullptr;
}
CmObject* adaptStream(FUnknown*)
{
    gAdaptersAsked.push_back("adapted");
    return new Thing;
}

TEST(FComponentRegistry, StreamAdaptersAreTriedInOrderForTheInterfacesTheObjectAnswers)
{
    // The adapters stay registered for the process: a fresh one has only this test's.
    runInFreshProcess([] {
        FComponentRegistry::registerStreamAdapter(kRefusedStreamId, refuseStream);
        FComponentRegistry::registerStreamAdapter(kAdaptedStreamId, adaptStream);
        // A second adapter for the same interface, behind the one that succeeds. The record must
        // hold "adapted" alone: the first adapter is passed over because the object does not
        // answer its interface, and this one because a stream has already been made.
        FComponentRegistry::registerStreamAdapter(kAdaptedStreamId, refuseStream);
        gAdaptersAsked.clear();
        IPtr<StreamSourceProbe> adapted = IPtr<StreamSourceProbe>::adopt(new StreamSourceProbe(kAdaptedStreamId));
        IPtr<CmObject> stream = IPtr<CmObject>::adopt(FComponentRegistry::createStreamForObject(adapted.get()));
        ASSERT_TRUE(stream);
        EXPECT_TRUE(stream->isA("Thing"));
        EXPECT_EQ(gAdaptersAsked, (std::vector<std::string>{"adapted"}));
        EXPECT_EQ(adapted->getRefCount(), 1);

        gAdaptersAsked.clear();
        IPtr<StreamSourceProbe> refused = IPtr<StreamSourceProbe>::adopt(new StreamSourceProbe(kRefusedStreamId));
        // The only adapter for this interface refuses, so the search ends without a stream. The
        // record still shows that it was asked.
        EXPECT_EQ(FComponentRegistry::createStreamForObject(refused.get()), nullptr);
        EXPECT_EQ(gAdaptersAsked, (std::vector<std::string>{"refused"}));
        IPtr<FObject> other = IPtr<FObject>::adopt(new FObject);
        EXPECT_EQ(FComponentRegistry::createStreamForObject(other.get()), nullptr);
        EXPECT_EQ(FComponentRegistry::createStreamForObject(nullptr), nullptr);
        // Unchanged from the case before: neither an object without a matching interface nor a
        // null object reaches an adapter.
        EXPECT_EQ(gAdaptersAsked, (std::vector<std::string>{"refused"}));
    });
}

TEST(FComponentRegistry, TellsTheApplicationOfEveryNewClass)
{
    FComponentRegistry registry;
    // Has to exist before the classes are registered, as it counts only those it is told of. Both
    // categories below are reported, which gives 2.
    IPtr<RecordingApplication> application = IPtr<RecordingApplication>::adopt(new RecordingApplication);
    registry.registerClass("Audio Module Class", "told", 1, makeThing, nullptr);
    registry.registerClass("Other", "told too", 1, makeThing, nullptr);
    EXPECT_EQ(application->registered, 2);
    // Drops the only reference held here, after which no application is current. The registration
    // that follows has no one to tell and must still go through.
    application.reset();
    EXPECT_EQ(FApplicationLink::current(), nullptr);
    registry.registerClass("Other", "untold", 1, makeThing, nullptr);
}

// Classes and views are kept apart from each other, so both are checked: after terminate the class
// list is empty and the view of Thing is no longer counted.
TEST(FComponentRegistry, TerminateRemovesClassesAndViews)
{
    FComponentRegistry registry;
    registry.registerClass("T", "a", 1, makeThing, nullptr);
    registry.registerViewComponent("Thing", "Setup", makeView);
    registry.terminate();
    EXPECT_EQ(registry.getClasses().count(), 0);
    IPtr<Thing> thing = IPtr<Thing>::adopt(new Thing);
    EXPECT_EQ(registry.countViewComponents(thing.get(), "Setup"), 0);
}

} // namespace
} // namespace vorn
