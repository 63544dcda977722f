// MsTooltip: finding the tool under the pointer, the show and auto-pop delays, and drawing the
// tip's wrapped text.
#include "gui/os/win/mstooltip.h"

#include "base/textconvert.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"

#include <algorithm>

namespace vorn {

namespace {

// The space between the tip's border and its text, and the tip's place below the pointer.
constexpr int32_t kMarginX = 4;
constexpr int32_t kMarginY = 2;
constexpr int32_t kBelowPointer = 20;

// show() measures with this font and onPaint() draws with it, so the two must stay the same for
// the wrapped lines to fit the tip.
OsFont tipFont()
{
    OsFont font;
    font.face = "Tahoma";
    font.size = 11;
    return font;
}

// toMultiByte changes the string it is called on, so a copy is converted; a text that fails to
// convert gives an empty string.
std::string utf8Of(const String& text)
{
    String copy(text);
    if (!copy.toMultiByte(kCodePageUtf8) || !copy.text8())
        return std::string();
    return std::string(copy.text8());
}

} // namespace

namespace {

// The tooltips that exist, for viewGone; GUI thread only.
std::vector<MsTooltip*>& liveTooltips()
{
    // Allocated once and not deleted, so the list still exists for a tooltip destroyed while the
    // program's static objects go.
    static std::vector<MsTooltip*>* tooltips = new std::vector<MsTooltip*>;
    return *tooltips;
}

} // namespace

MsTooltip::MsTooltip(std::unique_ptr<OsWindow> tipWindow, OsWindow* owner) : tip_(std::move(tipWindow)), owner_(owner)
{
    if (tip_)
        tip_->setListener(this);
    liveTooltips().push_back(this);
}

MsTooltip::~MsTooltip()
{
    std::vector<MsTooltip*>& live = liveTooltips();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    stopTimer();
    if (tip_)
        tip_->setListener(nullptr);
}

void MsTooltip::viewGone(UView* view, bool destroyed)
{
    for (MsTooltip* tooltip : liveTooltips()) {
        if (destroyed)
            tooltip->removeTool(view);
        else if (tooltip->shown_ == view)
            tooltip->hide();
    }
}

// The pointer leads into tools_ and holds only until a tool is added or removed.
const MsTooltip::Tool* MsTooltip::findTool(UView* view) const
{
    for (const Tool& tool : tools_)
        if (tool.view == view)
            return &tool;
    return nullptr;
}

// Where rectangles overlap, the tool added first wins.
const MsTooltip::Tool* MsTooltip::toolAt(Point client) const
{
    for (const Tool& tool : tools_)
        if (tool.rect.pointInside(client))
            return &tool;
    return nullptr;
}

void MsTooltip::addTool(const Tool& tool)
{
    for (Tool& existing : tools_) {
        if (existing.view == tool.view) {
            // Overwriting in place keeps the tool's rank among overlapping ones. A tip that is up
            // is wrapped, measured and placed anew, and its auto-pop time starts again.
            existing = tool;
            if (shown_ == tool.view)
                show(existing);
            return;
        }
    }
    tools_.push_back(tool);
}

bool MsTooltip::removeTool(UView* view)
{
    auto it = std::find_if(tools_.begin(), tools_.end(), [view](const Tool& t) { return t.view == view; });
    if (it == tools_.end())
        return false;
    tools_.erase(it);
    if (shown_ == view)
        hide();
    // With no tip up yet, the show delay may still be running for this view, so it is stopped here
    // as well.
    if (hover_ == view) {
        hover_ = nullptr;
        stopTimer();
    }
    return true;
}

void MsTooltip::startTimer(int32_t milliseconds)
{
    stopTimer();
    // The one timer serves both the show delay and the auto-pop; showing_ tells onTimer() which.
    // The lower bound matters because of the cast: -1 would otherwise become 4294967295 ms.
    timer_ = Timer::create(this, uint32_t(std::max(1, milliseconds)));
}

void MsTooltip::stopTimer()
{
    if (!timer_)
        return;
    timer_->stop();
    timer_->release();
    timer_ = nullptr;
}

void MsTooltip::relay(const OsMouseEvent& event)
{
    if (!tip_)
        return;
    switch (event.type) {
    case OsMouseEventType::moved: {
        const Tool* tool = toolAt(event.point);
        UView* view = tool ? tool->view : nullptr;
        if (view != hover_) {
            // Read before hide() clears shown_. The flag carries over from tool to tool, so going
            // from A, whose tip is up, through B to C keeps the short delay even if B's tip had no
            // time to appear; a move onto no tool ends it.
            bool wasUp = shown_ != nullptr || recentlyShown_;
            hide();
            hover_ = view;
            suppressed_ = false;
            recentlyShown_ = wasUp && view;
        }
        if (!view || suppressed_ || shown_)
            return;
        // The tip waits for the pointer to rest: every move starts the delay again.
        int32_t initial = int32_t(OsDisplay::instance().doubleClickTime());
        showing_ = false;
        // A double-click time of 500 ms gives 100 ms after a recent tip, else the full 500.
        startTimer(recentlyShown_ ? initial / 5 : initial);
        return;
    }
    case OsMouseEventType::down:
    case OsMouseEventType::up:
        hide();
        // hover_ stays set, so further moves in the same tool stop at the suppressed_ test until
        // the hovered view changes.
        suppressed_ = hover_ != nullptr;
        return;
    case OsMouseEventType::left:
        hide();
        hover_ = nullptr;
        suppressed_ = false;
        recentlyShown_ = false;
        return;
    case OsMouseEventType::wheel:
    case OsMouseEventType::horizontalWheel:
        return;
    }
}

void MsTooltip::hide()
{
    // Comes before the shown_ test so that hiding also cancels a delay whose tip is not up yet.
    stopTimer();
    if (!shown_)
        return;
    shown_ = nullptr;
    if (tip_)
        tip_->show(OsShowCommand::hide);
}

std::vector<std::string> MsTooltip::wrap(const Tool& tool, OsGraphics& g) const
{
    std::vector<std::string> lines;
    std::string text = utf8Of(tool.text);
    int32_t limit = std::max(1, tool.maxWidth - 2 * kMarginX);
    size_t start = 0;
    // The test includes the end of the text, so an empty text gives one empty line and "a\n" gives
    // "a" and an empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Words are added while the line still fits; a single word wider than the limit stands alone.
        std::string line;
        size_t pos = 0;
        while (pos < paragraph.size()) {
            size_t space = paragraph.find(' ', pos);
            std::string word = paragraph.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && g.textExtent(candidate).x > limit) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (space == std::string::npos)
                break;
            pos = space + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

void MsTooltip::show(const Tool& tool)
{
    if (!tip_ || !owner_)
        return;
    int32_t lineHeight = 0;
    int32_t width = 0;
    {
        OsGraphics g(tip_->surface());
        g.setFont(tipFont());
        // onPaint() draws these stored lines and does not wrap again, so a changed text shows only
        // after another show().
        lines_ = wrap(tool, g);
        lineHeight = g.fontMetrics().height;
        for (const std::string& line : lines_)
            width = std::max(width, g.textExtent(line).x);
    }
    // The final 2 is the one-pixel border on both sides: two lines of 13 pixels give 26 + 4 + 2 =
    // 32.
    int32_t height = lineHeight * int32_t(lines_.size()) + 2 * kMarginY + 2;
    width += 2 * kMarginX + 2;
    // Below the pointer, kept on the monitor the pointer is on.
    Point pointer = OsDisplay::instance().mousePosition();
    // The whole virtual screen serves when no monitor contains the pointer.
    Rect area = OsDisplay::instance().virtualScreen();
    for (const OsMonitor& m : OsDisplay::instance().monitors())
        if (m.rect.pointInside(pointer))
            area = m.rect;
    // On a monitor from 0 to 1920, a tip 110 wide with the pointer at 1900 starts at 1810. The
    // outer max makes a tip wider than the monitor start at its left edge.
    int32_t left = std::max(area.left, std::min(pointer.x, area.right - width));
    int32_t top = pointer.y + kBelowPointer;
    if (top + height > area.bottom)
        top = pointer.y - height;
    // Set before the window is painted, because onPaint() finds its tool through shown_ and draws
    // nothing without one.
    shown_ = tool.view;
    tip_->setClientRect(Rect(left, top, left + width, top + height));
    tip_->show(OsShowCommand::showNoActivate);
    tip_->invalidateAll();
    tip_->update();
    showing_ = true;
    startTimer(autoPop_);
}

void MsTooltip::onTimer(Timer*)
{
    if (showing_) {
        // The tip has been up long enough; it comes back only when the pointer enters a tool again.
        hide();
        suppressed_ = hover_ != nullptr;
        // The next tool entered waits the full initial delay again.
        recentlyShown_ = false;
        return;
    }
    stopTimer();
    // The tool is looked up afresh, as it may have been replaced during the delay.
    if (const Tool* tool = findTool(hover_))
        show(*tool);
}

void MsTooltip::onPaint(OsWindow& window, OsGraphics& g, const Rect&)
{
    const Tool* tool = findTool(shown_);
    if (!tool)
        return;
    Rect client = window.clientRect();
    Rect all(0, 0, client.getWidth(), client.getHeight());
    OsBrush frame;
    frame.color = tool->textColor;
    // The whole area takes the text colour first; the background, inset by one pixel, then leaves
    // a frame of it.
    g.fillRect(all, frame);
    OsBrush fill;
    fill.color = tool->background;
    g.fillRect(Rect(1, 1, all.right - 1, all.bottom - 1), fill);
    g.setFont(tipFont());
    g.setTextColor(tool->textColor);
    g.setBackgroundMode(OsBackgroundMode::transparent);
    g.setTextAlign(OsTextAlign::top);
    int32_t lineHeight = g.fontMetrics().height;
    int32_t y = 1 + kMarginY;
    for (const std::string& line : lines_) {
        g.textOut(Point(1 + kMarginX, y), line);
        y += lineHeight;
    }
}

} // namespace vorn
