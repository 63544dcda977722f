// UScrollDisplay, a text shown as a running line that moves left on a timer and wraps around
// seamlessly, and UScrollDisplayDef and UBitmapScrollDisplayDef, the factories of the two text
// items it scrolls.
#pragma once

#include "gui/controls/ucontrol.h"

#include <cstdint>

namespace vorn {

class UBitmapFont;
class UFont;
class UColor;
class UIntValue;
class UScrollView;
class UTimer;

// Makes and measures the items of a scroll display: transparent, untitled text displays of the
// display's value. GUI thread only.
class UScrollDisplayDef : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UScrollDisplayDef, CmObject)

    UScrollDisplayDef() = default;
    UScrollDisplayDef(const UScrollDisplayDef&) = default;

    CmObject* clone() const override { return new UScrollDisplayDef(*this); }

    // A new item (the caller owns the reference) showing the value; null when out of memory.
    virtual UView* createItem(const URect& frame, UValue* value);
    // The width of a text display item's text in its font; 0 for any other view.
    virtual int32_t measureItem(UView* item);

protected:
    ~UScrollDisplayDef() override = default;
};

// Makes the items as bitmap text displays of one bitmap font and measures them in it. GUI
// thread only.
class UBitmapScrollDisplayDef : public UScrollDisplayDef
{
public:
    VORN_DECLARE_CMCLASS(UBitmapScrollDisplayDef, UScrollDisplayDef)

    UBitmapScrollDisplayDef() = default;
    // Keeps a reference to the font (null allowed: the items then draw nothing).
    explicit UBitmapScrollDisplayDef(UBitmapFont* font);
    // Shares the font, with a reference of its own.
    UBitmapScrollDisplayDef(const UBitmapScrollDisplayDef& other);
    UBitmapScrollDisplayDef& operator=(const UBitmapScrollDisplayDef&) = delete;

    CmObject* clone() const override { return new UBitmapScrollDisplayDef(*this); }

    UView* createItem(const URect& frame, UValue* value) override;
    // The width of a bitmap text display item's display text in the font; 0 for any other view.
    int32_t measureItem(UView* item) override;

    UBitmapFont* getFont() const { return font_; }

protected:
    ~UBitmapScrollDisplayDef() override;

private:
    UBitmapFont* font_ = nullptr;
};

// The value is the text (a UStringValue of its own when none is given). The mode value selects
// how the line runs: without "scroll-via-modeval" 0 runs one pass per start and anything else
// runs fast and on; with it 0 stops and anything else runs. GUI thread only.
class UScrollDisplay : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UScrollDisplay, UControl)

    enum Style : uint32_t
    {
        kClickThrough = 0x1,
        kNoDrag = 0x2,
        kScrollViaModeValue = 0x4,
        kScrollOnHover = 0x8,
        kOnlyIfHidden = 0x10,
    };
    enum Mode : int32_t
    {
        kStopped = -1,
        kNormal = 0,
        kFast = 1,
    };

    static constexpr int32_t kDefaultDistance = 10;
    static constexpr int32_t kDefaultStep = 1;
    static constexpr int32_t kDefaultRate = 40;

    // value, factory and mode value may be null (a new UStringValue, UScrollDisplayDef and
    // UIntValue 0..1 are made); the display holds references of its own to those given. The
    // scroller gets scrollerFlags plus its transparent, repaint-on-scroll bits.
    UScrollDisplay(const URect& frame, UValue* value, int32_t scrollerFlags, UScrollDisplayDef* factory,
                   UValue* modeValue, const ConstString& title, uint32_t style);
    // Copies the settings and shares the value, mode value and factory; the copy has items and
    // a scroller of its own and does not run until it is shown.
    UScrollDisplay(const UScrollDisplay& other);
    UScrollDisplay& operator=(const UScrollDisplay&) = delete;

    CmObject* clone() const override { return new UScrollDisplay(*this); }

    // "Timer" moves the line one tick; the rest go to the control.
    int64_t notify(FMessage* message) override;
    // Changes of the text (message 1) lay the items out again and restart; changes of the mode
    // value start or stop the line by its mode.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Clicks toggle the movement; a drag moves the line by hand.
    bool mouseDown(const UPoint& point) override;
    bool sizeChanged(const URect& previousSize) override;
    // A display comes to run when it is shown, and stops when it is taken out.
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    // Starts or stops the timer; only a shown display runs.
    void setRunning(bool on);
    // The colour of the scroller and of the text items.
    void setItemColor(const UColor& colour);
    void setItemFont(const UFont& font);
    void setStepping(int32_t step, int32_t distance);
    // A rate of 1 or more milliseconds per tick; a running line takes it at once.
    void setRate(int32_t rate);

    bool isRunning() const { return running_; }
    bool needsScrolling() const { return needsScrolling_; }
    int32_t getMode() const;
    int32_t getStep() const { return step_; }
    int32_t getDistance() const { return distance_; }
    int32_t getRate() const { return rate_; }
    int32_t getPosition() const;
    UTimer* getTimer() const { return timer_; }
    UScrollView* getScroller() const { return scroller_; }
    UView* getItem(int32_t index) const { return index == 0 ? item1_ : index == 1 ? item2_ : nullptr; }
    UValue* getModeValue() const { return modeValue_; }
    UScrollDisplayDef* getFactory() const { return factory_; }

protected:
    ~UScrollDisplay() override;

private:
    void build(int32_t scrollerFlags);
    void layout();
    void tick();
    void setPosition(int32_t position);
    // The position where the line stands one distance past the end of the first item.
    void moveToFastStart();
    void followModeValue();
    void deleteTimer();
    void trackDrag(const UPoint& start);
    int32_t wrapEdge() const;

    int32_t distance_ = kDefaultDistance;
    int32_t step_ = kDefaultStep;
    int32_t rate_ = kDefaultRate;
    int32_t scrollerFlags_ = 0;
    bool running_ = false;
    bool needsScrolling_ = false;
    UValue* modeValue_ = nullptr;
    UScrollView* scroller_ = nullptr;
    UIntValue* position_ = nullptr;
    UView* item1_ = nullptr;
    UView* item2_ = nullptr;
    UTimer* timer_ = nullptr;
    UScrollDisplayDef* factory_ = nullptr;
};

} // namespace vorn
