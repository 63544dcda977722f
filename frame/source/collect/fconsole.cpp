// The console: deferred text through the messenger, line reading, and the standard console's
// colours, cursor and clearing as terminal control sequences.
#include "collect/fconsole.h"

#include "base/brokenpipe.h"
#include "base/textconvert.h"
#include "base/writewhole.h"
#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace vorn {

namespace {

// Turns 16-bit text into UTF-8 on a file descriptor and input bytes back into 16-bit characters.
// Formatted output ends in write; printText posts a message to the console when there is a
// messenger, and notify writes the text on delivery. On a terminal, write sends the colours held
// in attribute_ ahead of the text and resets them after it, and cursor_ follows by counting, which
// lets setCursor move relatively. Each colour change has to recompute attribute_, and readChar
// keeps two flags between calls to make line ends uniform.
constexpr const char* kDeferWrite = "DeferWrite";

} // namespace

const FUID& IConsoleText::iid()
{
    static const FUID id = FUID::fromInts(0xD2AA03D2, 0x38EA4B55, 0x92271884, 0x71F765D7);
    return id;
}

tresult FConsole::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IConsoleText>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

FConsole::~FConsole()
{
    // A message delivered after this point would reach a destroyed object. The receiver is given
    // as the same CmObject pointer that printText posts with, so that the two match.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
}

int32_t FConsole::readLine(String& line)
{
    line = String();
    // The end of the input closes a line just as a carriage return does, so a last line without a
    // line end is still returned. An empty line and an exhausted input both give length 0.
    for (char16_t c = readChar(); c != 0; c = readChar()) {
        if (c == u'\r') {
            readChar();
            break;
        }
        line.appendChar16(c);
    }
    return line.length();
}

void FConsole::swapColours()
{
    // The fields are exchanged directly, not through the virtual setters, so a subclass that
    // derives something from them must refresh it after this call.
    const int32_t foreground = foreground_;
    foreground_ = background_;
    background_ = foreground;
}

int32_t FConsole::vprintf(const char* format, va_list arguments)
{
    String text;
    text.vprintf8(format, arguments);
    return write(text.text16());
}

int32_t FConsole::printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int32_t written = vprintf(format, arguments);
    va_end(arguments);
    return written;
}

void FConsole::printText(const char16_t* text)
{
    if (!text || !text[0])
        return;
    if (FMessenger* messenger = FMessenger::instance()) {
        auto* message = new FMessage(kDeferWrite);
        message->setObject("CmString", new CmString(text), true);
        messenger->postMessage(static_cast<CmObject*>(this), message);
        return;
    }
    write(text);
}

int64_t FConsole::notify(FMessage* message)
{
    if (!message || !message->isId(kDeferWrite))
        return 0;
    CmObject* argument = message->getObject("CmString");
    if (!argument || !argument->isTypeOf("CmString", true))
        return -1;
    write(static_cast<CmString*>(argument)->text16());
    return 1;
}

// ---- FStdConsole

FStdConsole::FStdConsole() : FStdConsole(STDOUT_FILENO, STDIN_FILENO) {}

FStdConsole::FStdConsole(int outputFd, int inputFd) : output_(outputFd), input_(inputFd)
{
    terminal_ = output_ >= 0 && ::isatty(output_);
    // Output piped into a program that ended fails its writes instead of ending this one.
    if (output_ >= 0)
        ignoreBrokenPipeSignal();
    // The base class sets its default colours without calling the setters. Codes 7 and 0 give the
    // attribute 7: red, green and blue in front, no bits behind.
    updateAttribute();
}

uint16_t FStdConsole::colourBits(int32_t code)
{
    constexpr uint16_t r = kForegroundRed, g = kForegroundGreen, b = kForegroundBlue, i = kForegroundIntensity;
    if (code == 1)
        return r | g | b | i;
    if (code >= 2 && code <= 11)
        return r | g | b;
    // From 12 on, groups of three: the plain colour, its bright form, the plain colour again.
    static const uint16_t kGroups[5] = {r, g, b, r | b, r | g};
    if (code >= 12 && code <= 26) {
        // Code 13 is 1 past 12: group 0, remainder 1, so bright red (4 | 8 = 12). Code 23 is 11
        // past: group 3, remainder 2, so plain red and blue (5).
        const int32_t group = (code - 12) / 3;
        return kGroups[group] | ((code - 12) % 3 == 1 ? i : 0);
    }
    return 0;
}

void FStdConsole::updateAttribute()
{
    attribute_ = uint16_t(colourBits(foreground_) | (colourBits(background_) << 4));
}

void FStdConsole::setForeground(int32_t code)
{
    FConsole::setForeground(code);
    updateAttribute();
}

void FStdConsole::setBackground(int32_t code)
{
    FConsole::setBackground(code);
    updateAttribute();
}

void FStdConsole::swapColours()
{
    FConsole::swapColours();
    updateAttribute();
}

bool FStdConsole::emit(const char* bytes, size_t length) { return writeWhole(output_, bytes, length); }

bool FStdConsole::emit(const char* text) { return emit(text, std::strlen(text)); }

void FStdConsole::emitAttribute()
{
    // The terminal numbers its colours red 1, green 2, blue 4; intensity picks the bright set.
    const auto colour = [](uint16_t bits, int32_t normal, int32_t bright) {
        const int32_t index = ((bits & kForegroundRed) ? 1 : 0) | ((bits & kForegroundGreen) ? 2 : 0) |
                              ((bits & kForegroundBlue) ? 4 : 0);
        return ((bits & kForegroundIntensity) ? bright : normal) + index;
    };
    // Foreground 13 on background 15 makes the attribute 0x2C. The low half gives 90 + 1 and the
    // high half 40 + 2, so the sequence is ESC[0;91;42m; its leading 0 clears earlier attributes
    // first.
    char sequence[32];
    std::snprintf(sequence, sizeof(sequence), "\x1b[0;%d;%dm", colour(attribute_ & 0x0F, 30, 90),
                  colour(uint16_t(attribute_ >> 4), 40, 100));
    emit(sequence);
}

void FStdConsole::advanceCursor(const char16_t* text, int32_t width)
{
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'\n') {
            ++cursor_.y;
            cursor_.x = 0;
        } else if (*p == u'\r') {
            cursor_.x = 0;
        } else if (*p == u'\b') {
            if (cursor_.x > 0)
                --cursor_.x;
        } else if (*p < 0xDC00 || *p > 0xDFFF) { // a pair's second unit takes no cell of its own
            // At width 80, a character written in column 79 moves the count to column 0 of the
            // next row. A width of 0, which getSize gives off a terminal, means no wrapping.
            if (++cursor_.x >= width && width > 0) {
                cursor_.x = 0;
                ++cursor_.y;
            }
        }
    }
}

int32_t FStdConsole::write(const char16_t* text)
{
    if (output_ < 0 || !text || !text[0])
        return 0;
    const int32_t units = int32_t(std::char_traits<char16_t>::length(text));
    // Three bytes per unit is the most UTF-8 needs: a surrogate pair takes four bytes but brings
    // room for six.
    std::string bytes(size_t(units) * 3, '\0');
    const int32_t n = wideToMultiByte(kCodePageUtf8, text, units, bytes.data(), int32_t(bytes.size()));
    if (n <= 0)
        return 0;
    if (terminal_)
        emitAttribute();
    // A text the output refused (a pipe whose reader went away, a full disk) counts as none
    // written, and the cursor stays.
    if (!emit(bytes.data(), size_t(n)))
        return 0;
    if (terminal_)
        emit("\x1b[0m");
    Point size;
    getSize(size);
    advanceCursor(text, size.x);
    return units;
}

char16_t FStdConsole::readChar()
{
    if (pendingLineFeed_) {
        pendingLineFeed_ = false;
        return u'\n';
    }
    if (input_ < 0)
        return 0;
    const auto readByte = [this](unsigned char& byte) {
        for (;;) {
            const ssize_t n = ::read(input_, &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            return n == 1;
        }
    };
    unsigned char lead = 0;
    if (!readByte(lead))
        return 0;
    // A terminal ends a line with a line feed alone: it reads as the carriage return and line
    // feed that line reading expects. A line feed after a carriage return stays itself.
    const bool afterCarriageReturn = lastWasCarriageReturn_;
    lastWasCarriageReturn_ = lead == '\r';
    // The bytes "a\r\nb\n" read as a, \r, \n, b, \r, \n. Without the flag the line feed of a \r\n
    // pair would gain a second carriage return, and readLine would see an extra empty line.
    if (lead == '\n' && !afterCarriageReturn) {
        pendingLineFeed_ = true;
        return u'\r';
    }
    if (lead < 0x80)
        return char16_t(lead);
    const int32_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    unsigned char sequence[4] = {lead};
    // The lead byte fixes how many bytes follow: 0xE2 takes two more. They are all consumed before
    // the conversion, so a sequence that does not convert leaves the input at the byte after it.
    for (int32_t k = 1; k <= extra; ++k)
        if (!readByte(sequence[k]))
            return kReplacementChar16;
    char16_t unit = 0;
    if (multiByteToWide(kCodePageUtf8, reinterpret_cast<const char*>(sequence), extra + 1, &unit, 1) != 1)
        return kReplacementChar16;
    return unit;
}

void FStdConsole::getSize(Point& size)
{
    size = Point(0, 0);
    winsize window{};
    if (terminal_ && ::ioctl(output_, TIOCGWINSZ, &window) == 0)
        size = Point(window.ws_col, window.ws_row);
}

void FStdConsole::clear()
{
    if (!terminal_)
        return;
    emitAttribute();
    emit("\x1b[2J\x1b[H");
    // The sequence above erases the screen and then homes the cursor, so the count has to restart
    // from the corner for later relative moves to land correctly.
    cursor_ = Point(0, 0);
}

void FStdConsole::setCursor(const Point& position)
{
    if (!terminal_ || position.x < 0 || position.y < 0)
        return;
    // Moves relative to the counted position, so that the console need not know where on the
    // screen it began.
    char sequence[64];
    const int32_t rows = position.y - cursor_.y;
    // From column 5, row 7 to column 3, row 4 the difference is -3: ESC[3A goes up three rows, the
    // carriage return reaches column 0, and ESC[3C goes right three.
    if (rows != 0) {
        std::snprintf(sequence, sizeof(sequence), "\x1b[%d%c", rows < 0 ? -rows : rows, rows < 0 ? 'A' : 'B');
        emit(sequence);
    }
    emit("\r");
    // Column 0 must send nothing more, since terminals take a count of 0 in this sequence as 1.
    if (position.x > 0) {
        std::snprintf(sequence, sizeof(sequence), "\x1b[%dC", position.x);
        emit(sequence);
    }
    cursor_ = position;
}

void FStdConsole::clearLine(int32_t line)
{
    if (!terminal_)
        return;
    setCursor(Point(0, line));
    emitAttribute();
    emit("\x1b[2K\x1b[0m");
}

void FStdConsole::showCursor(bool visible)
{
    if (output_ < 0)
        return;
    // The state is kept even where no sequence can be sent, so isCursorVisible answers the last
    // request for redirected output too.
    cursorVisible_ = visible;
    if (terminal_)
        emit(visible ? "\x1b[?25h" : "\x1b[?25l");
}

void FStdConsole::setCursorSize(int32_t kind)
{
    // A thin bar, an underline (half height on a terminal) and a block.
    static const char* const kShapes[3] = {"\x1b[6 q", "\x1b[4 q", "\x1b[2 q"};
    if (terminal_ && kind >= 0 && kind <= 2)
        emit(kShapes[kind]);
}

int32_t FStdConsole::vprintf(const char* format, va_list arguments)
{
    if (output_ < 0)
        return 0;
    return FConsole::vprintf(format, arguments);
}

} // namespace vorn
