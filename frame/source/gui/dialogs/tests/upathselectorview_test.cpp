// Tests of the path selector view: it shows its path, typed paths are checked when they must
// exist, the mode picks the browse dialog, the layout follows the scheme, and its browse button
// picks a folder in the folder dialog or, cancelled, leaves the path.
#include "gui/dialogs/upathselectorview.h"

#include "gui/controls/utextbutton.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/dialogcontrols.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/dialogs/ufiledialog.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/ulabel.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Two path objects are compared through this text, because the tests often hold separate objects
// for the same place. It is not the system's spelling, which native() gives.
std::string full(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text.text8();
}

// Reads the value behind the edit field, so it can differ from getPath() when the path was changed
// without a call of updateText().
std::string fieldText(UPathSelectorView& view)
{
    String text;
    view.getField()->getValue()->toString(text);
    return text.text8();
}

// The type is checked before the cast, so the caller gets null both when no modal window is open
// and when the front one is another kind of window.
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
    IPtr<UPathSelectorView> view = IPtr<UPathSelectorView>::adopt(
        new UPathSelectorView(URect(0, 0, 300, 40), 33, start.get(), ConstString(u"Folder"), ConstString(u"Browse..."),
                              nullptr));
    EXPECT_EQ(fieldText(*view), temp_.native("inner")) << "the path as the system writes it";
    // The style number comes back just as it was passed in.
    EXPECT_EQ(view->getStyle(), 33);

    then([&] {
        ASSERT_NE(frontDialog(), nullptr);
        display().typeKey(dialogtest::key::kEscape);
    });
    // browse() returns after the dialog has closed, and its result tells whether a path was taken:
    // false here, because the queued step pressed Escape.
    EXPECT_FALSE(view->browse());
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(*view->getPath()), full(*start));

    IPtr<FNPath> other = temp_.folder();
    // The view hands out its own path object, so it can be changed behind the field's back;
    // updateText() is what brings the new path into the field.
    view->getPath()->assign(*other);
    view->updateText();
    EXPECT_EQ(fieldText(*view), temp_.native());
    view->getPath()->assign(*start);
    then([&] {
        UFileDialog* dialog = frontDialog();
        ASSERT_NE(dialog, nullptr);
        const URect& ok = dialog->getOkButton()->getFrameRect();
        display().clickAt(dialog, Point((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2));
    });
    EXPECT_TRUE(view->browse());
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(*view->getPath()), full(*start));
    EXPECT_EQ(fieldText(*view), temp_.native()) << "the folder the dialog showed";
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// Counts the changes the view reports.
class ViewChanges : public FObject
{
public:
    void update(FUnknown*, int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
    }
    int changes = 0;
};

class PathSelectorField : public dialogtest::DialogTest
{
protected:
    // An empty label or button text leaves that part out of the view, and path may be null. No
    // value is passed in, so the view edits one of its own.
    IPtr<UPathSelectorView> make(int32_t style, FNPath* path, const char16_t* label = u"Folder",
                                 const char16_t* button = u"Browse...", int32_t width = 300)
    {
        return IPtr<UPathSelectorView>::adopt(
            new UPathSelectorView(URect(0, 0, width, 40), style, path, ConstString(label), ConstString(button), nullptr));
    }
    // The text goes in through the view's value, the same way as an edit in the field, so the
    // view's check for existing paths runs.
    static void type(UPathSelectorView& view, const std::string& text)
    {
        view.getValue()->fromString(String().assignUtf8(text.c_str()).text16());
    }
    // The layout test takes its expected numbers from this scheme and so holds for whatever
    // metrics the scheme has.
    static UScheme& scheme() { return *UDelegatingScheme::getDialogScheme(); }
};

TEST_F(PathSelectorField, ATypedFolderThatMustExistIsTakenOnlyWhenItIsThere)
{
    temp_.makeFolder("kept");
    temp_.makeFolder("there");
    IPtr<FNPath> kept = temp_.folder("kept");
    IPtr<UPathSelectorView> view = make(UPathSelectorView::kMustExist | 0x20, kept.get());
    // With immediate reporting the view reacts within fromString, so the path and the field can be
    // checked on the next line.
    view->getValue()->setImmediate(true);
    ViewChanges changes;
    FObject::addDependent(static_cast<CmObject*>(view.get()), &changes);

    // This text is in the path's own form, while the accepted one below is in the system's form;
    // the view understands both.
    type(*view, full(*temp_.folder("nowhere")));
    EXPECT_EQ(full(*view->getPath()), full(*kept));
    EXPECT_EQ(fieldText(*view), temp_.native("kept")) << "the old text comes back";

    // The refused text may have been reported as well, so the count starts again from 0 and covers
    // the accepted text alone.
    changes.changes = 0;
    type(*view, temp_.native("there"));
    EXPECT_EQ(full(*view->getPath()), full(*temp_.folder("there")));
    EXPECT_EQ(changes.changes, 1) << "one change of the view";
    EXPECT_TRUE(view->hasPath());
    // The recorder is a local object declared after the view, so it would be destroyed first; it
    // is taken off while both still exist.
    FObject::removeDependent(static_cast<CmObject*>(view.get()), &changes);

    // The path passed in is a temporary that is let go at the end of this statement, so the view
    // has to keep what it needs of it.
    IPtr<UPathSelectorView> loose = make(0x20, temp_.folder("kept").get());
    loose->getValue()->setImmediate(true);
    type(*loose, full(*temp_.folder("nowhere")));
    EXPECT_EQ(full(*loose->getPath()), full(*temp_.folder("nowhere"))) << "without the bit any text is taken";
}

TEST_F(PathSelectorField, TheModeChoosesTheBrowseDialog)
{
    // The first number is the input, the second the dialog mode expected for it.
    struct Case
    {
        int32_t style;
        int32_t mode;
    };
    // In file mode kMustExist decides between opening and saving, since a file to be saved need
    // not exist yet. Without kFileMode the folder dialog comes up, with or without kMustExist, and
    // even for a style of 0.
    const Case cases[] = {
        {UPathSelectorView::kFileMode, UFileSelector::kSaveFile},
        {UPathSelectorView::kFileMode | UPathSelectorView::kMustExist, UFileSelector::kOpenFile},
        {0x20, UFileSelector::kSelectFolder},
        {0x20 | UPathSelectorView::kMustExist, UFileSelector::kSelectFolder},
        {0, UFileSelector::kSelectFolder},
    };
    for (const Case& c : cases) {
        // Adds the style to any failure message of this round, since the checks are the same lines
        // for all five cases.
        SCOPED_TRACE(c.style);
        IPtr<UPathSelectorView> view = make(c.style, temp_.folder().get());
        // The mode is stored while the dialog is up, because after browse() returns the dialog has
        // closed and can no longer be asked.
        int32_t shown = -1;
        then([&] {
            UFileDialog* dialog = frontDialog();
            ASSERT_NE(dialog, nullptr);
            shown = dialog->getMode();
            display().typeKey(dialogtest::key::kEscape);
        });
        EXPECT_FALSE(view->browse());
        EXPECT_EQ(shown, c.mode);
        // The view's own answer must agree with the dialog it opened, so the two cannot drift
        // apart when a mode is added.
        EXPECT_EQ(view->isFolderMode(), c.mode == UFileSelector::kSelectFolder);
    }
    EXPECT_FALSE(display().exhausted);
}

TEST_F(PathSelectorField, TheLayoutFollowsTheSchemesMetricsAndTheLabelsPlace)
{
    const int32_t margin = scheme().getMetric(UScheme::kMargin);
    // The least width of a view with a button; the narrow view below is held to it.
    const int32_t twoButtons = 2 * scheme().getMetric(UScheme::kButtonWidth);
    const int32_t fieldHeight = scheme().getMetric(UScheme::kDataFieldHeight);
    const int32_t buttonHeight = scheme().getMetric(UScheme::kButtonHeight);
    // Beside a taller button the field moves down to its middle.
    const int32_t centring = fieldHeight < buttonHeight ? (buttonHeight - fieldHeight) / 2 : 0;

    IPtr<UPathSelectorView> above = make(UPathSelectorView::kLabelAbove | 0x20, nullptr);
    UView* label = above->getFirstSubView();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isTypeOf("ULabel"));
    // The order of the children is part of what is tested: label, then field, and the field first
    // when there is no label.
    EXPECT_EQ(above->getNextSubView(label), above->getField()) << "the field is the second child";
    EXPECT_EQ(above->getField()->getFrameRect().left, 0);
    // With a margin of 8, a label ending at 16 and a centring of 2, the button starts at 4 + 16 =
    // 20 and the field at 22.
    EXPECT_EQ(above->getField()->getFrameRect().top, margin / 2 + label->getFrameRect().bottom + centring);
    EXPECT_EQ(above->getButton()->getFrameRect().top, margin / 2 + label->getFrameRect().bottom);
    EXPECT_EQ(above->getField()->getFrameRect().getHeight(), fieldHeight);
    EXPECT_EQ(above->getButton()->getFrameRect().right, 300);
    // The button sits at the right edge and the field takes what is left, ending one margin before
    // it.
    EXPECT_EQ(above->getField()->getFrameRect().right, above->getButton()->getFrameRect().left - margin);

    IPtr<UPathSelectorView> left = make(0x20, nullptr);
    UView* leftLabel = left->getFirstSubView();
    // Without kLabelAbove the label stands to the left, and the field begins one margin after its
    // right edge.
    EXPECT_EQ(left->getField()->getFrameRect().left, margin + leftLabel->getFrameRect().right);

    // A width of 10 cannot hold field and button, so the layout uses two button widths instead:
    // with buttons 80 wide the right edge is at 160, outside the given rectangle.
    IPtr<UPathSelectorView> narrow = make(0x20, nullptr, u"", u"Browse...", 10);
    EXPECT_EQ(narrow->getFirstSubView(), narrow->getField()) << "without a label the field comes first";
    EXPECT_EQ(narrow->getButton()->getFrameRect().right, twoButtons);

    IPtr<UPathSelectorView> bare = make(0x20, nullptr, u"", u"");
    // An empty button text means that no button is made, so callers of getButton() must expect
    // null; the field then takes the full 300.
    EXPECT_EQ(bare->getButton(), nullptr);
    EXPECT_EQ(bare->getField()->getFrameRect().right, 300);
    EXPECT_EQ(bare->getField()->getFrameRect().top, 0) << "no button to centre on";
    EXPECT_FALSE(bare->hasPath());
}

TEST_F(PathSelectorField, TheButtonFollowsTheValuesEnableStateAndAGivenValueGivesThePath)
{
    // The value starts with the temporary folder's path while the path argument names another
    // folder, so the result shows which of the two wins.
    IPtr<UStringValue> text = IPtr<UStringValue>::adopt(new UStringValue(String(full(*temp_.folder()).c_str()).text16()));
    IPtr<FNPath> ignored = temp_.folder("ignored");
    auto view = IPtr<UPathSelectorView>::adopt(new UPathSelectorView(
        URect(0, 0, 300, 40), 0x20, ignored.get(), ConstString(u""), ConstString(u"Browse..."), text.get()));
    EXPECT_EQ(full(*view->getPath()), full(*temp_.folder())) << "the value's text, not the path argument";
    EXPECT_EQ(view->getValue(), text.get());
    // Switching the view switches the value it was given too, and the browse button follows;
    // anything else bound to that value is affected as well.
    view->setEnabled(false);
    EXPECT_FALSE(view->isEnabled());
    EXPECT_FALSE(text->isEnabled());
    EXPECT_FALSE(view->getButton()->isEnabled());
    view->setEnabled(true);
    EXPECT_TRUE(view->getButton()->isEnabled());

    IPtr<UPathSelectorView> copy = IPtr<UPathSelectorView>::adopt(static_cast<UPathSelectorView*>(view->clone()));
    // The clone shares both objects with the original: the pointers are equal, not just the texts.
    EXPECT_EQ(copy->getPath(), view->getPath());
    EXPECT_EQ(copy->getValue(), text.get());
}

TEST_F(PathSelectorField, AValueWithANativeTextGivesThePathItSpells)
{
    // A "\\" is part of a name on this system; the field keeps showing it as typed.
    const std::string spelt = temp_.native("Takes\\Old");
    IPtr<UStringValue> text = IPtr<UStringValue>::adopt(new UStringValue(String().assignUtf8(spelt.c_str()).text16()));
    auto view = IPtr<UPathSelectorView>::adopt(
        new UPathSelectorView(URect(0, 0, 300, 40), 0x20, nullptr, ConstString(u""), ConstString(u""), text.get()));
    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(*view->getPath(), native));
    EXPECT_EQ(std::string(native), spelt);
    // Were the backslash taken as a separator, the parent would be a folder "Takes" and not the
    // temporary folder.
    EXPECT_EQ(full(FNPath(view->getPath()->getFolder(), kFolder)), full(*temp_.folder()));
    EXPECT_EQ(fieldText(*view), spelt);
}

} // namespace
} // namespace vorn
