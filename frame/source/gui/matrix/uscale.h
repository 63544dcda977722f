// UScale, which maps an axis of steps (rows, lanes, columns) to pixel positions with an optional
// zoom, and UZoomValue, the integer value whose position maps quadratically to a zoom factor.
#pragma once

#include "gui/values/unumericvalue.h"

#include <cstdint>
#include <vector>

namespace vorn {

// Positions 0..10000 map to minZoom + (maxZoom - minZoom) * t * t with t = position / 10000.
// GUI thread.
class UZoomValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(UZoomValue, UIntValue)

    static constexpr int32_t kMaxPosition = 10000;

    explicit UZoomValue(double minZoom = 0.0, int32_t maxZoom = 1);
    UZoomValue(const UZoomValue& other) = default;
    CmObject* clone() const override { return new UZoomValue(*this); }

    using UIntValue::setInt;
    // Constrains the position; a new one sets the zoom and reports message 1.
    void setInt(int32_t position) override;
    // Clamps the zoom into the range (a NaN is ignored); a new one sets the position and reports
    // message 1, and with edit is also reported to the controller as a user edit.
    void setZoom(double zoom, bool edit);
    double getZoom() const { return zoom_; }
    // Ignored unless min < max; the current zoom is then clamped into the new range.
    void setZoomRange(double minZoom, double maxZoom, bool edit);
    double getMinZoom() const { return minZoom_; }
    double getMaxZoom() const { return maxZoom_; }

private:
    void applyZoom(double zoom, bool edit);

    double zoom_ = 1.0;
    double minZoom_;
    double maxZoom_;
};

// Steps of individual sizes followed by an unlimited run of default-sized steps. Positions, sizes
// and indexes beyond the 32-bit range are held at its ends. Change messages are 1; kZoomChanged
// is set while a zoom change is being reported. GUI thread.
class UScale : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UScale, CmObject)

    enum Flags : int16_t
    {
        kZoomed = 2,
        kZoomChanged = 4,
        kEndsValid = 8,
    };

    UScale(double zoom = 1.0, double minZoom = 0.0, double maxZoom = 1.0);
    // Copies the steps, the default size, the listener and the flags; shares the zoom value.
    UScale(const UScale& other);
    UScale& operator=(const UScale&) = delete;
    CmObject* clone() const override { return new UScale(*this); }

    virtual void setZoom(double zoom);
    virtual double getZoom() const;
    // Owned by the scale; no reference added.
    virtual UZoomValue* getZoomValue() const { return zoomValue_; }
    virtual void setZoomRange(double minZoom, double maxZoom);
    virtual double getMaxZoom() const;
    virtual double getMinZoom() const;
    virtual int32_t countSteps() const { return int32_t(steps_.size()); }
    // Keep it positive: positions past the last step divide by it.
    virtual void setDefaultStepSize(int32_t size);
    // Times the zoom with kZoomed.
    virtual int32_t getDefaultStepSize() const;
    // Answers the new count.
    virtual int32_t addStep(int32_t size);
    // Removes the step at index n - 1; nothing out of range. Reports no change.
    virtual void removeStep(int32_t n);
    virtual void removeAllSteps();
    // 0 out of range.
    virtual int32_t getStepSize(int32_t index) const;
    // The position where the step begins; always true.
    virtual bool getStepPosition(int32_t index, int32_t& out) const;
    // The step at the position; false (the index then counted in default steps) at or past the
    // end of the individual steps.
    virtual bool getStepAt(int32_t position, int32_t& index) const;
    virtual int32_t unscale(double value) const;
    virtual int32_t unscale(int32_t value) const;
    virtual int32_t scale(double value) const;
    virtual int32_t scale(int32_t value) const;

    // The object that receives the zoom value's begin and end of edit; not retained.
    void setListener(CmObject* listener) { listener_ = listener; }
    bool isZoomed() const { return (flags_ & kZoomed) != 0; }
    void setZoomed(bool on);
    int16_t getFlags() const { return flags_; }
    // The zoom value's flag 0x10000.
    bool getZoomValueFlag() const;
    void setZoomValueFlag(bool on);

    bool isEqual(const CmObject* other) const override;
    void onChanged(CmObject* changedObject, int32_t message) override;
    void updateDone(int32_t message) override;
    int64_t notify(FMessage* message) override;

protected:
    ~UScale() override;

private:
    struct Step
    {
        int32_t size;
        mutable int32_t end;
    };

    void computeEnds() const;
    double zoomFactor() const;

    std::vector<Step> steps_;
    bool notifyChanges_ = false;
    int32_t defaultStepSize_ = 20;
    UZoomValue* zoomValue_;
    CmObject* listener_ = nullptr;
    mutable int16_t flags_ = 0;
};

} // namespace vorn
