// UDialogController, the controller of a modal dialog built from a named skin template.
#pragma once

#include "gui/values/uvaluecontainer.h"

#include <cstdint>

namespace vorn {

class UWindow;

// A derived controller answers the template's values and views; runDialog builds the template
// with it and runs the dialog modally. GUI thread only.
class UDialogController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(UDialogController, UValueContainer)

    // The name is not copied: callers pass literals.
    explicit UDialogController(const char* templateName = nullptr) : templateName_(templateName) {}
    UDialogController(const UDialogController& other) : UValueContainer(other), templateName_(other.templateName_) {}

    CmObject* clone() const override { return new UDialogController(*this); }

    const char* getTemplateName() const { return templateName_; }
    // Builds the template with this controller and runs it as a standard dialog with the style,
    // the title (null: the template's) and the window-state name (null: the template name).
    // Returns when the dialog has closed: true when it was confirmed or has no cancel button,
    // false when it was cancelled or could not be built (no template name, no such template).
    bool runDialog(uint32_t style, const char16_t* title, const char* windowName = nullptr);
    // Closes the running dialog as cancelled; nothing while none runs.
    virtual void cancelDialog();
    // The running dialog, not retained; null while none runs.
    UWindow* getDialog() const { return dialog_; }

    // "Window beginModal" records the running dialog.
    int64_t notify(FMessage* message) override;

protected:
    ~UDialogController() override = default;

private:
    const char* templateName_;
    UWindow* dialog_ = nullptr;
};

} // namespace vorn
