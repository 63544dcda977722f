// The alerts of the layers below the user interface, shown as alert boxes: the translator's
// messages, the resource archive's warnings and the crash reporter's message after a failed
// dispatch.
#include "collect/translationreader.h"
#include "gui/app/crashreporter.h"
#include "gui/shell/ualertbox.h"
#include "storage/fresourcearchive.h"

namespace vorn {

namespace {

void showWarning(const char16_t* message) { showAlert(message, kAlertWarning); }

// OK keeps the messages of later failures, Cancel suppresses them.
bool askAfterFailedDispatch(const char16_t* message)
{
    return showAlert(message, kAlertWarning, u"OK", u"Cancel") == 2;
}

const bool gTranslationAlertInstalled = (setTranslationAlert(&showWarning), true);
const bool gArchiveAlertInstalled = (FResourceArchive::setAlert(&showWarning), true);
const bool gDispatchAlertInstalled = (CrashReporter::setDispatchAlert(&askAfterFailedDispatch), true);

} // namespace

} // namespace vorn
