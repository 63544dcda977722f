// Tests of the text editor view over its native editor: text, selection, find and commands go
// through the editor interface; a long typed line wraps; without a native editor nothing happens.
#include "gui/controls/utexteditorview.h"

#include "gui/os/win/mstexteditorview.h"
#include "gui/os/win/tests/nativecontroltesting.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using nativetest::NativeControlTest;

class TextEditorViewTest : public NativeControlTest
{
protected:
    UTextEditorView* place(uint32_t style)
    {
        auto* view = new UTextEditorView(URect(10, 10, 130, 110), style);
        window->addView(view);
        return view;
    }
    static std::u16string textOf(UTextEditorView* view)
    {
        String text;
        view->getText(text);
        return text.isEmpty() ? std::u16string() : std::u16string(text.text16());
    }
};

TEST_F(TextEditorViewTest, OperationsReachTheNativeEditor)
{
    UTextEditorView* view = place(0);
    ASSERT_NE(view->getPlatformControl(), nullptr);
    view->setText(u"one cat\ntwo cats");
    EXPECT_EQ(textOf(view), u"one cat\ntwo cats");
    EXPECT_EQ(view->getTextLength(), 16);
    EXPECT_EQ(view->lineFromChar(10), 1);
    ASSERT_TRUE(view->find(u"cat", 0));
    int32_t start = 0;
    int32_t end = 0;
    ASSERT_TRUE(view->getSelection(start, end));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 7);
    EXPECT_TRUE(view->doCommand("Select None"));
    EXPECT_FALSE(view->doCommand("Frobnicate"));
    view->setCaret(3);
    EXPECT_EQ(view->getCaret(), 3);
}

TEST_F(TextEditorViewTest, LongTypedLineWrapsOnlyWithTheWrapStyle)
{
    UTextEditorView* wrapped = place(UTextEditorView::kWrap);
    clickAt(Point(50, 30));
    typeText("pack my box with five dozen liquor jugs");
    EXPECT_EQ(textOf(wrapped), u"pack my box with five dozen liquor jugs");
    EXPECT_GT(wrapped->lineFromChar(wrapped->getTextLength()), 0) << "the end lies on a later row";
    auto* plain = new UTextEditorView(URect(150, 10, 270, 110), 0);
    window->addView(plain);
    plain->setText(u"pack my box with five dozen liquor jugs");
    EXPECT_EQ(plain->lineFromChar(plain->getTextLength()), 0);
}

TEST(UTextEditorView, WithoutANativeEditorNothingHappens)
{
    IPtr<UTextEditorView> view = IPtr<UTextEditorView>::adopt(new UTextEditorView(URect(0, 0, 100, 100), 0));
    view->setText(u"lost");
    String text;
    view->getText(text);
    EXPECT_TRUE(text.isEmpty());
    int32_t start = 0;
    int32_t end = 0;
    EXPECT_FALSE(view->getSelection(start, end));
    EXPECT_EQ(view->getCaret(), -1);
    EXPECT_FALSE(view->doCommand("Undo"));
    EXPECT_TRUE(view->wantsFocus());
}

} // namespace

} // namespace vorn
