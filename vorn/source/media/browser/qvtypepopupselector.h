// QvMedia::TypePopupSelector, the pop-up of the media browser's type button: the grouped value
// selector over the type filter's values.
#pragma once

#include "base/fstring.h"
#include "gui/controls/ugroupvalueselector.h"

#include <cstdint>

namespace vorn::QvMedia {

// The pop-up runs as the grouped value selector's does. It reports no cell under the pointer,
// highlights none and gives no selection, so only clicks choose rows and Escape, a click outside
// or deactivation close it. GUI thread only.
class TypePopupSelector : public GroupValueSelectorPopup
{
public:
    TypePopupSelector(IGroupValueAccessor* accessor, UView* owner) : GroupValueSelectorPopup(accessor, owner) {}

    bool findCell(const UPoint& point, int32_t& row, int32_t& column) override { return false; }
    void highlightCell(int32_t row, int32_t column, bool on) override {}
    bool getSelection(int32_t& row, int32_t& column) override { return false; }

    void setText(const ConstString& text) { text_ = text; }
    const String& getText() const { return text_; }

private:
    String text_;
};

} // namespace vorn::QvMedia
