// IConsoleText, the text interface of a console; FConsole, the abstract text console (write,
// read, colours, cursor, clearing); FStdConsole, the console of the process's standard output
// and input.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "base/rect.h"

#include <cstdarg>
#include <cstdint>

namespace vorn {

class IConsoleText : public FUnknown
{
public:
    static const FUID& iid();
    // Any thread: the text is written on the GUI thread when the posted message is delivered.
    virtual void printText(const char16_t* text) = 0;
};

class FConsole : public CmObject, public IConsoleText
{
public:
    VORN_DECLARE_TYPE(FConsole, CmObject)

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // The characters written.
    virtual int32_t write(const char16_t* text) = 0;
    virtual void newLine() { write(u"\n"); }
    // One character of the input; 0 when there is none.
    virtual char16_t readChar() = 0;
    // Characters up to a 0 or a carriage return, whose line feed is read and dropped; the length.
    virtual int32_t readLine(String& line);
    virtual bool isInteractive() const { return false; }
    // Columns and rows; unchanged here.
    virtual void getSize(Point& size) {}
    virtual void clear() {}
    virtual void clearLine(int32_t line) {}
    virtual void setForeground(int32_t code) { foreground_ = code; }
    virtual void setBackground(int32_t code) { background_ = code; }
    virtual void swapColours();
    virtual void getCursor(Point& position) {}
    virtual void setCursor(const Point& position) {}
    virtual void showCursor(bool visible) {}
    virtual bool isCursorVisible() const { return true; }
    // 0: a thin cursor, 1: half the cell, 2: the whole cell.
    virtual void setCursorSize(int32_t kind) {}
    // Formats with the C library's rules and writes the text; the characters written.
    virtual int32_t vprintf(const char* format, va_list arguments);
    int32_t printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Posts "DeferWrite" with a copy of the text to the console through the process's messenger,
    // else writes it at once; an empty text is ignored.
    void printText(const char16_t* text) override;
    // "DeferWrite": writes the "CmString" argument (1; -1 without it); 0 for other messages.
    int64_t notify(FMessage* message) override;

    int32_t getForeground() const { return foreground_; }
    int32_t getBackground() const { return background_; }

protected:
    FConsole() = default;
    // Cancels the messages still posted to the console.
    ~FConsole() override;

    int32_t foreground_ = 7;
    int32_t background_ = 0;
};

// The console on two file descriptors, by default the process's standard output and input.
// On a terminal, colours, cursor moves and clearing are the terminal's control sequences; the
// cursor position is counted from the writes, the position where the console began being row
// 0, column 0 (clearing makes it the screen's corner). Elsewhere only the text is written.
class FStdConsole : public FConsole
{
public:
    VORN_DECLARE_TYPE(FStdConsole, FConsole)

    // Colour bits of the character attribute.
    enum AttributeBits : uint16_t
    {
        kForegroundBlue = 1,
        kForegroundGreen = 2,
        kForegroundRed = 4,
        kForegroundIntensity = 8,
        kBackgroundBlue = 16,
        kBackgroundGreen = 32,
        kBackgroundRed = 64,
        kBackgroundIntensity = 128,
    };

    FStdConsole();
    // Negative descriptors are missing handles.
    FStdConsole(int outputFd, int inputFd);

    int32_t write(const char16_t* text) override;
    char16_t readChar() override;
    bool isInteractive() const override { return true; }
    void getSize(Point& size) override;
    void clear() override;
    void clearLine(int32_t line) override;
    void setForeground(int32_t code) override;
    void setBackground(int32_t code) override;
    void swapColours() override;
    void getCursor(Point& position) override { position = cursor_; }
    void setCursor(const Point& position) override;
    void showCursor(bool visible) override;
    bool isCursorVisible() const override { return output_ >= 0 && cursorVisible_; }
    void setCursorSize(int32_t kind) override;
    int32_t vprintf(const char* format, va_list arguments) override;

    // The foreground bits of a colour code (shift by 4 for the background's).
    static uint16_t colourBits(int32_t code);
    uint16_t getAttribute() const { return attribute_; }

private:
    void updateAttribute();
    // Writes all the bytes, taking an interrupted write again; false when the output refused some.
    bool emit(const char* bytes, size_t length);
    bool emit(const char* text);
    // The terminal's colours for the attribute.
    void emitAttribute();
    // The cursor after the text, wrapping at the width.
    void advanceCursor(const char16_t* text, int32_t width);

    int output_;
    int input_;
    bool terminal_ = false;
    uint16_t attribute_ = 0;
    Point cursor_;
    bool cursorVisible_ = true;
    // A line feed owed after a bare line feed of the input was answered as a carriage return.
    bool pendingLineFeed_ = false;
    bool lastWasCarriageReturn_ = false;
};

} // namespace vorn
