// The file selector: its data, the start folder remembered per extension, the reports to the
// accessory view and what happens around the file and folder dialogs.
#include "gui/dialogs/ufileselector.h"

#include "base/classfactory.h"
#include "collect/cmstring.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/commondialogs.h"
#include "storage/fnpath.h"

#include <memory>

namespace vorn {

namespace {

// Gathers the settings for a file or folder dialog, runs the platform's dialog on them and keeps
// the chosen paths. run first settles the start folder, then hands the object itself to
// runNativeDialog, and after an open dialog stores the folder of the first result under the
// extension that was selected at the start. The four listener methods turn what the dialog reports
// into messages for the accessory view through notifyAccessory. Whether the file types are owned
// or only borrowed depends on the constructor used, and copying follows that choice.
FUnknown* createFileSelector() { return new UFileSelector(UFileSelector::kOpenFile, ConstString(u""), nullptr); }

} // namespace

MetaClass UFileSelector::metaClass("UFileSelector", &createFileSelector, nullptr, &CmObject::metaClass);

UFileSelector::UFileSelector(int32_t mode, const ConstString& title, FNPath* startPath)
    : mode_(mode), title_(title), startPath_(startPath)
{
    fileTypes_.setOwnership(CmContainer::kTakesOver);
    results_.setOwnership(CmContainer::kTakesOver);
}

UFileSelector::UFileSelector(int32_t mode, const ConstString& title, const FFileType& type, FNPath* startPath)
    : UFileSelector(mode, title, startPath)
{
    // The delegated constructor has already made the array take over references, so this copy
    // belongs to it.
    fileTypes_.add(new FFileType(type));
}

UFileSelector::UFileSelector(int32_t mode, const ConstString& title, const CmContainer& types,
                             int32_t selectedType, FNPath* startPath)
    : mode_(mode), title_(title), selectedType_(selectedType), startPath_(startPath)
{
    // Set before the first add, so that no item is counted here. The copy constructor reads this
    // mode back to tell borrowed types from owned ones.
    fileTypes_.setOwnership(CmContainer::kHoldsPlain);
    results_.setOwnership(CmContainer::kTakesOver);
    std::unique_ptr<CmIterator> it(types.newIterator());
    // A null iterator counts as an empty container.
    while (CmObject* item = it ? it->next() : nullptr)
        fileTypes_.add(item);
}

UFileSelector::UFileSelector(const UFileSelector& other)
    : CmObject(other), IFileSelectorListener(), mode_(other.mode_), title_(other.title_),
      selectedType_(other.selectedType_), startPath_(other.startPath_), accessoryView_(other.accessoryView_),
      ownerWindow_(other.ownerWindow_), listener_(other.listener_), flags_(other.flags_)
{
    // The mode has to be in place before the loop, which reads it to choose between a clone and
    // the same pointer.
    fileTypes_.setOwnership(other.fileTypes_.getOwnership());
    for (int32_t i = 0; i < other.fileTypes_.count(); ++i) {
        CmObject* item = other.fileTypes_.at(i);
        fileTypes_.add(fileTypes_.getOwnership() == CmContainer::kTakesOver ? item->clone() : item);
    }
    results_.setOwnership(CmContainer::kTakesOver);
    for (int32_t i = 0; i < other.results_.count(); ++i)
        results_.add(other.results_.at(i)->clone());
}

FNPath& UFileSelector::defaultFolderPath()
{
    static FNPath* folder = new FNPath(kFolder);
    static const IPtr<FNPath> owner = IPtr<FNPath>::adopt(folder);
    return *folder;
}

int32_t UFileSelector::run()
{
    // The key stays empty when a start path was given. That also switches off the storing after
    // the dialog, so a caller's own start folder is neither replaced nor remembered.
    String key;
    if (!startPath_) {
        if (FFileType* type = getFileType(selectedType_))
            key.assign(type->getExtension());
    }
    if (!startPath_ && !key.isEmpty()) {
        FNPath& folder = defaultFolderPath();
        folder.loadDefaultPath(key.text8());
        startPath_ = &folder;
    }

    // The program's own windows go on refreshing while the dialog is open.
    UController* controller = UController::instance();
    // The former state is kept and put back afterwards, so a controller that was not suspended
    // does not end up suspended.
    const bool wasSuspended = controller ? controller->setSuspended(false) : false;
    runNativeDialog(*this);
    if (controller)
        controller->setSuspended(wasSuspended);

    // Save and folder dialogs leave the stored folder alone. The key is still the extension read
    // before the dialog, even if the user switched the type in it.
    if ((mode_ == kOpenFile || mode_ == kOpenFiles) && !key.isEmpty()) {
        if (FNPath* first = getResult(0)) {
            // A copy, because ascend changes the path it is called on and the result must keep its
            // file name.
            FNPath folder(*first);
            folder.ascend();
            folder.storeAsDefaultPath(key.text8());
        }
    }
    if (UDesktop* desktop = UDesktop::peek())
        desktop->restoreActivation(ownerWindow_ ? ownerWindow_ : desktop->getMainWindow());
    return results_.count();
}

FNPath* UFileSelector::getResult(int32_t index) const
{
    CmObject* item = results_.at(index);
    return item && item->isTypeOf("FNPath") ? static_cast<FNPath*>(item) : nullptr;
}

void UFileSelector::addResult(FNPath* path)
{
    if (path)
        results_.add(path);
}

void UFileSelector::addResultPath(FNPath* path)
{
    if (path)
        results_.addSorted(path);
}

FFileType* UFileSelector::getFileType(int32_t index) const
{
    CmObject* item = fileTypes_.at(index);
    return item && item->isTypeOf("FFileType") ? static_cast<FFileType*>(item) : nullptr;
}

bool UFileSelector::setSelectedFileType(int32_t index)
{
    // -1 is the entry after the types ("All Types" or "Any Type"): the dialog's answer when the
    // user chose none of them.
    if (index < -1 || index >= countFileTypes())
        return false;
    selectedType_ = index;
    return true;
}

void UFileSelector::notifyAccessory(const char* type, const char* name, CmObject* object)
{
    if (!accessoryView_)
        return;
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("FileSelector"));
    // The message owns this string (true), but a named object is only lent to it (false), so it
    // must be used up before the caller's object goes.
    message->setObject("Type", new CmString(type), true);
    if (name && object)
        message->setObject(name, object, false);
    // The holder keeps the view alive should its handler drop the last other reference.
    IPtr<UView> view(accessoryView_);
    view->notify(message);
}

void UFileSelector::newSelectedPath(FNPath* path) { notifyAccessory("NewSelectedPath", "SelectedPath", path); }

void UFileSelector::newSelectedFolder(FNPath* path) { notifyAccessory("NewSelectedFolder", "FolderPath", path); }

void UFileSelector::newFileType(const FFileType& type)
{
    if (!accessoryView_)
        return;
    // The type arrives const and the message wants a changeable object, so a copy is sent. It
    // lives to the end of this method, which covers the immediate notify.
    IPtr<FFileType> copy = IPtr<FFileType>::adopt(new FFileType(type));
    notifyAccessory("NewFileType", "FileType", copy);
}

void UFileSelector::selectorClosed(bool ok)
{
    // If getResult answers null, the message goes out with its type alone.
    if (ok)
        notifyAccessory("OkClicked", "SelectedPath", getResult(0));
    else
        notifyAccessory("kCancelClicked", nullptr, nullptr);
}

} // namespace vorn
