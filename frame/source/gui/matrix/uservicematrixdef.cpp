// UServiceMatrixDef: the cells of the service list, switching services on and off, and opening
// web and mail addresses.
#include "gui/matrix/uservicematrixdef.h"

#include "collect/utranslator.h"
#include "gui/dialogs/ghtmlbrowser.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/uscheme.h"
#include "storage/fcomponentregistry.h"
#include "storage/fnfilesystem.h"
#include "storage/fservicemanager.h"

namespace vorn {

namespace {

constexpr int32_t kTextInset = 2;
constexpr int32_t kCheckMarkInset = 3;
constexpr int32_t kMarkColour = 13;
const char16_t kWebPrefix[] = u"http://";
const char16_t kMailPrefix[] = u"mailto:";

bool startsWith(const ConstString& text, const char16_t* prefix)
{
    const ConstString head(prefix);
    return text.length() >= head.length() && text.compareN(head, head.length()) == 0;
}

bool isSchemeChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'-' || c == u'.';
}

} // namespace

UServiceMatrixDef::UServiceMatrixDef(FServiceManager& manager) : manager_(manager)
{
    services_.setOwnership(CmContainer::kTakesOver);
    manager_.collectServices(services_);
}

FComponentDescription* UServiceMatrixDef::getService(int32_t row) const
{
    if (row < 0 || row >= services_.count())
        return nullptr;
    return static_cast<FComponentDescription*>(services_.at(row));
}

bool UServiceMatrixDef::isWebAddress(const ConstString& address)
{
    String text(address);
    text.toWideString();
    const int32_t length = text.length();
    int32_t colon = 0;
    while (colon < length && isSchemeChar(text.getChar16(colon)))
        ++colon;
    if (colon == 0 || colon >= length || text.getChar16(colon) != u':')
        return false;
    int32_t host = colon + 1;
    while (host < length && text.getChar16(host) == u'/')
        ++host;
    bool dot = false;
    bool any = false;
    for (int32_t i = host; i < length; ++i) {
        const char16_t c = text.getChar16(i);
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        // A user part makes it a mail address, not a host.
        if (c == u'@')
            return false;
        if (c == u'.' && any)
            dot = true;
        any = true;
    }
    return dot;
}

bool UServiceMatrixDef::isMailAddress(const ConstString& address)
{
    String text(address);
    text.toWideString();
    // Something before the first at sign, and a host after it whose last part is not empty.
    const int32_t at = text.findNextChar16(0, u'@');
    if (at <= 0 || at + 1 >= text.length())
        return false;
    return text.getChar16(text.length() - 1) != u'.';
}

String UServiceMatrixDef::getCellText(int32_t column, int32_t row) const
{
    FComponentDescription* service = getService(row);
    if (!service)
        return String();
    switch (column) {
    case kNameColumn:
        return String(service->getName());
    case kVendorColumn:
        return String(service->getVendor());
    case kFileColumn:
        return String(service->getFileName());
    case kPathColumn: {
        String path;
        FNFileSystem::getDisplayText(service->getPath(), path);
        path.toWideString();
        const int32_t last = path.length() - 1;
        if (last >= 0 && (path.getChar16(last) == u'\\' || path.getChar16(last) == u'/'))
            path.remove(last, 1);
        return path;
    }
    case kWebColumn:
        return String(service->getURL());
    case kContactColumn:
        return String(service->getEmail());
    case kVersionColumn:
        return String(service->getVersion());
    default:
        return String();
    }
}

bool UServiceMatrixDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    FComponentDescription* service = getService(row);
    UMatrixView* view = getMatrixView();
    if (!service || !view)
        return true;
    if (column == kActiveColumn) {
        UScheme* scheme = view->getScheme();
        URect box = rect;
        box.inset(1, 1);
        scheme->drawElement(port, box, UScheme::kDataFieldElement, nullptr);
        if (service->isAvailable()) {
            URect mark = box;
            mark.inset(kCheckMarkInset, kCheckMarkInset);
            scheme->drawCheckMark(port, mark, scheme->getColor(kMarkColour));
        }
        return true;
    }
    String text = getCellText(column, row);
    bool underline = false;
    if (column == kWebColumn) {
        underline = isWebAddress(text);
        if (startsWith(text, kWebPrefix))
            text.remove(0, ConstString(kWebPrefix).length());
    } else if (column == kContactColumn) {
        underline = isMailAddress(text);
        if (startsWith(text, kMailPrefix))
            text.remove(0, ConstString(kMailPrefix).length());
    }
    if (underline) {
        UFont font(port.getFont());
        font.addFlags(UFont::kUnderline);
        port.setFont(font);
    }
    port.drawString(text.text16(), rect, UDrawDevice::kAlignLeft, kTextInset);
    return true;
}

void UServiceMatrixDef::toggleActive(int32_t row)
{
    FComponentDescription* service = getService(row);
    if (!service)
        return;
    if (service->isAvailable()) {
        service->setAvailable(false);
        if (!manager_.stopService(service->getClassID()))
            service->setAvailable(true);
    } else {
        service->setAvailable(true);
        if (!manager_.startServiceByID(service->getClassID())) {
            showAlert(UTranslator::translateText(u"The Component failed to initialize!"), 0);
            service->setAvailable(false);
        }
    }
    manager_.storeAvailability();
    if (UMatrixView* view = getMatrixView())
        view->invalidateRow(row);
}

bool UServiceMatrixDef::editCell(const URect& rect, int32_t column, int32_t row, bool continued)
{
    FComponentDescription* service = getService(row);
    if (!service)
        return false;
    const String text = getCellText(column, row);
    if (column == kWebColumn) {
        if (isWebAddress(text))
            FNFileSystem::instance().openDocument(text);
    } else if (column == kContactColumn) {
        if (isMailAddress(text))
            FNFileSystem::instance().openDocument(GHTMLBrowser::mailAddress(text, service->getName(), nullptr));
    } else if (column == kActiveColumn) {
        toggleActive(row);
    }
    return false;
}

bool UServiceMatrixDef::hoverCell(int32_t column, int32_t row)
{
    UMatrixView* view = getMatrixView();
    UMatrixClient* client = view ? view->getMatrixClient() : nullptr;
    if (!client)
        return false;
    const String text = getCellText(column, row);
    if ((column == kWebColumn && isWebAddress(text)) || (column == kContactColumn && isMailAddress(text)))
        client->setCursor("pointhand");
    else
        client->resetCursor();
    return true;
}

void UServiceMatrixDef::setMatrixView(UMatrixView* view)
{
    UMatrixDef::setMatrixView(view);
    if (view)
        view->setRowCount(services_.count());
}

} // namespace vorn
