// Tests of the path preference: its editor, Apply and Defaults, the user defaults and
// configurations.
#include "gui/preferences/gpathpreference.h"

#include "collect/fattributes.h"
#include "gui/dialogs/upathselectorview.h"
#include "gui/graphics/urect.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

std::string full(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text.text8();
}

IPtr<FNPath> folder(const char16_t* text) { return IPtr<FNPath>::adopt(new FNPath(ConstString(text), kFolder)); }

class PathPreference : public ::testing::Test
{
protected:
    PathPreference()
        : live(folder(u"/home/user/Projects")),
          preference(IPtr<GPathPreference>::adopt(new GPathPreference(u"Project Folder", live.get())))
    {
        FDefaultPool::instance().removeSection("PathTest", 0);
    }
    ~PathPreference() override { FDefaultPool::instance().removeSection("PathTest", 0); }

    IPtr<FNPath> live;
    IPtr<GPathPreference> preference;
};

TEST_F(PathPreference, TheEditorEditsACopyThatApplyGivesToTheLivePath)
{
    const std::string start = full(*live);
    EXPECT_TRUE(preference->isPageItem());
    EXPECT_EQ(full(*preference->getDefaultPath()), start);
    IPtr<UView> view = IPtr<UView>::adopt(preference->createEditor(URect(0, 0, 300, 20)));
    ASSERT_TRUE(view);
    ASSERT_EQ(preference->getEditor(), view.get());
    EXPECT_EQ(std::u16string(view->getName().text16()), u"Project Folder");
    EXPECT_EQ(full(*preference->getEditor()->getPath()), start);

    IPtr<FNPath> other = folder(u"/tmp/Other");
    preference->getEditor()->getPath()->assign(*other);
    EXPECT_EQ(full(*live), start) << "not before Apply";
    preference->applyEdit();
    EXPECT_EQ(full(*live), full(*other));

    preference->resetToDefault();
    EXPECT_EQ(full(*live), start) << "Defaults reset the live path at once";
    EXPECT_EQ(full(*preference->getEditor()->getPath()), start);
    preference->endEdit();
    EXPECT_EQ(preference->getEditor(), nullptr);
    preference->applyEdit();
    EXPECT_EQ(full(*live), start);
}

TEST_F(PathPreference, TheDefaultsKeepACopyOfThePath)
{
    preference->bind("PathTest", "Folder");
    CmObject* stored = FDefaultPool::instance().getSection("PathTest", 0, false)->getObject("Folder", "FNPath");
    ASSERT_NE(stored, nullptr) << "bind stores the path when the key holds none";
    EXPECT_NE(stored, live.get());
    EXPECT_EQ(full(*static_cast<FNPath*>(stored)), full(*live));

    IPtr<FNPath> other = folder(u"/srv/Elsewhere");
    live->assign(*other);
    preference->bind("PathTest", "Folder");
    stored = FDefaultPool::instance().getSection("PathTest", 0, false)->getObject("Folder", "FNPath");
    EXPECT_NE(full(*static_cast<FNPath*>(stored)), full(*other)) << "a stored path stays";

    preference->loadFromDefaults();
    EXPECT_EQ(full(*live), full(*folder(u"/home/user/Projects")));
    live->assign(*other);
    preference->storeToDefaults();
    IPtr<FNPath> back = folder(u"/");
    live->assign(*back);
    preference->loadFromDefaults();
    EXPECT_EQ(full(*live), full(*other));
}

TEST_F(PathPreference, ConfigurationsGoThroughTheEditorWhileEditing)
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(preference->store(*set));
    const std::string start = full(*live);
    IPtr<FNPath> other = folder(u"/opt/Other");
    live->assign(*other);
    ASSERT_TRUE(preference->restore(*set));
    EXPECT_EQ(full(*live), start);

    IPtr<UView> view = IPtr<UView>::adopt(preference->createEditor(URect(0, 0, 300, 20)));
    live->assign(*other);
    ASSERT_TRUE(preference->restore(*set));
    EXPECT_EQ(full(*preference->getEditor()->getPath()), start);
    EXPECT_EQ(full(*live), full(*other)) << "the editor took it";
    preference->endEdit();
}

} // namespace
} // namespace vorn
