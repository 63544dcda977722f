// UFormLayouter: the cursor, the item placement and the creators of form views.
#include "gui/view/uformlayouter.h"

#include "base/classfactory.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/useparator.h"
#include "gui/controls/utextedit.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ustringlist.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uframe.h"
#include "gui/view/ulabel.h"

#include <algorithm>

namespace vorn {

MetaClass UFormLayouter::metaClass("UFormLayouter", nullptr, nullptr, &CmObject::metaClass);

UFormLayouter::UFormLayouter(UView* parent) : parent_(parent)
{
    if (parent_)
        area_ = URect(0, 0, parent_->getWidth(), parent_->getHeight());
    margin_ = metric(UScheme::kMargin);
    rowHeight_ = metric(UScheme::kDataFieldHeight);
    x_ = area_.left + margin_;
    y_ = area_.top + margin_;
}

int32_t UFormLayouter::metric(int32_t index) const
{
    const UScheme* scheme = parent_ ? parent_->getScheme() : nullptr;
    return scheme ? scheme->getMetric(index) : UScheme::defaultMetric(index);
}

void UFormLayouter::resetX()
{
    switch (alignment_) {
    case kLeft: x_ = area_.left + margin_; break;
    case kRight: x_ = area_.right - margin_; break;
    default: x_ = area_.left + (area_.right - area_.left) / 2; break;
    }
}

void UFormLayouter::setAlignment(int16_t kind)
{
    alignment_ = kind;
    resetX();
}

void UFormLayouter::newLine() { moveDown(margin_ + rowHeight_); }
void UFormLayouter::lineUp() { moveUp(margin_ + rowHeight_); }
void UFormLayouter::halfLineDown() { moveDown((margin_ + rowHeight_) / 2); }
void UFormLayouter::halfLineUp() { moveUp((margin_ + rowHeight_) / 2); }

void UFormLayouter::moveDown(int32_t d)
{
    y_ += d;
    resetX();
}

void UFormLayouter::moveUp(int32_t d)
{
    y_ -= d;
    resetX();
}

void UFormLayouter::startBottomRows(int32_t height)
{
    savedY_ = y_;
    y_ = area_.bottom - margin_ - (height == -1 ? rowHeight_ : height);
    resetX();
    inTopRows_ = 0;
}

bool UFormLayouter::restartAtTop()
{
    y_ = area_.top + margin_;
    resetX();
    inTopRows_ = 1;
    return true;
}

void UFormLayouter::placeItem(int32_t width, URect& out)
{
    out.top = y_;
    out.bottom = y_ + rowHeight_;
    switch (alignment_) {
    case kLeft:
        out.left = x_;
        out.right = x_ + width;
        x_ += width + margin_;
        break;
    case kRight:
        out.right = x_;
        out.left = x_ - width;
        x_ -= width + margin_;
        break;
    default:
        out.left = x_ - width / 2;
        out.right = x_ + width / 2;
        break;
    }
}

void UFormLayouter::placeRestOfRow(URect& out)
{
    if (alignment_ == kLeft) {
        out = URect(x_, y_, area_.right - margin_, y_ + rowHeight_);
        x_ = out.right;
    } else if (alignment_ == kRight) {
        out = URect(area_.left + margin_, y_, x_, y_ + rowHeight_);
        x_ = out.left;
    }
}

int32_t UFormLayouter::placeItems(int32_t width, std::vector<URect>& items)
{
    const int32_t n = int32_t(items.size());
    if (n == 0)
        return 0;
    int32_t step = width + margin_;
    int32_t left = x_;
    switch (alignment_) {
    case kLeft: x_ += n * step; break;
    case kRight:
        left = x_ - width;
        step = -step;
        x_ -= n * (width + margin_);
        break;
    case kDistributed: {
        const int32_t gap = (area_.right - width * n - area_.left) / (n + 1);
        left = area_.left + gap;
        step = width + gap;
        for (int32_t i = 0; i < n; ++i)
            items[size_t(i)] = URect(left + i * step, y_, left + i * step + width, y_ + rowHeight_);
        return gap;
    }
    default: left = x_ - (width * n) / 2 - ((n - 1) * margin_) / 2; break;
    }
    for (int32_t i = 0; i < n; ++i)
        items[size_t(i)] = URect(left + i * step, y_, left + i * step + width, y_ + rowHeight_);
    return width + margin_;
}

void UFormLayouter::placeFullWidthItem(int32_t height, URect& out)
{
    out = URect(area_.left + margin_, y_, area_.right - margin_, y_ + height);
    moveBelow(height);
}

void UFormLayouter::moveBelow(int32_t height) { moveDown(height + margin_); }

void UFormLayouter::getRemainingRect(URect& out) const
{
    out.left = area_.left + margin_;
    out.right = area_.right - margin_;
    if (inTopRows_) {
        out.top = y_;
        out.bottom = area_.bottom - margin_;
    } else {
        out.top = savedY_;
        out.bottom = y_ - margin_;
    }
}

template <class View>
View* UFormLayouter::adopt(View* view, uint16_t attach)
{
    if (!view)
        return nullptr;
    if (attach != 0)
        view->setAttachment(attach);
    if (parent_ && !parent_->addView(view)) {
        view->release();
        return nullptr;
    }
    return view;
}

ULabel* UFormLayouter::addLabel(int32_t width, const char16_t* text, uint16_t attach)
{
    rowHeight_ = metric(UScheme::kDataFieldHeight);
    URect place;
    placeItem(width, place);
    // Labels of left and right rows keep their left edge; centred rows centre theirs.
    const bool sided = alignment_ == kLeft || alignment_ == kRight;
    return adopt(new ULabel(place, ConstString(text), UView::kVisible, ULabel::kAutoWidth,
                            sided ? uint32_t(ULabel::kAlignLeft) : 0),
                 attach);
}

ULabel* UFormLayouter::addLabelLine(const char16_t* text, uint16_t attach)
{
    const UScheme* scheme = parent_ ? parent_->getScheme() : nullptr;
    const int32_t width = scheme ? getStringWidthWithFont(scheme->getFont(1), text) : 0;
    return addLabel(width, text, attach);
}

UControl* UFormLayouter::addButton(int32_t width, const char16_t* title, uint16_t attach, int32_t tag)
{
    rowHeight_ = metric(UScheme::kButtonHeight);
    URect place;
    placeItem(width, place);
    UScheme* scheme = parent_ ? parent_->getScheme() : nullptr;
    UControl* button = scheme ? scheme->createControl(UScheme::kTextButtonControl, place, 0, nullptr, title) : nullptr;
    if (button)
        button->setTag(tag);
    return adopt(button, attach);
}

UControl* UFormLayouter::addStandardButton(const char16_t* title, uint16_t attach, int32_t tag)
{
    return addButton(metric(UScheme::kButtonWidth), title, attach, tag);
}

UTextEdit* UFormLayouter::addTextEdit(int32_t width, int32_t option, const char16_t* text, const char* initialText,
                                      uint16_t attach)
{
    rowHeight_ = metric(UScheme::kDataFieldHeight);
    URect place;
    placeItem(width, place);
    UTextEdit* edit = adopt(new UTextEdit(place, uint32_t(option), initialText, ConstString(text), -1), attach);
    newLine();
    return edit;
}

UTextEdit* UFormLayouter::addTextEditLine(int32_t option, const char16_t* text, const char* initialText, uint16_t attach)
{
    return addTextEdit(area_.getWidth() - 2 * margin_, option, text, initialText, attach);
}

UFrame* UFormLayouter::addFrame(int32_t width, int32_t height, int32_t style, const char16_t* title)
{
    rowHeight_ = height;
    URect place;
    placeItem(width, place);
    UFrame* frame = adopt(new UFrame(place, style, ConstString(title)), 0);
    moveBelow(height);
    return frame;
}

UFrame* UFormLayouter::addFrameLine(int32_t height, int32_t style, const char16_t* title)
{
    return addFrame(area_.getWidth() - 2 * margin_, height, style, title);
}

UStringList* UFormLayouter::addStringList(int32_t width, int32_t height)
{
    rowHeight_ = height;
    URect place;
    placeItem(width, place);
    UStringList* list = adopt(new UStringList(place, 0x200010, 0, nullptr), 0);
    moveBelow(height);
    return list;
}

UStringList* UFormLayouter::addStringListLine(int32_t height) { return addStringList(area_.getWidth() - 2 * margin_, height); }

USeparator* UFormLayouter::addSeparator()
{
    const int32_t half = margin_ / 2;
    rowHeight_ = half;
    y_ += half;
    USeparator* separator = adopt(new USeparator(URect(area_.left, y_, area_.right, y_ + half)), 0);
    moveDown(margin_ + half);
    return separator;
}

int32_t UFormLayouter::equalizeWidths(const std::vector<UView*>& views, int32_t minimumWidth, UView* parent)
{
    int32_t width = minimumWidth;
    for (const UView* view : views)
        width = std::max(width, view->getFrameRect().getWidth());
    int32_t right = 0;
    for (UView* view : views) {
        const URect& old = view->getFrameRect();
        view->setFrame(URect(old.left, old.top, old.left + width, old.bottom), true);
        right = std::max(right, view->getFrameRect().right);
        if (parent)
            parent->addView(view);
    }
    return right;
}

} // namespace vorn
