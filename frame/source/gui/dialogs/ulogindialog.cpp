// The login dialog and the start-up procedure that installs the dialogs the lower layers ask for.
#include "gui/dialogs/ulogindialog.h"

#include "base/onetimeprocedure.h"
#include "storage/fattributedocument.h"
#include "collect/utranslatedstring.h"
#include "gui/app/ukeycode.h"
#include "gui/dialogs/dialogcontrols.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/ualertbox.h"
#include "storage/fhttpurlhandler.h"
#include "collect/fstream.h"

namespace vorn {

namespace {

const UTranslatedString kOkText("OK");
const UTranslatedString kCancelText("Cancel");
const UTranslatedString kUserText("User name:");
const UTranslatedString kPasswordText("Password:");

constexpr int32_t kMargin = 10;
constexpr int32_t kFieldLeft = 110;
constexpr int32_t kFirstFieldTop = 42;
constexpr int32_t kFieldPitch = 30;
constexpr int32_t kFieldHeight = 22;
constexpr int32_t kDefaultPosition = 300;

URect fieldRect(int32_t row)
{
    const int32_t top = kFirstFieldTop + row * kFieldPitch;
    return URect(kFieldLeft, top, ULoginDialog::kWidth - kMargin, top + kFieldHeight);
}

bool askHttpLogin(const ConstString& title, String& user, String& password)
{
    const ConstString empty(u"");
    return runLoginDialog(title, &empty, &empty, &empty, user, password);
}

bool askDocumentReplace(const String& question, const String& replaceButton, const String& cancelButton)
{
    return showAlert(question.text16(), kAlertQuestion, replaceButton.text16(), cancelButton.text16()) == 1;
}

const OneTimeProcedure gInstallDialogHooks(true, &installDialogHooks, "ULoginDialog", 50);
const OneTimeProcedure gRemoveDialogHooks(false, &removeDialogHooks, "ULoginDialog", 50);

} // namespace

bool runLoginDialog(const ConstString& title, const ConstString* prompt, const ConstString* initialUser,
                    const ConstString* initialPassword, String& user, String& password)
{
    IPtr<ULoginDialog> dialog = IPtr<ULoginDialog>::adopt(new ULoginDialog(title, prompt, initialUser, initialPassword));
    if (!dialog->runModal())
        return false;
    dialog->getUser(user);
    dialog->getPassword(password);
    return true;
}

bool installDialogHooks()
{
    FUrlHttpHandler::setLoginDialog(&askHttpLogin);
    setReplaceQuestion(&askDocumentReplace);
    return true;
}

bool removeDialogHooks()
{
    FUrlHttpHandler::setLoginDialog(nullptr);
    setReplaceQuestion(nullptr);
    return true;
}

ULoginDialog::ULoginDialog(const ConstString& title, const ConstString* prompt, const ConstString* initialUser,
                           const ConstString* initialPassword)
    : UCommonDialogWindow(URect(kDefaultPosition, kDefaultPosition, kDefaultPosition + kWidth, kDefaultPosition + kHeight),
                          kFramed | kCaption | kSystemCaption, title),
      prompt_(prompt ? *prompt : ConstString(u"")), userStart_(initialUser ? *initialUser : ConstString(u"")),
      passwordStart_(initialPassword ? *initialPassword : ConstString(u""))
{
    setBackgroundBrush(UBrush(UColor(dialogcolours::kFace)));
    user_ = new UDialogTextField(fieldRect(0));
    password_ = new UDialogTextField(fieldRect(1));
    password_->setMasked(true);
    for (UDialogTextField* field : {user_, password_}) {
        field->keyHandler = [this, field](const UKeyCode& key) { return handleKey(field, key); };
        addView(field);
    }
    user_->setText(userStart_);
    password_->setText(passwordStart_);
    const int32_t top = kHeight - kMargin - kFieldHeight;
    ok_ = new UDialogButton(URect(kWidth - 200, top, kWidth - 110, top + kFieldHeight), ConstString(kOkText.text()),
                            [this] { finish(true); });
    ok_->setDefault(true);
    addView(ok_);
    addView(new UDialogButton(URect(kWidth - 100, top, kWidth - kMargin, top + kFieldHeight),
                              ConstString(kCancelText.text()), [this] { finish(false); }));
}

bool ULoginDialog::openDialog()
{
    if (!open())
        return false;
    user_->beginEdit();
    password_->beginEdit();
    user_->focus();
    return true;
}

void ULoginDialog::getUser(String& out) const { user_->getText(out); }

void ULoginDialog::getPassword(String& out) const { password_->getText(out); }

bool ULoginDialog::handleKey(UDialogTextField* field, const UKeyCode& key)
{
    if (isFinished())
        return false;
    switch (key.type) {
    case UKeyType::kReturn:
    case UKeyType::kEnter:
        finish(true);
        return true;
    case UKeyType::kEscape:
        finish(false);
        return true;
    case UKeyType::kTab:
        (field == user_ ? password_ : user_)->focus();
        return true;
    default:
        return false;
    }
}

bool ULoginDialog::keyDown(const UKeyCode& key)
{
    if (handleKey(user_, key))
        return true;
    return UWindow::keyDown(key);
}

bool ULoginDialog::drawContent(const URect& rect)
{
    UWindow::drawContent(rect);
    UDrawPort port(this);
    if (!prompt_.isEmpty())
        drawDialogText(port, prompt_.text16(), URect(kMargin, kMargin, kWidth - kMargin, kMargin + kFieldHeight));
    drawDialogText(port, kUserText.text(), URect(kMargin, fieldRect(0).top, kFieldLeft, fieldRect(0).bottom));
    drawDialogText(port, kPasswordText.text(), URect(kMargin, fieldRect(1).top, kFieldLeft, fieldRect(1).bottom));
    return true;
}

} // namespace vorn
