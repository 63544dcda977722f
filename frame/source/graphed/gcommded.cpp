// The start-up procedure "GCommandEditController", which copies the factory key sets.
#include "graphed/gcommded.h"

#include "base/onetimeprocedure.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

namespace vorn {

namespace {

OneTimeProcedure gCopyKeySets(true, &copyFactoryKeySets, "GCommandEditController", 50);

// Copies the folder's files and, recursively, its folders into the target folder, which is
// made first.
void copyFolder(FNFileSystem& files, FPath* from, FNPath* to)
{
    if (!files.createFolder(to))
        return;
    FFileIterator* iterator = files.newIterator(from, 0);
    if (!iterator)
        return;
    while (FPath* entry = iterator->next()) {
        if (entry->getKind() == kFile) {
            files.copy(entry, to, nullptr, nullptr);
        } else {
            IPtr<FNPath> inner = IPtr<FNPath>::adopt(new FNPath(entry->getName(), *to, kFolder));
            IPtr<FPath> source = IPtr<FPath>::adopt(static_cast<FPath*>(entry->clone()));
            copyFolder(files, source, inner);
        }
    }
    iterator->release();
}

} // namespace

bool copyFactoryKeySets()
{
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FNPath> user =
        IPtr<FNPath>::adopt(new FNPath(ConstString("Alt_Keycommands"), kUserSettingsFolder, kFolder, nullptr, false));
    IPtr<FNPath> factory =
        IPtr<FNPath>::adopt(new FNPath(ConstString("Alt_Keycommands"), kProgramFolder, kFolder, nullptr, false));
    if (!files.exists(user) && files.exists(factory))
        copyFolder(files, factory, user);
    return true;
}

} // namespace vorn
