// UOrganizePresetsDialog, the modal dialog in which the user renames and deletes the presets of
// a list, on a working copy that replaces the list only on OK.
#pragma once

#include "gui/shell/umodaldialog.h"

#include <cstdint>

namespace vorn {

class FPresetList;
class UStringList;

// The list is not retained: the caller keeps it alive for the run. GUI thread only.
class UOrganizePresetsDialog : public UModalDialog
{
public:
    VORN_DECLARE_TYPE(UOrganizePresetsDialog, UModalDialog)

    static constexpr int32_t kOkTag = 96547;
    static constexpr int32_t kCancelTag = 96548;
    static constexpr int32_t kRenameTag = 96549;
    static constexpr int32_t kDeleteTag = 96550;

    // A null title gives "Organize Presets". The rows are the names of the list's own presets.
    UOrganizePresetsDialog(FPresetList* list, const char16_t* title);

    // OK hands the copy's name, presets and sub-lists to the list and closes; Cancel closes;
    // "Rename" asks for the selected row's new name; "Delete" removes every selected row.
    void onChanged(CmObject* changedObject, int32_t message) override;

    UStringList* getRows() const { return rows_; }
    FPresetList* getWorkingCopy() const { return copy_; }

protected:
    // Releases the working copy.
    ~UOrganizePresetsDialog() override;

private:
    FPresetList* source_;
    FPresetList* copy_ = nullptr;
    UStringList* rows_ = nullptr;
};

} // namespace vorn
