// The service manager's view: a matrix of its service classes with their "Active" check boxes.
#include "collect/cmarray.h"
#include "collect/utranslator.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixview.h"
#include "gui/matrix/uservicematrixdef.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "storage/fservicemanager.h"

#include <algorithm>

namespace vorn {

UView* FServiceManager::createManagerView(UView* parent)
{
    // Horizontal and vertical bars, header, sunken frame, vertical and horizontal grid lines.
    constexpr uint64_t kListStyle = 0x180017;
    constexpr int32_t kHeaderHeight = 16;
    constexpr int32_t kPadding = 8;
    static const char16_t* const kTitles[UServiceMatrixDef::kColumnCount] = {
        u"Active", u"Name", u"Vendor", u"File", u"Path", u"Website", u"Contact", u"Version"};

    {
        CmArray services;
        collectServices(services);
        if (services.count() == 0)
            return nullptr;
    }
    auto* definition = new UServiceMatrixDef(*this);
    UScheme* scheme = parent ? parent->getScheme() : UDelegatingScheme::getDefaultScheme();
    const UFont& headerFont = scheme->getFont(UScheme::kColumnFont);
    const UFont& cellFont = scheme->getFont(UScheme::kListFont);
    auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kResizable);
    for (int32_t column = 0; column < UServiceMatrixDef::kColumnCount; ++column) {
        const char16_t* title = UTranslator::translateText(kTitles[column]);
        int32_t width = 0;
        if (column == UServiceMatrixDef::kActiveColumn) {
            width = getStringWidthWithFont(headerFont, title);
        } else {
            for (int32_t row = 0; row < definition->countServices(); ++row) {
                const String text = definition->getCellText(column, row);
                if (!text.isEmpty())
                    width = std::max(width, getStringWidthWithFont(cellFont, text.text16()));
            }
        }
        columns->addColumn(width + kPadding, ConstString(title), -1, UColumnList::kAddUntranslated);
    }
    URect frame;
    if (parent)
        parent->getBounds(frame);
    auto* view = new UMatrixView(frame, kListStyle, definition, columns, kHeaderHeight, 0);
    if (parent)
        parent->addView(view);
    view->updateClientSize();
    return view;
}

} // namespace vorn
