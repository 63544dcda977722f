// FProgressHook: the progress report of long file, archive and stream operations; the user
// interface's FProgressHook shows it on values and dialogs.
#pragma once

#include <cstdint>

namespace vorn {

// A plain polymorphic class, not reference counted: whoever creates a hook deletes it. Used on
// the thread that does the work. This base keeps the nesting depth, the cancel flag, the
// indeterminate state and the scale; its value and text operations do nothing and getValue
// answers 0.
class FProgressHook
{
public:
    FProgressHook() = default;
    FProgressHook(const FProgressHook&) = delete;
    FProgressHook& operator=(const FProgressHook&) = delete;
    virtual ~FProgressHook() = default;

    // True between the outermost begin and its end; false also when end came too often.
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
    // The value plus delta.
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

    // The smallest power of ten that brings total into the 32-bit range (1 when it fits), at most
    // 10^9.
    static int32_t scaleFor(int64_t total);

protected:
    int32_t getDepth() const { return depth_; }

private:
    bool* cancelFlag_ = nullptr;
    int32_t depth_ = 0;
    int32_t scale_ = 1;
    bool indeterminate_ = false;
};

} // namespace vorn
