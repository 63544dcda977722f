// Tests of the preferences tree: folders by translated titles, their order, look-ups, and the
// process's manager.
#include "gui/preferences/gpreferencemanager.h"

#include "base/classfactory.h"
#include "gui/preferences/gpreferencevalue.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

std::u16string titleOf(const GPreferenceManager::Entry& entry) { return entry.displayTitle().text16(); }

TEST(GPreferenceManager, SharesFoldersOfTheSameTitlesAndAppendsNewOnes)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
    const char16_t* const general[] = {u"General", nullptr};
    const char16_t* const editing[] = {u"Editing", u"Controls", nullptr};
    auto* language = new GPreferenceValue(GPreferenceValue::kOptionMenu, u"Language", nullptr);
    ASSERT_TRUE(manager->addPreference(language, general, "b", false));
    ASSERT_TRUE(manager->addPreference(new GPreferenceValue(GPreferenceValue::kCheckBox, u"Knob Mode", nullptr),
                                       editing, nullptr, false));
    ASSERT_TRUE(manager->addPreference(new GPreference(u"Page"), general, nullptr, false));

    const GPreferenceManager::Entry& root = manager->getRoot();
    EXPECT_EQ(titleOf(root), u"Preferences");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(titleOf(*root.children[0]), u"General");
    EXPECT_EQ(titleOf(*root.children[1]), u"Editing");
    const GPreferenceManager::Entry& folder = *root.children[0];
    ASSERT_EQ(folder.children.size(), 2u);
    EXPECT_EQ(folder.children[0]->preference.get(), language);
    EXPECT_FALSE(folder.children[0]->container) << "a page item";
    EXPECT_TRUE(folder.children[1]->container) << "a page of its own";
    EXPECT_EQ(titleOf(*folder.children[1]), u"Page");
    EXPECT_EQ(std::string(language->getName().text8()), "b");
    EXPECT_EQ(language->getRefCount(), 1) << "the tree holds the only reference";

    const char16_t* const languagePath[] = {u"General", u"Language", nullptr};
    EXPECT_EQ(manager->findObject(languagePath), language);
    const char16_t* const knobPath[] = {u"Editing", u"Controls", u"Knob Mode", nullptr};
    ASSERT_TRUE(manager->findObject(knobPath));
    EXPECT_TRUE(manager->findObject(knobPath)->isA("GPreferenceValue"));
    const char16_t* const wrongCase[] = {u"general", u"Language", nullptr};
    EXPECT_EQ(manager->findObject(wrongCase), nullptr);
    EXPECT_EQ(manager->findFolder(wrongCase, false), nullptr);
    EXPECT_EQ(root.children.size(), 2u) << "a look-up makes no folder";
    EXPECT_EQ(manager->findFolder(nullptr, false), &root);
    EXPECT_EQ(manager->findObject(nullptr), nullptr);
}

TEST(GPreferenceManager, AddingNoPreferenceFails)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
    const char16_t* const general[] = {u"General", nullptr};
    EXPECT_FALSE(manager->addPreference(nullptr, general, nullptr, false));
    EXPECT_TRUE(manager->getRoot().children.empty());
}

TEST(GPreferenceManager, TheFirstManagerIsTheProcessManagerUntilItGoes)
{
    ASSERT_EQ(GPreferenceManager::global(), nullptr);
    {
        IPtr<GPreferenceManager> first = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
        IPtr<GPreferenceManager> second = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
        EXPECT_EQ(GPreferenceManager::global(), first.get());
        first->setPresetsEnabled(true);
        IPtr<GPreferenceManager> copy = IPtr<GPreferenceManager>::adopt(static_cast<GPreferenceManager*>(first->clone()));
        EXPECT_EQ(&copy->getRoot(), &first->getRoot()) << "copies share the tree";
        EXPECT_TRUE(copy->arePresetsEnabled());
        first = nullptr;
        EXPECT_EQ(GPreferenceManager::global(), nullptr);
    }
    FUnknown* made = ClassFactory::instance()->createInstanceByName("GPreferenceManager");
    CmObject* object = toCmObject(made);
    ASSERT_TRUE(object && object->isA("GPreferenceManager"));
    EXPECT_EQ(GPreferenceManager::global(), object);
    made->release();
    EXPECT_EQ(GPreferenceManager::global(), nullptr);
}

} // namespace
} // namespace vorn
