// ULoginDialog, the modal dialog that asks for a user name and a password, runLoginDialog, and
// the start-up procedure that hands it and the document replace question to the lower layers.
#pragma once

#include "base/fstring.h"
#include "gui/dialogs/ucommondialogwindow.h"

#include <cstdint>

namespace vorn {

class UDialogButton;
class UDialogTextField;

// Shows the login dialog under the title, with the prompt above the fields when given and each
// field starting with its initial text when given. True, with the typed texts in user and
// password, when the user confirms; false (both left alone) when cancelled. Blocks until the
// dialog closes; GUI thread only.
bool runLoginDialog(const ConstString& title, const ConstString* prompt, const ConstString* initialUser,
                    const ConstString* initialPassword, String& user, String& password);

// Installs the login dialog as the HTTP handler's and the alert box as the attribute documents'
// replace question; the start-up procedure of the GUI layer. Always true.
bool installDialogHooks();
// Takes both out again; the matching shut-down procedure. Always true.
bool removeDialogHooks();

// A user-name field and a password field (shown as asterisks) under an optional prompt, with OK
// and Cancel. Return is OK, Escape and the close box Cancel, Tab moves to the other field.
// GUI thread only.
class ULoginDialog : public UCommonDialogWindow
{
public:
    VORN_DECLARE_TYPE(ULoginDialog, UCommonDialogWindow)

    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 150;

    ULoginDialog(const ConstString& title, const ConstString* prompt, const ConstString* initialUser,
                 const ConstString* initialPassword);

    int32_t getWindowKind() const override { return 2; }

    bool openDialog() override;

    void getUser(String& out) const;
    void getPassword(String& out) const;
    UDialogTextField* getUserField() const { return user_; }
    UDialogTextField* getPasswordField() const { return password_; }
    UDialogButton* getOkButton() const { return ok_; }

    bool keyDown(const UKeyCode& key) override;
    bool drawContent(const URect& rect) override;

protected:
    ~ULoginDialog() override = default;

private:
    bool handleKey(UDialogTextField* field, const UKeyCode& key);

    String prompt_;
    String userStart_;
    String passwordStart_;
    UDialogTextField* user_ = nullptr;
    UDialogTextField* password_ = nullptr;
    UDialogButton* ok_ = nullptr;
};

} // namespace vorn
