// Tests of the path preference: its editor, Apply and Defaults, the user defaults and
// configurations.
#include "gui/preferences/gpathpreference.h"

#include "collect/fattributes.h"
#include "gui/dialogs/upathselectorview.h"
#include "gui/graphics/urect.h"
#include "gui/values/uvalue.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Exercises a path preference over a live folder path and compares paths by their full text, since
// separate path objects can name the same folder. The fixture gives each test a live path, a
// preference over it and an empty defaults section. From there the tests follow a path through the
// three places it can go: the editor's copy, the defaults pool and a configuration. The last test
// also checks the two spellings of a path, the native one in the field and the framework's in
// stored attributes.
std::string full(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text.text8();
}

// The smart pointer adopts the reference that comes with new, so no extra release is needed.
IPtr<FNPath> folder(const char16_t* text) { return IPtr<FNPath>::adopt(new FNPath(ConstString(text), kFolder)); }

class PathPreference : public ::testing::Test
{
protected:
    // The live path is declared before the preference and so is built first; the preference's
    // constructor already needs it.
    PathPreference()
        : live(folder(u"/home/user/Projects")),
          preference(IPtr<GPathPreference>::adopt(new GPathPreference(u"Project Folder", live.get())))
    {
        // The section is emptied before the test as well as after it. An entry left by an aborted
        // run would otherwise stay, because bind does not replace a stored path.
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
    // The editor's own path object is changed, so the live path must still hold the start folder
    // until applyEdit.
    preference->getEditor()->getPath()->assign(*other);
    EXPECT_EQ(full(*live), start) << "not before Apply";
    preference->applyEdit();
    EXPECT_EQ(full(*live), full(*other));

    // This differs from GPreferenceValue, where a reset changes the edit copy and the live value
    // waits for Apply. Here both the live path and the editor must be back at the start folder.
    preference->resetToDefault();
    EXPECT_EQ(full(*live), start) << "Defaults reset the live path at once";
    EXPECT_EQ(full(*preference->getEditor()->getPath()), start);
    preference->endEdit();
    EXPECT_EQ(preference->getEditor(), nullptr);
    // With the editor gone there is nothing to apply, so this call must leave the live path as it
    // is.
    preference->applyEdit();
    EXPECT_EQ(full(*live), start);
}

TEST_F(PathPreference, TheDefaultsKeepACopyOfThePath)
{
    preference->bind("PathTest", "Folder");
    CmObject* stored = FDefaultPool::instance().getSection("PathTest", 0, false)->getObject("Folder", "FNPath");
    ASSERT_NE(stored, nullptr) << "bind stores the path when the key holds none";
    // The pool must hold an object of its own. If it held the live path itself, later edits would
    // change the stored default with it.
    EXPECT_NE(stored, live.get());
    EXPECT_EQ(full(*static_cast<FNPath*>(stored)), full(*live));

    IPtr<FNPath> other = folder(u"/srv/Elsewhere");
    live->assign(*other);
    // The second bind meets a key that already holds /home/user/Projects, while the live path is
    // /srv/Elsewhere. The stored one has to win.
    preference->bind("PathTest", "Folder");
    stored = FDefaultPool::instance().getSection("PathTest", 0, false)->getObject("Folder", "FNPath");
    EXPECT_NE(full(*static_cast<FNPath*>(stored)), full(*other)) << "a stored path stays";

    preference->loadFromDefaults();
    EXPECT_EQ(full(*live), full(*folder(u"/home/user/Projects")));
    live->assign(*other);
    preference->storeToDefaults();
    // A third path is put into the live value, so that the final comparison can succeed only if
    // loading really brings back /srv/Elsewhere.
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
    // The live path is moved away from the stored one first; otherwise a restore that did nothing
    // would pass too.
    live->assign(*other);
    ASSERT_TRUE(preference->restore(*set));
    EXPECT_EQ(full(*live), start);

    IPtr<UView> view = IPtr<UView>::adopt(preference->createEditor(URect(0, 0, 300, 20)));
    // With an editor open, the live path is moved away again. The restore must reach the editor's
    // path and leave this one at /opt/Other.
    live->assign(*other);
    ASSERT_TRUE(preference->restore(*set));
    EXPECT_EQ(full(*preference->getEditor()->getPath()), start);
    EXPECT_EQ(full(*live), full(*other)) << "the editor took it";
    preference->endEdit();
}

TEST_F(PathPreference, TheFieldShowsTheNativeFolderAndTheSettingsKeepTheirOwnText)
{
    // A configuration written before: the framework's text, as every stored path has it.
    IPtr<FAttributes> older = IPtr<FAttributes>::adopt(new FAttributes);
    older->setString("Name", ConstString(u"Projects"), true);
    older->setString("Path", ConstString(u"\\home\\user\\"), true);
    older->setInt("Type", kFolder);
    IPtr<UView> view = IPtr<UView>::adopt(preference->createEditor(URect(0, 0, 300, 20)));
    ASSERT_TRUE(preference->restore(*older));
    auto shown = [&] {
        String text;
        preference->getEditor()->getValue()->toString(text);
        return std::string(text.text8());
    };
    EXPECT_EQ(shown(), "/home/user/Projects");

    // The user types a native folder and applies it.
    preference->getEditor()->getValue()->setImmediate(true);
    // The typed text is native and contains a space. Storing splits it at the last separator into
    // the name "Audio Takes" and the folder "\srv\".
    preference->getEditor()->getValue()->fromString(u"/srv/Audio Takes");
    EXPECT_EQ(shown(), "/srv/Audio Takes");
    preference->applyEdit();
    preference->endEdit();
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(preference->store(*stored));
    String name;
    String folderText;
    ASSERT_TRUE(stored->getString("Name", name));
    ASSERT_TRUE(stored->getString("Path", folderText));
    EXPECT_EQ(std::string(name.text8()), "Audio Takes");
    EXPECT_EQ(std::string(folderText.text8()), "\\srv\\") << "stored in the framework's form";

    // The older configuration reads back and stores as it was written.
    ASSERT_TRUE(preference->restore(*older));
    IPtr<FAttributes> again = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(preference->store(*again));
    for (const char* key : {"Name", "Path"}) {
        String before;
        String after;
        ASSERT_TRUE(older->getString(key, before));
        ASSERT_TRUE(again->getString(key, after));
        // The name and folder are compared as text, so a round trip that merely led to an
        // equivalent path with another spelling would fail.
        EXPECT_EQ(0, before.compare(after)) << key;
    }
}

} // namespace
} // namespace vorn
