// Custom views: the settings' items and variants, their stored arrangement and presets, the
// "Customize View" menu, the rebuild of the view's children and the view's right click.
#include "gui/view/ucustomview.h"

#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/menus/umenu.h"
#include "gui/skin/flayoutnodes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/ucustomviewsetup.h"
#include "storage/fdefaultpool.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace vorn {

namespace {

constexpr uint32_t kAltKey = 0x2;
constexpr uint32_t kCtrlKey = 0x4;
constexpr uint32_t kRightButton = 4;
constexpr uint32_t kSetupDialogStyle = 8192;

// Passes the custom views.
class CustomViewFilter : public CmObjectFilter
{
public:
    // A null item fails the test instead of being dereferenced.
    bool test(CmObject* item) override { return item && item->isTypeOf("UCustomView", true); }
};

// The views come back as plain pointers without a reference, so use them before anything can
// change the tree below the view.
std::vector<UCustomView*> customViewsBelow(const UView* view)
{
    CustomViewFilter filter;
    CmArray found;
    view->collectSubViews(filter, found, true);
    std::vector<UCustomView*> views;
    // The cast holds because the filter let nothing but UCustomView objects into the array.
    for (int32_t i = 0; i < found.count(); ++i)
        views.push_back(static_cast<UCustomView*>(found.at(i)));
    return views;
}

// The "customview" element: the host's sub-controller of the element's name when it is custom
// view settings, else settings built from the skin's "customsettings" of that name.
UView* buildCustomView(UIWizard& wizard, FViewNode* element, IController* controller)
{
    const String name = wizard.substitute(element->getName(), false);
    // Both ways of filling this pointer leave it with one reference: assigning the host's own
    // settings retains them, adopting takes over the one createFromSkin returns. The view adds its
    // own, so this one can lapse at the end.
    IPtr<UCustomViewSettings> settings;
    if (controller) {
        if (auto* own = dynamic_cast<UCustomViewSettings*>(controller->getSubController(name.text8())))
            settings = own;
    }
    if (!settings)
        settings = IPtr<UCustomViewSettings>::adopt(UCustomViewSettings::createFromSkin(name.text8()));
    if (!settings)
        return nullptr;
    auto* view = new UCustomView(URect(element->getRect()), name, settings, controller);
    // The kind is checked before the cast because just this element kind carries the four spacing
    // values.
    if (element->getKind() == kTagCustomView) {
        const int32_t* spacing = static_cast<FCustomViewNode*>(element)->getSpacing();
        view->getArranger().setSpacing(spacing[0], spacing[1], spacing[2], spacing[3]);
    }
    return view;
}

// The registration runs as a static initializer, so the skin can build the element without a call
// from elsewhere. The constant exists for that side effect and its value is not read.
[[maybe_unused]] const bool kCustomViewRegistered = registerViewBuilder(kTagCustomView, &buildCustomView);

} // namespace

// ---- UCustomSettingsItem ----

UCustomSettingsItem::UCustomSettingsItem(const ConstString& itemName, const ConstString& itemTitle, uint16_t itemStyle)
    : name(itemName), title(itemTitle), style(itemStyle)
{
}

// ---- UCustomViewSettings ----

UCustomViewSettings::UCustomViewSettings(const ConstString& name, const ConstString& title) : name_(name), title_(title)
{
    // Both lists own their items, so removing an entry would release it. Code that merely reorders
    // has to switch the ownership to plain for the duration, as restoreItems and moveItems do.
    items_.setOwnership(CmContainer::kTakesOver);
    variants_.setOwnership(CmContainer::kTakesOver);
}

UCustomViewSettings::UCustomViewSettings(const UCustomViewSettings& other)
    : UDelegatingController(nullptr), IPresetStorage(), items_(other.items_), variants_(other.variants_),
      name_(other.name_), title_(other.title_), style_(other.style_), currentVariant_(other.currentVariant_),
      view_(other.view_), arranger_(other.arranger_)
{
}

UCustomViewSettings* UCustomViewSettings::createFromSkin(const char* name)
{
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    FTagNode* resources = description ? description->getRootSection(kTagResources) : nullptr;
    // The chain of null tests lets a missing wizard, description or section, or an empty name, end
    // in the same null result as an unknown name.
    FTagNode* found = resources && name && *name ? resources->lookupChild(name, kTagCustomSettings) : nullptr;
    if (!found)
        return nullptr;
    auto* element = static_cast<FCustomSettingsNode*>(found);
    auto* settings = new UCustomViewSettings(element->getName(), element->getTitle());
    settings->setStyle(uint16_t(element->getStyle()));
    for (int32_t i = 0; i < element->countChildren(); ++i) {
        FTagNode* child = element->getChild(i);
        // Children of other kinds are passed over, so they take up no list position.
        if (!child || child->getKind() != kTagCustomItem)
            continue;
        auto* node = static_cast<FCustomItemNode*>(child);
        auto* item = new UCustomSettingsItem(node->getName(), node->getTitle(), uint16_t(node->getStyle()));
        item->condition = node->getCondition();
        item->controller = node->getController();
        item->family = node->getFamily();
        item->alternative = node->getAlternative();
        // atoi yields 0 for text that does not begin with a number, which is also the group's
        // default.
        item->group = int16_t(std::atoi(node->getGroup().text8()));
        // The variant bit alone decides the list. A style of 0x9 is fixed and a variant, so it
        // goes to the variants and gets no initial position.
        if (item->style & UCustomSettingsItem::kVariant)
            settings->addVariant(item);
        else
            settings->addItem(item);
    }
    settings->setupComplete();
    return settings;
}

tresult UCustomViewSettings::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IController>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

void UCustomViewSettings::addItem(UCustomSettingsItem* item)
{
    if (!item)
        return;
    // The count is read before the append, so the third item added records 2. Later reordering
    // leaves this number alone.
    item->initialPosition = int16_t(items_.count());
    // The caller has given its reference away by calling, so a failed append must release it here
    // or the item would leak.
    if (!items_.append(item))
        item->release();
}

void UCustomViewSettings::addVariant(UCustomSettingsItem* item)
{
    if (item && !variants_.append(item))
        item->release();
}

// The items are searched before the variants, so an item hides a variant of the same name.
UCustomSettingsItem* UCustomViewSettings::findItem(const ConstString& name) const
{
    for (const CmLinkedList* list : {&items_, &variants_}) {
        for (int32_t i = 0; i < list->count(); ++i) {
            auto* item = static_cast<UCustomSettingsItem*>(list->at(i));
            if (item->name.compare(name) == 0)
                return item;
        }
    }
    return nullptr;
}

UCustomSettingsItem* UCustomViewSettings::itemAt(int32_t index) const
{
    if (index < 0 || index >= items_.count())
        return nullptr;
    return static_cast<UCustomSettingsItem*>(items_.at(index));
}

// Counts by the hidden flag alone: an item whose condition fails still counts as shown.
// setItemShown relies on this number to keep the last item.
int32_t UCustomViewSettings::countShown() const
{
    int32_t shown = 0;
    for (int32_t i = 0; i < items_.count(); ++i)
        shown += itemAt(i)->isHidden() ? 0 : 1;
    return shown;
}

bool UCustomViewSettings::isItemAvailable(UCustomSettingsItem* item)
{
    if (!item || item->condition.isEmpty())
        return true;
    // Without a wizard nothing can evaluate the condition, so an item that has one counts as
    // unavailable, while an item without one stays available.
    UIWizard* wizard = UIWizard::getGlobal();
    return wizard && wizard->evaluateCondition(item->condition.text8(), static_cast<IController*>(this));
}

UView* UCustomViewSettings::createItemView(UCustomSettingsItem* item, IController* controller)
{
    UIWizard* wizard = UIWizard::getGlobal();
    if (!item || !wizard)
        return nullptr;
    // A sub-controller replaces the given controller for both templates below; when the host does
    // not know the name, the given controller stays in use.
    if (!item->controller.isEmpty() && controller) {
        if (IController* sub = controller->getSubController(item->controller.text8()))
            controller = sub;
    }
    UView* view = wizard->createView(item->name.text8(), controller);
    if (!view && !item->alternative.isEmpty())
        view = wizard->createView(item->alternative.text8(), controller);
    return view;
}

void UCustomViewSettings::announceReset()
{
    IController* target = getDelegate();
    // The wizard is peeked at rather than fetched, and without one, or without a host to hear it,
    // no message is built.
    if (!UIWizard::peekGlobal() || !target)
        return;
    auto* names = new CmArray();
    names->setOwnership(CmContainer::kTakesOver);
    // With a variant current the list holds its name alone, or stays empty when the index is past
    // the end. Otherwise it holds the items without the hidden flag, in display order; their
    // conditions are not evaluated here.
    if (currentVariant_ >= 0) {
        if (currentVariant_ < variants_.count())
            names->add(new CmString(static_cast<UCustomSettingsItem*>(variants_.at(currentVariant_))->name));
    } else {
        for (int32_t i = 0; i < items_.count(); ++i) {
            if (!itemAt(i)->isHidden())
                names->add(new CmString(itemAt(i)->name));
        }
    }
    FMessage message("Reset State");
    message.setObject("Parent", view_, false);
    message.setObject("Current Custom Item Names", names, true);
    target->notify(&message);
}

// The children are thrown away and built anew from the lists, so a change to an item, the order or
// the variant shows once this has run. Child views must not be kept across a call.
void UCustomViewSettings::rebuild()
{
    if (!view_)
        return;
    // Notifying the host and removing children run other code; this reference keeps the view alive
    // until the last use below.
    IPtr<UView> keep(view_);
    // The host hears of the reset while the old children still exist, before removeAllViews takes
    // them away.
    announceReset();
    UWindow* window = view_->getWindow();
    // The earlier collecting state is kept and put back at the end. When a caller was collecting
    // already, the redraw is left to that caller.
    const bool wasCollecting = window ? window->collectUpdates(true) : false;
    view_->removeAllViews();
    // Settings made of variants alone would have nothing to lay out, so the first variant becomes
    // current.
    if (items_.count() == 0 && currentVariant_ < 0)
        currentVariant_ = 0;
    if (currentVariant_ >= 0) {
        UCustomSettingsItem* variant =
            currentVariant_ < variants_.count() ? static_cast<UCustomSettingsItem*>(variants_.at(currentVariant_)) : nullptr;
        if (UView* child = variant ? createItemView(variant, getDelegate()) : nullptr) {
            const URect& frame = view_->getFrameRect();
            // The view keeps its top left corner and takes the variant's size. A view at (10, 20,
            // 110, 70) with a child 300 wide and 40 high becomes (10, 20, 310, 60).
            const URect wanted(frame.left, frame.top, frame.left + child->getFrameRect().getWidth(),
                               frame.top + child->getFrameRect().getHeight());
            if (!wanted.equals(frame)) {
                // Going through the parent lets it react to the new size; a parent that is itself
                // a custom view arranges its children again in setChildFrame.
                if (UView* parent = view_->getParent())
                    parent->setChildFrame(view_, wanted, true);
                else
                    view_->setFrame(wanted, true);
            }
            view_->addView(child);
        }
        variantViewAdded();
    } else {
        layoutItems();
    }
    view_->invalidate();
    // The window is sized after the children are in place, since its new size is taken from them.
    if (hasStyle(kSizeWindow) && window)
        window->sizeToSubViews(0, 0);
    if (window) {
        window->collectUpdates(wasCollecting);
        if (!wasCollecting)
            window->redraw();
    }
}

// Each new view starts at the far edge of the union of those before it. In a row, widths of 50 and
// 30 give 0 to 50 and 50 to 80; a skipped item leaves no gap. The arranger then does the final
// placement.
void UCustomViewSettings::layoutItems()
{
    if (!view_)
        return;
    const bool wasBusy = arranger_ ? arranger_->suspended : false;
    // Adding children must not set off an arrangement of a half-filled row. The old value is
    // restored afterwards, so a caller that had suspended the arranger finds it still suspended.
    if (arranger_)
        arranger_->suspended = true;
    const bool vertical = hasStyle(kVertical);
    URect running(0, 0, 0, 0);
    bool placed = false;
    for (int32_t i = 0; i < items_.count(); ++i) {
        UCustomSettingsItem* item = itemAt(i);
        if (item->isHidden() || !isItemAvailable(item))
            continue;
        UView* child = createItemView(item, getDelegate());
        if (!child)
            continue;
        // This refers to the child's own rectangle, so both sizes are read into the new rectangle
        // before setFrame changes it.
        const URect& own = child->getFrameRect();
        const UPoint at = vertical ? UPoint(running.left, running.bottom) : UPoint(running.right, running.top);
        child->setFrame(URect(at.x, at.y, at.x + own.getWidth(), at.y + own.getHeight()), false);
        // The frame is read back after setFrame, so the union grows by what the child really took.
        const URect frame = child->getFrameRect();
        view_->addView(child);
        // The first frame replaces the empty start rectangle instead of being joined with it.
        if (!placed) {
            running = frame;
            placed = true;
        } else {
            running.left = std::min(running.left, frame.left);
            running.top = std::min(running.top, frame.top);
            running.right = std::max(running.right, frame.right);
            running.bottom = std::max(running.bottom, frame.bottom);
        }
    }
    if (arranger_) {
        arranger_->suspended = wasBusy;
        arranger_->arrange(view_);
    }
}

void UCustomViewSettings::setItemShown(UCustomSettingsItem* item, bool show, bool tellFamilyToo)
{
    if (!item)
        return;
    if (show) {
        item->setHidden(false);
    } else {
        // Refusing here also skips the family message and the rebuild. An item hidden already
        // passes, since hiding it again does not lower the count.
        if (!item->isHidden() && countShown() == 1)
            return;
        item->setHidden(true);
    }
    // The family is told by posted messages, so they arrive after this call. Receivers call back
    // with this argument false, which stops the views from telling one another in a circle.
    if (tellFamilyToo && !item->family.isEmpty())
        tellFamily(item->family, show);
    rebuild();
}

void UCustomViewSettings::tellFamily(const String& family, bool show)
{
    UDesktop* desktop = UDesktop::peek();
    FMessenger* messenger = FMessenger::instance();
    if (!desktop || !messenger)
        return;
    for (UWindow* window : desktop->getWindows()) {
        for (UCustomView* view : customViewsBelow(window)) {
            // Every view gets a message object of its own. The view that holds these settings is
            // among the receivers too if it is in a window.
            auto* message = new FMessage("ShowFamliyItems");
            message->setString("FamilyName", family.text16());
            message->setInt("Show", show ? 1 : 0);
            // The view is posted to as a CmObject, the same pointer its destructor passes to
            // cancel whatever is still queued.
            messenger->postMessage(static_cast<CmObject*>(view), message);
        }
    }
}

void UCustomViewSettings::showAllItems()
{
    // The variant has to go first, because rebuild shows a current variant in place of the items.
    // With no items at all, rebuild selects variant 0 again.
    currentVariant_ = -1;
    for (int32_t i = 0; i < items_.count(); ++i)
        itemAt(i)->setHidden(false);
    rebuild();
}

bool UCustomViewSettings::storeItems(FAttributes& attributes) const
{
    for (int32_t i = 0; i < items_.count(); ++i) {
        UCustomSettingsItem* item = itemAt(i);
        auto* entry = new FAttributes();
        // The hidden entry is written just for hidden items; restoreItems reads a missing one as
        // 0, meaning shown.
        if (item->isHidden())
            entry->setInt("Hidden", 1);
        entry->setInt("Order", i);
        attributes.setObject(item->name, entry, true);
    }
    return true;
}

// Hidden flags are applied item by item, but the order is all or nothing: each item needs an entry
// with a distinct order, and no fixed item may change its index. Items A, B, C with orders 2, 0, 1
// become B, C, A; if C had no entry, the present order would stay.
bool UCustomViewSettings::restoreItems(const FAttributes& attributes)
{
    bool reorder = true;
    bool differs = false;
    // Stored order -> item; a map keeps them ascending and skips the gaps.
    std::map<int32_t, UCustomSettingsItem*> byOrder;
    for (int32_t i = 0; i < items_.count(); ++i) {
        UCustomSettingsItem* item = itemAt(i);
        FAttributes* entry = attributes.getAttributes(item->name);
        if (!entry) {
            reorder = false;
            continue;
        }
        int32_t hidden = 0;
        entry->getInt32("Hidden", hidden);
        // A fixed item stays shown whatever the stored data says.
        item->setHidden(hidden >= 1 && !item->isFixed());
        int32_t order = 0;
        if (!entry->getInt32("Order", order)) {
            reorder = false;
            continue;
        }
        // Negative orders become 0, so stored values of -1 and 0 collide and the order is left as
        // it is.
        order = std::max(order, 0);
        if (byOrder.count(order) != 0) {
            reorder = false;
            continue;
        }
        byOrder[order] = item;
        if (order != i) {
            differs = true;
            if (item->isFixed())
                reorder = false;
        }
    }
    if (reorder && differs) {
        const uint16_t ownership = items_.getOwnership();
        // With plain ownership removeAll leaves the items alive for the map's bare pointers, and
        // append takes them back without a second claim. Restoring the ownership before this swap
        // is complete would release them.
        items_.setOwnership(CmContainer::kHoldsPlain);
        items_.removeAll();
        for (const auto& [order, item] : byOrder)
            items_.append(item);
        items_.setOwnership(ownership);
    }
    // An arrangement describes items, so any variant gives way to them. A caller that wants a
    // variant must set it after this call, as loadState does.
    currentVariant_ = -1;
    return true;
}

void UCustomViewSettings::loadState()
{
    if (name_.isEmpty())
        return;
    CmObject* stored = FDefaultPool::instance().getObject(name_.text8(), kSetupKey, "FAttributes", 0);
    if (!stored || !stored->isTypeOf("FAttributes", true))
        return;
    auto* setup = static_cast<FAttributes*>(stored);
    // This resets the current variant, so the stored index has to be read afterwards. Nothing is
    // rebuilt here; attached does that next.
    restoreItems(*setup);
    int32_t variant = -1;
    if (setup->getInt32("Variant", variant))
        currentVariant_ = int16_t(variant);
}

void UCustomViewSettings::saveState()
{
    if (name_.isEmpty())
        return;
    auto* setup = new FAttributes();
    storeItems(*setup);
    // The variant is stored beside the item entries here and not in storeItems, so presets made by
    // createPresetObject do not carry one.
    setup->setInt("Variant", currentVariant_);
    FDefaultPool::instance().setObject(name_.text8(), kSetupKey, setup, 0);
}

// From A, B, C, D with anchor B and the list D, A, moving before gives D, A, B, C and moving after
// gives B, D, A, C. The anchor itself and items not in the list are skipped. The views stay as
// they are until the caller rebuilds.
void UCustomViewSettings::moveItems(UCustomSettingsItem* anchor, const std::vector<UCustomSettingsItem*>& items, bool after)
{
    if (!anchor || items_.indexOfObject(anchor) < 0)
        return;
    const uint16_t ownership = items_.getOwnership();
    // Taking an item out of an owning list would release it before it is put back.
    items_.setOwnership(CmContainer::kHoldsPlain);
    const CmObject* behind = anchor;
    for (UCustomSettingsItem* item : items) {
        if (item == anchor || items_.indexOfObject(item) < 0)
            continue;
        items_.remove(item);
        if (after) {
            items_.insertAfter(behind, item);
            // The next item goes behind the one just placed; inserting each behind the anchor
            // would reverse the given order.
            behind = item;
        } else {
            items_.insertBefore(anchor, item);
        }
    }
    items_.setOwnership(ownership);
}

void UCustomViewSettings::moveItemsBefore(UCustomSettingsItem* anchor, const std::vector<UCustomSettingsItem*>& items)
{
    moveItems(anchor, items, false);
}

void UCustomViewSettings::moveItemsAfter(UCustomSettingsItem* anchor, const std::vector<UCustomSettingsItem*>& items)
{
    moveItems(anchor, items, true);
}

UMenu* UCustomViewSettings::buildMenu()
{
    auto* menu = new UMenu(ConstString(UTranslator::translateText(u"Customize View")));
    bool someHidden = false;
    for (int32_t p = 0; p < items_.count(); ++p) {
        UCustomSettingsItem* item = itemAt(p);
        // Skipped items still use up their position: the tag is p + 1, so the third item has tag 3
        // even when the first two have no entry. menuSelected depends on this.
        if (item->isFixed() || !isItemAvailable(item))
            continue;
        UCommandMenuItem* entry = menu->appendItem(item->title.text16(), p + 1, this);
        if (!entry)
            continue;
        UKeyCode key;
        if (getItemShortcut(item, key))
            entry->setShortcut(key);
        // While a variant is current none of the items is on screen, so none is checked, and this
        // also enables "Show All".
        const bool checked = currentVariant_ < 0 && !item->isHidden();
        entry->setChecked(checked);
        someHidden = someHidden || !checked;
    }
    if (items_.count() > 0) {
        menu->appendSeparator();
        if (UCommandMenuItem* all = menu->appendItem(UTranslator::translateText(u"Show All"), kShowAllTag, this))
            all->setEnabled(someHidden || currentVariant_ >= 0);
        menu->appendItem(UTranslator::translateText(u"Default"), kDefaultTag, this);
    }
    if (variants_.count() > 0) {
        if (menu->countItems() > 0)
            menu->appendSeparator();
        for (int32_t v = 0; v < variants_.count(); ++v) {
            auto* variant = static_cast<UCustomSettingsItem*>(variants_.at(v));
            if (UCommandMenuItem* entry = menu->appendItem(variant->title.text16(), kVariantTag + v, this))
                entry->setChecked(v == currentVariant_);
        }
    }
    FPresetPool* pool = FPresetPool::instance();
    if (!name_.isEmpty() && pool && pool->hasPresetList(name_.text16(), 0)) {
        FPresetList* presets = pool->getMemoryList(name_.text16(), false);
        // The limit keeps preset tags from 2002 to 2022, just below the setup tag 2023.
        const int32_t count = std::min(presets->countPresets(), kMaxPresetEntries);
        if (count > 0) {
            menu->appendSeparator();
            for (int32_t i = 0; i < count; ++i)
                menu->appendItem(presets->getPresetName(i), kPresetTag + i, this);
        }
    }
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    if (description && description->findTemplate(UCustomViewSetupController::kTemplateName)) {
        menu->appendSeparator();
        menu->appendItem(UTranslator::translateText(u"Setup..."), kSetupTag, this);
    }
    return menu;
}

bool UCustomViewSettings::popupMenu(const UPoint& where)
{
    if (!view_ || !getDelegate())
        return false;
    // Choosing an entry can rebuild or even destroy the view, and with it a reference to these
    // settings. Both are held until the menu is done.
    IPtr<UView> keep(view_);
    IPtr<UCustomViewSettings> self(this);
    UMenu* menu = buildMenu();
    menu->popup(where, -1, nullptr, UMenu::kNoPreselect, nullptr, view_->getWindow());
    menu->release();
    return true;
}

void UCustomViewSettings::menuSelected(UMenuItem* entry)
{
    if (!entry)
        return;
    const int32_t tag = entry->getTag();
    if (tag == kShowAllTag) {
        // Any order of these tests works because the tag ranges do not overlap: items 1 to 1000,
        // variants 1002 to 2000, presets 2002 to 2022, with single tags in between.
        showAllItems();
    } else if (tag >= 1 && tag <= 1000) {
        currentVariant_ = -1;
        if (UCustomSettingsItem* item = itemAt(tag - 1))
            setItemShown(item, item->isHidden(), true);
    } else if (tag == kDefaultTag) {
        // A second settings object is built from the skin just to read its arrangement, then
        // dropped. Applying that like a preset keeps this object, its view and its host, and
        // informs dependents too.
        if (UCustomViewSettings* fresh = createFromSkin(name_.text8())) {
            IPtr<FAttributes> arrangement = IPtr<FAttributes>::adopt(new FAttributes());
            fresh->storeItems(*arrangement);
            fresh->release();
            applyPresetObject(this, arrangement);
        }
    } else if (tag >= kVariantTag && tag < kDefaultTag) {
        if (tag - kVariantTag < variants_.count()) {
            currentVariant_ = int16_t(tag - kVariantTag);
            rebuild();
        }
    } else if (tag == kSetupTag) {
        // The dialog works on these settings while it runs, so they are kept alive until the
        // controller is released.
        IPtr<UCustomViewSettings> self(this);
        auto* setup = new UCustomViewSetupController(this);
        setup->runDialog(kSetupDialogStyle, UTranslator::translateText(u"Setup"));
        setup->release();
    } else if (tag >= kPresetTag && tag < kPresetTag + kMaxPresetEntries && !name_.isEmpty()) {
        FPresetPool* pool = FPresetPool::instance();
        if (!pool || !pool->hasPresetList(name_.text16(), 0))
            return;
        FPresetList* presets = pool->getMemoryList(name_.text16(), false);
        if (CmObject* preset = presets->getPresetObject(tag - kPresetTag))
            applyPresetObject(this, preset);
    }
}

CmObject* UCustomViewSettings::createPresetObject(CmObject* context)
{
    auto* preset = new FAttributes();
    storeItems(*preset);
    return preset;
}

bool UCustomViewSettings::applyPresetObject(CmObject* context, CmObject* object)
{
    if (!object || !object->isTypeOf("FAttributes", true))
        return false;
    // The object may be held by no one else for the length of this call, so it is retained before
    // the rebuild runs other code.
    IPtr<CmObject> keep(object);
    restoreItems(*static_cast<FAttributes*>(object));
    rebuild();
    // Dependents are told last, when both the lists and the views show the new arrangement.
    changed(kMsgChanged);
    return true;
}

int64_t UCustomViewSettings::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("MenuSelect")) {
        CmObject* entry = message->getObject("MenuItem");
        if (entry && entry->isTypeOf("UMenuItem", true))
            menuSelected(static_cast<UMenuItem*>(entry));
        return 1;
    }
    if (message->isId("ShowFamliyItems")) {
        const char16_t* family = message->getString16("FamilyName");
        const bool show = message->getInt("Show") == 1;
        // A message without a family name ends the loop at once and is still answered with 1.
        for (int32_t i = 0; i < items_.count() && family; ++i) {
            UCustomSettingsItem* item = itemAt(i);
            if (item->family.compare(ConstString(family)) == 0)
                setItemShown(item, show, false);
        }
        return 1;
    }
    return 0;
}

// ---- UCustomView ----

UCustomView::UCustomView(const URect& frame, const ConstString& name, UCustomViewSettings* settings, IController* host)
    : UView(frame, name), settings_(settings), state_(kStateNotLoaded)
{
    const bool vertical = settings_ && settings_->hasStyle(UCustomViewSettings::kVertical);
    arranger_.style = (vertical ? URowColumnLayout::kVertical : URowColumnLayout::kHorizontal) | URowColumnLayout::kEqualSize;
    if (!settings_)
        return;
    settings_->addRef();
    settings_->setView(this, &arranger_);
    isSettingsView_ = true;
    if (host != settings_->getDelegate())
        settings_->setDelegate(host);
    // The flag marks the view as one that takes right clicks. An enclosing custom view looks for
    // it in mouseDown and lets this view answer first.
    setFlag(kSecondaryMouseDown, !settings_->hasStyle(UCustomViewSettings::kExtended));
}

UCustomView::UCustomView(const UCustomView& other)
    : UView(other), arranger_(other.arranger_), settings_(other.settings_), state_(other.state_)
{
    // The destructor releases the settings for copies too, so each copy needs its own reference.
    // The copy's isSettingsView_ stays false, which keeps it from loading, saving or clearing the
    // view slot.
    if (settings_)
        settings_->addRef();
}

UCustomView::~UCustomView()
{
    // A family message still queued for this view must not reach it.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    if (!settings_)
        return;
    if (isSettingsView_) {
        // Saving comes before the release, which may destroy the settings.
        settings_->saveState();
        // Another view may have taken the slot since; its registration must survive the end of
        // this one.
        if (settings_->getView() == this)
            settings_->setView(nullptr, nullptr);
    }
    settings_->release();
}

bool UCustomView::attached(UView* parent)
{
    // The base runs first, so that the view is in place when rebuild asks for its window.
    const bool answer = UView::attached(parent);
    if ((state_ & kStateNotLoaded) && settings_ && isSettingsView_) {
        // The flag is cleared before the rebuild, so a nested call cannot load twice. On later
        // attachments the children and any unsaved changes stay.
        state_ &= uint16_t(~kStateNotLoaded);
        settings_->loadState();
        settings_->rebuild();
    }
    return answer;
}

bool UCustomView::removed(UView* parent)
{
    const bool answer = UView::removed(parent);
    if (settings_) {
        if (IController* host = settings_->getDelegate()) {
            FMessage message("Close State");
            host->notify(&message);
        }
    }
    return answer;
}

bool UCustomView::setChildFrame(UView* child, const URect& frame, bool redraw)
{
    const bool answer = UView::setChildFrame(child, frame, redraw);
    // A child that changed size shifts its neighbours, so the whole row is arranged again.
    arranger_.arrange(this);
    return answer;
}

int64_t UCustomView::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("ContextMenu")) {
        CmObject* menuObject = message->getObject("Menu");
        if (!settings_ || !settings_->hasStyle(UCustomViewSettings::kExtended) ||
            settings_->hasStyle(UCustomViewSettings::kNoMenu) || !menuObject || !menuObject->isTypeOf("UMenu", true))
            return 0;
        UMenu* submenu = settings_->buildMenu();
        // A menu that was not accepted still belongs to this code and must be released; an
        // accepted one is left to the outer menu.
        if (!static_cast<UMenu*>(menuObject)->addItemObject(submenu))
            submenu->release();
        return 2;
    }
    if (message->isId("UExpandViewAware"))
        return 1;
    if (message->isId("ShowFamliyItems"))
        return settings_ ? settings_->notify(message) : 0;
    return UView::notify(message);
}

bool UCustomView::mouseDown(const UPoint& point)
{
    UController* controller = UController::instance();
    // Comparing the whole button state means the right button together with another one does not
    // count.
    const bool rightAlone = controller && controller->getClickButtons() == kRightButton;
    const bool altAndCtrl = controller && (controller->getModifiers() & (kAltKey | kCtrlKey)) == (kAltKey | kCtrlKey);
    if (!settings_ || settings_->hasStyle(UCustomViewSettings::kExtended) || !rightAlone || altAndCtrl)
        return UView::mouseDown(point);
    // A menu choice can remove this view, which must last until the call returns.
    IPtr<UCustomView> self(this);
    UView* deepest = findViewAt(point, true, nullptr);
    // A child that takes right clicks gets the press first. If it declines, the search for a menu
    // goes on below.
    if (deepest && deepest != this && (deepest->getFlags() & kSecondaryMouseDown) && UView::mouseDown(point))
        return true;
    UPoint screen(point);
    localToScreen(screen);
    UPoint origin(0, 0);
    addOffsetToWindow(origin);
    for (UCustomView* inner : customViewsBelow(this)) {
        UPoint innerOrigin(0, 0);
        inner->addOffsetToWindow(innerOrigin);
        // Both origins are offsets to the window, so their difference moves the point between the
        // views. With origins (100, 50) here and (110, 50) inside, the point (15, 10) becomes (5,
        // 10).
        const UPoint innerPoint(point.x + origin.x - innerOrigin.x, point.y + origin.y - innerOrigin.y);
        if (inner->hitTest(innerPoint) && inner->getSettings()) {
            inner->getSettings()->popupMenu(screen);
            return true;
        }
    }
    settings_->popupMenu(screen);
    return true;
}

} // namespace vorn
