// UDocWindow, the document window (a main editing window); UDialog, the non-modal dialog that
// passes the messages it does not handle to its owner; UPanel, the floating panel.
#pragma once

#include "gui/app/uwindow.h"

#include <cstdint>

namespace vorn {

// GUI thread only. None of these runs a modal loop: runModal refuses kind 0, and a panel is
// not meant to be run.
class UDocWindow : public UWindow
{
public:
    VORN_DECLARE_CMCLASS(UDocWindow, UWindow)

    // The frame in screen coordinates; an empty one (width or height 0 or less) becomes
    // (50, 50, 500, 400).
    UDocWindow(const URect& frame, uint32_t style, const ConstString& title);

    int32_t getWindowKind() const override { return 0; }

protected:
    ~UDocWindow() override = default;
};

class UDialog : public UWindow
{
public:
    VORN_DECLARE_CMCLASS(UDialog, UWindow)

    // The style bits a non-modal dialog gets: the dialog bit and focus navigation.
    static constexpr uint32_t kDialogStyle = 0x40400;

    UDialog();
    UDialog(const URect& frame, uint32_t style, const ConstString& title);

    int32_t getWindowKind() const override { return 0; }
    // The process-wide dialog scheme.
    UScheme* getDefaultScheme() const override;
    // The window's own handling; when that answers 0 and the dialog has an owner window that is
    // not the desktop, the owner's answer (never for "ContextMenu").
    int64_t notify(FMessage* message) override;

protected:
    ~UDialog() override = default;
};

class UPanel : public UWindow
{
public:
    VORN_DECLARE_CMCLASS(UPanel, UWindow)

    UPanel(const URect& frame, uint32_t style, const ConstString& title);

    int32_t getWindowKind() const override { return 1; }
    // The process-wide panel scheme when the application installed one, else the default one.
    UScheme* getDefaultScheme() const override;
    // The brush set with setBackgroundBrush, else the scheme's brush 19 ("panelback").
    const UBrush& getBackgroundBrush() const override;

protected:
    ~UPanel() override = default;
};

} // namespace vorn
