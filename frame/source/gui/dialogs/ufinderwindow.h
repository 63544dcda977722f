// UFinderWindow, the document window that keeps a finder open, and UFinderDialog, the modal
// dialog in which the user picks one result.
#pragma once

#include "gui/shell/udocwindow.h"
#include "gui/shell/umodaldialog.h"

#include <cstdint>

namespace vorn {

class UControl;
class UFinder;
class UFinderView;
class UValue;

// A finder in a document window. Its size and position are kept in the defaults section named
// after the finder's class. Return and Enter press Start while it is enabled. GUI thread only.
class UFinderWindow : public UDocWindow
{
public:
    VORN_DECLARE_TYPE(UFinderWindow, UDocWindow)

    static constexpr uint32_t kStyle = 0x400F9;

    // The view fills the window, which grows when the view came out larger.
    UFinderWindow(UFinder* finder, const ConstString& title, int32_t openFlags);
    UFinderWindow(const UFinderWindow&) = delete;
    UFinderWindow& operator=(const UFinderWindow&) = delete;

    // A running threaded search is stopped and waited for first. A closed window gives up its
    // own reference at the next idle unless it is open again by then.
    bool close(bool byUser = false) override;
    bool keyDown(const UKeyCode& key) override;
    // "Interpret" and "CanInterpret" go to the current filter (0 without one); everything else
    // to the window's own handling.
    int64_t notify(FMessage* message) override;

    UFinderView* getFinderView() const { return view_; }

protected:
    ~UFinderWindow() override = default;

private:
    UFinderView* view_ = nullptr;
};

// A finder in a modal dialog with Close and Accept; Accept is enabled while there are results.
// GUI thread only.
class UFinderDialog : public UModalDialog
{
public:
    VORN_DECLARE_TYPE(UFinderDialog, UModalDialog)

    static constexpr int32_t kAcceptTag = 1000;
    static constexpr int32_t kCloseTag = 1001;

    UFinderDialog(UFinder* finder, const ConstString& title, int32_t openFlags);
    UFinderDialog(const UFinderDialog&) = delete;
    UFinderDialog& operator=(const UFinderDialog&) = delete;

    // The finder's change: Accept follows whether there are results.
    void update(FUnknown* changedObject, int32_t message) override;
    // Accept (tags 1000 and 1) and Close (1001 and -1).
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "MsgAccept" and "MsgCancel" press Accept and Close; 1.
    int64_t notify(FMessage* message) override;
    // Only while no search runs (Start is enabled).
    bool canClose() override;

    UFinderView* getFinderView() const { return view_; }
    UControl* getAcceptButton() const { return acceptButton_; }
    UControl* getCloseButton() const { return closeButton_; }
    void pressAccept() { press(true); }
    void pressClose() { press(false); }

protected:
    ~UFinderDialog() override;

private:
    void press(bool accept);

    UFinder* finder_;
    UFinderView* view_ = nullptr;
    UControl* acceptButton_ = nullptr;
    UControl* closeButton_ = nullptr;
    IPtr<UValue> acceptValue_;
    IPtr<UValue> closeValue_;
};

} // namespace vorn
