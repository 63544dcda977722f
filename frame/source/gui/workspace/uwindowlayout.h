// UWindowLayout, an arrangement of windows: their states, stacking order and the screen size.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <vector>

namespace vorn {

class URect;
class UWindow;
class UWindowState;

// Records the open panels and document windows through their factories and re-creates them.
// The context is handed to every factory call; the factories decide with it which windows belong
// to it (a project). GUI thread only.
class UWindowLayout : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UWindowLayout, CmObject)

    static constexpr uint16_t kCaptured = 0x02;
    static constexpr uint16_t kWorkspace = 0x04;
    static constexpr uint16_t kLocked = 0x08;

    UWindowLayout() = default;
    // Name, flags, screen size, stacking order, a copy of every state and the ID.
    UWindowLayout(const UWindowLayout& other);
    CmObject* clone() const override { return new UWindowLayout(*this); }

    // "Name", "Window States", "Z-Order", "ScreenWidth" and "ScreenHeight" (when known),
    // "Locked" (when set) and "ID"; true.
    bool store(FAttributes& attributes) const override;
    // Marks the layout captured and reads the keys back, states until one fails; true.
    bool restore(const FAttributes& attributes) override;
    // The binary form, version kBinaryVersion: name, each state as a binary attribute set,
    // stacking order, flags and screen size.
    bool writeBinary(CmStreamContext& archive) const override;
    // Reads every version (4 and above in the current form); false for more than kMaxStates states, a stacking order longer than
    // the states read, or a short or corrupt read.
    bool readBinary(CmStreamContext& archive) override;

    static constexpr int32_t kBinaryVersion = 5;
    static constexpr int32_t kMaxStates = 1000;

    // Records the open panels, then the document windows, each through the first factory that
    // owns it (others are left out), parents before the windows they own; true.
    bool capture(CmObject* context);
    // Re-creates the recorded windows through their factories (states of missing factories are
    // skipped), closes the other open windows that belong to the context, restores the stacking
    // order and scales to a smaller screen. False when not captured or while another layout is
    // applied.
    bool apply(CmObject* context);
    // The frame of the state at the index; false when there is none.
    bool getStateFrame(int32_t index, URect& frame, String& name) const;
    // Moves the window to its recorded corner times the factors and scales a resizable window's
    // size by them (products cut towards zero); nothing when the state holds no frame.
    static void scaleWindow(UWindow* window, const UWindowState& state, double xFactor, double yFactor);
    // The factors that fit a layout recorded on a larger screen to the current one; false (no
    // scaling) when the recorded size is unknown or fits.
    bool getScaleFactors(int32_t screenWidth, int32_t screenHeight, double& xFactor, double& yFactor) const;

    void setName(const ConstString& name) { name_.assign(name); }
    const String& getName() const { return name_; }
    int32_t getID() const { return id_; }
    void setID(int32_t id) { id_ = id; }
    uint16_t getFlags() const { return flags_; }
    void setFlag(uint16_t flag, bool on) { flags_ = on ? uint16_t(flags_ | flag) : uint16_t(flags_ & ~flag); }
    bool isCaptured() const { return (flags_ & kCaptured) != 0; }
    void setScreenSize(int32_t width, int32_t height);
    int32_t getScreenWidth() const { return screenWidth_; }
    int32_t getScreenHeight() const { return screenHeight_; }
    int32_t countStates() const { return int32_t(states_.size()); }
    // Null out of range; owned by the layout.
    UWindowState* getState(int32_t index) const;
    const std::vector<int32_t>& getZOrder() const { return zOrder_; }

protected:
    ~UWindowLayout() override = default;

private:
    int32_t id_ = -1;
    String name_;
    std::vector<IPtr<UWindowState>> states_;
    std::vector<int32_t> zOrder_;
    uint16_t flags_ = 0;
    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
};

} // namespace vorn
