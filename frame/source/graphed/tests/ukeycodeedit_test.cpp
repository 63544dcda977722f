// Tests of the key field: which keys it captures and which it leaves to the window, the text it
// shows, its announcement, and the colours it swaps while focused.
#include "graphed/ukeycodeedit.h"

#include "base/updatehandler.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ufont.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Registered as a dependent of the field, it counts each announcement whatever its message.
class ChangeCounter : public CmObject
{
public:
    void onChanged(CmObject*, int32_t) override { ++changes; }
    int changes = 0;
};

std::string textOf(UKeyCodeEdit& field)
{
    String text;
    field.getText(text);
    return text.text8();
}

TEST(KeyCodeEdit, CapturesKeysButLeavesTheWindowItsOwn)
{
    // Makes sure the update handler exists before a dependent is added.
    UpdateHandler::instance();
    IPtr<UKeyCodeEdit> field = IPtr<UKeyCodeEdit>::adopt(new UKeyCodeEdit(URect(0, 0, 100, 20)));
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter());
    FObject::addDependent(static_cast<FObject*>(field.get()), counter.get());
    struct Case
    {
        UKeyCode key;
        bool captured;
    };
    // Tab, Shift+Tab and a plain function key stay with the window, as does a modifier pressed
    // alone. The same keys with another modifier, such as Ctrl+Tab or Shift+F1, are captured.
    const Case cases[] = {
        {UKeyCode(0, UKeyType::kTab, 0), false},
        {UKeyCode(0, UKeyType::kTab, UModifier::kShift), false},
        {UKeyCode(0, UKeyType::kPageUp, 0), false},
        {UKeyCode(0, UKeyType::kF1, 0), false},
        {UKeyCode(0, UKeyType::kControlKey, UModifier::kCtrl), false},
        {UKeyCode(0, UKeyType::kTab, UModifier::kCtrl), true},
        {UKeyCode(0, UKeyType::kF1, UModifier::kShift), true},
        {UKeyCode(u'k', 0, UModifier::kCtrl), true},
    };
    int captured = 0;
    for (const Case& c : cases) {
        // Remembered because a key that is refused must leave the captured one standing.
        const UKeyCode before = field->getKey();
        EXPECT_EQ(field->keyDown(c.key), c.captured) << int(c.key.type) << "/" << int(c.key.modifiers);
        if (c.captured)
            ++captured;
        else
            EXPECT_EQ(field->getKey(), before);
    }
    // One announcement for each captured key, three here, and none for a refused key.
    EXPECT_EQ(counter->changes, captured);
    // The letter arrives as a small k and is kept as a capital.
    EXPECT_EQ(field->getKey(), UKeyCode(u'K', 0, UModifier::kCtrl));
    EXPECT_EQ(textOf(*field), "Ctrl+K");
    EXPECT_TRUE(field->isTypeOf("UTextDisplay"));
    // The counter is released before the field at the end of the test, so the link is cut first.
    // The cast matches the one used when adding it.
    FObject::removeDependent(static_cast<FObject*>(field.get()), counter.get());
}

TEST(KeyCodeEdit, FocusSwapsTextAndBackgroundColours)
{
    IPtr<UKeyCodeEdit> field = IPtr<UKeyCodeEdit>::adopt(new UKeyCodeEdit(URect(0, 0, 100, 20)));
    // A field with distinct colours, so that the exchange shows.
    UFont font = field->getTextFont();
    font.setColor(UColor(0x102030u));
    field->setTextFont(font);
    field->setBackgroundBrush(UBrush(UColor(0xF0E0D0u)));
    // Focus makes the text 0xF0E0D0 on 0x102030; losing it must bring both colours back exactly.
    field->onFocusGained();
    EXPECT_EQ(field->getTextFont().color.getRGB(), 0xF0E0D0u);
    EXPECT_EQ(field->getFieldBrush().getColor().getRGB(), 0x102030u);
    field->onFocusLost();
    EXPECT_EQ(field->getTextFont().color.getRGB(), 0x102030u);
    EXPECT_EQ(field->getFieldBrush().getColor().getRGB(), 0xF0E0D0u);
}

} // namespace
} // namespace vorn
