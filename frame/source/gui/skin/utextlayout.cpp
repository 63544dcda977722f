// UTextLayout: word wrapping by break opportunities, line drawing and the multi-line helpers.
#include "gui/skin/utextlayout.h"

#include "base/saturatedcoordinate.h"
#include "collect/cmstring.h"
#include "collect/uilanguagetable.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

// Japanese, Chinese and Korean break between any two characters and take a taller line.
bool isAsianInterface()
{
    const int32_t index = UserInterfaceLanguageTable::getUserLanguageIndex();
    return index == UserInterfaceLanguageTable::kJapanese || index == UserInterfaceLanguageTable::kChinese ||
           index == UserInterfaceLanguageTable::kKorean;
}

bool isLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

bool isBreakOpportunity(char16_t c, bool asian)
{
    if (asian)
        return c != u'\t';
    return isLineBreak(c) || c == u'\t' || c == u' ';
}

// The characters start to end with every tab as five spaces.
std::u16string expanded(const std::u16string& text, size_t start, size_t end)
{
    std::u16string line;
    for (size_t i = start; i < end; ++i) {
        if (text[i] == u'\t')
            line += u"     ";
        else
            line += text[i];
    }
    return line;
}

} // namespace

UTextLayout::UTextLayout(const char16_t* text, const URect& rect, const UFont& font) : font_(font), rect_(rect)
{
    lines_.setOwnership(CmContainer::kTakesOver);
    layout(text);
}

UTextLayout::~UTextLayout() = default;

int32_t UTextLayout::getTextWidth(const char16_t* text)
{
    return getStringWidthWithFont(font_, text);
}

void UTextLayout::getTextRect(const char16_t* text, URect& out)
{
    measureStringWithFont(font_, text, out);
}

void UTextLayout::drawLine(UDrawPort& port, const char16_t* text, const URect& rect, uint32_t alignment,
                           int32_t flags)
{
    port.drawString(text, rect, alignment, flags);
}

void UTextLayout::addLine(const std::u16string& text, size_t start, size_t end)
{
    if (end <= start)
        return;
    CmString* line = new (std::nothrow) CmString(expanded(text, start, end).c_str());
    if (line)
        lines_.add(line);
}

void UTextLayout::layout(const char16_t* text)
{
    lines_.removeAll();
    const bool asian = isAsianInterface();
    URect box;
    getTextRect(u"Wp", box);
    lineHeight_ = box.getHeight() + 1 + (asian ? 1 : 0);

    const std::u16string s(text ? text : u"");
    const int64_t width = int64_t(rect_.right) - rect_.left;
    const size_t n = s.size();
    size_t start = 0;
    size_t lastFit = std::u16string::npos;
    size_t i = 0;
    while (i <= n) {
        const char16_t c = i < n ? s[i] : u'\0';
        if (i < n && !isBreakOpportunity(c, asian)) {
            ++i;
            continue;
        }
        // An opportunity at the start of a line has nothing to measure; only a line break ends
        // the (empty) line there.
        const bool empty = i == start;
        if (!empty && getTextWidth(expanded(s, start, i).c_str()) >= width) {
            // Too wide: end at the last opportunity that fitted, or here when there was none, so
            // that an over-wide word stands alone.
            const size_t end = lastFit != std::u16string::npos ? lastFit : i;
            addLine(s, start, end);
            size_t next = end;
            while (next < n && (s[next] == u' ' || isLineBreak(s[next])))
                ++next;
            start = i = next;
            lastFit = std::u16string::npos;
            continue;
        }
        if (i == n) {
            addLine(s, start, n);
            break;
        }
        if (isLineBreak(c)) {
            addLine(s, start, i);
            // A carriage return and a line feed in either order are one break; each further
            // break of the run is an empty line.
            size_t j = i + 1;
            if (j < n && isLineBreak(s[j]) && s[j] != c)
                ++j;
            while (j < n && isLineBreak(s[j])) {
                const char16_t d = s[j++];
                if (j < n && isLineBreak(s[j]) && s[j] != d)
                    ++j;
                CmString* blank = new (std::nothrow) CmString();
                if (blank)
                    lines_.add(blank);
            }
            start = i = j;
            lastFit = std::u16string::npos;
            continue;
        }
        if (!empty)
            lastFit = i;
        ++i;
    }
}

void UTextLayout::removeLinesFrom(int32_t count)
{
    while (lines_.count() > std::max(count, 0)) {
        CmObject* line = lines_.removeLast();
        if (line)
            line->release();
    }
}

const CmString* UTextLayout::getLine(int32_t index) const
{
    if (index < 0 || index >= lines_.count())
        return nullptr;
    return static_cast<const CmString*>(lines_.at(index));
}

int32_t UTextLayout::getWidestLine()
{
    int32_t widest = 0;
    for (int32_t i = 0; i < countLines(); ++i)
        widest = std::max(widest, getTextWidth(getLine(i)->text16()));
    return widest;
}

void UTextLayout::draw(UDrawPort& port, int32_t flags)
{
    port.setFont(font_);
    const uint32_t alignment = uint32_t(flags & kAlignmentMask);
    const int32_t count = countLines();
    const int64_t step = (flags & kBottomUp) ? -int64_t(lineHeight_) : int64_t(lineHeight_);
    int64_t top;
    int32_t first, last, direction;
    if (flags & kBottomUp) {
        top = int64_t(rect_.bottom) - lineHeight_;
        first = count - 1;
        last = -1;
        direction = -1;
    } else {
        top = rect_.top;
        const int64_t total = int64_t(count) * lineHeight_;
        const int64_t height = int64_t(rect_.bottom) - rect_.top;
        if ((flags & ~kAlignmentMask) == 0 && total < height)
            top += (height - total) / 2;
        first = 0;
        last = count;
        direction = 1;
    }
    for (int32_t index = first; index != last; index += direction, top += step) {
        const CmString* line = getLine(index);
        if (line->isEmpty())
            continue;
        const URect lineRect(rect_.left, saturatedCoordinate(top), rect_.right, saturatedCoordinate(top + lineHeight_));
        drawLine(port, line->text16(), lineRect, alignment, 1);
    }
}

int32_t drawMultiLineText(UDrawPort& port, const char16_t* text, const URect& rect, const UFont& font,
                          int32_t flags)
{
    UTextLayout layout(text, rect, font);
    layout.draw(port, flags);
    return layout.getTotalHeight();
}

int32_t measureMultiLineHeight(const char16_t* text, int32_t width, const UFont& font)
{
    UTextLayout layout(text, URect(0, 0, width, 10), font);
    return layout.getTotalHeight();
}

bool measureMultiLineText(const char16_t* text, const UFont& font, UPoint& size)
{
    UTextLayout layout(text, URect(0, 0, 100000, 10), font);
    const int32_t widest = layout.getWidestLine();
    size = UPoint(widest + 1, layout.getTotalHeight());
    return widest != 0 && size.y != 0;
}

} // namespace vorn
