// Custom part lists: the parts and their collection with storing, the template list with its
// name images, and the controllers that build the part views and add, remove and replace parts
// as the user edits their values.
#include "gui/view/ucustompart.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/ucustompartviews.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <set>
#include <string>

namespace vorn {

namespace {

// Keeps an ordered, storable list of parts and presents it as a row of views the user can edit.
// Templates supply the identifiers and names that new parts get. Edits of the add, remove and list
// values change the collection; its change message then makes the row controller rebuild its item
// controllers and views from scratch. An item controller can therefore be replaced as a result of
// its own edit, which is why references are held during edits. In palette mode the controller only
// makes a palette view.
FUnknown* createCustomPart() { return static_cast<CmObject*>(new CustomPart()); }
FUnknown* createCustomPartCollection() { return static_cast<CmObject*>(new CustomPartCollection()); }

} // namespace

// ---- CustomPart ----

MetaClass CustomPart::metaClass("CustomPart", &createCustomPart, nullptr, &CmObject::metaClass);

CustomPart::CustomPart(int32_t identifier, const ConstString& name) : identifier_(identifier), name_(name) {}

bool CustomPart::store(FAttributes& attributes) const
{
    attributes.setInt("identifier", identifier_);
    attributes.setString("name", name_, true);
    return true;
}

bool CustomPart::restore(const FAttributes& attributes)
{
    int32_t identifier = 0;
    // Without an identifier the part stays as it was. A missing name is no failure: the part then
    // gets an empty one.
    if (!attributes.getInt32("identifier", identifier))
        return false;
    identifier_ = identifier;
    String name;
    name_ = attributes.getString("name", name) ? name : String();
    return true;
}

// ---- CustomPartCollection ----

MetaClass CustomPartCollection::metaClass("CustomPartCollection", &createCustomPartCollection, nullptr,
                                          &CmObject::metaClass);

// The list takes a reference of its own to each part, so code that creates a part and inserts it
// must still release its creation reference.
CustomPartCollection::CustomPartCollection() { parts_.setOwnership(CmContainer::kAddsReference); }

CustomPartCollection::CustomPartCollection(const CustomPartCollection& other) : CmObject(other)
{
    parts_.setOwnership(CmContainer::kAddsReference);
    // The copy is deep: each part is cloned, so later changes to one collection's parts do not
    // show in the other.
    for (int32_t i = 0; i < other.countParts(); ++i) {
        auto* copy = static_cast<CustomPart*>(other.partAt(i)->clone());
        parts_.append(copy);
        copy->release();
    }
}

CustomPart* CustomPartCollection::partAt(int32_t index) const
{
    if (index < 0 || index >= parts_.count())
        return nullptr;
    return static_cast<CustomPart*>(parts_.at(index));
}

bool CustomPartCollection::insertPart(CustomPart* part, int32_t index)
{
    if (!part)
        return false;
    // An index outside the list means the end: with three parts, both -1 and 7 insert at 3.
    const int32_t at = index < 0 || index > parts_.count() ? parts_.count() : index;
    if (!parts_.insertAt(at, part))
        return false;
    deferUpdate(kMsgChanged);
    return true;
}

bool CustomPartCollection::removePart(CustomPart* part)
{
    // A part that is not in the list is refused before anything changes, so no change message is
    // sent for it.
    if (!part || parts_.indexOfObject(part) < 0)
        return false;
    // The list's reference may be the last one; this keeps the part valid until the method
    // returns.
    IPtr<CustomPart> keep(part);
    parts_.remove(part);
    deferUpdate(kMsgChanged);
    return true;
}

bool CustomPartCollection::movePart(CustomPart* part, int32_t index)
{
    const int32_t from = part ? parts_.indexOfObject(part) : -1;
    if (from < 0)
        return false;
    // The index is the position after the move: in A, B, C, moving A to 2 first leaves B, C and
    // then gives B, C, A. The part was found, so the count is at least 1 and the clamp's bounds
    // are in order.
    const int32_t to = std::clamp(index, 0, parts_.count() - 1);
    if (to == from)
        return true;
    // Holds the part between its removal and its reinsertion, when the list has no reference to
    // it.
    IPtr<CustomPart> keep(part);
    parts_.remove(part);
    parts_.insertAt(to, part);
    deferUpdate(kMsgChanged);
    return true;
}

bool CustomPartCollection::store(FAttributes& attributes) const
{
    attributes.setInt("numParts", parts_.count());
    // Drops the list of an earlier store, so that storing twice into the same attributes does not
    // pile up parts.
    attributes.removeAttribute("parts");
    // Clones are stored, so the attributes do not share objects with the live collection.
    for (int32_t i = 0; i < parts_.count(); ++i)
        attributes.addObject("parts", partAt(i)->clone(), true);
    return true;
}

bool CustomPartCollection::restore(const FAttributes& attributes)
{
    int32_t count = 0;
    if (!attributes.getInt32("numParts", count))
        return false;
    // The present parts go only once a count was found; attributes without one leave the
    // collection unchanged.
    parts_.removeAll();
    // Reading the list moves a position kept in the attributes, which needs a non-const object;
    // the reset makes the reading start at the first entry.
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList("parts");
    // The list bounds the count: a stored count may claim more entries than there are.
    const int32_t entries = std::min(count, source.getListCount("parts"));
    for (int32_t i = 0; i < entries; ++i) {
        // An entry of another class is skipped; the position moves on past it.
        if (CmObject* part = source.getNextObject("parts", "CustomPart")) {
            parts_.append(part);
            part->release();
        }
    }
    deferUpdate(kMsgChanged);
    return true;
}

// ---- CustomPartTemplates ----

const FUID& ICustomPartTemplates::iid()
{
    static const FUID id = FUID::fromInts(0x6EF96453, 0xBBA44E40, 0x9E110AB4, 0xF2A9A005);
    return id;
}

tresult CustomPartTemplates::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<ICustomPartTemplates>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

void CustomPartTemplates::addTemplate(const ConstString& name, int32_t identifier)
{
    // An identifier is entered once; a second template with the same identifier is ignored, and
    // the first name stays.
    if (indexOfIdentifier(identifier) < 0)
        templates_.push_back({identifier, String(name)});
}

String CustomPartTemplates::getTemplateName(int32_t index) const
{
    return index >= 0 && index < int32_t(templates_.size()) ? templates_[size_t(index)].name : String();
}

CustomPart* CustomPartTemplates::createPart(int32_t index)
{
    if (index < 0 || index >= countTemplates())
        return nullptr;
    const CustomPartTemplate& found = templates_[size_t(index)];
    // The caller owns the new part and must release or adopt it.
    return new CustomPart(found.identifier, found.name);
}

CustomPart* CustomPartTemplates::createPartWithIdentifier(int32_t identifier)
{
    // An unknown identifier gives index -1, which createPart answers with null.
    return createPart(indexOfIdentifier(identifier));
}

int32_t CustomPartTemplates::getIdentifier(int32_t index)
{
    // The 0 for an index out of range looks the same as a template whose identifier is 0, so
    // callers should stay within countTemplates.
    return index >= 0 && index < countTemplates() ? templates_[size_t(index)].identifier : 0;
}

int32_t CustomPartTemplates::indexOfIdentifier(int32_t identifier)
{
    const auto found = std::find(templates_.begin(), templates_.end(), CustomPartTemplate{identifier, String()});
    return found == templates_.end() ? -1 : int32_t(found - templates_.begin());
}

UBitmap* CustomPartTemplates::renderName(CustomPart* part)
{
    if (!part)
        return nullptr;
    constexpr int32_t kFontSize = 12;
    constexpr int32_t kMargin = 4;
    const UFont font(nullptr, kFontSize);
    const String name(UTranslator::translateText(part->getName().text16()));
    // The margin is added on both sides: text 40 wide gives a bitmap of 48 by 20, with the text
    // placed at 4, 16.
    const int32_t width = getStringWidthWithFont(font, name.text16()) + 2 * kMargin;
    auto* bitmap = new (std::nothrow) UDIBitmap(Point(width, kFontSize + 2 * kMargin), 32);
    // A bitmap object without pixels counts as a failure too and is released before null is
    // answered.
    if (!bitmap || !bitmap->hasPixels()) {
        if (bitmap)
            bitmap->release();
        return nullptr;
    }
    bitmap->fill(UColor(uint32_t(0xFFFFFF)));
    {
        // The inner block ends the port first and the offscreen after it, before the bitmap goes
        // to the caller, who owns it.
        auto offscreen = IPtr<UOffscreen>::adopt(new UOffscreen(bitmap, nullptr));
        UDrawPort port(nullptr, offscreen, URect(0, 0, bitmap->getWidth(), bitmap->getHeight()));
        port.setFont(font);
        port.drawStringAt(name.text16(), UPoint(kMargin, kFontSize + kMargin));
    }
    return bitmap;
}

// ---- UCustomPartController ----

UCustomPartController::UCustomPartController(CustomPartCollection* collection, ICustomPartTemplates* templates,
                                             int32_t mode, int32_t minimumParts, int32_t maximumParts)
    : collection_(collection), templates_(templates), mode_(mode), minimumParts_(minimumParts),
      maximumParts_(maximumParts)
{
    // Both objects are used without a check and must not be null. The controller keeps a reference
    // to each until its destructor.
    collection_->addRef();
    templates_->addRef();
    FObject::addDependent(collection_, this);
    // In a part row the add value and the item controllers exist from the start. There is no list
    // view yet, so this rebuild makes the controllers only; createView runs it again to make the
    // part views.
    if (mode_ == kPartRow) {
        addValue(new UValue(), this, kAddPartTag, "addPart");
        rebuildParts();
    }
}

UCustomPartController::~UCustomPartController()
{
    // The observer pairs are removed first, so that neither the view nor the collection can report
    // to a destroyed controller.
    if (listView_)
        FObject::removeDependent(listView_, this);
    items_.clear();
    FObject::removeDependent(collection_, this);
    collection_->release();
    templates_->release();
}

UCustomPartItemController* UCustomPartController::getItemController(int32_t index) const
{
    return index >= 0 && index < countItemControllers() ? items_[size_t(index)].get() : nullptr;
}

UMenuValue* UCustomPartController::createListValue(const CustomPart* part) const
{
    auto* menu = new UMenu();
    for (int32_t i = 0; i < templates_->countTemplates(); ++i) {
        IPtr<CustomPart> sample = IPtr<CustomPart>::adopt(templates_->createPart(i));
        // The template's identifier serves as the item's tag. The value's integer is thus an
        // identifier: setting it selects the part's own entry, and a user's choice can go straight
        // to replacePart.
        menu->appendItem(UTranslator::translateText(sample->getName().text16()), sample->getIdentifier(), nullptr);
    }
    auto* value = new UMenuValue(menu, true);
    menu->release();
    value->setInt(part->getIdentifier());
    return value;
}

UView* UCustomPartController::createView(FTagNode* element, UIDescription* description)
{
    auto* node = dynamic_cast<FViewNode*>(element);
    if (!node)
        return nullptr;
    FControlNode* control = FControlNode::cast(node);
    // A control node is recognised by its "class" attribute, any other view node by its own name.
    const std::string className = control ? control->getControlAttribute("class") : std::string(node->getName().text8());
    if (className != "CustomPartCollection")
        return nullptr;
    const URect frame(node->getRect());
    if (mode_ == kTemplatePalette)
        return new UCustomPartPalette(frame, this);
    if (mode_ != kPartRow)
        return nullptr;
    // A repeated build replaces the observed view. The old pair must go first, since onChanged
    // compares only with the current listView_.
    if (listView_)
        FObject::removeDependent(listView_, this);
    listView_ = new UCustomPartListView(frame, this);
    listView_->setAttachment(UView::kAttachAll);
    FObject::addDependent(listView_, this);
    partTemplate_ = control ? String(control->getControlAttribute("PartTemplate")) : String();
    margin_ = -1;
    if (control) {
        const std::string margin = control->getControlAttribute("PartMargin");
        char* end = nullptr;
        const long parsed = std::strtol(margin.c_str(), &end, 10);
        // The whole attribute must be a number: "12" gives 12, while "12px" or an empty text
        // leaves -1. A negative margin, given or left over, makes rebuildParts take the scheme's
        // margin.
        if (!margin.empty() && end && *end == 0 && parsed >= INT32_MIN && parsed <= INT32_MAX)
            margin_ = int32_t(parsed);
    }
    rebuildParts();
    return listView_;
}

void UCustomPartController::rebuildParts()
{
    // The part views go before the item controllers their controls report to.
    if (listView_)
        listView_->removeAllViews();
    items_.clear();
    const int32_t count = collection_->countParts();
    // The identifiers in use are gathered before any item is built, because the loop at the end
    // closes them in the other parts' menus.
    std::set<int32_t> used;
    for (int32_t i = 0; i < count; ++i)
        used.insert(collection_->partAt(i)->getIdentifier());
    int32_t gap = margin_;
    if (gap < 0) {
        UScheme* scheme = UDelegatingScheme::getDefaultScheme();
        gap = scheme ? scheme->getMetric(UScheme::kMargin) : 0;
    }
    URect slot;
    // Besides needing a view to measure, this keeps an empty collection from dividing by zero.
    if (listView_ && count > 0) {
        // In 64 bits and held at the ends of int32: the skin's margin may be huge.
        const int64_t width = std::max<int64_t>(0, (listView_->getWidth() - int64_t(count) * gap) / count);
        // One gap goes before each part. A view 320 wide with three parts and a gap of 5 gives
        // (320 - 15) / 3 = 101, so the slots run 5 to 106, 111 to 212 and 217 to 318. Gaps wider
        // than the view give a width of 0.
        slot = URect(gap, 0, saturatedCoordinate(gap + width), listView_->getHeight());
    }
    UIWizard* wizard = listView_ ? UIWizard::getGlobal() : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        CustomPart* part = collection_->partAt(i);
        // The item controller comes before its view because the wizard builds the view with it as
        // controller. The list value is built anew as well, so its menu starts with no entry
        // disabled by an earlier rebuild.
        auto* item = new UCustomPartItemController(this, part, createListValue(part));
        items_.push_back(IPtr<UCustomPartItemController>::adopt(item));
        if (!listView_)
            continue;
        UView* partView = wizard ? wizard->createView(partTemplate_.text8(), item) : nullptr;
        if (!partView)
            return;
        // Ties the part to its view, with a reference, so that the part can be found from the
        // view.
        partView->setObject(ConstString(kCustomPartAttribute), part, UView::kAddReference);
        partView->setFrame(slot, false);
        partView->setAttachment(UView::kAttachLeft);
        listView_->addView(partView);
        // Both edges move by the same amount, one gap plus one width, so the slots keep equal
        // widths.
        const int64_t shift = int64_t(gap) + slot.getWidth();
        slot = URect(saturatedCoordinate(slot.left + shift), slot.top, saturatedCoordinate(slot.right + shift),
                     slot.bottom);
    }
    for (const IPtr<UCustomPartItemController>& item : items_) {
        item->getValue("remove")->enable(count > minimumParts_);
        auto* list = static_cast<UMenuValue*>(item->getValue("list"));
        UMenu* menu = list->getMenu();
        for (int32_t k = 0; menu && k < menu->countItems(); ++k) {
            UMenuItem* entry = menu->getItem(k);
            // Keeps two parts from getting the same identifier: with templates 1, 2, 3 and parts 1
            // and 3, the first part's menu offers 1 and 2 and has 3 disabled. The part's own entry
            // stays enabled.
            if (entry->getTag() != item->getPart()->getIdentifier() && used.count(entry->getTag()) != 0)
                entry->setEnabled(false);
        }
    }
    if (UValue* add = getValue("addPart"))
        add->enable(count < maximumParts_);
    if (listView_)
        listView_->invalidate();
}

bool UCustomPartController::removePart(CustomPart* part)
{
    // The minimum is enforced here as well as by the disabled remove value, so a direct call
    // cannot go below it.
    if (collection_->countParts() <= minimumParts_)
        return false;
    return collection_->removePart(part);
}

bool UCustomPartController::replacePart(CustomPart* part, int32_t identifier)
{
    const int32_t index = collection_->indexOfPart(part);
    if (index < 0)
        return false;
    // An identifier without a template gives null, and the old part stays in place.
    IPtr<CustomPart> replacement = IPtr<CustomPart>::adopt(templates_->createPartWithIdentifier(identifier));
    if (!replacement)
        return false;
    IPtr<CustomPart> old(part);
    // Inserting before removing matters: removePart refuses at the minimum. With a minimum of 2
    // and two parts, the insertion makes three and the removal leaves two; the other order would
    // fail. The replacement takes the old part's index and pushes the old one behind it.
    collection_->insertPart(replacement, index);
    removePart(old);
    return true;
}

// Takes the first template, in template order, whose identifier no part has: with templates 1, 2,
// 3 and parts 1 and 3 it appends 2. When every template is in use, nothing happens.
void UCustomPartController::appendNextPart()
{
    std::set<int32_t> used;
    for (int32_t i = 0; i < collection_->countParts(); ++i)
        used.insert(collection_->partAt(i)->getIdentifier());
    for (int32_t i = 0; i < templates_->countTemplates(); ++i) {
        if (used.count(templates_->getIdentifier(i)) == 0) {
            IPtr<CustomPart> part = IPtr<CustomPart>::adopt(templates_->createPart(i));
            collection_->insertPart(part, -1);
            return;
        }
    }
}

void UCustomPartController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    // The view is recognised by its address before any call on the object, since it may be
    // reporting its own destruction. Its other messages are ignored.
    if (changedObject == static_cast<CmObject*>(listView_)) {
        if (message == kMsgDestroyed) {
            // The pair would outlive the row and call this controller from a later view at the
            // row's address.
            FObject::removeDependent(listView_, this);
            listView_ = nullptr;
        }
        return;
    }
    if (message != kMsgChanged)
        return;
    // The change may lead to the release of this controller; the reference keeps it valid to the
    // end of the method.
    IPtr<UCustomPartController> self(this);
    if (changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        // Only a nonzero value adds a part, so resetting the value to 0 has no effect.
        if (value->getTag() == kAddPartTag && value->getInt() != 0 && mode_ == kPartRow)
            appendNextPart();
        return;
    }
    if (changedObject == static_cast<CmObject*>(collection_) && mode_ == kPartRow)
        rebuildParts();
}

// ---- UCustomPartItemController ----

UCustomPartItemController::UCustomPartItemController(UCustomPartController* owner, CustomPart* part, UValue* list)
    : owner_(owner), part_(part)
{
    // The tags given here are what onChanged uses to tell the two values apart, and the names are
    // those rebuildParts asks for.
    addValue(new UValue(), this, kRemoveTag, "remove");
    addValue(list, this, kListTag, "list");
}

void UCustomPartItemController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || message != kMsgChanged || !changedObject->isTypeOf("UValue", true))
        return;
    // The owner rebuilds its item controllers when the collection changes: this one may go.
    IPtr<UCustomPartItemController> self(this);
    auto* value = static_cast<UValue*>(changedObject);
    // Removal needs a nonzero value, but any change of the list value counts, because its integer
    // is the chosen template's identifier and 0 may be one.
    if (value->getTag() == kRemoveTag && value->getInt() != 0)
        owner_->removePart(part_);
    else if (value->getTag() == kListTag)
        owner_->replacePart(part_, value->getInt());
}

void UCustomPartItemController::viewCreated(UView* view, FTagNode* element)
{
    // Remembers the view built for the "remove" element; views of other elements, or without an
    // element, leave the pointer as it is.
    if (element && element->getName().compare(ConstString("remove")) == 0)
        removeView_ = view;
}

} // namespace vorn
