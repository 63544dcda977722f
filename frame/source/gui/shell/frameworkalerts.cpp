// The alerts of the layers below the user interface, shown as alert boxes: the translator's
// messages and the resource archive's warnings.
#include "collect/translationreader.h"
#include "gui/shell/ualertbox.h"
#include "storage/fresourcearchive.h"

namespace vorn {

namespace {

void showWarning(const char16_t* message) { showAlert(message, kAlertWarning); }

const bool gTranslationAlertInstalled = (setTranslationAlert(&showWarning), true);
const bool gArchiveAlertInstalled = (FResourceArchive::setAlert(&showWarning), true);

} // namespace

} // namespace vorn
