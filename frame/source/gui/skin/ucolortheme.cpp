// Colour themes: items, themes with their settings and presets, the manager and theme bitmaps.
#include "gui/skin/ucolortheme.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslatedstring.h"
#include "gui/app/udesktop.h"
#include "gui/controls/ucolorthemepanel.h"
#include "gui/menus/umenu.h"
#include "gui/values/upresetlistvalue.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/udibitmap.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "storage/fdefaultpool.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"

#include <algorithm>
#include <climits>
#include <new>

namespace vorn {

// Keeps named sets of colours, stores them in the settings and in presets, and spreads changes to
// the scheme and to registered dependents. The manager owns the themes and picks the current one,
// and each theme owns its items, which are created when first asked for by name. Editing a colour
// or restoring a theme changes the data alone; applyTheme is what makes it visible, first in the
// default scheme and then in the dependents by priority. Theme bitmaps are such dependents and
// repaint their own pixels from an untouched source. The lists and the current theme are shared
// state without a lock.
MetaClass UColorThemeItem::metaClass("UColorThemeItem", nullptr, nullptr, &CmObject::metaClass);
MetaClass UColorTheme::metaClass("UColorTheme", nullptr, nullptr, &CmObject::metaClass);
MetaClass UColorThemeManager::metaClass("UColorThemeManager", nullptr, nullptr, &CmObject::metaClass);
MetaClass UColorThemeBitmap::metaClass("UColorThemeBitmap", nullptr, nullptr, &UDelegatedBitmap::metaClass);

namespace {

constexpr const char* kItemsKey = "Items";
constexpr const char* kIdKey = "id";
constexpr const char* kStateKey = "State";

// The value held to 0..1. Not a number (a damaged settings or preset file may hold one, and
// an endless channel times a black pixel makes one) counts as 0.
float unitOf(float value)
{
    // The comparison comes first because it is false for not a number, which std::min would let
    // through. An endless value becomes 1.
    return value > 0.f ? std::min(value, 1.f) : 0.f;
}

uint16_t channelOf(float value)
{
    // The 8-bit level goes into the high byte: 1.0 gives 0xFF00, and 0.5 gives 127.5, truncated to
    // 127, hence 0x7F00.
    return uint16_t(uint16_t(unitOf(value) * 255.f) << 8);
}

float fractionOf(uint16_t channel)
{
    // Reads the high byte alone, so the low byte of a 16-bit channel is lost: 0x7FFF and 0x7F00
    // both give 127 / 255.
    return float(channel >> 8) / 255.f;
}

uint8_t tinted(float grey, float channel)
{
    // The product is limited, not the channel, so a channel above 1 brightens: grey 0.25 with
    // channel 2.0 gives 127.
    return uint8_t(unitOf(grey * channel) * 255.f);
}

// The first entry of the name (exact, case-sensitive), else a new one of that name appended when
// create is set; no reference added.
template <class T>
T* findOrAppend(std::vector<T*>& list, const ConstString& name, bool create)
{
    for (T* entry : list)
        if (entry->getName() == name)
            return entry;
    if (!create)
        return nullptr;
    // The new object's first reference belongs to the list, whose owner releases it. The result is
    // null when memory runs out, even with create set.
    T* entry = new (std::nothrow) T(name);
    if (entry)
        list.push_back(entry);
    return entry;
}

// Saves the current theme whenever the settings are written.
void saveCurrentTheme()
{
    UColorThemeManager::instance().getCurrentTheme()->saveState();
}

// From the start, so that settings saved before any skin asked for a theme include it.
[[maybe_unused]] const bool kThemeSaveRegistered = [] {
    // Registration runs during static initialisation; the returned true merely gives the constant
    // a value.
    FDefaultPool::addBeforeSaveCallback(&saveCurrentTheme);
    return true;
}();

} // namespace

// ---- UColorThemeItem

UColorThemeItem::UColorThemeItem(const ConstString& name) : name_(name) {}

void UColorThemeItem::getColor(UColor& out) const
{
    out.red = channelOf(red_);
    out.green = channelOf(green_);
    out.blue = channelOf(blue_);
}

void UColorThemeItem::setColor(const UColor& colour)
{
    setChannels(fractionOf(colour.red), fractionOf(colour.green), fractionOf(colour.blue));
}

// Stores the fractions as given, outside 0..1 too. They are limited where a colour is made from
// them, in getColor and tinted.
void UColorThemeItem::setChannels(float red, float green, float blue)
{
    red_ = red;
    green_ = green;
    blue_ = blue;
}

bool UColorThemeItem::store(FAttributes& attributes) const
{
    return attributes.setFloat("red", red_) && attributes.setFloat("green", green_) &&
           attributes.setFloat("blue", blue_);
}

bool UColorThemeItem::restore(const FAttributes& attributes)
{
    attributes.getFloat("red", red_);
    attributes.getFloat("green", green_);
    attributes.getFloat("blue", blue_);
    return true;
}

// ---- UColorTheme

UColorTheme::UColorTheme(const ConstString& name) : name_(name) {}

UColorTheme::~UColorTheme()
{
    for (UColorThemeItem* item : items_)
        item->release();
}

UColorThemeItem* UColorTheme::itemAt(int32_t index) const
{
    return index >= 0 && index < countItems() ? items_[size_t(index)] : nullptr;
}

UColorThemeItem* UColorTheme::getItem(const ConstString& name, bool create)
{
    return findOrAppend(items_, name, create);
}

// The list's reference goes with the entry, so a caller that still needs the item must hold its
// own.
bool UColorTheme::removeItem(UColorThemeItem* item)
{
    auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end())
        return false;
    items_.erase(found);
    item->release();
    return true;
}

// A missing item is not created, unlike in getItem with create set, and leaves the output colour
// untouched.
bool UColorTheme::getItemColor(UColor& out, const ConstString& name) const
{
    for (UColorThemeItem* item : items_) {
        if (item->getName() == name) {
            item->getColor(out);
            return true;
        }
    }
    return false;
}

UColor UColorTheme::colorOf(const ConstString& name) const
{
    UColor colour(int32_t(0));
    getItemColor(colour, name);
    return colour;
}

// Each item becomes one sub-set under "Items", holding its name as "id" and its three channels. A
// theme without items writes nothing, which saveState relies on to recognise an empty theme. After
// a failure the attributes may hold part of the items.
bool UColorTheme::store(FAttributes& attributes) const
{
    for (UColorThemeItem* item : items_) {
        FAttributes* set = new (std::nothrow) FAttributes;
        if (!set)
            return false;
        set->setString(kIdKey, item->getName(), true);
        item->store(*set);
        if (!attributes.addSubAttributes(kItemsKey, set))
            return false;
    }
    return true;
}

bool UColorTheme::restore(const FAttributes& attributes)
{
    // Walking the list moves its read position, which a const set cannot; a set sharing the
    // same values walks it from the start.
    IPtr<FAttributes> reader = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    if (!reader || !reader->restore(attributes))
        return true;
    reader->resetList(kItemsKey);
    // Merges into the theme: items named in the attributes are created or overwritten, and items
    // not named there keep their colours. Sets without an id are skipped, and each set handed out
    // is released here.
    while (FAttributes* set = reader->getNextSubAttributes(kItemsKey)) {
        String id;
        if (set->getString(kIdKey, id) && !id.isEmpty())
            if (UColorThemeItem* item = getItem(id, true))
                item->restore(*set);
        set->release();
    }
    return true;
}

String UColorTheme::settingsSection() const
{
    // A theme named "Dark" gets the section "UColorTheme\Dark".
    String section("UColorTheme\\");
    section.append(name_);
    return section;
}

void UColorTheme::saveState() const
{
    const String section = settingsSection();
    FDefaultPool& pool = FDefaultPool::instance();
    FAttributes* tree = new (std::nothrow) FAttributes;
    if (!tree)
        return;
    store(*tree);
    // An empty theme removes its section, so that items saved earlier do not come back with the
    // next loadState.
    if (tree->countAttributes() == 0) {
        tree->release();
        pool.removeSection(section.text8(), 0);
        return;
    }
    // With a section the tree is handed over to the defaults; without one it is still owned here
    // and must be released.
    if (FDefaults* defaults = pool.getSection(section.text8(), 0, true))
        defaults->setObject(kStateKey, tree);
    else
        tree->release();
}

void UColorTheme::loadState()
{
    // A theme that has no saved section keeps the colours it has.
    FDefaults* defaults = FDefaultPool::instance().getSection(settingsSection().text8(), 0, false);
    if (!defaults)
        return;
    if (CmObject* state = defaults->getObject(kStateKey, "FAttributes"))
        restore(*static_cast<FAttributes*>(state));
}

FPresetList* UColorTheme::getPresetList() const
{
    FPresetPool* pool = FPresetPool::instance();
    if (!pool)
        return nullptr;
    // The list is found by the theme's name followed by "ColorTheme", so each theme name has
    // presets of its own: "Dark" uses "DarkColorTheme".
    String id(name_);
    id.append(ConstString("ColorTheme"));
    return pool->getMemoryList(id.text16(), false);
}

// ---- UColorThemeManager

UColorThemeManager& UColorThemeManager::instance()
{
    // Held through a pointer, so no destructor runs at exit and bitmaps destroyed late can still
    // unregister.
    static UColorThemeManager* manager = new UColorThemeManager;
    return *manager;
}

UColorThemeManager::UColorThemeManager() = default;

UColorThemeManager::~UColorThemeManager()
{
    if (editor_)
        editor_->release();
    for (UColorTheme* theme : themes_)
        theme->release();
}

UColorTheme* UColorThemeManager::getTheme(const ConstString& name, bool create)
{
    return findOrAppend(themes_, name, create);
}

void UColorThemeManager::removeTheme(const ConstString& name)
{
    auto found = std::find_if(themes_.begin(), themes_.end(),
                              [&](UColorTheme* theme) { return theme->getName() == name; });
    if (found == themes_.end())
        return;
    UColorTheme* theme = *found;
    if (currentTheme_ == theme) {
        // The editor shows the current theme: it must not outlive it.
        if (UColorThemePanel* open = getOpenEditor())
            open->cancel();
        // The next getCurrentTheme falls back to the default theme, creating it if it was the one
        // removed.
        currentTheme_ = nullptr;
    }
    themes_.erase(found);
    theme->release();
}

// Falls back to the default theme without loading its saved state; selectTheme is the path that
// loads it.
UColorTheme* UColorThemeManager::getCurrentTheme()
{
    if (!currentTheme_)
        currentTheme_ = getTheme(kDefaultThemeName, true);
    return currentTheme_;
}

// The outgoing theme is saved before the switch, because its colours are otherwise written only
// when the settings are. Dependents are not told here; that takes a call of applyTheme.
void UColorThemeManager::selectTheme(const ConstString& name)
{
    if (currentTheme_)
        currentTheme_->saveState();
    if (UColorThemePanel* open = getOpenEditor())
        open->cancel();
    // An empty name selects the default theme.
    currentTheme_ = getTheme(name.isEmpty() ? ConstString(kDefaultThemeName) : name, true);
    if (currentTheme_)
        currentTheme_->loadState();
}

void UColorThemeManager::applySchemeColors()
{
    UColorTheme* theme = getCurrentTheme();
    if (!theme || !UScheme::hasThemeColors(*theme))
        return;
    if (UScheme* scheme = UDelegatingScheme::getDefaultScheme())
        scheme->applyColorTheme(*theme);
}

// A null theme means the current one, and a null item tells the dependents that any colour may
// have changed. The scheme is updated before the dependents hear of it.
void UColorThemeManager::applyTheme(UColorTheme* theme, UColorThemeItem* item)
{
    if (!theme)
        theme = getCurrentTheme();
    if (!theme)
        return;
    // The wait cursor is a state, not a count: one that was already on stays on.
    UDesktop* desktop = UDesktop::instance();
    const bool waiting = desktop && desktop->isWaitCursor();
    if (desktop && !waiting)
        desktop->setWaitCursor(true);
    if (UScheme* scheme = UDelegatingScheme::getDefaultScheme())
        scheme->applyColorTheme(*theme);
    // A dependent may leave the list while it is told; the ones after it are still told once.
    const std::vector<Registration> told = dependents_;
    // Walks the copy and checks each pointer against the live list before using it. If A, B and C
    // are registered and A removes B, then B is skipped and C is still told. One added during the
    // round waits for the next.
    for (const Registration& registration : told) {
        const bool stillThere =
            std::any_of(dependents_.begin(), dependents_.end(),
                        [&](const Registration& entry) { return entry.dependent == registration.dependent; });
        if (stillThere)
            registration.dependent->themeChanged(theme, item);
    }
    if (desktop && !waiting)
        desktop->setWaitCursor(false);
}

void UColorThemeManager::addDependent(IColorThemeDependent* dependent, int16_t priority)
{
    if (!dependent)
        return;
    // Registering again changes nothing, and the first priority stays.
    for (const Registration& entry : dependents_)
        if (entry.dependent == dependent)
            return;
    // Keeps the list in rising priority, with equals in order of registration: adding 0 to 0, 0,
    // 10 inserts at position 2. No reference is taken, so a dependent must remove itself before it
    // is destroyed.
    auto at = std::upper_bound(dependents_.begin(), dependents_.end(), priority,
                               [](int16_t value, const Registration& entry) { return value < entry.priority; });
    dependents_.insert(at, Registration{dependent, priority});
}

void UColorThemeManager::removeDependent(IColorThemeDependent* dependent)
{
    std::erase_if(dependents_, [&](const Registration& entry) { return entry.dependent == dependent; });
}

// The caller owns the returned tree. Null means that the object is no theme or that memory ran
// out.
FAttributes* UColorThemeManager::storePreset(CmObject* object)
{
    if (!object || !object->isTypeOf("UColorTheme", true))
        return nullptr;
    FAttributes* tree = new (std::nothrow) FAttributes;
    if (tree)
        static_cast<UColorTheme*>(object)->store(*tree);
    return tree;
}

bool UColorThemeManager::restorePreset(CmObject* object, CmObject* attributes)
{
    if (!object || !attributes || !object->isTypeOf("UColorTheme", true) || !attributes->isTypeOf("FAttributes", true))
        return true;
    auto* theme = static_cast<UColorTheme*>(object);
    theme->restore(*static_cast<FAttributes*>(attributes));
    // Compares with the current theme directly, as getCurrentTheme could create one. Restoring
    // another theme changes its data without any repainting.
    UColorThemeManager& manager = instance();
    if (theme == manager.currentTheme_)
        manager.applyTheme(theme, nullptr);
    return true;
}

namespace {

const UTranslatedString kColorThemeTitle("Color Theme");
const UTranslatedString kEditTheme("Edit Theme...");

// Connects the preset interface to the manager's two static functions, with the theme as context.
// It has no state, so one instance serves all callers.
class ThemePresetHandler final : public IPresetStorage
{
public:
    CmObject* createPresetObject(CmObject* context) override { return UColorThemeManager::storePreset(context); }
    bool applyPresetObject(CmObject* context, CmObject* object) override
    {
        return UColorThemeManager::restorePreset(context, object);
    }
};

} // namespace

IPresetStorage& UColorThemeManager::getPresetHandler()
{
    static ThemePresetHandler handler;
    return handler;
}

// The manager is the target of the edit entry and of the presets below it, so a choice comes back
// through notify with the entry's tag. The caller receives the menu's first reference.
UMenu* UColorThemeManager::createMenu()
{
    auto* menu = new (std::nothrow) UMenu(ConstString(kColorThemeTitle.text()));
    if (!menu)
        return nullptr;
    menu->appendItem(kEditTheme.text(), kEditThemeTag, this);
    if (UColorTheme* theme = getCurrentTheme())
        UPresetListValue::buildPresetMenu(theme->getPresetList(), -1, this, menu, false);
    return menu;
}

// Returns 1 for any menu selection, even when no preset matches its tag, and 0 for other messages.
int64_t UColorThemeManager::notify(FMessage* message)
{
    if (!message || !message->isId("MenuSelect"))
        return 0;
    const int64_t tag = message->getInt("Tag");
    // Tested before the range check, so the edit tag need not lie in the range allowed for
    // presets.
    if (tag == kEditThemeTag) {
        openEditor();
        return 1;
    }
    UColorTheme* theme = getCurrentTheme();
    FPresetList* presets = theme ? theme->getPresetList() : nullptr;
    // The tag arrives as 64 bits and is narrowed below; a larger one would otherwise wrap round to
    // a different preset.
    if (!presets || tag < 0 || tag > INT32_MAX)
        return 1;
    // The menu numbers the presets as a preset value over the same list does.
    IPtr<UPresetListValue> numbering =
        IPtr<UPresetListValue>::adopt(new (std::nothrow) UPresetListValue(theme, presets, &getPresetHandler()));
    FPresetList* list = nullptr;
    int32_t index = -1;
    if (numbering && numbering->locatePreset(int32_t(tag), list, index) && list)
        if (CmObject* preset = list->getPresetObject(index))
            restorePreset(theme, preset);
    return 1;
}

UColorThemePanel* UColorThemeManager::getOpenEditor() const
{
    // The manager's reference keeps a closed panel in memory, so a pointer alone does not mean
    // that the editor is open.
    return editor_ && editor_->isOpen() ? editor_ : nullptr;
}

bool UColorThemeManager::openEditor()
{
    if (UColorThemePanel* open = getOpenEditor()) {
        open->activate();
        return true;
    }
    // This panel has been closed, and the manager's reference is the one left to give up before a
    // new panel replaces it.
    if (editor_) {
        editor_->release();
        editor_ = nullptr;
    }
    // The window's first reference is its own, given up when it is cancelled; the manager keeps
    // a second one so that it can tell whether the panel is still open.
    editor_ = new (std::nothrow) UColorThemePanel;
    if (!editor_)
        return false;
    editor_->addRef();
    editor_->center();
    if (editor_->show())
        return true;
    // Cancelling gives up the window's own reference. The manager's stays until the next
    // openEditor or its own destruction.
    editor_->cancel();
    return false;
}

// ---- UColorThemeBitmap

namespace {

// The own pixels: 32 bits of the source's size, or an empty bitmap without a usable source.
UDIBitmap* makeOwnPixels(UDIBitmap* source)
{
    // Without own pixels the bitmap still registers, but recolor returns at once.
    if (!source || source->getBitsPerPixel() != 32 || !source->hasPixels())
        return nullptr;
    return new (std::nothrow) UDIBitmap(Point(source->getWidth(), source->getHeight()), 32);
}

} // namespace

UColorThemeBitmap::UColorThemeBitmap(UDIBitmap* source, const ConstString& itemName)
    : UDelegatedBitmap(nullptr), source_(source), itemName_(itemName)
{
    if (source_)
        source_->addRef();
    delegate_ = makeOwnPixels(source_);
    UColorThemeManager& manager = UColorThemeManager::instance();
    manager.addDependent(this, 0);
    registered_ = true;
    // Registering brings no call by itself, so the first colouring is done here. The item is
    // created if the theme lacks it.
    if (UColorTheme* theme = manager.getCurrentTheme())
        if (UColorThemeItem* item = theme->getItem(itemName_, true))
            recolor(*item);
}

// The copy shares the source but does not register, so later theme changes do not reach it.
UColorThemeBitmap::UColorThemeBitmap(const UColorThemeBitmap& other)
    : UDelegatedBitmap(other), IColorThemeDependent(), source_(other.source_), itemName_(other.itemName_)
{
    if (source_)
        source_->addRef();
}

UColorThemeBitmap::~UColorThemeBitmap()
{
    if (registered_)
        UColorThemeManager::instance().removeDependent(this);
    if (source_)
        source_->release();
}

void UColorThemeBitmap::themeChanged(UColorTheme* theme, UColorThemeItem* item)
{
    // A change of one named item concerns just the bitmaps of that name. With no item given, the
    // bitmap looks up its own in the theme.
    if (item && !(item->getName() == itemName_))
        return;
    if (!item && theme)
        item = theme->getItem(itemName_, true);
    if (item)
        recolor(*item);
}

void UColorThemeBitmap::recolor(const UColorThemeItem& item)
{
    auto* own = static_cast<UDIBitmap*>(delegate_);
    // The loops below use one pair of coordinates for both bitmaps, so their sizes must agree.
    if (!own || !source_ || !own->hasPixels() || source_->getWidth() != own->getWidth() ||
        source_->getHeight() != own->getHeight())
        return;
    const int32_t width = own->getWidth();
    const int32_t height = own->getHeight();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            // Reads from the source and not from the own pixels, so repeated theme changes do not
            // tint an already tinted picture.
            if (!source_->getPixel(Point(x, y), pixel))
                continue;
            const uint32_t blue = pixel & 0xFF;
            const uint32_t green = (pixel >> 8) & 0xFF;
            const uint32_t red = (pixel >> 16) & 0xFF;
            const uint32_t alpha = pixel >> 24;
            // The mean brightness as 0..1, 765 being 3 * 255. White gives 1 and takes the item's
            // full colour; black stays black.
            const float grey = float(red + green + blue) / 765.f;
            // Alpha is carried over unchanged. Pixel 0x80FF8000 has grey 383 / 765, about 0.501;
            // with item channels 1.0, 0.5 and 0 it becomes 127, 63 and 0, hence 0x807F3F00.
            const uint32_t result = (alpha << 24) | (uint32_t(tinted(grey, item.getRed())) << 16) |
                                    (uint32_t(tinted(grey, item.getGreen())) << 8) | tinted(grey, item.getBlue());
            own->setPixel(Point(x, y), result);
        }
    }
}

} // namespace vorn
