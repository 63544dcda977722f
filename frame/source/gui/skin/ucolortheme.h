// Colour themes: named lists of colour items that recolour the default scheme and the theme
// bitmaps of a skin, their process-wide manager, and the bitmap that tints a grey source.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/graphics/udelegatedbitmap.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FAttributes;
class FMessage;
class FPresetList;
class IPresetStorage;
class UColor;
class UColorThemePanel;
class UDIBitmap;
class UMenu;

// One colour of a theme, its channels nominally 0 to 1.
class UColorThemeItem : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UColorThemeItem, CmObject)

    explicit UColorThemeItem(const ConstString& name = ConstString());

    const String& getName() const { return name_; }
    void setName(const ConstString& name) { name_.assign(name); }
    // Each channel's high byte is the integer part of the channel clamped to 0..1 (not a number
    // as 0) times 255.
    void getColor(UColor& out) const;
    // Each channel becomes its high byte / 255.
    void setColor(const UColor& colour);
    float getRed() const { return red_; }
    float getGreen() const { return green_; }
    float getBlue() const { return blue_; }
    void setChannels(float red, float green, float blue);

    // "red", "green" and "blue"; on reading, a missing name leaves its channel.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

private:
    String name_;
    float red_ = 0.f;
    float green_ = 0.f;
    float blue_ = 0.f;
};

// A named list of items in the order they were added. GUI thread only.
class UColorTheme : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UColorTheme, CmObject)

    explicit UColorTheme(const ConstString& name = ConstString());
    UColorTheme(const UColorTheme&) = delete;
    UColorTheme& operator=(const UColorTheme&) = delete;

    const String& getName() const { return name_; }
    int32_t countItems() const { return int32_t(items_.size()); }
    // No reference added; null outside the list.
    UColorThemeItem* itemAt(int32_t index) const;
    // The first item of the name (exact, case-sensitive); missing: a new black item appended
    // when create is set, else null. No reference added.
    UColorThemeItem* getItem(const ConstString& name, bool create);
    // Removes (and releases) the item; false when it is not in this theme.
    bool removeItem(UColorThemeItem* item);
    // The named item's colour; false, out unchanged, when there is none.
    bool getItemColor(UColor& out, const ConstString& name) const;
    // The named item's colour, else standard colour 0.
    UColor colorOf(const ConstString& name) const;

    // Appends one set per item to the list "Items": "id" and the item's channels.
    bool store(FAttributes& attributes) const override;
    // For each set of "Items" with a non-empty "id": that item (made when missing) restored from
    // it. Items the tree does not mention keep their colours; none is removed. True.
    bool restore(const FAttributes& attributes) override;

    // The theme under "State" of its settings section; a theme without items removes the section.
    void saveState() const;
    // Restores from the settings section's "State" when there is one.
    void loadState();
    // The preset store's list named after the theme and "ColorTheme" (made when missing); not
    // retained for the caller.
    FPresetList* getPresetList() const;
    // "UColorTheme\" and the theme's name.
    String settingsSection() const;

protected:
    ~UColorTheme() override;

private:
    String name_;
    std::vector<UColorThemeItem*> items_; // one reference each
};

// Told when the current theme's colours change.
class IColorThemeDependent
{
public:
    // The item that changed, or null when the whole theme may have changed.
    virtual void themeChanged(UColorTheme* theme, UColorThemeItem* item) = 0;

protected:
    ~IColorThemeDependent() = default;
};

// The process-wide list of themes, the current one and the dependents that follow it. Made on
// first use and alive until exit. GUI thread only; not locked.
class UColorThemeManager : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UColorThemeManager, CmObject)

    static constexpr const char* kDefaultThemeName = "UColorTheme";

    static UColorThemeManager& instance();

    // The first theme of the name (exact, case-sensitive); missing: a new one when create is
    // set, else null. The manager owns its themes; no reference added.
    UColorTheme* getTheme(const ConstString& name, bool create);
    // Clears the current theme first when it is that one, closing an open editor panel.
    void removeTheme(const ConstString& name);
    // The current theme, the theme "UColorTheme" until one was selected.
    UColorTheme* getCurrentTheme();
    // Called when a skin is loaded, with its "Skin-Name": saves the current theme's state, closes
    // an open editor panel, then makes the theme of the name ("UColorTheme" for an empty one)
    // current and loads its state. Theme bitmaps read the current theme when they are made.
    void selectTheme(const ConstString& name);
    // The current theme's "scheme." colours into the default scheme, when it names any (a theme
    // without them leaves the scheme uncustomised). A skin load calls it once the skin's own
    // colours and the colour groups' shifts are in place, so that the colours the user gave the
    // scheme last over a restart. GUI thread.
    void applySchemeColors();

    static constexpr int32_t kEditThemeTag = 10000;
    // A new menu (the caller's) "Color Theme": "Edit Theme..." (kEditThemeTag), then the current
    // theme's presets tagged by their index, all targeted at the manager.
    UMenu* createMenu();
    // "MenuSelect": kEditThemeTag opens the editor, another tag loads that preset of the current
    // theme into it (then applied); always 1. Other messages 0.
    int64_t notify(FMessage* message) override;
    // Activates the open editor panel, or makes one and shows it; false when none can be shown.
    bool openEditor();
    // The editor panel while it is open, else null; not retained for the caller.
    UColorThemePanel* getOpenEditor() const;
    // The preset store's maker and applier of theme presets (storePreset and restorePreset).
    static IPresetStorage& getPresetHandler();
    // The theme's "scheme." items into the default scheme, then every dependent in priority
    // order gets themeChanged (theme, item). A null theme means the current one.
    void applyTheme(UColorTheme* theme, UColorThemeItem* item);
    // Sorted by ascending priority, equal priorities in order of registration; a dependent
    // registered twice is kept once.
    void addDependent(IColorThemeDependent* dependent, int16_t priority);
    void removeDependent(IColorThemeDependent* dependent);
    int32_t countDependents() const { return int32_t(dependents_.size()); }

    // The preset store's handler pair. Store: a new attribute tree (one reference for the
    // caller) of a theme, null for anything else. Restore: a theme from an attribute tree, then
    // applied when it is the current theme; other kinds do nothing. Always true.
    static FAttributes* storePreset(CmObject* object);
    static bool restorePreset(CmObject* object, CmObject* attributes);

private:
    UColorThemeManager();
    ~UColorThemeManager() override;

    struct Registration
    {
        IColorThemeDependent* dependent;
        int16_t priority;
    };

    std::vector<UColorTheme*> themes_; // one reference each
    UColorTheme* currentTheme_ = nullptr;
    std::vector<Registration> dependents_;
    UColorThemePanel* editor_ = nullptr; // one reference, kept after it closed until the next open
};

// A skin bitmap whose pixels are a grey 32-bit source tinted with the colour of one item of the
// current theme; it follows the theme while it is registered with the manager.
class UColorThemeBitmap : public UDelegatedBitmap, public IColorThemeDependent
{
public:
    VORN_DECLARE_CMCLASS(UColorThemeBitmap, UDelegatedBitmap)

    // Retains the source, makes the own pixels of its size, registers with the manager and
    // colours itself from the current theme's item (made when missing). A source that is not a
    // 32-bit bitmap with pixels gives an empty bitmap.
    UColorThemeBitmap(UDIBitmap* source, const ConstString& itemName);
    // Shares the source and the item name; not registered with the manager.
    UColorThemeBitmap(const UColorThemeBitmap& other);

    CmObject* clone() const override { return new UColorThemeBitmap(*this); }

    void themeChanged(UColorTheme* theme, UColorThemeItem* item) override;

    const String& getItemName() const { return itemName_; }
    UDIBitmap* getSource() const { return source_; }
    // Recolours the own pixels: grey = (R + G + B) / 765, each channel the grey times the item's,
    // clamped to 0..1 (not a number as 0), times 255; alpha copied.
    void recolor(const UColorThemeItem& item);

protected:
    ~UColorThemeBitmap() override;

private:
    UDIBitmap* source_ = nullptr;
    String itemName_;
    bool registered_ = false;
};

} // namespace vorn
