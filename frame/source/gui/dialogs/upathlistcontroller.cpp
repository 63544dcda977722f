// UPathListController: the folder list kept in step with its "pathList" value.
#include "gui/dialogs/upathlistcontroller.h"

#include "gui/dialogs/fileselection.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

namespace vorn {

namespace {

const FPath* asPath(FUnknown* item)
{
    CmObject* object = toCmObject(item);
    return object && object->isTypeOf("FPath") ? static_cast<const FPath*>(object) : nullptr;
}

} // namespace

// The three values are created here under fixed tags; onChanged tells them apart by tag, and the
// copy constructor finds the entries by theirs.
UPathListController::UPathListController()
{
    newValue(this, kAddPathTag, "addPath");
    newValue(this, kRemovePathTag, "removePath");
    entries_ = static_cast<UStringListValue*>(newStringListValue(this, kPathListTag, "pathList"));
}

UPathListController::UPathListController(const UPathListController& other)
    : UValueContainer(other), list_(other.list_)
{
    if (list_)
        list_->addRef();
    // The base copy has brought values of its own, so the entry value is looked up by tag; copying
    // other.entries_ would leave this controller writing into the other one's value.
    UValue* entries = findValue(kPathListTag);
    entries_ = entries && entries->isTypeOf("UStringListValue") ? static_cast<UStringListValue*>(entries) : nullptr;
}

UPathListController::~UPathListController()
{
    if (list_)
        list_->release();
}

void UPathListController::setPathList(IPathList* list)
{
    if (list == list_)
        return;
    // The new list is retained before the old one goes, in case the old one holds the last other
    // reference to it.
    if (list)
        list->addRef();
    if (list_)
        list_->release();
    list_ = list;
    if (!entries_)
        return;
    // Notification stays off during the refill, so dependents hear of one change at the end and
    // not of one per entry.
    entries_->setNotify(false);
    entries_->removeAll();
    const int32_t count = list_ ? list_->count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        // An item that is no path leaves the text empty but still gets its entry: removeSelected
        // uses the entry's index for the list, so both must count alike.
        String text;
        if (const FPath* path = asPath(list_->at(i)))
            FNFileSystem::getDisplayText(*path, text);
        entries_->add(text.text16());
    }
    entries_->setNotify(true);
    entries_->changed(kMsgChanged);
}

bool UPathListController::containsPath(const FPath& path) const
{
    const int32_t count = list_ ? list_->count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const FPath* item = asPath(list_->at(i));
        if (item && item->isEqual(&path))
            return true;
    }
    return false;
}

void UPathListController::addFolder()
{
    IPtr<FNPath> folder = IPtr<FNPath>::adopt(selectFolder(ConstString(u""), nullptr));
    if (!folder || !list_ || containsPath(*folder))
        return;
    // The list is asked first; if it refuses, no entry is added and the two stay in step.
    if (list_->add(static_cast<CmObject*>(folder.get())) != kResultOk)
        return;
    String text;
    FNFileSystem::getDisplayText(*folder, text);
    if (entries_)
        entries_->add(text.text16());
}

void UPathListController::removeSelected()
{
    if (!entries_)
        return;
    const int32_t index = entries_->getInt();
    if (index < 0 || !entries_->removeAt(index))
        return;
    if (list_ && index < list_->count()) {
        if (FUnknown* item = list_->at(index)) {
            // at() adds no reference and the list drops its own in remove(), so this one keeps the
            // item alive until the call is over.
            IPtr<FUnknown> keep(item);
            list_->remove(item);
        }
    }
}

void UPathListController::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject->isTypeOf("UValue")) {
        auto* value = static_cast<UValue*>(changedObject);
        // Holds the controller while the folder browser runs or dependents react, either of which
        // may release it.
        IPtr<UPathListController> self(this);
        if (value->getTag() == kAddPathTag && value->getInt() != 0) {
            addFolder();
            return;
        }
        if (value->getTag() == kRemovePathTag && value->getInt() != 0) {
            removeSelected();
            return;
        }
    }
    UValueContainer::onChanged(changedObject, message);
}

} // namespace vorn
