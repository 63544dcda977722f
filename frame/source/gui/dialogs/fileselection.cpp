// The file and folder selection through the file selector, and its installation for the code
// below the user interface.
#include "gui/dialogs/fileselection.h"

#include "collect/cmarray.h"
#include "collect/ffiletype.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/shell/ualertbox.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/standardfolders.h"

namespace vorn {

namespace {

// The per-type key of the type at the index, or an empty key.
String selectionKey(CmContainer* types, int32_t typeIndex)
{
    String key;
    CmObject* item = types ? types->at(typeIndex) : nullptr;
    if (item && item->isTypeOf("FFileType"))
        getDefaultPathKey(*static_cast<FFileType*>(item), key);
    return key;
}

// Runs the selector in the mode; answers the selector after the run (one reference for the
// caller), and the key used.
IPtr<UFileSelector> runSelection(int32_t mode, const ConstString& title, CmContainer* types, int32_t typeIndex,
                                 FNPath* startPath, UView* accessoryView, UWindow* ownerWindow, String& key)
{
    FNPath* start = startPath;
    if (!start) {
        key = selectionKey(types, typeIndex);
        if (!key.isEmpty())
            start = startFolderForKey(key.text8());
    }
    static const CmArray noTypes;
    const CmContainer& offered = types ? static_cast<const CmContainer&>(*types) : noTypes;
    IPtr<UFileSelector> selector = IPtr<UFileSelector>::adopt(new UFileSelector(mode, title, offered, typeIndex, start));
    selector->setAccessoryView(accessoryView);
    selector->setOwnerWindow(ownerWindow);
    if (selector->run() > 0) {
        setLastChosenTypeIndex(selector->getSelectedType());
        if (FNPath* first = selector->getResult(0))
            rememberSelectedFolder(*first, startPath, key.isEmpty() ? nullptr : key.text8());
    }
    return selector;
}

FNPath* selectOne(int32_t mode, const ConstString& title, CmContainer* types, int32_t typeIndex, FNPath* startPath,
                  UView* accessoryView, UWindow* ownerWindow)
{
    String key;
    IPtr<UFileSelector> selector =
        runSelection(mode, title, types, typeIndex, startPath, accessoryView, ownerWindow, key);
    FNPath* chosen = selector->getResult(0);
    if (chosen)
        chosen->addRef();
    return chosen;
}

FNPath* selectOneOfType(int32_t mode, const ConstString& title, const FFileType& type, FPath* startPath,
                        UView* accessoryView, UWindow* ownerWindow)
{
    CmArray types;
    types.add(const_cast<FFileType*>(&type));
    FNPath* start = startPath && startPath->isTypeOf("FNPath") ? static_cast<FNPath*>(startPath) : nullptr;
    return selectOne(mode, title, &types, 0, start, accessoryView, ownerWindow);
}

} // namespace

FNPath* selectSaveFile(const ConstString& title, CmContainer* types, int32_t typeIndex, FNPath* startPath,
                       UView* accessoryView, UWindow* ownerWindow)
{
    return selectOne(UFileSelector::kSaveFile, title, types, typeIndex, startPath, accessoryView, ownerWindow);
}

FNPath* selectOpenFile(const ConstString& title, CmContainer* types, int32_t typeIndex, FNPath* startPath,
                       UView* accessoryView, UWindow* ownerWindow)
{
    return selectOne(UFileSelector::kOpenFile, title, types, typeIndex, startPath, accessoryView, ownerWindow);
}

int32_t selectOpenFiles(const ConstString& title, CmContainer& results, CmContainer* types, int32_t typeIndex,
                        FNPath* startPath, UView* accessoryView, UWindow* ownerWindow)
{
    String key;
    IPtr<UFileSelector> selector =
        runSelection(UFileSelector::kOpenFiles, title, types, typeIndex, startPath, accessoryView, ownerWindow, key);
    const int32_t count = selector->countResults();
    if (count == 0)
        return 0;
    if (results.getOwnership() == CmContainer::kHoldsPlain && results.count() == 0)
        results.setOwnership(CmContainer::kAddsReference);
    for (int32_t i = 0; i < count; ++i) {
        FNPath* path = selector->getResult(i);
        if (!path)
            continue;
        if (results.getOwnership() != CmContainer::kAddsReference)
            path->addRef();
        results.add(path);
    }
    return count;
}

FNPath* selectFileOfType(const ConstString& title, const FFileType& type, FPath* startPath, UView* accessoryView,
                         UWindow* ownerWindow)
{
    return selectOneOfType(UFileSelector::kSaveFile, title, type, startPath, accessoryView, ownerWindow);
}

FNPath* selectExistingFileOfType(const ConstString& title, const FFileType& type, FPath* startPath,
                                 UView* accessoryView, UWindow* ownerWindow)
{
    return selectOneOfType(UFileSelector::kOpenFile, title, type, startPath, accessoryView, ownerWindow);
}

FNPath* selectFolder(const ConstString& title, FPath* startPath)
{
    FNPath* start = startPath && startPath->isTypeOf("FNPath") ? static_cast<FNPath*>(startPath)
                                                               : &FNFileSystem::instance().getDefaultPath();
    IPtr<UFileSelector> selector = IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kSelectFolder, title, start));
    if (selector->run() == 0)
        return nullptr;
    FNPath* chosen = selector->getResult(0);
    if (!chosen || !FNFileSystem::instance().folderExists(chosen))
        return nullptr;
    start->assign(*chosen);
    chosen->addRef();
    return chosen;
}

void alertFileFailure(const ConstString& message, int32_t platformError)
{
    String text(message);
    if (platformError != 0) {
        String reason;
        FNFileSystem::describeFileError(platformError, reason);
        text.appendChar16(u'\n');
        text.append(reason);
    }
    showAlert(text.text16(), kAlertWarning);
}

namespace {

class DialogFileSelection final : public IFileSelection
{
public:
    FNPath* selectSaveFile(const ConstString& title, CmContainer* types, int32_t typeIndex, FNPath* startPath) override
    {
        return vorn::selectSaveFile(title, types, typeIndex, startPath);
    }
    FNPath* selectOpenFile(const ConstString& title, CmContainer* types, int32_t typeIndex, FNPath* startPath) override
    {
        return vorn::selectOpenFile(title, types, typeIndex, startPath);
    }
    int32_t selectOpenFiles(const ConstString& title, CmContainer& results, CmContainer* types, int32_t typeIndex,
                            FNPath* startPath) override
    {
        return vorn::selectOpenFiles(title, results, types, typeIndex, startPath);
    }
    FNPath* selectFileOfType(const ConstString& title, const FFileType& type, FPath* startPath) override
    {
        return vorn::selectFileOfType(title, type, startPath);
    }
    FNPath* selectExistingFileOfType(const ConstString& title, const FFileType& type, FPath* startPath) override
    {
        return vorn::selectExistingFileOfType(title, type, startPath);
    }
    FNPath* selectFolder(const ConstString& title, FPath* startPath) override
    {
        return vorn::selectFolder(title, startPath);
    }
};

DialogFileSelection gDialogFileSelection;
const bool gDialogFileSelectionInstalled = (IFileSelection::install(&gDialogFileSelection), true);

} // namespace

} // namespace vorn
