// UKeyCommandMemo, a one-line control that shows a command with its key and opens the
// key-commands editor on that command when clicked.
#pragma once

#include "base/fstring.h"
#include "gui/controls/ucontrol.h"

#include <cstdint>

namespace vorn {

class GCommand;

// "category - name" on the left, the assigned keys (or "Not Assigned" in grey) on the right,
// over a thin grey underline. The control's value is not used. GUI thread only.
class UKeyCommandMemo : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UKeyCommandMemo, UControl)

    // No command: it is read from the view attributes "commandCategory" and "commandName" when
    // the memo is attached.
    UKeyCommandMemo(const URect& frame, const ConstString& name);
    // The manager's command of (category, commandName); none when it has no such command.
    UKeyCommandMemo(const URect& frame, const char* category, const char* commandName, const ConstString& name);
    // The memo holds a reference to the command; null is no command.
    UKeyCommandMemo(const URect& frame, GCommand* command, const ConstString& name);
    // The copy holds its own reference to the same command and a copy of the caption.
    UKeyCommandMemo(const UKeyCommandMemo& other);
    UKeyCommandMemo& operator=(const UKeyCommandMemo&) = delete;

    CmObject* clone() const override { return new UKeyCommandMemo(*this); }
    // "Wheel" answers 0: the memo ignores the wheel. Other messages go to the control.
    int64_t notify(FMessage* message) override;
    // The underline, the caption and the key text (or "Not Assigned").
    bool drawContent(const URect& rect) override;
    // Without a command, or with a command that has a key while no Shift, Alt or Ctrl is held,
    // nothing happens. Otherwise the command becomes the editor's preselected command and
    // "File"/"Key Commands" runs; inside a pop-up window it is posted to the command manager
    // and the pop-up closes. Always true.
    bool mouseDown(const UPoint& point) override;
    // Only the width changes: the caption's width plus 20 plus the key text's; the extras are
    // not used.
    void sizeToSubViews(int32_t extraWidth, int32_t extraHeight) override;
    // Looks the command up from the view attributes when it has none, fills an empty caption
    // from the command and fits the width.
    bool attached(UView* parent) override;

    using UControl::getCommand;
    GCommand* getCommand() const { return command_; }
    const FString& getCaption() const { return caption_; }
    void setCaption(const ConstString& caption) { caption_ = caption; }
    // The manager's text of the command's keys, "(" and ")" around them joined by ", "; false
    // (out untouched) when the memo has no command or the command no key.
    bool getKeyText(String& out) const;

protected:
    ~UKeyCommandMemo() override = default;

private:
    IPtr<GCommand> command_;
    FString caption_;
};

} // namespace vorn
