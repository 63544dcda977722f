// MsTextEditorView: the text model with its lines, selection and undo history, find, commands,
// the key filter in front of the editor, typing, the mouse and drawing.
#include "gui/os/win/mstexteditorview.h"

#include "base/buffer.h"
#include "base/textconvert.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uplatformcontrol.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"
#include "gui/os/win/textdatasource.h"
#include "gui/os/win/trvdclipboard.h"

#include <cstring>

namespace vorn {

namespace {

const OsColorRef kSelectionFace = osRgb(0x00, 0x78, 0xD7);
const OsColorRef kSelectionText = osRgb(0xFF, 0xFF, 0xFF);
const OsColorRef kEdge = osRgb(0x82, 0x87, 0x90);
// A wheel notch (120 units) scrolls three lines.
constexpr int32_t kWheelUnitsPerLine = 40;

// Line breaks of any kind (CR LF, CR, LF) become line feeds.
std::u16string normaliseBreaks(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out.push_back(u'\n');
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Fills the buffer with the text, 16-bit or in the system code page, terminated; the fill counts
// the bytes without the terminator.
void fillBuffer(Buffer& buffer, const std::u16string& text, bool wide)
{
    if (wide) {
        const uint32_t bytes = uint32_t(text.size() * sizeof(char16_t));
        if (!buffer.setSize(bytes + sizeof(char16_t)))
            return;
        std::memcpy(buffer.getData(), text.c_str(), bytes + sizeof(char16_t));
        buffer.setFillSize(bytes);
        return;
    }
    const int32_t length = int32_t(text.size());
    const int32_t needed = length ? wideToMultiByte(kCodePageSystem, text.data(), length, nullptr, 0) : 0;
    if (!buffer.setSize(uint32_t(needed) + 1))
        return;
    if (needed > 0)
        wideToMultiByte(kCodePageSystem, text.data(), length, reinterpret_cast<char*>(buffer.getData()), needed);
    buffer.getData()[needed] = 0;
    buffer.setFillSize(uint32_t(needed));
}

bool isWordCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0xC0;
}

bool isControlOnly(uint32_t modifiers)
{
    return (modifiers & (UModifier::kCtrl | UModifier::kAlt)) == UModifier::kCtrl;
}

} // namespace

const FUID& IPlatformTextEditor::iid()
{
    static const FUID id = FUID::fromInts(0xF0B6D57D, 0x22D04286, 0x84FB1D13, 0x6212B7F1);
    return id;
}

MsTextEditorView::MsTextEditorView(UPlatformControl* control) : MsControl(control) {}

MsTextEditorView::MsTextEditorView(const MsTextEditorView& other)
    : MsControl(other), text_(other.text_), anchor_(other.anchor_), caret_(other.caret_), topLine_(other.topLine_),
      background_(other.background_), textColor_(other.textColor_)
{
}

tresult MsTextEditorView::queryInterface(const uint8_t* iid, void** obj)
{
    if (IPlatformTextEditor::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IPlatformTextEditor*>(this);
        return kResultOk;
    }
    return MsControl::queryInterface(iid, obj);
}

void MsTextEditorView::setBackgroundColor(const UColor& color)
{
    background_ = color.toNativeColor();
    if (native_)
        native_->invalidateAll();
}

void MsTextEditorView::setFont(const UFont& font)
{
    MsControl::setFont(font);
    textColor_ = font.color.toNativeColor();
    if (native_)
        native_->invalidateAll();
}

void MsTextEditorView::setText(const void* text, bool wide)
{
    std::u16string content;
    if (text && wide) {
        content = static_cast<const char16_t*>(text);
    } else if (text) {
        const char* bytes = static_cast<const char*>(text);
        for (; *bytes; ++bytes)
            content.push_back(widenSystemChar(*bytes));
    }
    // A long text shows the wait cursor while it is taken, on the user-interface thread only.
    UDesktop* desktop = nullptr;
    bool previousWait = false;
    UController* controller = UController::instance();
    if (wide && content.size() > kWaitCursorLength && (!controller || controller->isMainThread())) {
        desktop = UDesktop::instance();
        previousWait = desktop->isWaitCursor();
        desktop->setWaitCursor(true);
    }
    text_ = normaliseBreaks(content);
    anchor_ = caret_ = 0;
    topLine_ = 0;
    undo_.clear();
    redo_.clear();
    if (native_)
        native_->invalidateAll();
    if (desktop)
        desktop->setWaitCursor(previousWait);
}

void MsTextEditorView::appendText(const char16_t* text)
{
    if (!text || !*text)
        return;
    text_ += normaliseBreaks(text);
    if (native_)
        native_->invalidateAll();
}

void MsTextEditorView::getText(Buffer& buffer, bool wide)
{
    if (text_.empty())
        return;
    fillBuffer(buffer, text_, wide);
}

void MsTextEditorView::setSelection(int32_t start, int32_t end)
{
    const int32_t length = int32_t(text_.size());
    if (start < 0) {
        anchor_ = caret_;
    } else {
        anchor_ = std::min(start, length);
        caret_ = end < 0 ? length : std::min(end, length);
    }
    if (native_)
        native_->invalidateAll();
}

std::vector<MsTextEditorView::Row> MsTextEditorView::rows()
{
    std::vector<Row> out;
    const int32_t inset = (control_->getStyle() & kClientEdge) ? 2 : 0;
    const int32_t available = clientArea().getWidth() - 2 * inset - 4;
    const bool wrap = (control_->getStyle() & kWrap) && native_ && available > 0;
    const int32_t length = int32_t(text_.size());
    int32_t lineBegin = 0;
    while (true) {
        const size_t feed = text_.find(u'\n', size_t(lineBegin));
        const int32_t lineEnd = feed == std::u16string::npos ? length : int32_t(feed);
        int32_t start = lineBegin;
        while (wrap && start < lineEnd && textWidth(start, lineEnd - start) > available) {
            // The longest run that fits (at least one character), then back to its last blank.
            int32_t low = 1;
            int32_t high = lineEnd - start;
            while (low < high) {
                const int32_t middle = (low + high + 1) / 2;
                if (textWidth(start, middle) <= available)
                    low = middle;
                else
                    high = middle - 1;
            }
            // A cut inside a character moves before it, or past it when the character alone is
            // the row.
            int32_t end = int32_t(characterBound16(text_.data(), text_.size(), size_t(start + low)));
            if (end <= start)
                end = int32_t(characterBound16(text_.data(), text_.size(), size_t(start + low), true));
            for (int32_t at = end; at > start; --at)
                if (text_[size_t(at) - 1] == u' ' || text_[size_t(at)] == u' ') {
                    end = text_[size_t(at)] == u' ' ? at + 1 : at;
                    break;
                }
            out.push_back(Row{start, end});
            start = end;
        }
        out.push_back(Row{start, lineEnd});
        if (feed == std::u16string::npos)
            break;
        lineBegin = lineEnd + 1;
    }
    return out;
}

int32_t MsTextEditorView::rowOf(const std::vector<Row>& rows, int32_t offset)
{
    int32_t row = 0;
    for (int32_t i = 0; i < int32_t(rows.size()) && rows[size_t(i)].start <= offset; ++i)
        row = i;
    return row;
}

int32_t MsTextEditorView::rowCaretEnd(const std::vector<Row>& rows, int32_t row) const
{
    const Row& r = rows[size_t(row)];
    const bool wrapped = row + 1 < int32_t(rows.size()) && rows[size_t(row) + 1].start == r.end;
    return wrapped && r.end > r.start ? r.end - 1 : r.end;
}

int32_t MsTextEditorView::lineFromChar(int32_t index)
{
    const int32_t offset = std::clamp(index < 0 ? caret_ : index, 0, int32_t(text_.size()));
    return rowOf(rows(), offset);
}

void MsTextEditorView::selectLine(int32_t line)
{
    const std::vector<Row> all = rows();
    const int32_t row = std::clamp(line, 0, int32_t(all.size()) - 1);
    const int32_t start = line < int32_t(all.size()) ? all[size_t(row)].start : int32_t(text_.size());
    const int32_t next = line + 1 < int32_t(all.size()) ? all[size_t(line) + 1].start : int32_t(text_.size());
    const int32_t end = std::max(next, std::min(start + 1, int32_t(text_.size())));
    setSelection(start, end);
}

bool MsTextEditorView::getSelection(int32_t& start, int32_t& end)
{
    start = selectionStart();
    end = selectionEnd();
    return true;
}

bool MsTextEditorView::getSelectedText(Buffer& buffer, bool wide)
{
    if (anchor_ == caret_)
        return false;
    fillBuffer(buffer, text_.substr(size_t(selectionStart()), size_t(selectionEnd() - selectionStart())), wide);
    return true;
}

void MsTextEditorView::setCaret(int32_t position)
{
    setSelection(position, position);
    scrollToCaret();
}

int32_t MsTextEditorView::getCaret()
{
    return selectionStart();
}

bool MsTextEditorView::find(const char16_t* text, int32_t flags)
{
    if (!text || !*text)
        return false;
    const std::u16string needle(text);
    const bool matchCase = (flags & 1) != 0;
    const bool wholeWord = (flags & 2) != 0;
    auto same = [matchCase](char16_t a, char16_t b) {
        return matchCase ? a == b : toLowerUnit(a) == toLowerUnit(b);
    };
    auto search = [&](int32_t from) -> int32_t {
        const int32_t last = int32_t(text_.size()) - int32_t(needle.size());
        for (int32_t at = from; at <= last; ++at) {
            bool hit = true;
            for (size_t k = 0; k < needle.size() && hit; ++k)
                hit = same(text_[size_t(at) + k], needle[k]);
            // A match takes whole characters: not the letter of a letter and its accent.
            if (hit)
                hit = !splitsCharacter(text_, at) && !splitsCharacter(text_, at + int32_t(needle.size()));
            if (hit && wholeWord) {
                const size_t after = size_t(at) + needle.size();
                hit = (at == 0 || !isWordCharacter(text_[size_t(at) - 1])) &&
                      (after >= text_.size() || !isWordCharacter(text_[after]));
            }
            if (hit)
                return at;
        }
        return -1;
    };
    const int32_t from = selectionEnd();
    int32_t found = search(from);
    if (found < 0 && from != 0)
        found = search(0);
    if (found < 0)
        return false;
    setSelection(found, found + int32_t(needle.size()));
    scrollToCaret();
    return true;
}

bool MsTextEditorView::doCommand(const char* name)
{
    if (!name)
        return false;
    const std::string command(name);
    if (command == "Undo")
        undo();
    else if (command == "Redo")
        redo();
    else if (command == "Cut") {
        copySelection();
        if (anchor_ != caret_)
            replaceSelection(std::u16string());
    } else if (command == "Copy")
        copySelection();
    else if (command == "Paste")
        paste();
    else if (command == "Select All")
        setSelection(0, -1);
    else if (command == "Select None")
        setSelection(-1, -1);
    else
        return false;
    return true;
}

void MsTextEditorView::remember()
{
    if (undo_.size() >= kUndoLimit)
        undo_.erase(undo_.begin());
    undo_.push_back(Snapshot{text_, anchor_, caret_});
    redo_.clear();
}

void MsTextEditorView::undo()
{
    if (undo_.empty())
        return;
    redo_.push_back(Snapshot{text_, anchor_, caret_});
    const Snapshot& previous = undo_.back();
    text_ = previous.text;
    anchor_ = previous.anchor;
    caret_ = previous.caret;
    undo_.pop_back();
    showEdit();
}

void MsTextEditorView::redo()
{
    if (redo_.empty())
        return;
    undo_.push_back(Snapshot{text_, anchor_, caret_});
    const Snapshot& next = redo_.back();
    text_ = next.text;
    anchor_ = next.anchor;
    caret_ = next.caret;
    redo_.pop_back();
    showEdit();
}

void MsTextEditorView::showEdit()
{
    scrollToCaret();
    if (native_)
        native_->invalidateAll();
}

void MsTextEditorView::replaceSelection(const std::u16string& text)
{
    remember();
    const int32_t start = selectionStart();
    text_.replace(size_t(start), size_t(selectionEnd() - start), text);
    anchor_ = caret_ = start + int32_t(text.size());
    showEdit();
}

void MsTextEditorView::moveCaret(int32_t position, bool extend)
{
    caret_ = std::clamp(position, 0, int32_t(text_.size()));
    if (!extend)
        anchor_ = caret_;
    showEdit();
}

void MsTextEditorView::copySelection()
{
    if (anchor_ == caret_)
        return;
    TrvdClipboard::instance().setData(
        new TextDataSource(text_.substr(size_t(selectionStart()), size_t(selectionEnd() - selectionStart()))));
}

void MsTextEditorView::paste()
{
    IDataSource* data = TrvdClipboard::instance().getData();
    String pasted;
    if (data && data->getText(pasted))
        replaceSelection(normaliseBreaks(pasted.text16()));
}

bool MsTextEditorView::onKey(OsWindow& window, const OsKeyEvent& event)
{
    IPtr<MsTextEditorView> keep(this);
    IPtr<UPlatformControl> keepControl(control_);
    const UKeyCode key = keyCodeFor(event);
    if (event.down ? control_->keyDown(key) : control_->keyUp(key))
        return true;
    if (event.down && enabled_)
        nativeKeyDown(event);
    return true;
}

void MsTextEditorView::nativeKeyDown(const OsKeyEvent& event)
{
    const bool shift = (event.modifiers & UModifier::kShift) != 0;
    const std::vector<Row> all = rows();
    const int32_t row = rowOf(all, caret_);
    const int32_t column = caret_ - all[size_t(row)].start;
    auto inRow = [&](int32_t r) {
        const int32_t at = std::min(all[size_t(r)].start + column, rowCaretEnd(all, r));
        return int32_t(characterBound16(text_.data(), text_.size(), size_t(at)));
    };
    switch (event.virtualKey) {
    case 0x25:
        moveCaret(!shift && anchor_ != caret_ ? selectionStart() : characterBefore(text_, caret_), shift);
        return;
    case 0x27:
        moveCaret(!shift && anchor_ != caret_ ? selectionEnd() : characterAfter(text_, caret_), shift);
        return;
    case 0x26:
        if (row > 0)
            moveCaret(inRow(row - 1), shift);
        return;
    case 0x28:
        if (row + 1 < int32_t(all.size()))
            moveCaret(inRow(row + 1), shift);
        return;
    case 0x24: moveCaret(all[size_t(row)].start, shift); return;
    case 0x23: moveCaret(rowCaretEnd(all, row), shift); return;
    case 0x0D: replaceSelection(u"\n"); return;
    case 0x09: replaceSelection(u"\t"); return;
    case 0x08:
        if (anchor_ == caret_ && caret_ > 0)
            anchor_ = characterBefore(text_, caret_);
        if (anchor_ != caret_)
            replaceSelection(std::u16string());
        return;
    case 0x2E:
        if (anchor_ == caret_ && caret_ < int32_t(text_.size()))
            anchor_ = characterAfter(text_, caret_);
        if (anchor_ != caret_)
            replaceSelection(std::u16string());
        return;
    default:
        break;
    }
    if (isControlOnly(event.modifiers)) {
        switch (event.virtualKey) {
        case 'A': doCommand("Select All"); break;
        case 'C': doCommand("Copy"); break;
        case 'X': doCommand("Cut"); break;
        case 'V': doCommand("Paste"); break;
        case 'Z': doCommand("Undo"); break;
        case 'Y': doCommand("Redo"); break;
        default: break;
        }
        return;
    }
    if (const std::u16string typed = typedUnits(event.character); !typed.empty())
        replaceSelection(typed);
}

int32_t MsTextEditorView::lineHeight()
{
    if (!native_)
        return 1;
    OsGraphics g(native_->surface());
    if (font_)
        g.setFont(*font_);
    return std::max(1, g.fontMetrics().height);
}

int32_t MsTextEditorView::textWidth(int32_t start, int32_t count)
{
    if (!native_ || count <= 0)
        return 0;
    OsGraphics g(native_->surface());
    if (font_)
        g.setFont(*font_);
    return g.textExtent(toUtf8(text_.substr(size_t(start), size_t(count)))).x;
}

int32_t MsTextEditorView::offsetAt(const Point& point)
{
    const int32_t inset = (control_->getStyle() & kClientEdge) ? 2 : 0;
    const std::vector<Row> all = rows();
    const int32_t row = std::clamp(topLine_ + (point.y - inset) / lineHeight(), 0, int32_t(all.size()) - 1);
    const int32_t start = all[size_t(row)].start;
    const int32_t end = rowCaretEnd(all, row);
    int32_t best = start;
    int32_t bestDistance = INT32_MAX;
    for (int32_t at = start; at <= end; ++at) {
        if (splitsCharacter(text_, at))
            continue;
        const int32_t distance = std::abs(inset + 2 + textWidth(start, at - start) - point.x);
        if (distance < bestDistance) {
            best = at;
            bestDistance = distance;
        }
    }
    return best;
}

void MsTextEditorView::scrollToCaret()
{
    if (!native_)
        return;
    const int32_t visibleRows = std::max(1, clientArea().getHeight() / lineHeight());
    const int32_t row = lineFromChar(caret_);
    if (row < topLine_)
        topLine_ = row;
    else if (row >= topLine_ + visibleRows)
        topLine_ = row - visibleRows + 1;
}

void MsTextEditorView::onMouse(OsWindow& window, const OsMouseEvent& event)
{
    IPtr<MsTextEditorView> keep(this);
    // A selection whose capture the window system ended (the window hid, a modal window took
    // the mouse) had its release go elsewhere: it follows the mouse no more.
    if (selecting_ && OsDisplay::instance().captureWindow() != &window)
        selecting_ = false;
    switch (event.type) {
    case OsMouseEventType::down: {
        if (event.button != OsButton::kLeft)
            return;
        UDesktop* desktop = UDesktop::instance();
        if (!desktop || desktop->getFocusView() != control_)
            control_->takeFocus();
        window.setFocus();
        window.setMouseCapture(true);
        selecting_ = true;
        moveCaret(offsetAt(event.point), (event.modifiers & OsModifier::kShift) != 0);
        break;
    }
    case OsMouseEventType::moved:
        if (selecting_)
            moveCaret(offsetAt(event.point), true);
        break;
    case OsMouseEventType::up:
        if (selecting_ && event.button == OsButton::kLeft) {
            selecting_ = false;
            window.setMouseCapture(false);
        }
        break;
    case OsMouseEventType::wheel: {
        const int32_t lines = wheelSteps_.take(event.wheelDelta, kWheelUnitsPerLine);
        topLine_ = std::clamp(topLine_ - lines, 0, getRowCount() - 1);
        window.invalidateAll();
        break;
    }
    default:
        break;
    }
}

void MsTextEditorView::onFocus(OsWindow& window, bool gained)
{
    IPtr<MsTextEditorView> keep(this);
    window.invalidateAll();
    notifyFocus(control_, gained);
    if (gained)
        if (UWindow* frame = control_->getWindow())
            frame->activate();
}

void MsTextEditorView::paint(OsGraphics& g)
{
    const Rect area = clientArea();
    g.fillRect(area, OsBrush{OsBrushStyle::solid, background_, nullptr});
    const int32_t inset = (control_->getStyle() & kClientEdge) ? 2 : 0;
    if (inset) {
        const OsBrush edge{OsBrushStyle::solid, kEdge, nullptr};
        g.fillRect(Rect(area.left, area.top, area.right, area.top + 1), edge);
        g.fillRect(Rect(area.left, area.bottom - 1, area.right, area.bottom), edge);
        g.fillRect(Rect(area.left, area.top, area.left + 1, area.bottom), edge);
        g.fillRect(Rect(area.right - 1, area.top, area.right, area.bottom), edge);
    }
    g.setClipRect(Rect(area.left + inset, area.top + inset, area.right - inset, area.bottom - inset));
    g.setBackgroundMode(OsBackgroundMode::transparent);
    g.setTextAlign(OsTextAlign::top);
    const int32_t height = lineHeight();
    const std::vector<Row> all = rows();
    const int32_t count = int32_t(all.size());
    const int32_t caretRow = hasNativeFocus() ? rowOf(all, caret_) : -1;
    for (int32_t row = topLine_; row < count; ++row) {
        const int32_t y = inset + (row - topLine_) * height;
        if (y >= area.bottom)
            break;
        const int32_t start = all[size_t(row)].start;
        const int32_t end = all[size_t(row)].end;
        const int32_t x = inset + 2;
        g.setTextColor(textColor_);
        g.textOut(Point(x, y), toUtf8(text_.substr(size_t(start), size_t(end - start))));
        const int32_t from = std::max(selectionStart(), start);
        const int32_t to = std::min(selectionEnd(), end);
        if (from < to) {
            const int32_t left = x + textWidth(start, from - start);
            g.fillRect(Rect(left, y, x + textWidth(start, to - start), y + height),
                       OsBrush{OsBrushStyle::solid, kSelectionFace, nullptr});
            g.setTextColor(kSelectionText);
            g.textOut(Point(left, y), toUtf8(text_.substr(size_t(from), size_t(to - from))));
        }
        if (row == caretRow) {
            const int32_t cx = x + textWidth(start, caret_ - start);
            g.fillRect(Rect(cx, y, cx + 1, y + height), OsBrush{OsBrushStyle::solid, textColor_, nullptr});
        }
    }
}

} // namespace vorn
