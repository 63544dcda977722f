// UPathController: the path text, its check, and the browse button.
#include "gui/dialogs/upathcontroller.h"

#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnfilesystem.h"

#include <new>

namespace vorn {

UPathController::UPathController(FNPath* path) : path_(path)
{
    if (path_) {
        path_->addRef();
        isFolder_ = path_->isFolder() ? 1 : 0;
    } else {
        path_ = new FNPath(kFolder);
    }
    makeValues();
}

UPathController::UPathController(bool isFolder) : path_(new FNPath(isFolder ? kFolder : kFile)), isFolder_(isFolder ? 1 : 0)
{
    makeValues();
}

UPathController::~UPathController()
{
    path_->release();
}

void UPathController::makeValues()
{
    text_ = newStringValue(this, kPathStringTag, "pathString");
    newValue(this, kBrowseTag, "browse");
    updateText();
}

void UPathController::setPath(FNPath* path)
{
    if (path && path != path_) {
        path->addRef();
        path_->release();
        path_ = path;
        isFolder_ = path_->isFolder() ? 1 : 0;
    }
    updateText();
}

bool UPathController::isValidPath(FNPath& path) const
{
    if (!mustExist())
        return true;
    FNFileSystem& files = FNFileSystem::instance();
    return isFolder() ? files.folderExists(&path) : files.exists(&path);
}

FNPath UPathController::textPath() const
{
    String text;
    text_->toString(text);
    FNPath path(uint16_t(isFolder() ? kFolder : kFile));
    FNFileSystem::parseDisplayText(text, path);
    return path;
}

void UPathController::updateText()
{
    String text;
    FNFileSystem::getDisplayText(*path_, text);
    String shown;
    text_->toString(shown);
    // Set without an edit: an edit would come back here as a typed text.
    if (shown.compare(text) != 0)
        text_->setString(text);
}

void UPathController::applyText()
{
    FNPath typed = textPath();
    if (!isValidPath(typed)) {
        updateText();
        return;
    }
    path_->assign(typed);
    path_->changed(kMsgChanged);
}

void UPathController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue", true)) {
        UValueContainer::onChanged(changedObject, message);
        return;
    }
    auto* value = static_cast<UValue*>(changedObject);
    IPtr<UPathController> self(this);
    if (value->getTag() == kPathStringTag) {
        applyText();
        path_->changed(kMsgChanged);
        return;
    }
    if (value->getTag() == kBrowseTag && value->getInt() != 0) {
        applyText();
        IPtr<UFileSelector> selector = IPtr<UFileSelector>::adopt(new (std::nothrow) UFileSelector(
            isFolder() ? UFileSelector::kSelectFolder : UFileSelector::kOpenFile, ConstString(u""), path_));
        if (!selector)
            return;
        if (UDesktop* desktop = UDesktop::peek()) {
            for (UWindow* window : desktop->getWindows()) {
                if (window->isOpen() && toCmObject(window->getController()) == this) {
                    selector->setOwnerWindow(window);
                    break;
                }
            }
        }
        if (selector->run() <= 0 || !selector->getResult(0))
            return;
        FNPath chosen(*selector->getResult(0));
        if (!isValidPath(chosen))
            return;
        path_->assign(chosen);
        updateText();
        path_->changed(kMsgChanged);
        return;
    }
    UValueContainer::onChanged(changedObject, message);
}

} // namespace vorn
