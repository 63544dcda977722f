// Runs the file and folder dialogs for a file selector and turns their answers into results;
// the replace question of the save dialog.
#include "gui/dialogs/commondialogs.h"

#include "collect/ffiletype.h"
#include "collect/utranslatedstring.h"
#include "gui/dialogs/ufiledialog.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/shell/ualertbox.h"
#include "storage/fnfilesystem.h"

namespace vorn {

namespace {

// Runs a UFileDialog modally for a selector and feeds the chosen paths back to it. The selector's
// mode decides between two routes: the file route prepares each path, may ask about replacing it
// and finally tells the listener, while the folder route adds a single folder and leaves the
// listener alone. The skip switch is shared by the whole process and stays set until it is
// cleared.
const UTranslatedString kYesText("Yes");
const UTranslatedString kNoText("No");
const UTranslatedString kReplaceText("Do you want to replace ");

bool skipReplaceConfirmation = false;

} // namespace

void setSkipReplaceConfirmation(bool skip) { skipReplaceConfirmation = skip; }

bool getSkipReplaceConfirmation() { return skipReplaceConfirmation; }

bool askReplaceQuestion(const ConstString& name)
{
    String question(kReplaceText.text());
    question.append(name);
    question.append16(u"?");
    // Answer 1 stands for the first button text; any other answer counts as a refusal.
    return showAlert(question.text16(), kAlertQuestion, kYesText.text(), kNoText.text()) == 1;
}

bool runNativeDialog(UFileSelector& selector)
{
    return selector.getMode() == UFileSelector::kSelectFolder ? runFolderBrowser(selector) : runFileDialog(selector);
}

bool runFileDialog(UFileSelector& selector)
{
    IPtr<UFileDialog> dialog = IPtr<UFileDialog>::adopt(new UFileDialog(selector));
    const bool ok = dialog->runModal();
    IFileSelectorListener* listener = selector.getListener();
    if (!ok) {
        listener->selectorClosed(false);
        return false;
    }
    const int32_t filter = dialog->getFilterIndex();
    // The filter list can hold entries after the file types. With three types, index 3 is such an
    // entry: the selector gets -1 and the paths keep the type they came with.
    const bool isType = filter < selector.countFileTypes();
    selector.setSelectedFileType(isType ? filter : -1);
    const FFileType* type = isType ? selector.getFileType(filter) : nullptr;
    const int32_t mode = selector.getMode();
    for (const IPtr<FNPath>& chosen : dialog->getChosen()) {
        // The path is copied, so setting its kind, type and extension leaves the dialog's own list
        // unchanged.
        IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath(*chosen));
        path->setKind(kFile);
        // The type comes before the existence test because the extension can change the name; the
        // test and the question must concern the name that will be added.
        if (type) {
            path->setFileType(*type);
            if (mode == UFileSelector::kSaveFile)
                path->applyTypeExtension(false);
        }
        // The conditions run from cheap to intrusive, so the user is asked only about a file that
        // exists. A refusal skips this path alone, and OK can therefore end with no result at all.
        if (mode == UFileSelector::kSaveFile && !skipReplaceConfirmation &&
            FNFileSystem::instance().exists(path) && !askReplaceQuestion(path->getName()))
            continue;
        selector.addResult(path.detach());
    }
    listener->selectorClosed(true);
    return true;
}

bool runFolderBrowser(UFileSelector& selector)
{
    IPtr<UFileDialog> dialog = IPtr<UFileDialog>::adopt(new UFileDialog(selector));
    // OK with nothing chosen counts as no choice, which also protects the front() below.
    if (!dialog->runModal() || dialog->getChosen().empty())
        return false;
    const FNPath& chosen = *dialog->getChosen().front();
    String text;
    chosen.getFullPath(text);
    // A chosen entry without a full path text is not accepted as a folder.
    if (text.isEmpty())
        return false;
    auto* folder = new FNPath(chosen);
    folder->setKind(kFolder);
    selector.addResult(folder);
    return true;
}

} // namespace vorn
