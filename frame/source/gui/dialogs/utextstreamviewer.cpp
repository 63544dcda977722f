// The text stream viewer: its line index, the tokens of a line, drawing with keywords, sizing
// and finding.
#include "gui/dialogs/utextstreamviewer.h"

#include "base/buffer.h"
#include "base/saturatedcoordinate.h"
#include "collect/fmessage.h"
#include "collect/fstream.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uscrollview.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vorn {

namespace {

// Shows a text stream of any length by indexing where its lines start and reading back just the
// lines it needs. buildLineIndex makes one pass over the stream; after that readLine seeks to an
// indexed offset, scanLine splits the bytes into tokens and advances, and drawContent places them
// and picks the keyword colour. Each read moves the position of the shared stream, so nothing here
// relies on where an earlier read left it. The index must be rebuilt whenever the stream changes,
// because height, scrolling, finding and drawing all count in its lines. The width is not known
// beforehand and grows as longer lines are drawn.
constexpr int32_t kReadBuffer = 10240;
constexpr int32_t kWorkAreaBrush = 22;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

bool isLetter(uint8_t byte)
{
    // The parameter is unsigned because std::isalpha is undefined for negative values other than
    // EOF. Bytes from 192 up count as letters whatever the locale says.
    return std::isalpha(byte) || byte >= 192;
}

bool isPrintable(uint8_t byte)
{
    return std::isprint(byte) || isLetter(byte);
}

String fromSystemText(const std::string& bytes)
{
    String text;
    text.assign8(bytes.c_str(), int32_t(bytes.size()), false);
    text.toWideString();
    return text;
}

UScrollView* enclosingScrollView(UView* view)
{
    // The class name asked for is what makes the cast valid; the result is null when the viewer
    // stands outside a scroll view.
    UView* found = view->findAncestorOfClass("UScrollView");
    return found ? static_cast<UScrollView*>(found) : nullptr;
}

} // namespace

// ---- UKeywordList

UKeywordList::UKeywordList(const char* const* words)
{
    // Stops at the null entry; a null array adds nothing.
    for (const char* const* word = words; word && *word; ++word)
        addKeyword(*word);
}

void UKeywordList::addKeyword(const char* word)
{
    if (!word)
        return;
    String text;
    text.assign8(word);
    // Words are widened as the drawn tokens are, so both sides compare as UTF-16. The set absorbs
    // duplicates.
    text.toWideString();
    words_.insert(std::u16string(text.text16()));
}

bool UKeywordList::contains(const char16_t* word) const
{
    return word && words_.count(std::u16string(word)) != 0;
}

// ---- UTextStreamViewer

UTextStreamViewer::UTextStreamViewer(const URect& frame, FStream* stream)
    : UView(frame, ConstString("UTextStreamViewer")), font_(3, 14, 0, 0, 0.f)
{
    setWantsFocus(true);
    if (stream) {
        stream_ = stream;
        stream_->addRef();
        buildLineIndex();
    }
}

UTextStreamViewer::UTextStreamViewer(const UTextStreamViewer& other)
    : UView(other), stream_(other.stream_), keywords_(other.keywords_), font_(other.font_),
      leftMargin_(other.leftMargin_), lineStarts_(other.lineStarts_)
{
    // The initialiser list copied bare pointers; these references are the ones the copy's
    // destructor gives back.
    if (stream_)
        stream_->addRef();
    if (keywords_)
        keywords_->addRef();
}

UTextStreamViewer::~UTextStreamViewer()
{
    if (stream_)
        stream_->release();
    if (keywords_)
        keywords_->release();
}

bool UTextStreamViewer::isAttachedAndVisible() const
{
    return getWindow() && isVisible();
}

void UTextStreamViewer::buildLineIndex()
{
    lineStarts_.clear();
    if (!stream_)
        return;
    stream_->seek(0, FStreamer::kSeekSet);
    lineStarts_.push_back(0);
    std::vector<uint8_t> buffer(static_cast<size_t>(kReadBuffer));
    // States: 0 inside a line, 1 after CR, 2 after LF, 3 after CR LF, 4 after LF CR. A line start
    // is recorded at the first byte after a break, so a break at the very end adds no line. For
    // the bytes a CR LF b LF LF c the starts are 0, 3, 5 and 6, the line at 5 being empty. The
    // state outlives the buffer, so a pair split between two reads still counts as one break.
    int32_t state = 0;
    int64_t pos = 0;
    for (;;) {
        const int64_t got = stream_->readRaw(buffer.data(), kReadBuffer);
        if (got <= 0)
            break;
        for (int64_t i = 0; i < got; ++i, ++pos) {
            const uint8_t byte = buffer[size_t(i)];
            switch (state) {
            case 0:
                if (byte == kCr)
                    state = 1;
                else if (byte == kLf)
                    state = 2;
                break;
            case 1:
                if (byte == kLf) {
                    state = 3;
                } else {
                    // A lone CR has ended the line, so this byte opens the next one; if it is a CR
                    // itself, that new line is empty and ends at once.
                    lineStarts_.push_back(pos);
                    state = byte == kCr ? 1 : 0;
                }
                break;
            case 2:
                if (byte == kCr) {
                    state = 4;
                } else {
                    lineStarts_.push_back(pos);
                    state = byte == kLf ? 2 : 0;
                }
                break;
            default:
                // The pair is complete, so this byte starts a line even when it is another CR or
                // LF.
                lineStarts_.push_back(pos);
                state = byte == kCr ? 1 : (byte == kLf ? 2 : 0);
                break;
            }
        }
        // A short read is taken as the end of the stream.
        if (got < kReadBuffer)
            break;
    }
}

std::vector<UTextStreamViewer::LineItem> UTextStreamViewer::scanLine(const std::string& bytes)
{
    std::vector<LineItem> items;
    std::string token;
    bool tokenIsWord = false;
    // Empty tokens are never stored, so an item with an empty token is always an advance.
    auto endToken = [&] {
        if (!token.empty())
            items.push_back(LineItem{token, 0});
        token.clear();
    };
    auto advance = [&](int32_t spaces) {
        // Neighbouring blanks merge into one item: a tab followed by a space gives a single
        // advance of 5.
        if (!items.empty() && items.back().token.empty())
            items.back().spaces += spaces;
        else
            items.push_back(LineItem{std::string(), spaces});
    };
    for (char c : bytes) {
        const auto byte = uint8_t(c);
        if (byte == kCr || byte == kLf)
            break;
        if (byte == ' ') {
            endToken();
            advance(1);
        } else if (byte == '\t') {
            endToken();
            // A tab is a fixed advance, not a jump to the next tab stop.
            advance(kTabSpaces);
        } else if (isPrintable(byte)) {
            const bool word = isLetter(byte);
            // A change between letters and other printable bytes splits the token: "int x1;" gives
            // "int", an advance of 1, "x" and "1;". A keyword that mixes letters with digits or
            // underscores therefore never matches.
            if (!token.empty() && word != tokenIsWord)
                endToken();
            tokenIsWord = word;
            token.push_back(c);
        } else {
            // Other bytes draw nothing and take no room, but they do end the token.
            endToken();
        }
    }
    endToken();
    return items;
}

std::string UTextStreamViewer::readLine(int32_t line) const
{
    std::string bytes;
    if (!stream_ || line < 0 || line >= int32_t(lineStarts_.size()))
        return bytes;
    stream_->seek(lineStarts_[size_t(line)], FStreamer::kSeekSet);
    uint8_t byte = 0;
    // Reads byte by byte; the end of the stream or a failed read ends the line as a break does.
    while (stream_->readRaw(&byte, 1) == 1 && byte != kCr && byte != kLf)
        bytes.push_back(char(byte));
    return bytes;
}

void UTextStreamViewer::setStream(FStream* stream)
{
    if (stream == stream_)
        return;
    // Retained before the old stream is released, in case the old one holds the last reference to
    // the new one.
    if (stream)
        stream->addRef();
    if (stream_)
        stream_->release();
    stream_ = stream;
    buildLineIndex();
    // Out of a window the new index is enough, since attached works out the size later.
    if (!isAttachedAndVisible())
        return;
    // The size comes first, so the scroll positions are set against the new extent.
    updateSize();
    if (UScrollView* scroll = enclosingScrollView(this)) {
        scroll->setHorizontalPosition(0);
        scroll->setVerticalPosition(0);
    }
    updateNow();
}

void UTextStreamViewer::setFont(const UFont& font)
{
    font_ = font;
    if (isAttachedAndVisible()) {
        // The font's size is the line height, so the view's height changes with it.
        updateSize();
        updateNow();
    }
}

void UTextStreamViewer::setLeftMargin(int32_t spaces)
{
    leftMargin_ = spaces;
    if (isAttachedAndVisible())
        updateNow();
}

void UTextStreamViewer::setKeywords(UKeywordList* keywords)
{
    // The reference is added before the release, so passing the list already held does not destroy
    // it. Nothing is redrawn here; the keywords count from the next drawing.
    if (keywords)
        keywords->addRef();
    if (keywords_)
        keywords_->release();
    keywords_ = keywords;
}

void UTextStreamViewer::scrollToLine(int32_t line)
{
    if (UScrollView* scroll = enclosingScrollView(this)) {
        scroll->setHorizontalPosition(0);
        scroll->setVerticalPosition(saturatedCoordinate(int64_t(std::max(0, line)) * font_.size));
    }
}

bool UTextStreamViewer::findLine(const ConstString& text, int32_t firstLine)
{
    for (int32_t line = std::max(0, firstLine); line < int32_t(lineStarts_.size()); ++line) {
        const String shown = fromSystemText(readLine(line));
        // Each line is searched by itself, so a text that runs across a line break is not found.
        // To find the next match, pass the found line plus one.
        if (shown.findNext(0, text) >= 0) {
            scrollToLine(line);
            return true;
        }
    }
    return false;
}

void UTextStreamViewer::updateSize()
{
    // Many lines of a large font reach past the coordinates: the bottom is held at their end.
    const int64_t lineHeight = std::max(1, font_.size);
    // One line more than the index holds leaves room below the last baseline: 100 lines of 14 give
    // 1414, raised to the parent's height if that is greater.
    int64_t height = lineHeight * (int64_t(lineStarts_.size()) + 1);
    int32_t minimumWidth = kMinimumWidth;
    if (UView* parent = getParent()) {
        height = std::max<int64_t>(height, parent->getFrameRect().getHeight());
        minimumWidth = std::max(kMinimumWidth, parent->getFrameRect().getWidth());
    }
    const URect& frame = getFrameRect();
    URect next(frame.left, frame.top, frame.right, saturatedCoordinate(frame.top + height));
    // The width is only ever raised, so what drawContent gained for a long line is kept.
    if (frame.getWidth() < minimumWidth)
        next.right = frame.left + minimumWidth;
    setFrame(next, true);
}

bool UTextStreamViewer::attached(UView* parent)
{
    // Called without the visibility test, because changes made outside a window left the size
    // untouched.
    updateSize();
    return UView::attached(parent);
}

int64_t UTextStreamViewer::notify(FMessage* message)
{
    if (message && message->isId("UpdateSize")) {
        if (isAttachedAndVisible())
            updateSize();
        return 1;
    }
    return UView::notify(message);
}

bool UTextStreamViewer::drawContent(const URect& rect)
{
    UDrawPort port(this);
    UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
    port.setBrush(scheme->getBrush(kWorkAreaBrush));
    // The background is painted even without a stream, so nothing of an earlier text remains.
    port.fillRect(rect);
    if (!stream_)
        return true;
    UFont keywordFont(font_);
    if (keywords_)
        keywordFont.setColor(keywords_->getColor());
    port.setFont(font_);
    const int32_t lineHeight = std::max(1, font_.size);
    // Measured in the normal font and used for the margin and every advance.
    const int32_t space = port.getStringWidth(u" ");
    int64_t widest = 0;
    const int32_t count = int32_t(lineStarts_.size());
    for (int32_t line = std::max(0, rect.top / lineHeight - 1); line < count; ++line) {
        const int64_t baseline = int64_t(line + 1) * lineHeight;
        if (baseline - 2 * int64_t(lineHeight) > rect.bottom)
            break;
        int64_t x = int64_t(leftMargin_) * space;
        for (const LineItem& item : scanLine(readLine(line))) {
            if (item.token.empty()) {
                x += int64_t(item.spaces) * space;
                continue;
            }
            const String text = fromSystemText(item.token);
            const bool keyword = keywords_ && keywords_->contains(text.text16());
            port.setFont(keyword ? keywordFont : font_);
            port.drawStringAt(text.text16(), UPoint(saturatedCoordinate(x), saturatedCoordinate(baseline)));
            x += port.getStringWidth(text.text16());
        }
        widest = std::max(widest, x);
    }
    // Only the lines just drawn have been measured, so the view widens as longer ones come into
    // sight and never narrows here.
    if (getFrameRect().getWidth() < widest) {
        const URect& frame = getFrameRect();
        setFrame(URect(frame.left, frame.top, saturatedCoordinate(frame.left + widest), frame.bottom), true);
    }
    return true;
}

} // namespace vorn
