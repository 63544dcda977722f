// The extended tool-tip entries and the rewriting of modifier words in plain tooltips.
#include "gui/app/utooltiphandler.h"

#include "base/classfactory.h"
#include "collect/utranslator.h"
#include "gui/app/ukeycode.h"

namespace vorn {

namespace {

FUnknown* createTipExItem() { return static_cast<CmObject*>(new UTipExItem()); }

// Replaces the first occurrence of word (any case) lying wholly inside (open, close) by the
// replacement; close moves with the text. True when one was replaced.
bool replaceInRegion(String& text, int32_t open, int32_t& close, const char16_t* word,
                     const ConstString& replacement)
{
    const ConstString find(word);
    const int32_t last = close - find.length();
    if (last <= open)
        return false;
    const int32_t at = text.findNext(open + 1, find, -1, true, last);
    if (at < 0)
        return false;
    text.remove(at, find.length());
    text.insertAt(at, replacement);
    close += replacement.length() - find.length();
    return true;
}

} // namespace

MetaClass UTipExItem::metaClass("UTipExItem", createTipExItem, nullptr, &CmObject::metaClass);

bool UTipExItem::isEqual(const CmObject* other) const
{
    return other && other->isTypeOf("UTipExItem", true) && static_cast<const UTipExItem*>(other)->id_ == id_;
}

int32_t UTipExItem::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("UTipExItem", true))
        return 1;
    const int32_t order = id_.compare(static_cast<const UTipExItem*>(other)->id_);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

uint32_t UTipExItem::hash(uint32_t tableSize) const
{
    return ConstString::hash8(id_.text8(), tableSize);
}

bool UToolTipHandler::replaceModifierWords(String& text)
{
    const int32_t open = text.findNextChar16(0, u'[');
    if (open < 0)
        return false;
    int32_t close = text.findNextChar16(open + 1, u']');
    if (close < 0)
        return false;

    struct ModifierWord
    {
        const char16_t* word;
        uint8_t modifier;
    };
    static constexpr ModifierWord kWords[] = {
        {u"ALT", uint8_t(UModifier::kAlt)},
        {u"SHIFT", uint8_t(UModifier::kShift)},
        {u"CTRL", uint8_t(UModifier::kCtrl)},
    };
    bool replaced = false;
    for (const ModifierWord& entry : kWords) {
        String name;
        UKeyCode(0, UKeyType::kNone, entry.modifier).toString(name, true, true);
        replaced |= replaceInRegion(text, open, close, entry.word, name);
    }

    const char16_t* translated = UTranslator::translateText(u"Click[Mouse]");
    String click(translated ? translated : u"Click[Mouse]");
    const int32_t mark = click.findNext(0, ConstString(u"[Mouse]"));
    if (mark > 0)
        click.remove(mark);
    click.trim();
    replaced |= replaceInRegion(text, open, close, u"CLICK", click);

    if (!replaced)
        return false;
    text.setChar16(open, u'<');
    text.setChar16(close, u'>');
    return true;
}

} // namespace vorn
