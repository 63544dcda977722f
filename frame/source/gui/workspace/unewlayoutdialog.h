// UNewLayoutDialog, the small modal dialog in which a new workspace or layout preset gets its
// name.
#pragma once

#include "gui/shell/umodaldialog.h"

namespace vorn {

class UTextEdit;
class UWindowLayout;

// The layout is not owned: the caller keeps it alive for the run. GUI thread only.
class UNewLayoutDialog : public UModalDialog
{
public:
    VORN_DECLARE_TYPE(UNewLayoutDialog, UModalDialog)

    // A name field holding the layout's name, labelled "Workspace Name" for a workspace, else
    // "Layout Name"; OK and Cancel below it.
    UNewLayoutDialog(UWindowLayout* layout, const ConstString& title);

    // OK takes the field's text as the layout's name (an empty text too) and accepts; Cancel
    // ends the dialog, the name unchanged.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Shows the dialog with the keyboard focus in the name field, its text selected; OK stays
    // the button Return presses.
    bool show() override;

    bool isAccepted() const { return accepted_; }
    UTextEdit* getTextField() const { return field_; }

    // Runs the dialog for the layout with the title; true when it was confirmed.
    static bool askName(UWindowLayout* layout, const char16_t* title);

protected:
    ~UNewLayoutDialog() override = default;

private:
    bool accepted_ = false;
    UWindowLayout* layout_;
    UTextEdit* field_ = nullptr;
};

} // namespace vorn
