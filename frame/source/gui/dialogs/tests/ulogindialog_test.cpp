// Tests of the login dialog as a user drives it, and of the start-up procedure that puts it and
// the replace question where the HTTP handler and the attribute documents ask for them.
#include "gui/dialogs/ulogindialog.h"

#include "base/textconvert.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/dialogs/dialogcontrols.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "storage/fhttpurlhandler.h"
#include "collect/fstream.h"
#include "storage/furl.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// The tests type into a login dialog through a scripted display and check what comes back to the
// caller. runLoginDialog() blocks until the dialog closes, so the steps queued with then()
// beforehand do the typing, and results are compared after it returns. The last two tests reach
// the dialogs through the installed hooks instead of calling them directly. This helper checks the
// type before its cast and answers null when no login dialog is in front.
ULoginDialog* frontLoginDialog()
{
    UWindow* window = dialogtest::ScriptedDisplay::frontModal();
    return window && window->isTypeOf("ULoginDialog") ? static_cast<ULoginDialog*>(window) : nullptr;
}

std::string utf8Of(const String& text)
{
    // The conversion changes the string in place, so it works on a copy. A null text becomes an
    // empty string, since std::string cannot be made from null.
    String copy(text);
    copy.toMultiByte(kCodePageUtf8);
    return copy.text8() ? copy.text8() : "";
}

class LoginDialog : public DialogTest
{
protected:
    // Hooks are process-wide, so they are removed after each test, whether or not that test
    // installed them.
    ~LoginDialog() override { removeDialogHooks(); }
};

} // namespace

TEST_F(LoginDialog, TypedNameAndPasswordComeBackOnReturn)
{
    // Typing starts without a click, so the name field must have the focus when the dialog opens;
    // Tab then leads to the password.
    then([&] {
        ULoginDialog* dialog = frontLoginDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(utf8Of(dialog->getTitle()), "Sign in");
        display().typeText("anna");
        display().typeKey(key::kTab);
        display().typeText("secret");
    });
    // A second step reads the field, so that the typed characters have arrived there before the
    // comparison.
    then([&] {
        MsTextEdit* password = frontLoginDialog()->getPasswordField()->getEdit();
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->getTextValue(), u"secret");
        display().typeKey(key::kReturn);
    });
    // Both strings start with a text that nobody types, which shows that they are replaced and not
    // appended to.
    String user(u"before");
    String password(u"before");
    const ConstString prompt(u"The server asks who you are.");
    EXPECT_TRUE(runLoginDialog(ConstString(u"Sign in"), &prompt, nullptr, nullptr, user, password));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(utf8Of(user), "anna");
    EXPECT_EQ(utf8Of(password), "secret");
}

TEST_F(LoginDialog, InitialTextsStandInTheFields)
{
    // Nothing is typed, so Return has to hand back the initial texts unchanged.
    then([&] { display().typeKey(key::kReturn); });
    const ConstString initialUser(u"bo");
    const ConstString initialPassword(u"pw");
    String user;
    String password;
    EXPECT_TRUE(runLoginDialog(ConstString(u"t"), nullptr, &initialUser, &initialPassword, user, password));
    EXPECT_EQ(utf8Of(user), "bo");
    EXPECT_EQ(utf8Of(password), "pw");
}

TEST_F(LoginDialog, EscapeAndTheCloseBoxCancelAndLeaveTheStringsAlone)
{
    // One step is queued for each run of the loop below: run 0 ends with Escape, run 1 with the
    // close box.
    then([&] {
        // The typed character makes the name field differ from the caller's string, so a cancel
        // that still copied the fields would be noticed.
        display().typeText("x");
        display().typeKey(key::kEscape);
    });
    then([&] {
        ULoginDialog* dialog = frontLoginDialog();
        ASSERT_NE(dialog, nullptr);
        display().injectCloseRequest(*dialog->getNativeWindow());
    });
    for (int run = 0; run < 2; ++run) {
        String user(u"kept");
        String password(u"kept");
        EXPECT_FALSE(runLoginDialog(ConstString(u"t"), nullptr, nullptr, nullptr, user, password)) << run;
        EXPECT_EQ(utf8Of(user), "kept") << run;
        EXPECT_EQ(utf8Of(password), "kept") << run;
    }
    EXPECT_FALSE(display().exhausted);
}

TEST_F(LoginDialog, ThePasswordIsShownMaskedAndNotCopied)
{
    then([&] {
        display().typeKey(key::kTab);
        display().typeText("hidden");
    });
    then([&] {
        MsTextEdit* password = frontLoginDialog()->getPasswordField()->getEdit();
        ASSERT_NE(password, nullptr);
        EXPECT_TRUE(frontLoginDialog()->getPasswordField()->masksText());
        EXPECT_FALSE(frontLoginDialog()->getUserField()->masksText());
        // Select all and try to cut: the field keeps its text.
        display().injectKey(key::kControl, true);
        // Control is held down across both keys and released afterwards, so that the Return of the
        // next step arrives without a modifier.
        display().typeKey('A');
        display().typeKey('X');
        display().injectKey(key::kControl, false);
    });
    then([&] {
        EXPECT_EQ(frontLoginDialog()->getPasswordField()->getEdit()->getTextValue(), u"hidden");
        display().typeKey(key::kReturn);
    });
    String user;
    String password;
    EXPECT_TRUE(runLoginDialog(ConstString(u"t"), nullptr, nullptr, nullptr, user, password));
    // The mask changes only what is shown; the caller still receives the typed text.
    EXPECT_EQ(utf8Of(password), "hidden");
}

TEST_F(LoginDialog, StartUpInstallsTheHttpLoginDialog)
{
    // From here the HTTP handler can ask for a login without this test calling runLoginDialog()
    // itself.
    ASSERT_TRUE(installDialogHooks());
    std::string title;
    then([&] {
        ULoginDialog* dialog = frontLoginDialog();
        ASSERT_NE(dialog, nullptr);
        // The title is copied out because the dialog is gone when the comparison below runs.
        title = utf8Of(dialog->getTitle());
        display().typeKey(key::kEscape);
    });
    IPtr<FUrl> url = IPtr<FUrl>::adopt(new FUrl(ConstString(u"http://127.0.0.1:1/")));
    IPtr<FUrlHttpHandler> handler = IPtr<FUrlHttpHandler>::adopt(new FUrlHttpHandler(url));
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("authenticate WWW"));
    // The message goes straight to the handler. The answer is 1 although the step cancels the
    // dialog, so it does not say that somebody signed in.
    EXPECT_EQ(handler->notify(message), 1);
    EXPECT_EQ(title, "Authentication needed");
    EXPECT_FALSE(display().exhausted);
}

TEST_F(LoginDialog, StartUpInstallsTheDocumentReplaceQuestion)
{
    // An application run earlier in this process may have run the start procedures already.
    removeDialogHooks();
    // The value v tells which save reached the file: 1 is written first, 2 is refused twice and
    // then accepted, and 3 is refused again.
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    set->setInt("v", 1);
    // No hook is installed yet, so this save must succeed without any question.
    ASSERT_TRUE(FAttributes::saveToXmlFile(ConstString("Hooked"), "Root", *set, true));
    set->setInt("v", 2);
    // Without the procedure nobody can be asked, so the file is never replaced.
    EXPECT_FALSE(FAttributes::saveToXmlFile(ConstString("Hooked"), "Root", *set, true));

    ASSERT_TRUE(installDialogHooks());
    // Escape declines the replacement and Return accepts it. Each save that asks needs its own
    // queued step, since the question blocks the call.
    then([&] { display().typeKey(key::kEscape); });
    EXPECT_FALSE(FAttributes::saveToXmlFile(ConstString("Hooked"), "Root", *set, true));
    then([&] { display().typeKey(key::kReturn); });
    EXPECT_TRUE(FAttributes::saveToXmlFile(ConstString("Hooked"), "Root", *set, true));
    EXPECT_FALSE(display().exhausted);
    auto loaded = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(FAttributes::loadFromXmlFile(ConstString("Hooked"), "Root", *loaded));
    // The 2 proves that the accepted save really replaced the content.
    EXPECT_EQ(loaded->getIntValue("v"), 2);

    // With the hooks gone the state is as before the installation, and an existing file is refused
    // again without a question.
    ASSERT_TRUE(removeDialogHooks());
    set->setInt("v", 3);
    EXPECT_FALSE(FAttributes::saveToXmlFile(ConstString("Hooked"), "Root", *set, true));
}

} // namespace vorn
