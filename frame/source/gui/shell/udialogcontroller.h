// UDialogController, the controller of a modal dialog built from a named skin template.
#pragma once

#include "gui/values/uvaluecontainer.h"

#include <cstdint>

namespace vorn {

class FTemplateNode;
class UScheme;
class UView;
class UWindow;

// A derived controller answers the template's values and views; runDialog builds the template
// with it and runs the dialog modally. GUI thread only.
class UDialogController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(UDialogController, UValueContainer)

    // The name is not copied: callers pass literals. The scheme, when given, becomes the dialog's
    // while it runs; it is not retained and must outlive the dialog.
    explicit UDialogController(const char* templateName = nullptr, UScheme* scheme = nullptr)
        : templateName_(templateName), scheme_(scheme)
    {
    }
    UDialogController(const UDialogController& other)
        : UValueContainer(other), templateName_(other.templateName_), scheme_(other.scheme_)
    {
    }

    CmObject* clone() const override { return new UDialogController(*this); }

    const char* getTemplateName() const { return templateName_; }
    UScheme* getScheme() const { return scheme_; }
    void setScheme(UScheme* scheme) { scheme_ = scheme; }
    // The tag of the control that gets the focus when the dialog opens; 1 by default. Where the
    // template's buttons include "ok", tag 1 leaves the focus to the button layout; with
    // "cancel-is-default" no control gets it from here; a tag no control has changes nothing.
    virtual int32_t getFocusTag() const { return 1; }
    // The template element of the global skin description, or null.
    FTemplateNode* getTemplate() const;
    // The view tree of the template built for this controller (one reference for the caller),
    // without a dialog; null without a template.
    UView* createContentView();
    // Builds the template with this controller and runs it as a standard dialog with the style,
    // the title (null: the template's) and the window-state name (null: the template name).
    // Returns when the dialog has closed: true when it was confirmed or has no cancel button,
    // false when it was cancelled or could not be built (no template name, no such template).
    bool runDialog(uint32_t style, const char16_t* title, const char* windowName = nullptr);
    // Closes the running dialog as cancelled; nothing while none runs.
    virtual void cancelDialog();
    // The running dialog, not retained; null while none runs.
    UWindow* getDialog() const { return dialog_; }

    // "Window beginModal" records the running dialog, gives it the scheme and the focus control.
    int64_t notify(FMessage* message) override;

protected:
    ~UDialogController() override = default;

private:
    void prepareDialog(UWindow* dialog);

    const char* templateName_;
    UScheme* scheme_ = nullptr;
    UWindow* dialog_ = nullptr;
};

} // namespace vorn
