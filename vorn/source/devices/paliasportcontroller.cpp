// PAliasPortController and PAliasPortInformer: the mappings of the missing-ports dialog, their
// tree, the choice of replacement ports and applying the choices.
#include "devices/paliasportcontroller.h"

#include "devices/paliasport.h"
#include "devices/pdevice.h"
#include "devices/pdevicenode.h"
#include "devices/pport.h"
#include "devices/pportcomparer.h"
#include "devices/pportquery.h"
#include "devices/pportregistry.h"
#include "devices/pportvalue.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uvaluemenu.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/urect.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"

namespace vorn {

// Drives the dialog in which missing ports are given replacements. The controller holds one
// mapping per alias port; the informer shows them as a tree and writes the user's clicks straight
// into the same objects. A choice only marks its mapping: connections move when the controller
// receives "modal apply". Until then each "Idle" message clears choices whose port has gone and
// removes mappings that nothing uses any more. If that changed something, the trees are updated,
// or the window is cancelled when no mapping is left.
MetaClass PAliasPortController::metaClass("PAliasPortController", nullptr, nullptr, &FController::metaClass);

namespace {

bool sameText(const FString& a, const char* b)
{
    ConstString other(b);
    return a.length() == other.length() && a.compare(other) == 0;
}

UIDescription* skinDescription()
{
    UIWizard* wizard = UIWizard::getGlobal();
    return wizard ? wizard->getDescription() : nullptr;
}

} // namespace

PAliasPortController::PAliasPortController(const std::vector<PPort*>& ports)
{
    std::vector<PPortSorterT<PStdPortSorterComparer>> ordered;
    // The type test is what makes the static_cast to PAliasPort below valid; null entries are
    // passed over as well.
    for (PPort* port : ports)
        if (port && port->isTypeOf("PAliasPort"))
            PPortSorterT<PStdPortSorterComparer>::insertOrdered(ordered, port);
    for (const auto& key : ordered)
        mappings_.push_back(IPtr<PPortMapping>::adopt(new PPortMapping(static_cast<PAliasPort*>(key.getPort()))));
    if (UController* controller = UController::instance())
        controller->addIdleClient(this);
}

PAliasPortController::PAliasPortController(const PAliasPortController& other) : FController(other)
{
    // Each mapping is copied, not shared, so a choice made in one controller does not show up in
    // the other.
    for (const IPtr<PPortMapping>& mapping : other.mappings_)
        mappings_.push_back(IPtr<PPortMapping>::adopt(new PPortMapping(*mapping)));
    // The copy registers itself, because its destructor removes it as an idle client just as for a
    // controller built from ports.
    if (UController* controller = UController::instance())
        controller->addIdleClient(this);
}

PAliasPortController::~PAliasPortController()
{
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
}

PPortMapping* PAliasPortController::getMapping(int32_t index) const
{
    if (index < 0 || index >= countMappings())
        return nullptr;
    return mappings_[static_cast<size_t>(index)];
}

UView* PAliasPortController::createView(FTagNode* element, UIDescription* description)
{
    if (!element || !sameText(element->getName(), "Mappings"))
        return nullptr;
    const URect frame(static_cast<FViewNode*>(element)->getRect());
    // The controller itself is the tree's root object; the informer recognises the root row by
    // comparing with this pointer.
    auto tree = IPtr<GTree>::adopt(new GTree(ConstString(UTranslator::translateText(u"Missing Ports")), this,
                                             GTree::kReferencesObjects));
    auto* informer = new PAliasPortInformer(tree, this);
    tree->openAll(true);
    auto* view = new GTreeView(frame, informer, GTreeViewerBase::kWithHeader, 6);
    auto columns = IPtr<UColumnList>::adopt(new UColumnList());
    informer->setupColumns(*columns);
    view->setColumns(columns);
    // Gives up the reference from new, now that the view has the informer; the calls on it above
    // had to come before this.
    informer->release();
    return view;
}

int64_t PAliasPortController::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("modal apply")) {
        applyMappings();
        return 1;
    }
    if (!message->isId("Idle"))
        return 0;
    // A chosen port whose device went meanwhile is chosen no more.
    const bool dropped = dropGoneTargets();
    // The targets were checked in a statement of their own, so both clean-ups run on each idle
    // message; joined in one short-circuited condition, the second could be skipped. With nothing
    // changed, the trees are left alone.
    if (!pruneMappings() && !dropped)
        return 1;
    UDesktop* desktop = UDesktop::peek();
    UWindow* window = desktop ? desktop->findWindowByController(static_cast<IController*>(this)) : nullptr;
    if (!window)
        return 1;
    if (mappings_.empty()) {
        window->cancel();
        return 1;
    }
    // A row is refreshed from the root down, since a removed mapping takes its own row and the
    // rows of its users with it.
    CmArray viewers;
    window->collectSubViewsOfType("GTreeViewerBase", viewers, true);
    for (int32_t i = 0; i < viewers.count(); ++i)
        if (GTreeInformer* informer = static_cast<GTreeViewerBase*>(viewers.at(i))->getInformer())
            informer->updateEntry(this, true, true);
    return 1;
}

bool PAliasPortController::pruneMappings()
{
    bool removed = false;
    // Runs from the end, so an erase shifts only entries already visited. With three mappings of
    // which the last two are unused, indexes 2 and 1 are erased and index 0 is still the first
    // mapping. The test comes before the decrement takes effect, so the unsigned index is not used
    // after wrapping and an empty list is fine.
    for (size_t i = mappings_.size(); i-- > 0;)
        if (mappings_[i]->getMissingPort()->countConnections() == 0) {
            mappings_.erase(mappings_.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    return removed;
}

bool PAliasPortController::dropGoneTargets()
{
    bool dropped = false;
    for (const IPtr<PPortMapping>& mapping : mappings_)
        if (mapping->isTargetGone()) {
            mapping->setTarget(nullptr);
            // Map always goes with the target: without a chosen port its box is neither drawn nor
            // clickable, so a flag left set would silently apply to the next port chosen.
            mapping->setMapAlways(false);
            dropped = true;
        }
    return dropped;
}

void PAliasPortController::applyMappings()
{
    PPortRegistry& registry = PPortRegistry::instance();
    // A copy: moving connections may make the registry drop ports and post their checks.
    const std::vector<IPtr<PPortMapping>> mappings(mappings_);
    for (const IPtr<PPortMapping>& mapping : mappings) {
        PPort* target = mapping->getTarget();
        PAliasPort* missing = mapping->getMissingPort();
        // A port mapped to itself is skipped, since the hand-over would have it take connections
        // from itself.
        if (!missing || !target || target == missing)
            continue;
        // A user the chosen port cannot keep as well stays with the missing port; a replacement
        // that does not take every user is not recorded, since resolving by it would drop them.
        const bool movedAll = missing->handOverTo(*target);
        PPortID source;
        PPortID destination;
        // The calls run from left to right, so the registry is reached only with both identifiers
        // filled in. If a missing port has two users and the target keeps one, movedAll is false
        // and nothing is recorded, even with map always set.
        if (movedAll && mapping->isMapAlways() && missing->getPortID(source) && target->getPortID(destination))
            registry.addMapping(source, destination);
    }
}

// ---- PAliasPortInformer ----

PAliasPortInformer::PAliasPortInformer(GTree* tree, PAliasPortController* controller)
    : GTreeInformer(tree, 5), controller_(controller)
{
}

bool PAliasPortInformer::setupColumns(UColumnList& columns)
{
    columns.addColumn(250, ConstString(UTranslator::translateText(u"Missing Ports")));
    columns.addColumn(35, ConstString(UTranslator::translateText(u"I/O")), 30);
    columns.addColumn(150, ConstString(UTranslator::translateText(u"Mapped Ports")));
    columns.addColumn(80, ConstString(UTranslator::translateText(u"Map Always")));
    return true;
}

FString PAliasPortInformer::getTitle(CmObject* object)
{
    if (!object)
        return FString();
    if (object == controller_)
        return FString(UTranslator::translateText(u"Missing Ports"));
    if (object->isTypeOf("PPortMapping")) {
        PAliasPort* missing = static_cast<PPortMapping*>(object)->getMissingPort();
        return missing ? deviceNameText(missing->getDisplayName().c_str()) : FString();
    }
    // Rows below a mapping are the ports that use it. They are titled with the name of the device
    // node that owns them, and with the port's own name when the owner is of another kind or has
    // an empty name.
    if (object->isTypeOf("PPort")) {
        auto* port = static_cast<PPort*>(object);
        FNode* owner = port->getOwner();
        if (owner && owner->isTypeOf("PDeviceNode")) {
            const char* name = static_cast<PDeviceNode*>(owner)->getDeviceNodeName();
            if (name && *name)
                return deviceNameText(name);
        }
        return deviceNameText(port->getDisplayName().c_str());
    }
    return FString();
}

// Returns the number of icons, 0 or 1. The icon is set to null first, so it is defined on each
// path, including a type other than audio or MIDI and a skin without the bitmap.
int32_t PAliasPortInformer::getObjectIcon(CmObject* object, bool open, UBitmap*& icon)
{
    icon = nullptr;
    if (!object || !object->isTypeOf("PPortMapping"))
        return 0;
    PAliasPort* missing = static_cast<PPortMapping*>(object)->getMissingPort();
    const char* name = !missing ? nullptr : missing->isType("audio") ? "bmAudioTrack"
                                         : missing->isType("midi")  ? "bmMidiTrack"
                                                                    : nullptr;
    UIDescription* description = skinDescription();
    if (!name || !description)
        return 0;
    icon = description->getBitmap(name, false);
    return icon ? 1 : 0;
}

// Paints columns 1 to 3 of mapping rows. Each false return comes before any drawing, so the cell
// is then untouched; the first column, the root and the user rows end that way.
bool PAliasPortInformer::drawCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column)
{
    if (!entry || !entry->getObject() || !entry->getObject()->isTypeOf("PPortMapping") || column < kDirectionColumn
        || column > kMapAlwaysColumn)
        return false;
    const auto& mapping = *static_cast<PPortMapping*>(entry->getObject());
    PAliasPort* missing = mapping.getMissingPort();
    if (!missing)
        return false;
    UColor back;
    UIDescription* description = skinDescription();
    // The background has to be filled before the text or box is drawn over it. When the skin lacks
    // the colour, the fill is left out and the rest is still drawn.
    if (description && description->getColor(missing->isInput() ? "inputPortColor" : "outputPortColor", back)) {
        port.setBrush(UBrush(back));
        port.fillRect(cell);
    }
    UFont font(getFont());
    const URect text(cell.left + 3, cell.top, cell.right, cell.bottom);
    switch (column) {
    case kDirectionColumn:
        font.setColor(getColor(kTextColor));
        port.setFont(font);
        port.drawString(UTranslator::translateText(missing->isInput() ? u"In" : u"Out"), text, UDrawDevice::kAlignLeft, 0);
        break;
    case kMappedColumn:
        if (PPort* target = mapping.getTarget()) {
            font.setColor(getColor(kTextColor));
            port.setFont(font);
            port.drawString(String(target->getDisplayName().c_str()).text16(), text, UDrawDevice::kAlignLeft, 0);
        } else {
            font.setColor(UColor(12));
            port.setFont(font);
            port.drawString(UTranslator::translateText(u"Unmapped"), text, UDrawDevice::kAlignLeft, 0);
        }
        break;
    // Only the map-always column gets here, as the range was checked at the top. Without a target
    // no box is drawn, which matches cellClicked refusing the click.
    default:
        if (mapping.getTarget() && countViewers() > 0)
            if (UScheme* scheme = static_cast<GTreeViewerBase*>(viewerAt(0))->getScheme()) {
                constexpr int32_t kBoxSize = 11;
                // Centres the box vertically: in a cell with top 40 and height 17 it starts at 40
                // + (17 - 11) / 2 = 43 and ends at 54.
                const int32_t top = cell.top + (cell.getHeight() - kBoxSize) / 2;
                scheme->drawCheckBox(port, URect(cell.left + 3, top, cell.left + 3 + kBoxSize, top + kBoxSize),
                                     mapping.isMapAlways() ? 1 : 0, UColor(7), UColor(18), UColor(7), kBoxSize);
            }
        break;
    }
    return true;
}

bool PAliasPortInformer::cellClicked(GTreeEntry* entry, int32_t column, CmObject* viewer)
{
    if (!entry || !entry->getObject() || !entry->getObject()->isTypeOf("PPortMapping"))
        return false;
    UController* controller = UController::instance();
    // Clicks with Alt or Ctrl are reported as not handled and change nothing, whichever column
    // they hit.
    if (controller && (controller->getModifiers() & (UModifier::kAlt | UModifier::kCtrl)))
        return false;
    auto& mapping = *static_cast<PPortMapping*>(entry->getObject());
    if (column == kMapAlwaysColumn) {
        if (!mapping.getTarget())
            return false;
        mapping.setMapAlways(!mapping.isMapAlways());
        // Only this mapping's row has changed, so the update is not asked for the whole tree.
        updateEntry(&mapping, true, false);
        return true;
    }
    if (column == kMappedColumn)
        return chooseTarget(mapping);
    return false;
}

// Offers ports of the missing port's direction and type. The result tells whether the click was
// used, not whether a port was chosen: it is false only when the mapping has no missing port, and
// true after a dismissed menu too.
bool PAliasPortInformer::chooseTarget(PPortMapping& mapping)
{
    PAliasPort* missing = mapping.getMissingPort();
    if (!missing)
        return false;
    auto value = IPtr<PPortValue>::adopt(new PPortValue(nullptr, missing->isInput() ? PPortQuery::kInputs : PPortQuery::kOutputs,
                                                        missing->getType(), nullptr));
    // The missing port itself is no replacement, and the devices that use it are not offered
    // the ports they would feed themselves through.
    value->excludePort(missing);
    // Goes through the users of the missing port to find their devices; a user whose owner is not
    // a PDevice adds no exclusion.
    for (int32_t i = 0; i < missing->countConnections(); ++i) {
        PPort* user = missing->getConnection(i);
        FNode* owner = user ? user->getOwner() : nullptr;
        if (!owner || !owner->isTypeOf("PDevice"))
            continue;
        auto* device = static_cast<PDevice*>(owner);
        const bool sink = user->hasFlag(PPort::kSink);
        // Takes the device's opposite side. If a sink port of a device uses the missing port, all
        // outputs of that device are excluded; if the user is not a sink, all its inputs are.
        const int32_t count = sink ? device->countOutputs() : device->countInputs();
        for (int32_t n = 0; n < count; ++n)
            value->excludePort(sink ? device->getOutput(n) : device->getInput(n));
    }
    // The exclusions are complete before the refresh, and the current choice is selected after it,
    // so that the selection is made on the filtered list.
    value->refresh();
    value->selectPort(mapping.getTarget());
    // Keeps its default position when there is no desktop or the mouse position cannot be read;
    // the menu is opened all the same.
    UPoint where;
    if (UDesktop* desktop = UDesktop::peek()) {
        UPoint mouse;
        if (desktop->getMousePosition(mouse))
            where = mouse;
    }
    // A negative result leaves the mapping as it was, with its earlier target and map always.
    if (UValueMenu::popupValueMenu(where, value, 0, false) < 0)
        return true;
    mapping.setTarget(value->getPort());
    // The value may hold no port, which unmaps the missing port; map always is cleared with it, as
    // in dropGoneTargets.
    if (!mapping.getTarget())
        mapping.setMapAlways(false);
    updateEntry(&mapping, true, false);
    return true;
}

// The root reports children even when the list of mappings is empty. User ports fall through to
// false, which makes them the leaves of the tree.
bool PAliasPortInformer::hasChildren(CmObject* object, GTreeEntry* parent)
{
    if (!object)
        return false;
    if (object == controller_)
        return true;
    if (object->isTypeOf("PPortMapping")) {
        PAliasPort* missing = static_cast<PPortMapping*>(object)->getMissingPort();
        return missing && missing->countConnections() > 0;
    }
    return false;
}

bool PAliasPortInformer::getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options)
{
    if (!object)
        return false;
    // Added with "or", so options already set by the caller stay. Keeping the order preserves the
    // sorted order the constructor gave the mappings.
    options |= kKeepOrder;
    if (object == controller_) {
        for (int32_t i = 0; i < controller_->countMappings(); ++i)
            children.push_back(controller_->getMapping(i));
        return true;
    }
    if (object->isTypeOf("PPortMapping")) {
        // The pointers are handed out without a reference being taken. A mapping without a missing
        // port still answers true, with nothing added to the list.
        if (PAliasPort* missing = static_cast<PPortMapping*>(object)->getMissingPort())
            for (int32_t i = 0; i < missing->countConnections(); ++i)
                if (PPort* user = missing->getConnection(i))
                    children.push_back(user);
        return true;
    }
    return false;
}

} // namespace vorn
