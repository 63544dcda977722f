// The organize-presets dialog: its layout, and renaming and deleting on the working copy.
#include "gui/controls/uorganizepresetsdialog.h"

#include "collect/utranslatedstring.h"
#include "gui/controls/ucontrol.h"
#include "gui/matrix/ustringlist.h"
#include "gui/shell/ucommondialog.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"
#include "storage/fpresetlist.h"

namespace vorn {

namespace {

// Lets the user edit a clone of a preset list and writes it back only on OK. The constructor makes
// one row per preset and gives each button a value whose tag selects the action in onChanged. Row
// index and preset index must stay equal, because renaming and deleting use the row number as the
// preset number. The dialog owns the clone, not the source list.
const UTranslatedString kTitle("Organize Presets");
const UTranslatedString kPresets("Presets");
const UTranslatedString kRename("Rename");
const UTranslatedString kDelete("Delete");
const UTranslatedString kNamePromptTitle("Type In Preset Name");
const UTranslatedString kNameLabel("Name");

constexpr uint32_t kDialogWindowStyle = 0x2000;
constexpr uint64_t kListStyle = 0x200012;

} // namespace

UOrganizePresetsDialog::UOrganizePresetsDialog(FPresetList* list, const char16_t* title)
    : UModalDialog(URect(0, 0, 180, 250), kDialogWindowStyle, ConstString(title ? title : kTitle.text())),
      source_(list)
{
    // Without a list the dialog stays empty: copy_ and rows_ remain null, and onChanged passes
    // everything to the base class.
    if (!list)
        return;
    copy_ = static_cast<FPresetList*>(list->clone());
    const UScheme* scheme = getScheme();
    const int32_t m0 = scheme ? scheme->getMetric(UScheme::kMargin) : 8;
    const int32_t m1 = scheme ? scheme->getMetric(UScheme::kButtonHeight) : 22;
    const int32_t m2 = scheme ? scheme->getMetric(UScheme::kButtonWidth) : 70;
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    rows_ = new UStringList(URect(m0, m0, width - m0, height - 4 * m0 - 2 * m1), kListStyle, 0, kPresets.text());
    for (int32_t n = 0; n < copy_->countPresets(); ++n) {
        const char16_t* name = copy_->getPresetName(n);
        // A nameless preset still gets a row, or the rows after it would be off by one.
        rows_->addRowString(name ? name : u"");
    }
    rows_->setAttachment(UView::kAttachAll);
    addView(rows_);

    // With the fallback metrics (8, 22, 70) and a size of 180 by 250, the list ends at 174 and
    // these buttons run from 182 to 204, Rename from 24 to 94 across and Delete from 102 to 172.
    const int32_t top = height - 3 * m0 - 2 * m1;
    const struct
    {
        const char16_t* title;
        int32_t tag;
        URect frame;
    } buttons[] = {
        {kDelete.text(), kDeleteTag, URect(width - m0 - m2, top, width - m0, top + m1)},
        {kRename.text(), kRenameTag, URect(width - 2 * m0 - 2 * m2, top, width - 2 * m0 - m2, top + m1)},
    };
    for (const auto& b : buttons) {
        IPtr<UValue> pressed = IPtr<UValue>::adopt(new UValue);
        pressed->setController(this, b.tag, false);
        if (UControl* button = createButton(pressed.get(), b.title)) {
            button->setFrame(b.frame, false);
            addView(button);
        }
    }
    makeStandardLayout(kOkTag, kCancelTag, nullptr);
}

UOrganizePresetsDialog::~UOrganizePresetsDialog()
{
    if (copy_)
        copy_->release();
}

void UOrganizePresetsDialog::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue", true)) {
        UModalDialog::onChanged(changedObject, message);
        return;
    }
    auto* value = static_cast<UValue*>(changedObject);
    // Zero is not a press. The check of copy_ also covers source_ and rows_, which are set
    // whenever it is.
    if (value->getInt() == 0 || !copy_) {
        UModalDialog::onChanged(changedObject, message);
        return;
    }
    switch (value->getTag()) {
    case kOkTag:
        // Clearing first keeps presets deleted or renamed in the copy from surviving beside the
        // merged ones. The cancel() that follows undoes nothing, as the list already has the
        // changes.
        source_->clear();
        source_->setName(copy_->getName());
        source_->merge(*copy_);
        cancel();
        return;
    case kCancelTag:
        cancel();
        return;
    case kRenameTag: {
        const int32_t row = rows_->getSelection();
        if (row < 0 || row >= rows_->countRows())
            return;
        const ConstString proposal(rows_->getRowText(row));
        String name;
        // A read-only preset keeps its name, and its row with it.
        if (askText(kNamePromptTitle.text(), kNameLabel.text(), &proposal, name, false) &&
            copy_->renamePreset(row, name.text16()))
            rows_->setRowText(row, name.text16());
        return;
    }
    case kDeleteTag:
        // Runs from the last row up, so a removal shifts only rows already visited: with rows 1
        // and 3 selected, 3 goes first and 1 keeps its index.
        for (int32_t row = rows_->countRows() - 1; row >= 0; --row) {
            // Rows and presets stay in step: a read-only preset the list keeps keeps its row.
            if (rows_->isRowSelected(row) && copy_->removePreset(row))
                rows_->removeRow(row);
        }
        return;
    default:
        UModalDialog::onChanged(changedObject, message);
        return;
    }
}

} // namespace vorn
