// InsertDeleteBarsDialog, the "Process Bars" dialog in which the user inserts, deletes,
// reinterprets or replaces a run of bars of a project's signature track.
#pragma once

#include "gui/shell/udialogcontroller.h"

#include <cstdint>

namespace vorn {

class MSignatureTrackEvent;

// Bars are shown as the user counts them: the 0-based bar + 1 + the project's bar offset. Each
// operation run is one undoable step of its own and leaves the dialog open. GUI thread only.
class InsertDeleteBarsDialog : public UDialogController
{
public:
    VORN_DECLARE_TYPE(InsertDeleteBarsDialog, UDialogController)

    static constexpr const char* kTemplateName = "InsertDeleteBarsDialog";
    // The values' tags; their names in the template are given where they are made.
    enum Tag : int32_t
    {
        kStartBar = 0,
        kInsert = 1,
        kDelete = 2,
        kReinterpret = 3,
        kReplace = 4,
        kBarCount = 5,
        kSignature = 6,
        kExit = 7,
        kEndBar = 8,
        kProjectEnd = 9,
        kOperation = 10,
        kProcess = 11,
    };

    // Over the signature track of a project (retained; not null): the start at the bar of the transport's position,
    // one bar (or the bars up to the right locator while the position lies between the
    // locators), the signature in force at the start, "Insert Bars" chosen.
    explicit InsertDeleteBarsDialog(MSignatureTrackEvent* track);
    InsertDeleteBarsDialog(const InsertDeleteBarsDialog&) = delete;
    InsertDeleteBarsDialog& operator=(const InsertDeleteBarsDialog&) = delete;

    // Runs the dialog modally with the title "Process Bars" until "exit" closes it; false when
    // the template is missing.
    bool run();
    // The user's edits keep start, count and end bar in step; the four operation buttons and
    // "process" run their operation on the track; "exit" closes the dialog.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The shown number of the bar that holds the project's end.
    int32_t getProjectEndBar() const { return projectEndBar_; }

protected:
    ~InsertDeleteBarsDialog() override;

private:
    void startBarChanged();
    void endBarChanged();
    // Runs processBars with the mode on the current values.
    void runOperation(int32_t mode);

    MSignatureTrackEvent* track_;
    int32_t barOffset_ = 0;
    int32_t projectEndBar_ = 1;
};

} // namespace vorn
