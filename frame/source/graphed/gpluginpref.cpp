// GPluginsDef, GPluginsView, GPluginsPreference and showPluginInformation.
#include "graphed/gpluginpref.h"

#include "base/buffer.h"
#include "base/fuid.h"
#include "collect/cmdate.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "collect/fstream.h"
#include "collect/utranslator.h"
#include "collect/xmlentities.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utextbutton.h"
#include "gui/dialogs/fileselection.h"
#include "gui/dialogs/ghtmlbrowser.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/upen.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/matrix/uservicematrixdef.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"
#include "storage/fcomponentregistry.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fxmlwriter.h"

#include <algorithm>

namespace vorn {

namespace {

constexpr const char16_t* kWebPrefix = u"http://";
constexpr const char16_t* kMailPrefix = u"mailto:";
// Upper limit of a measured column, so that one long path does not push the following columns far
// to the right.
constexpr int32_t kMaxWidth = 300;

// One sort order for every view: a view copies its column list's state here before it sorts.
int32_t gSortColumn = GPluginsDef::kName;
bool gSortDescending = false;

bool startsWith(const String& text, const char16_t* prefix)
{
    const ConstString head(prefix);
    return text.length() >= head.length() && text.compareN(head, head.length()) == 0;
}

String withoutPrefix(String text, const char16_t* prefix)
{
    if (startsWith(text, prefix))
        text.remove(0, ConstString(prefix).length());
    return text;
}

// The folder of the module file, without a trailing separator.
String folderOf(FComponentDescription& component)
{
    String path;
    component.getPath().getFullPath(path);
    // Either separator may occur, and the later one ends the folder: "C:\Mods/Synth\a.dll" becomes
    // "C:\Mods/Synth". A path without a separator is returned unchanged.
    const int32_t slash = std::max(path.findPrevChar16(path.length() - 1, u'/'), path.findPrevChar16(path.length() - 1, u'\\'));
    if (slash >= 0)
        path.remove(slash);
    return path;
}

// The folder of the module file as the user reads it, without a trailing separator.
String shownFolderOf(FComponentDescription& component)
{
    FNPath folder(component.getPath());
    folder.setName(ConstString(u""));
    String text;
    FNFileSystem::getDisplayText(folder, text);
    // The length test keeps a lone "/", which is the root folder itself.
    if (text.length() > 1 && text.getChar16(text.length() - 1) == u'/')
        text.remove(text.length() - 1);
    return text;
}

// The text escaped for an attribute value: the markup characters as entities, tab, line breaks
// and the characters beyond ASCII as character references or UTF-8, which any XML reader reads
// back as written.
std::string escaped(const ConstString& text)
{
    Buffer out;
    const String wide(text);
    // A text that cannot be converted becomes empty, so an attribute written with it appears as
    // name="" and the element stays well formed.
    if (!appendXmlCharacters8(out, utf8Of(wide.text16()).c_str(), XmlEscaping::kCharacters))
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.getData()), out.getFill());
}

void attributeLine(std::string& out, const char* name, const ConstString& value, bool always)
{
    // Values marked always are written even when empty, so a reader finds those attributes in each
    // element; the others are left out when there is nothing to say.
    if (!always && value.isEmpty())
        return;
    out += " ";
    out += name;
    out += "=\"" + escaped(value) + "\"\r\n";
}

const FFileType& exportFileType()
{
    static const FFileType type(u"Tarvolund XML File", u"TEXT", u"xml", nullptr, nullptr);
    return type;
}

// The widest text of the column over the category's components (and, unless textsOnly, the
// title), at most 300.
int32_t measuredWidth(const ConstString& category, int32_t column, const char16_t* title, const UFont& font,
                      bool textsOnly)
{
    const String key(category);
    // A title 40 wide starts the measure at 42; a widest text of 120 then raises it to 124, and
    // one of 350 is cut to 300 at the end. With textsOnly and no components the result is 0, which
    // the caller lifts to the column's minimum.
    int32_t width = textsOnly ? 0 : getStringWidthWithFont(font, title) + 2;
    for (FComponentDescription* component : FComponentRegistry::instance().getClassDescriptions(key.text8())) {
        // Measures the text as it is drawn, without its address prefix, so that the column is not
        // wider than its content needs.
        const String text = GPluginsDef::getShownText(component, column);
        width = std::max(width, getStringWidthWithFont(font, text.text16()) + 4);
    }
    return std::min(width, kMaxWidth);
}

} // namespace

// ---- GPluginsDef ----

GPluginsDef::GPluginsDef(const ConstString& category, IPlugInfoInformer* informer)
    : category_(category), informer_(informer)
{
    // Built at once so that the rows can be counted and sorted before a view is attached;
    // setMatrixView hands the count over later.
    rebuildRows();
}

GPluginsDef::~GPluginsDef()
{
    for (Row& row : rows_)
        row.component->release();
}

// Takes a new snapshot of the category from the registry. Each row holds a reference, so a
// component stays valid until the next rebuild even when the registry lets it go. The instance
// count is asked once here and then used for drawing and sorting; without an informer it is 0. The
// row's place records the registry order for ties in sortRows.
void GPluginsDef::rebuildRows()
{
    for (Row& row : rows_)
        row.component->release();
    rows_.clear();
    const String key(category_);
    int32_t place = 0;
    for (FComponentDescription* component : FComponentRegistry::instance().getClassDescriptions(key.text8())) {
        component->addRef();
        rows_.push_back({component, informer_ ? informer_->countInstances(component) : 0, place++});
    }
    if (UMatrixView* view = getMatrixView())
        view->setRowCount(countRows());
}

// Null for a row outside the list; the drawing, editing and hovering methods rely on this instead
// of checking the range themselves.
FComponentDescription* GPluginsDef::getComponent(int32_t row) const
{
    return row >= 0 && row < countRows() ? rows_[size_t(row)].component : nullptr;
}

int32_t GPluginsDef::getInstanceCount(int32_t row) const
{
    return row >= 0 && row < countRows() ? rows_[size_t(row)].instances : 0;
}

// The stored text, which sorting, link tests and opening work on; getShownText derives the drawn
// form from it. Columns without a text of their own, such as kActive, kInstances and the
// informer's, give an empty string.
String GPluginsDef::getCellText(FComponentDescription* component, int32_t column)
{
    if (!component)
        return String();
    switch (column) {
    case kName: return String(component->getName());
    case kVendor: return String(component->getVendor());
    case kFile: return String(component->getFileName());
    case kPath: return folderOf(*component);
    case kCategory: return component->getSubCategories();
    case kVersion: return component->getVersion();
    case kSdk: return component->getSdkVersion();
    case kWebsite: return String(component->getURL());
    case kContact: return String(component->getEmail());
    default: return String();
    }
}

String GPluginsDef::getShownText(FComponentDescription* component, int32_t column)
{
    const String text = getCellText(component, column);
    if (column == kWebsite)
        return withoutPrefix(text, kWebPrefix);
    if (column == kContact)
        return withoutPrefix(text, kMailPrefix);
    if (column == kPath)
        return shownFolderOf(*component);
    return text;
}

void GPluginsDef::sortRows(int32_t column, bool descending)
{
    gSortColumn = column;
    gSortDescending = descending;
    auto byName = [](const Row& a, const Row& b) {
        return getCellText(a.component, kName).compare(getCellText(b.component, kName), true);
    };
    // The order of two rows: the sort column, then the name ascending.
    auto order = [this, &byName](const Row& a, const Row& b) {
        const int32_t c = gSortColumn;
        const bool d = gSortDescending;
        int32_t result = 0;
        if (c >= kFirstInformerColumn) {
            // The informer counts its columns from 0 and receives the direction, so it has to
            // apply the descending order itself; its result is not negated here.
            result = informer_ ? informer_->compare(a.component, b.component, c - kFirstInformerColumn, d) : 0;
        } else if (c == kInstances) {
            // Descending swaps the operands: counts 3 and 1 give 2 when ascending, which puts the
            // 3 last, and -2 when descending, which puts it first.
            result = d ? b.instances - a.instances : a.instances - b.instances;
        } else if (c == kName) {
            result = byName(a, b);
            // Returned directly because the name is already the main key and needs no second
            // comparison by name.
            return d ? -result : result;
        } else {
            result = getCellText(a.component, c).compare(getCellText(b.component, c), true);
            result = d ? -result : result;
        }
        return result != 0 ? result : byName(a, b);
    };
    // Rows equal in that order stand in registry order, not in the order an earlier sort left.
    std::stable_sort(rows_.begin(), rows_.end(), [&order](const Row& a, const Row& b) {
        const int32_t result = order(a, b);
        return result != 0 ? result < 0 : a.place < b.place;
    });
    // Sorting keeps the number of rows, so the view only has to repaint and needs no new row
    // count.
    if (UMatrixView* view = getMatrixView())
        view->invalidateRow(-1);
}

// Walks the registry instead of rows_, so the written order does not depend on how the table is
// sorted. The text uses CRLF line ends, and the comment before each element carries a running
// number that starts at 1.
std::string GPluginsDef::writeComponents() const
{
    std::string out = "<PlugList category=\"" + escaped(category_) + "\">\r\n";
    const String key(category_);
    int32_t number = 0;
    for (FComponentDescription* component : FComponentRegistry::instance().getClassDescriptions(key.text8())) {
        out += "<!-- " + std::to_string(++number) + " ============================ -->\r\n";
        out += "<PlugInfo \r\n";
        attributeLine(out, "name", ConstString(component->getName()), true);
        attributeLine(out, "subCategories", component->getSubCategories(), false);
        attributeLine(out, "vendor", ConstString(component->getVendor()), true);
        attributeLine(out, "version", component->getVersion(), false);
        attributeLine(out, "SDKVersion", component->getSdkVersion(), false);
        attributeLine(out, "vendorUrl", ConstString(component->getURL()), false);
        attributeLine(out, "vendorContact", ConstString(component->getEmail()), false);
        // Room for 32 characters and the terminating zero.
        char id[33];
        component->getClassID().toString(id);
        attributeLine(out, "classID", ConstString(id), true);
        attributeLine(out, "folderName", folderOf(*component), false);
        attributeLine(out, "filename", ConstString(component->getFileName()), false);
        // Called while the element is still open, so the informer may append attributes but no
        // child elements.
        if (informer_)
            informer_->writeAttributes(out, component);
        out += "/>\r\n\r\n";
    }
    out += "</PlugList>\r\n";
    return out;
}

// The answer is true on every path, also when the component or the scheme is missing and nothing
// is drawn.
bool GPluginsDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    FComponentDescription* component = getComponent(row);
    UMatrixView* view = getMatrixView();
    UScheme* scheme = view ? view->getScheme() : nullptr;
    if (!component || !scheme)
        return true;
    UFont font(scheme->getFont(11));
    // The colour is taken from the port's current font and must be read before setFont below
    // replaces that font.
    font.setColor(port.getFont().color);
    UColor cellColour;
    // The informer's background is filled first so that the text and the check mark lie on top of
    // it.
    if (informer_ && informer_->getCellColor(component, column, cellColour)) {
        port.setBrush(UBrush(cellColour));
        port.fillRect(rect);
    }
    if (column == kInstances || column == kName) {
        font.addFlags(1);
        font.setColor(UColor(font.color, UColor(uint32_t(0xFFFFFF)), 0.3f));
    } else if (column == kFile || column == kPath || column == kSdk) {
        font.setColor(UColor(font.color, UColor(uint32_t(0xFFFFFF)), 0.4f));
    }
    port.setFont(font);
    URect textRect(rect);
    textRect.left += 2;
    switch (column) {
    case kActive: {
        URect box = rect;
        box.inset(1, 1);
        scheme->drawElement(port, box, UScheme::kDataFieldElement, nullptr);
        if (component->isAvailable()) {
            port.setPen(UPen(port.getFont().color));
            // Three copies of the tick, each one pixel lower, make it thicker. For a box at (10,
            // 20) the first runs from (12, 25) over (14, 27) to (19, 22), the last from (12, 27)
            // over (14, 29) to (19, 24).
            for (int32_t k = 0; k < 3; ++k) {
                port.moveTo(UPoint(box.left + 2, box.top + 5 + k));
                port.lineTo(UPoint(box.left + 4, box.top + 7 + k));
                port.lineTo(UPoint(box.left + 9, box.top + 2 + k));
            }
        }
        return true;
    }
    case kInstances: {
        String text;
        if (getInstanceCount(row) > 0)
            text.printf8("%d", getInstanceCount(row));
        else
            text = String(u"-");
        port.drawString(text.text16(), textRect, UDrawDevice::kAlignLeft, 0);
        return true;
    }
    case kWebsite:
    case kContact: {
        const String full = getCellText(component, column);
        // The test uses the stored text, because the shown one has lost its prefix.
        const bool link = column == kWebsite ? UServiceMatrixDef::isWebAddress(full) : UServiceMatrixDef::isMailAddress(full);
        // The view needs no null check here: without a view there is no scheme, and the method has
        // already returned.
        if (link && !(view->isRowSelected(row))) {
            UFont linkFont(font);
            linkFont.addFlags(UFont::kUnderline);
            linkFont.setColor(scheme->getColor(35));
            port.setFont(linkFont);
        }
        port.drawString(getShownText(component, column).text16(), textRect, UDrawDevice::kAlignLeft, 0);
        return true;
    }
    default:
        // The informer gets the whole cell rather than the indented text area, and a column number
        // counted from 0. Without an informer such a cell stays empty.
        if (column >= kFirstInformerColumn) {
            if (informer_)
                informer_->drawCell(port, rect, component, column - kFirstInformerColumn);
            return true;
        }
        port.drawString(getShownText(component, column).text16(), textRect, UDrawDevice::kAlignLeft, 0);
        return true;
    }
}

// A click acts at once, and the answer is false in every case, including a row outside the list.
bool GPluginsDef::editCell(const URect& rect, int32_t column, int32_t row, bool continued)
{
    FComponentDescription* component = getComponent(row);
    if (!component)
        return false;
    switch (column) {
    case kActive:
        // A component with instances cannot be switched off here.
        if (informer_ && informer_->countInstances(component) > 0)
            break;
        component->setAvailable(!component->isAvailable());
        // Stored right after the change, so the registry's record of the category matches the
        // check mark that is then redrawn.
        FComponentRegistry::instance().storeAvailability(String(category_).text8());
        if (UMatrixView* view = getMatrixView())
            view->invalidateRow(row);
        break;
    case kInstances:
        if (informer_) {
            std::vector<String> names;
            informer_->collectInstances(component, names);
            if (!names.empty()) {
                IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu(ConstString(u"Instances")));
                // The entries carry tag 0 and no target, unlike the export entry of GPluginsView:
                // this menu lists the instances and triggers nothing here.
                for (const String& name : names)
                    menu->appendItem(name.text16(), 0, nullptr);
                if (UMatrixView* view = getMatrixView())
                    if (UMatrixClient* client = view->getMatrixClient())
                        {
                        // The menu opens at the lower left corner of the cell. The popup needs a
                        // screen position, so the point goes from the client to the window and
                        // from there to the screen.
                        UPoint below(rect.left, rect.bottom);
                        client->localToWindow(below);
                        if (UWindow* window = client->getWindow())
                            menu->popup(UPoint(window->clientToScreen(Point(below.x, below.y))));
                    }
            }
        }
        break;
    case kName:
        if (informer_)
            informer_->onNameClicked(component, getMatrixView());
        break;
    case kWebsite:
        // Uses the same address test as drawCell and hoverCell, so a text that is not marked as a
        // link does not open. Without a browser object the click has no effect.
        if (GHTMLBrowser* browser = GHTMLBrowser::instance(); browser && UServiceMatrixDef::isWebAddress(getCellText(component, column)))
            browser->openURL(getCellText(component, column));
        break;
    case kContact:
        if (GHTMLBrowser* browser = GHTMLBrowser::instance(); browser && UServiceMatrixDef::isMailAddress(getCellText(component, column)))
            browser->sendMail(getCellText(component, column), component->getName());
        break;
    default:
        break;
    }
    return false;
}

bool GPluginsDef::hoverCell(int32_t column, int32_t row)
{
    UMatrixView* view = getMatrixView();
    UMatrixClient* client = view ? view->getMatrixClient() : nullptr;
    if (!client)
        return false;
    // A row outside the list gives a null component and therefore an empty text, so this needs no
    // range check.
    const String text = getCellText(getComponent(row), column);
    if ((column == kWebsite && UServiceMatrixDef::isWebAddress(text)) ||
        (column == kContact && UServiceMatrixDef::isMailAddress(text)))
        client->setCursor("pointhand");
    else
        client->resetCursor();
    return true;
}

void GPluginsDef::setMatrixView(UMatrixView* view)
{
    // The base is told first, also for null, so that getMatrixView answers the new view from here
    // on.
    UMatrixDef::setMatrixView(view);
    if (!view)
        return;
    if (UScheme* scheme = view->getScheme())
        setClientColor(UMatrixClient::kStripe, UColor(scheme->getColor(28), UColor(), 0.035f));
    // The constructor filled the rows while no view was attached, so the count has to be passed on
    // now.
    view->setRowCount(countRows());
}

// ---- GPluginsView ----

GPluginsView::GPluginsView(const URect& frame, const ConstString& category, bool details, IPlugInfoInformer* informer)
    : UView(frame, ConstString()), informer_(informer)
{
    definition_ = new GPluginsDef(category, informer);
    columns_ = new UColumnList(UColumnList::kResizable | UColumnList::kSortable | UColumnList::kMovable);
    UScheme* scheme = getScheme();
    const UFont font = scheme ? scheme->getFont(5) : UFont();
    // Appends a column that is at least its minimum wide: a measured 30 with a minimum of 50 gives
    // 50. Columns are added without a number, so the order of these calls has to agree with the
    // column constants of GPluginsDef.
    auto measured = [&](int32_t column, const char16_t* title, int32_t minimum, bool textsOnly) {
        columns_->addColumn(std::max(measuredWidth(category, column, title, font, textsOnly), minimum), ConstString(title),
                            minimum);
    };
    columns_->addColumn(17, ConstString(u"Active"), 17, UColumnList::kAddFixedWidth | UColumnList::kAddNotSortable);
    columns_->addColumn(20, ConstString(u"Instances"), 20, UColumnList::kAddFixedWidth);
    measured(GPluginsDef::kName, u"Name", 50, false);
    measured(GPluginsDef::kVendor, u"Vendor", 50, false);
    measured(GPluginsDef::kFile, u"File", 50, false);
    if (details) {
        measured(GPluginsDef::kPath, u"Path", 5, false);
        measured(GPluginsDef::kCategory, u"Category", 50, false);
        measured(GPluginsDef::kVersion, u"Version", 50, false);
        measured(GPluginsDef::kSdk, u"SDK", 50, false);
        measured(GPluginsDef::kWebsite, u"Website", 50, true);
        measured(GPluginsDef::kContact, u"Contact", 50, true);
        // Added last, because GPluginsDef treats the numbers from kFirstInformerColumn upwards as
        // the informer's.
        if (informer_)
            informer_->addColumns(*columns_);
    }
    int32_t top = 0;
    // The strip with the button and the header exists only with an informer; otherwise the table
    // starts at 0. With a margin of 4 the button ends at 24 and the header starts at x 92, past
    // the button's 80 and a gap of 8. A header 40 high ends at 44, and the table begins there.
    if (informer_) {
        const int32_t margin = scheme ? scheme->getMetric(UScheme::kMargin) : 4;
        auto* update = new UTextButton(URect(margin, margin, margin + 80, margin + 20), nullptr, ConstString(u"Update"), 0);
        update->getValue()->setController(this, kUpdateTag, false);
        addView(update);
        top = update->getFrameRect().bottom;
        if (UView* header = informer_->getHeaderView()) {
            // The added view takes over a reference, so this extra one leaves the informer's own
            // untouched.
            header->addRef();
            const URect& own = header->getFrameRect();
            header->setFrame(URect(margin + 88, margin, margin + 88 + own.getWidth(), margin + own.getHeight()), false);
            addView(header);
            top = std::max(top, header->getFrameRect().bottom);
        }
    }
    // One reference goes to the table and one stays with this view, which still uses the list in
    // its destructor and releases it there.
    columns_->addRef();
    table_ = new UMatrixView(URect(0, top, frame.getWidth(), frame.getHeight()), 0x18017, definition_, columns_, -1, 0);
    if (scheme)
        table_->setRowHeight(scheme->getMetric(UScheme::kListRowHeight));
    table_->setAttachment(UView::kAttachAll);
    addView(table_);
    FObject::addDependent(columns_, this);
    FObject::addDependent(static_cast<CmObject*>(&FComponentRegistry::instance()), this);
    columns_->setSortingColumn(GPluginsDef::kName);
    // Sorts directly, so the first display is in name order without waiting for a change message
    // from the column list.
    sortByColumns();
    String setup(u"Plug-In Information Columns : ");
    setup.append(category);
    // The category is part of the name, so the column setups of two categories do not share one
    // entry.
    columns_->setSetupName(setup);
}

// Both registrations end before the view goes away, so no change message reaches a destroyed
// object. The columns are released last because removing the dependent still needs them.
GPluginsView::~GPluginsView()
{
    FObject::removeDependent(columns_, this);
    FObject::removeDependent(static_cast<CmObject*>(&FComponentRegistry::instance()), this);
    columns_->release();
}

void GPluginsView::sortByColumns()
{
    definition_->sortRows(columns_->getSortingColumn(), columns_->isDescending());
}

std::string GPluginsView::exportText() const
{
    CmDate today;
    today.setToday();
    String date;
    today.format(date, 1);
    std::string out = "<!-- =============================== -->\r\n";
    // The list has no encoding declaration: the name and the date go into the comment as UTF-8.
    const std::string name = xmlCommentText(utf8Of(String(getName()).text16()).c_str());
    const std::string day = xmlCommentText(utf8Of(date.text16()).c_str());
    // An XML comment must not contain "--", so the name and the date go through xmlCommentText
    // before they are placed here.
    out += "<!-- Plugins Information : " + name + " (" + day + ") -->\r\n";
    out += "<!-- =============================== -->\r\n\r\n";
    out += definition_->writeComponents();
    return out;
}

void GPluginsView::exportInformation()
{
    String proposed(getName());
    // A view named "Effects" proposes "Effects-Info.xml".
    proposed.append8("-Info.xml");
    IPtr<FNPath> start = IPtr<FNPath>::adopt(new FNPath(proposed, kFile));
    IPtr<FNPath> target = IPtr<FNPath>::adopt(
        selectFileOfType(ConstString(UTranslator::translateText(u"Choose Location")), exportFileType(), start));
    // Without a chosen target the export ends silently; only failures of the file itself raise an
    // alert.
    if (!target)
        return;
    FNFileSystem& files = FNFileSystem::instance();
    const ConstString failed(UTranslator::translateText(u"The plug-in information could not be exported."));
    int32_t error = 0;
    FStream* stream = files.createStream(target, kStreamWrite, &error);
    if (!stream) {
        alertFileFailure(failed, error);
        return;
    }
    // The stream writes beside the target and replaces it only when closed whole; it is kept
    // past the close, which records the error of a file that could not be put in place.
    IPtr<FFileStream> file(stream->isTypeOf("FFileStream", true) ? static_cast<FFileStream*>(stream) : nullptr);
    const std::string text = exportText();
    // A partial write counts as a failure, so the number of bytes written has to equal the whole
    // length.
    const bool written = stream->writeRaw(text.data(), int64_t(text.size())) == int64_t(text.size());
    // Must happen before the close, which would otherwise put the incomplete text in place of an
    // existing file.
    if (!written && file)
        file->discard();
    // The close stands first in the condition so that it also runs after a failed write; with the
    // operands exchanged the stream would stay open. For a stream that is not an FFileStream the
    // reported error is 0.
    if (!files.closeStream(stream) || !written)
        alertFileFailure(failed, file ? file->getError(true) : 0);
}

// The export command takes two messages: "ContextMenu" adds an entry with kExportTag and this view
// as its target, and choosing it comes back as "MenuSelect" with that tag. A "ContextMenu" is
// answered with 1 even when no entry could be added.
int64_t GPluginsView::notify(FMessage* message)
{
    if (message && message->isId("ContextMenu")) {
        auto* menu = static_cast<UMenu*>(message->getObject("Menu"));
        if (definition_ && menu && menu->isTypeOf("UMenu", true))
            menu->appendItem(UTranslator::translateText(u"Export"), kExportTag, this);
        return 1;
    }
    if (message && message->isId("MenuSelect") && message->getInt("Tag") == kExportTag) {
        exportInformation();
        return 1;
    }
    return UView::notify(message);
}

void GPluginsView::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == columns_) {
        // The column list reports other changes too; only a changed sort order needs the rows
        // sorted again.
        if (columns_->hasFlag(UColumnList::kSortChanged)) {
            sortByColumns();
            table_->invalidateRow(-1);
        }
        return;
    }
    if (changedObject == static_cast<CmObject*>(&FComponentRegistry::instance())) {
        definition_->rebuildRows();
        return;
    }
    // The type is tested before the cast because any object may be the sender. Only a non-zero
    // value counts, so a button value going back to 0 does not reload a second time.
    if (changedObject && changedObject->isTypeOf("UValue", true) &&
        static_cast<UValue*>(changedObject)->getTag() == kUpdateTag && static_cast<UValue*>(changedObject)->getInt() != 0) {
        // The order matters: the modules are reloaded first, then the informer refreshes, and only
        // then are the rows rebuilt, since rebuildRows asks the informer for the instance counts.
        FComponentRegistry::instance().reloadModules();
        if (informer_)
            informer_->refresh();
        definition_->rebuildRows();
        table_->invalidateRow(-1);
        return;
    }
    UView::onChanged(changedObject, message);
}

// ---- GPluginsPreference ----

GPluginsPreference::GPluginsPreference(const char16_t* title, const ConstString& category)
    : GPreference(title), category_(category)
{
}

UView* GPluginsPreference::createEditor(const URect& rect)
{
    URect frame(rect);
    // A narrower area is widened to the right: 0 to 200 becomes 0 to 300.
    if (frame.getWidth() < 300)
        frame.right = frame.left + 300;
    view_ = new GPluginsView(frame, category_, true, nullptr);
    return view_;
}

void showPluginInformation(const ConstString& category, const char16_t* title)
{
    // Without an informer the view has no Update button or extra columns, and its instance counts
    // are 0 and drawn as "-".
    auto* view = new GPluginsView(URect(0, 0, 600, 400), category, true, nullptr);
    // The name is more than a label: the export uses it in its heading and in the proposed file
    // name.
    view->setName(ConstString(title));
    UModalDialog::runWithView(view, 0, false, title, nullptr);
}

} // namespace vorn
