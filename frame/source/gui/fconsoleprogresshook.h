// FConsoleProgressHook: the progress of a long operation on a console line, as a bar, a line
// of text or a spinning character.
#pragma once

#include "base/fobject.h"
#include "base/rect.h"
#include "gui/uprogresshook.h"

#include <cstdint>

namespace vorn {

class FConsole;
class UIntValue;
class UStringValue;

class FConsoleProgressHook : public UProgressHook
{
public:
    enum Mode : int32_t
    {
        kBar = 0,
        kText = 1,
        kSpinner = 2,
    };

    // Draws on the console line where its cursor stands now. The console must outlive the hook.
    FConsoleProgressHook(FConsole& console, int32_t mode, const char16_t* title);
    ~FConsoleProgressHook() override;

    // What the values do, then a redraw; only the outermost begin redraws, and the outermost end
    // sets the progress complete and the text empty first.
    void begin() override;
    void end() override;
    void setText(const char16_t* text) override;
    void setValue(int32_t value) override;
    void advance(int32_t delta) override;

    void redraw();

private:
    FConsole& console_;
    int32_t mode_;
    Point origin_;
    String title_;
    int32_t spinner_ = 0;
    UIntValue* progress_;
    UStringValue* text_;
};

} // namespace vorn
