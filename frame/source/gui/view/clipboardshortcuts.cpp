// The clipboard shortcuts over the program's clipboard object.
#include "gui/view/clipboardshortcuts.h"

#include "gui/os/win/trvdclipboard.h"
#include "gui/os/win/udataconverter.h"

#include <new>

namespace vorn {

namespace {

bool holdsAnything(IDataSource& source)
{
    return source.hasObjects() || source.hasText() || source.hasRichText() || source.hasFiles() || source.hasBitmap();
}

} // namespace

IDataPackage* getClipboardPackage()
{
    IDataSource* data = TrvdClipboard::instance().getData();
    return data && holdsAnything(*data) ? data : nullptr;
}

uint32_t setClipboardPackage(IDataPackage* package)
{
    TrvdClipboard& clipboard = TrvdClipboard::instance();
    if (!package) {
        clipboard.setData(nullptr);
        return 0;
    }
    // The converter keeps a reference of its own; a failed allocation leaves the clipboard empty.
    clipboard.setData(new (std::nothrow) UDataConverter(package, 1));
    return package->release();
}

IDataPackage* newDataPackage() { return UDataPackage::create(); }

void copyObjectToClipboard(CmObject* object)
{
    auto* package = new (std::nothrow) UDataPackage();
    if (!package)
        return;
    package->addObject(object);
    setClipboardPackage(package);
}

CmObject* getClipboardObject(const char* className)
{
    IDataPackage* package = getClipboardPackage();
    CmObject* first = package && package->countObjects() > 0 ? package->getObject(0) : nullptr;
    if (!first || (className && !first->isTypeOf(className, true)))
        return nullptr;
    return first;
}

} // namespace vorn
