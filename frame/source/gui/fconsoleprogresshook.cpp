// The console progress hook's three ways of drawing.
#include "gui/fconsoleprogresshook.h"

#include "collect/fconsole.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <cmath>

namespace vorn {

// Progress is drawn on the console line where the cursor stood when the hook was made. The hook
// owns a number and a text value and installs them in its base class; each overridden call lets
// the base act first, and redraw then reads the values back and draws them in the way mode_
// chooses.
FConsoleProgressHook::FConsoleProgressHook(FConsole& console, int32_t mode, const char16_t* title)
    : console_(console), mode_(mode), title_(title ? title : u""), progress_(new UIntValue(0, 100)),
      text_(new UStringValue)
{
    console_.getCursor(origin_);
    setTarget(progress_);
    setTextValue(text_);
}

FConsoleProgressHook::~FConsoleProgressHook()
{
    // Both values are detached from the base class before their references are given up, so it is
    // not left pointing at destroyed objects.
    setTarget(nullptr);
    setTextValue(nullptr);
    progress_->release();
    text_->release();
}

void FConsoleProgressHook::begin()
{
    UProgressHook::begin();
    // The base begin has already counted this call, so 1 means the outermost.
    if (getDepth() == 1)
        redraw();
}

void FConsoleProgressHook::end()
{
    UProgressHook::end();
    // A step of the operation that ends inside it leaves the progress made so far.
    if (getDepth() <= 0) {
        // Makes the final redraw show 100.00 %.
        progress_->setNormalized(1.0f);
        text_->fromString(u"");
    }
    redraw();
}

void FConsoleProgressHook::setText(const char16_t* text)
{
    UProgressHook::setText(text);
    redraw();
}

void FConsoleProgressHook::setValue(int32_t value)
{
    UProgressHook::setValue(value);
    redraw();
}

void FConsoleProgressHook::advance(int32_t delta)
{
    UProgressHook::advance(delta);
    redraw();
}

void FConsoleProgressHook::redraw()
{
    const double fraction = progress_->getNormalized();
    const double percent = fraction * 100.0;
    switch (mode_) {
    case kBar: {
        Point size;
        console_.getSize(size);
        console_.clearLine(origin_.y);
        // On a line of 80 columns, 0.5 gives 40 blocks and the figure starts at column 36, on the
        // bar, so its colours are swapped; at 0.45 the 36 blocks end just before it and they are
        // not.
        const int32_t blocks = int32_t(std::lround(size.x * fraction));
        // The bar is drawn with the full block, code 219 of the console's character set.
        String bar;
        bar.appendChar16(u'\u2588', blocks);
        if (blocks > 0)
            console_.write(bar.text16());
        // Four is half the length of "100.00 %", the longest figure.
        const int32_t column = size.x / 2 - 4;
        console_.setCursor(Point(column, origin_.y));
        const bool swapped = blocks > column;
        if (swapped)
            console_.swapColours();
        console_.printf("%.2f %%", percent);
        // A second swap puts the console's colours back.
        if (swapped)
            console_.swapColours();
        break;
    }
    case kText: {
        console_.clearLine(origin_.y);
        String text;
        text_->toString(text);
        String line;
        // At 0.425, with the title "Copy" and the text "a.txt", the line reads "(42.50 %) Copy
        // a.txt...".
        line.printf8("(%.2f %%) ", percent);
        line.append(title_).appendChar16(u' ').append(text).append8("...");
        console_.write(line.text16());
        break;
    }
    case kSpinner: {
        static const char16_t kSpinner[] = u"|/-\\|/-\\";
        console_.setCursor(origin_);
        // The count wraps after eight frames, and the zero ends the one-character string.
        const char16_t frame[2] = {kSpinner[spinner_++ % 8], 0};
        console_.write(frame);
        break;
    }
    default:
        break;
    }
}

} // namespace vorn
