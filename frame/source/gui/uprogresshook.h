// UProgressHook: the object through which a long operation reports its progress and learns
// whether the user cancelled it.
#pragma once

#include <cstdint>

namespace vorn {

// A plain polymorphic class, not reference counted: whoever creates a hook deletes it. Used on
// the thread that does the work. This base shows nothing: a hook that displays progress
// overrides the value and text operations (the base ones act on no target and answer 0).
class UProgressHook
{
public:
    UProgressHook() = default;
    UProgressHook(const UProgressHook&) = delete;
    UProgressHook& operator=(const UProgressHook&) = delete;
    virtual ~UProgressHook() = default;

    // True between the outermost begin and its end.
    virtual bool isActive() const { return depth_ > 0; }
    // The byte behind the cancel flag; false when no flag is set.
    virtual bool isCanceled() const { return cancelFlag_ && *cancelFlag_; }
    virtual void begin() { ++depth_; }
    virtual void end() { --depth_; }
    virtual void setText(const char16_t* text) {}
    // The flag is the caller's and must outlive its registration; null unregisters it.
    virtual void setCancelFlag(bool* flag) { cancelFlag_ = flag; }
    virtual bool* getCancelFlag() const { return cancelFlag_; }
    virtual void setMin(int32_t minimum) {}
    virtual void setMax(int32_t maximum) {}
    virtual void setValue(int32_t value) {}
    virtual int32_t getValue() const { return 0; }
    virtual void advance(int32_t delta) {}
    virtual void setIndeterminate(bool state) { indeterminate_ = state; }
    virtual bool isIndeterminate() const { return indeterminate_; }
    // The divisor by which the caller brought a 64-bit amount into the 32-bit range; 1 at first.
    virtual int32_t getScale() const { return scale_; }

    void setScale(int32_t scale) { scale_ = scale; }
    // Sets the registered flag (for a window's own cancel button); nothing without a flag.
    void cancel()
    {
        if (cancelFlag_)
            *cancelFlag_ = true;
    }

private:
    bool indeterminate_ = false;
    bool* cancelFlag_ = nullptr;
    int32_t depth_ = 0;
    int32_t scale_ = 1;
};

} // namespace vorn
