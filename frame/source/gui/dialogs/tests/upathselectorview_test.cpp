// Tests of the path selector view: it shows its path, and its browse button picks a folder in
// the folder dialog or, cancelled, leaves the path.
#include "gui/dialogs/upathselectorview.h"

#include "gui/controls/utextdisplay.h"
#include "gui/dialogs/dialogcontrols.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/dialogs/ufiledialog.h"
#include "gui/values/uvalue.h"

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

std::string fieldText(UPathSelectorView& view)
{
    String text;
    view.getField()->getValue()->toString(text);
    return text.text8();
}

UFileDialog* frontDialog()
{
    UWindow* window = dialogtest::ScriptedDisplay::frontModal();
    return window && window->isTypeOf("UFileDialog") ? static_cast<UFileDialog*>(window) : nullptr;
}

class PathSelectorView : public dialogtest::DialogTest
{
};

TEST_F(PathSelectorView, BrowsingPicksAFolderOrLeavesThePathWhenCancelled)
{
    temp_.makeFolder("inner");
    IPtr<FNPath> start = temp_.folder("inner");
    IPtr<UValue> value = IPtr<UValue>::adopt(new UValue);
    IPtr<UPathSelectorView> view = IPtr<UPathSelectorView>::adopt(
        new UPathSelectorView(URect(0, 0, 300, 40), 33, start.get(), ConstString(u"Folder"), ConstString(u"Browse..."),
                              value.get()));
    EXPECT_EQ(fieldText(*view), full(*start));
    EXPECT_EQ(view->getStyle(), 33);

    then([&] {
        ASSERT_NE(frontDialog(), nullptr);
        display().typeKey(dialogtest::key::kEscape);
    });
    EXPECT_FALSE(view->browse());
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(view->getPath()), full(*start));

    IPtr<FNPath> other = temp_.folder();
    view->getPath().assign(*other);
    view->refresh();
    EXPECT_EQ(fieldText(*view), full(*other));
    view->getPath().assign(*start);
    then([&] {
        UFileDialog* dialog = frontDialog();
        ASSERT_NE(dialog, nullptr);
        const URect& ok = dialog->getOkButton()->getFrameRect();
        display().clickAt(dialog, Point((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2));
    });
    EXPECT_TRUE(view->browse());
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(view->getPath()), full(*start));
    EXPECT_EQ(fieldText(*view), full(*start));
}

} // namespace
} // namespace vorn
