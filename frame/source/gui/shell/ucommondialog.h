// UCommonDialog, the small modal question of the framework, and the free functions that ask
// the user for a number, a decimal number, a text, a password or a name and a password.
#pragma once

#include "gui/shell/umodaldialog.h"

#include <cstdint>

namespace vorn {

class UStringListValue;
class UStringValue;
class UValueContainer;
class UView;

// The dialog's content comes from the skin template "CommonDialog" when the skin has one; its
// controller answers the values "title" (tag 2000), "type" (2001: 2 text, 4 hidden text, 0
// otherwise), "prompt" (2002) and "userinput" (2003, a proxy bound to the string value that
// receives the answer). The free functions build their controls by code when the template gives
// nothing. GUI thread only.
class UCommonDialog : public UModalDialog
{
public:
    VORN_DECLARE_TYPE(UCommonDialog, UModalDialog)

    static constexpr const char* kTemplateName = "CommonDialog";
    static constexpr int32_t kTitleTag = 2000;
    static constexpr int32_t kTypeTag = 2001;
    static constexpr int32_t kPromptTag = 2002;
    static constexpr int32_t kUserInputTag = 2003;
    // Kinds of question.
    static constexpr int32_t kTextType = 2;
    static constexpr int32_t kHiddenTextType = 4;

    // The values are made first, then the template is built with the dialog's controller; a
    // built view is added, the dialog sized around it and centred.
    UCommonDialog(const URect& frame, const ConstString& title, uint32_t style, int32_t type,
                  const ConstString& prompt);

    // The template's own window style (with bit 0x80000000) when the skin's "CommonDialog"
    // defines one, else the given style with the bits 0x800420F0.
    static uint32_t dialogStyle(uint32_t style);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // Tag 1 accepts (the result becomes 1) and closes; an untagged value (-1) closes with 0.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // After the view's own handling: the title view is fitted to its content, and when it grew,
    // the dialog widens by half the growth on each side.
    bool attached(UView* parent) override;

    // Binds "userinput" to the string value; a known input view becomes the focus view.
    void setInputValue(UStringValue* value);

    // Whether the template gave the dialog content.
    bool hasTemplateContent() const { return templateContent_ != nullptr; }
    // 1 when the dialog was accepted, else 0.
    int32_t getResult() const { return result_; }
    UValueContainer* getValues() const { return values_; }
    UView* getTitleView() const { return titleView_; }
    UView* getInputView() const { return inputView_; }

    // The template element names "title" and "userinput" mark the title and input views.
    void templateViewVerified(UView* view, const char* elementName);

protected:
    ~UCommonDialog() override;

private:
    int32_t result_ = 0;
    UValueContainer* values_ = nullptr;
    UView* templateContent_ = nullptr;
    UView* inputView_ = nullptr;
    UView* titleView_ = nullptr;
};

// The value box's value when accepted, else 0 (also when 0 lies outside the range).
int32_t askNumber(const char16_t* title, const char16_t* label, int32_t value, int32_t minimum, int32_t maximum);
float askFloat(const char16_t* title, const char16_t* label, float value, float minimum, float maximum);
// True when accepted; text then holds the answer. initial (may be null) fills the field; hidden
// masks what is typed.
bool askText(const char16_t* title, const char16_t* prompt, const ConstString* initial, String& text, bool hidden);
bool askPassword(const char16_t* title, const char16_t* prompt, const ConstString* initial, String& text);
// A combo box over the choices (may be null: the text is typed only), labelled, filled with the
// initial text (may be null); true when accepted, text then holds the typed or picked text.
bool askChoice(const char16_t* title, const char16_t* label, const ConstString* initial, String& text,
               UStringListValue* choices);
// The message (may be null) above a name and a password field; true when accepted, with both
// answers.
bool askNameAndPassword(const char16_t* title, const char16_t* message, const ConstString* initialName,
                        const ConstString* initialPassword, String& name, String& password);

} // namespace vorn
