// UTabView, a strip of tabs across the top of the view, one per registered pane, whose active
// index is mirrored into a bound value.
#pragma once

#include "gui/view/uvaluebinding.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UValue;

// The panes only label the tabs (each tab shows its pane's name); they never become children.
// GUI thread only.
class UTabView : public UView
{
public:
    VORN_DECLARE_CMCLASS(UTabView, UView)

    enum Style : int32_t
    {
        kTabsTop = 0x1,
        kTabsBottom = 0x2,
        kHideTabs = 0x4,
        kHideFrame = 0x8,
        kSkipResize = 0x10,
        kRespectValue = 0x20,
    };
    // The extra width of a computed tab beside its widest label.
    static constexpr int32_t kTabPadding = 18;

    UTabView();
    UTabView(const URect& frame, int32_t style);
    // The same panes (a reference each), style, widths, active index and value (a reference).
    UTabView(const UTabView& other);
    UTabView& operator=(const UTabView&) = delete;

    CmObject* clone() const override { return new UTabView(*this); }
    // Follows the bound value: another index selects that tab and redraws.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // The tabs: the active one selected and bold; a label too wide is shortened, left-aligned.
    bool draw(const URect& updateRect) override;
    // A click on a tab makes it active (true); elsewhere false. A disabled value swallows it.
    bool mouseDown(const UPoint& point) override;
    // Registers a pane (taking the caller's reference); it does not become a child. Always true.
    bool addView(UView* view) override;
    // Removes a pane, handing its reference back to the caller; true.
    bool removeView(UView* view) override;
    // Takes the value's index with "respectValue", lays the tabs out and tells the first child
    // "SetActivePane" ("Index", "onAttach" 1).
    bool attached(UView* parent) override;
    // Lays the tabs out again for the new width and redraws the strip when it changed.
    bool sizeChanged(const URect& previousSize) override;

    // Stores the index (unchecked) and sets the bound value to it as a user edit; no redraw.
    virtual void setActivePane(int32_t index);
    int32_t getActivePane() const { return activePane_; }
    int32_t countPanes() const { return int32_t(panes_.size()); }
    UView* getPane(int32_t index) const;
    URect getTabRect(int32_t index) const;
    int32_t getTabWidth() const { return tabWidth_; }
    const URect& getTabBarRect() const { return tabBarRect_; }
    void setFixedTabWidth(int32_t width) { fixedTabWidth_ = width; }
    void setSkipResize(bool on) { options_ = on ? (options_ | kSkipResizeOption) : (options_ & ~kSkipResizeOption); }
    void setRespectValue(bool on) { options_ = on ? (options_ | kRespectValueOption) : (options_ & ~kRespectValueOption); }
    bool isRespectValue() const { return (options_ & kRespectValueOption) != 0; }
    // Binds the value (null unbinds); its maximum grows to the last pane's index.
    void setValue(UValue* value);
    UValue* getValue() const { return value_.get(); }

protected:
    // Releases the panes and the value.
    ~UTabView() override;
    // The tab width from the pane names (or the fixed width) and the strip across the top; only
    // while attached.
    void layoutTabs();
    void setTabBarRect(const URect& rect) { tabBarRect_ = rect; }
    int32_t getStyle() const { return style_; }

private:
    static constexpr uint16_t kSkipResizeOption = 0x1;
    static constexpr uint16_t kRespectValueOption = 0x8;

    void raiseMaximum();

    std::vector<UView*> panes_;
    int32_t style_ = 0;
    uint16_t options_ = 0;
    int32_t tabWidth_ = 0;
    int32_t fixedTabWidth_ = 0;
    URect tabBarRect_;
    int32_t activePane_ = 0;
    UValueBinding value_{static_cast<IDependent*>(this)};
    bool attachedFlag_ = true;
};

} // namespace vorn
