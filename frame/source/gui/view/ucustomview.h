// UCustomSettingsItem, UCustomViewSettings and UCustomView: a panel whose items, built from skin
// templates, the user hides, shows, reorders, switches for variants and keeps as presets.
#pragma once

#include "base/fstring.h"
#include "collect/cmlinkedlist.h"
#include "gui/values/udelegatingcontroller.h"
#include "gui/values/upresetlistvalue.h"
#include "gui/view/urowcolumnlayout.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class FAttributes;
class UCustomView;
class UMenu;
class UMenuItem;
struct UKeyCode;

// One item of a custom view: the template its view is built from, with its title, condition,
// sub-controller, family and style. A plain record; GUI thread only.
class UCustomSettingsItem : public CmObject
{
public:
    VORN_DECLARE_TYPE(UCustomSettingsItem, CmObject)

    enum Style : uint16_t
    {
        kFixed = 0x1,
        kHidden = 0x2,
        kVariant = 0x8,
        kSizable = 0x10,
        kFloating = 0x20,
    };

    UCustomSettingsItem() = default;
    UCustomSettingsItem(const ConstString& name, const ConstString& title, uint16_t style);
    UCustomSettingsItem(const UCustomSettingsItem& other) = default;
    CmObject* clone() const override { return new UCustomSettingsItem(*this); }

    bool isFixed() const { return (style & kFixed) != 0; }
    bool isHidden() const { return (style & kHidden) != 0; }
    void setHidden(bool hidden) { style = hidden ? uint16_t(style | kHidden) : uint16_t(style & ~kHidden); }

    String name;
    String alternative;
    String title;
    String condition;
    String controller;
    String family;
    int16_t group = 0;
    // -1 until added, then the item's index in the list when it was added.
    int16_t initialPosition = -1;
    uint16_t style = 0;

protected:
    ~UCustomSettingsItem() override = default;
};

// The model of a custom view: its items in display order, its variants (whole alternative
// contents, at most one shown), its style and the stored arrangement. Conditions and
// sub-controllers are looked up in the host controller through the IController of the
// delegating base. GUI thread only.
class UCustomViewSettings : public UDelegatingController, public IPresetStorage
{
public:
    VORN_DECLARE_TYPE(UCustomViewSettings, CmObject)

    enum Style : uint16_t
    {
        kGrouping = 0x1,
        kReorder = 0x2,
        kSizeWindow = 0x4,
        kExtended = 0x8,
        kNoMenu = 0x10,
        kVertical = 0x20,
    };

    // Menu entry tags: items are 1 + their list position, variants kVariantTag + index, presets
    // kPresetTag + index; kDefaultTag applies the skin's own arrangement.
    static constexpr int32_t kShowAllTag = 1001;
    static constexpr int32_t kVariantTag = 1002;
    static constexpr int32_t kDefaultTag = 2001;
    static constexpr int32_t kPresetTag = 2002;
    static constexpr int32_t kMaxPresetEntries = 21;
    // Opens the setup dialog; offered when the skin has its template.
    static constexpr int32_t kSetupTag = 2023;
    // The user-defaults key of the stored arrangement, in the section named like the settings.
    static constexpr const char* kSetupKey = "Setup";

    UCustomViewSettings(const ConstString& name, const ConstString& title);
    // New settings (the caller's reference) from the skin's "customsettings" element of that
    // name, its "customitem" children as items or variants, setupComplete run; null when the
    // skin has no such element.
    static UCustomViewSettings* createFromSkin(const char* name);
    // Copies of both lists, the texts, style, current variant, view and arranger; no target.
    UCustomViewSettings(const UCustomViewSettings& other);
    UCustomViewSettings& operator=(const UCustomViewSettings&) = delete;
    CmObject* clone() const override { return new UCustomViewSettings(*this); }

    // IController through the delegating base; any other interface is the object's own.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // "MenuSelect" ("MenuItem") runs menuSelected; "ShowFamliyItems" ("FamilyName", "Show")
    // shows or hides the family's items without telling the family again. 1 for both, else 0.
    int64_t notify(FMessage* message) override;

    // The list takes over the caller's reference; addItem records the item's initial position.
    void addItem(UCustomSettingsItem* item);
    void addVariant(UCustomSettingsItem* item);
    // The first item, then the first variant, of exactly that name; null when none. Not retained.
    UCustomSettingsItem* findItem(const ConstString& name) const;

    // Called once the skin has added every item; true.
    virtual bool setupComplete() { return true; }
    // True for an empty condition, else the skin wizard's evaluation through these settings.
    virtual bool isItemAvailable(UCustomSettingsItem* item);
    // The arrangement in the user defaults; nothing for an empty name.
    virtual void loadState();
    virtual void saveState();
    // Places the shown, available items that can be built one after the other and arranges.
    virtual void layoutItems();
    // Hiding the only shown item is refused silently. With tellFamily the other custom views
    // hear of it later through posted messages. Rebuilds.
    virtual void setItemShown(UCustomSettingsItem* item, bool show, bool tellFamily);
    // A key for the item's menu entry; none here.
    virtual bool getItemShortcut(UCustomSettingsItem* item, UKeyCode& key) { return false; }
    // The item's view from its template (else its alternative) for the item's sub-controller or
    // the given one; one reference for the caller, null when neither template builds.
    virtual UView* createItemView(UCustomSettingsItem* item, IController* controller);
    // After the current variant's view was added (or could not be); nothing here.
    virtual void variantViewAdded() {}
    // "Reset State" to the target with the view and the names of the items about to be shown.
    virtual void announceReset();

    // Rebuilds the view's children from the arrangement; nothing without a view.
    void rebuild();
    // The current variant becomes -1, every item is shown, rebuild.
    void showAllItems();
    // The arrangement as attributes: per item name "Order" and "Hidden". Both answer true.
    bool storeItems(FAttributes& attributes) const;
    bool restoreItems(const FAttributes& attributes);
    // The listed items other than the anchor move in front of (behind) it in the order given.
    void moveItemsBefore(UCustomSettingsItem* anchor, const std::vector<UCustomSettingsItem*>& items);
    void moveItemsAfter(UCustomSettingsItem* anchor, const std::vector<UCustomSettingsItem*>& items);

    // The "Customize View" menu; the caller's reference.
    UMenu* buildMenu();
    // Shows the menu at the screen point; false, nothing shown, without a view or target.
    bool popupMenu(const UPoint& where);
    void menuSelected(UMenuItem* item);

    // Presets: a new FAttributes of the arrangement; applying accepts only an FAttributes.
    CmObject* createPresetObject(CmObject* context) override;
    bool applyPresetObject(CmObject* context, CmObject* object) override;

    const CmLinkedList& getItems() const { return items_; }
    const CmLinkedList& getVariants() const { return variants_; }
    const String& getName() const { return name_; }
    const String& getTitle() const { return title_; }
    uint16_t getStyle() const { return style_; }
    void setStyle(uint16_t style) { style_ = style; }
    bool hasStyle(uint16_t bits) const { return (style_ & bits) != 0; }
    int16_t getCurrentVariant() const { return currentVariant_; }
    void setCurrentVariant(int16_t variant) { currentVariant_ = variant; }
    // Set and cleared by the view; not retained.
    UCustomView* getView() const { return view_; }
    void setView(UCustomView* view, URowColumnLayout* arranger)
    {
        view_ = view;
        arranger_ = arranger;
    }

protected:
    ~UCustomViewSettings() override = default;

private:
    void moveItems(UCustomSettingsItem* anchor, const std::vector<UCustomSettingsItem*>& items, bool after);
    // Sends "ShowFamliyItems" to every custom view of every window, posted.
    void tellFamily(const String& family, bool show);
    // The item at the position, null out of range; not retained.
    UCustomSettingsItem* itemAt(int32_t index) const;
    int32_t countShown() const;

    CmLinkedList items_;
    CmLinkedList variants_;
    String name_;
    String title_;
    uint16_t style_ = 0;
    int16_t currentVariant_ = -1;
    UCustomView* view_ = nullptr;
    URowColumnLayout* arranger_ = nullptr;
};

// The view of custom view settings: lays out their items side by side (stacked when vertical),
// sized to them, and offers their menu on a right click (or in the window's context menu when
// the settings are extended). The stored arrangement is loaded when it first enters a window and
// saved when it is destroyed. GUI thread only.
class UCustomView : public UView
{
public:
    VORN_DECLARE_TYPE(UCustomView, UView)

    // The settings are retained and get this view and the host controller (retained by them).
    UCustomView(const URect& frame, const ConstString& name, UCustomViewSettings* settings, IController* host);
    // Shares the settings (retained) without becoming their view.
    UCustomView(const UCustomView& other);
    UCustomView& operator=(const UCustomView&) = delete;
    CmObject* clone() const override { return new UCustomView(*this); }

    // "ContextMenu" ("Menu"): with extended settings offering a menu, appends it as a submenu
    // and answers 2. "UExpandViewAware": 1. "ShowFamliyItems" goes to the settings.
    int64_t notify(FMessage* message) override;
    // The right button alone (not with Alt and Ctrl) shows the menu of the innermost custom
    // view under the point, unless a child taking right clicks handles it.
    bool mouseDown(const UPoint& point) override;
    bool setChildFrame(UView* child, const URect& frame, bool redraw) override;
    // Sends "Close State" to the host controller.
    bool removed(UView* parent) override;
    // The first time: loads the stored arrangement and builds the children.
    bool attached(UView* parent) override;

    UCustomViewSettings* getSettings() const { return settings_; }
    URowColumnLayout& getArranger() { return arranger_; }

protected:
    // Saves the arrangement and detaches from the settings.
    ~UCustomView() override;

private:
    static constexpr uint16_t kStateNotLoaded = 0x1;

    URowColumnLayout arranger_;
    UCustomViewSettings* settings_ = nullptr;
    uint16_t state_ = 0;
    // False for a copy, which does not own the settings' view slot.
    bool isSettingsView_ = false;
};

} // namespace vorn
