// UValueProxy: a value that stands for another value, its target, which can be exchanged while
// controls stay bound to the proxy.
#pragma once

#include "gui/values/uvalue.h"

namespace vorn {

class IValue2;

// {24D943E2-1450-4302-9D43-C3130C41CC2A}: a proxy's target set and read by components through
// interfaces. GUI thread only.
class IValueProxy : public FUnknown
{
public:
    static const FUID& iid();

    // Any interface of a UValue; an interface of another object counts as null. 0.
    virtual tresult setTarget(FUnknown* value) = 0;
    // The target's IValue2 with one reference for the caller; null without target.
    virtual IValue2* getTarget() = 0;
    // The same for the value at the end of nested proxies.
    virtual IValue2* getFinalTarget() = 0;
};

// The integer, float, normalized and text operations, the range, the default and the enabled
// state go to the target; without a target the getters answer the proxy's own state and the
// setters do nothing. The target's change reports reach the proxy's dependents at once; when the
// target is destroyed the proxy is left without one. The proxy holds one reference to the target
// and is its dependent. GUI thread only, except setTarget, which another thread may call while
// the GUI thread leaves the proxy alone.
class UValueProxy : public UValue
{
public:
    VORN_DECLARE_CMCLASS(UValueProxy, UValue)

    // target may be null. The tag starts at -1.
    explicit UValueProxy(UValue* target = nullptr);
    // The same target.
    UValueProxy(const UValueProxy& other);

    CmObject* clone() const override { return new UValueProxy(*this); }

    // A different target (null allowed) replaces the old one; the proxy takes the new target's
    // controller and tag and reports a change (at once on the GUI thread, else deferred to it).
    // The same target only takes a changed controller or tag (with a report). A target that is
    // this proxy, or leads back to it through nested proxies, is refused (nothing changes).
    virtual void setTarget(UValue* target);
    // Not referenced for the caller; null without target.
    UValue* getTarget() const { return target_; }
    // Through nested proxies to the value at the end; null without target.
    UValue* getFinalTarget() const;
    // The value this proxy stands for (the target), as the meters ask it.
    UValue* getProxiedValue() const { return target_; }
    // The proxy and the target (when there is one) take the controller and tag; then the proxy
    // reports a change.
    virtual void setControllerForBoth(CmObject* controller, int32_t tag);

    // Reports of the target: message 2 drops it, every other message reaches the dependents.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // IValueProxy besides the value's own interfaces; an interface neither knows is asked of the
    // target.
    tresult queryInterface(const uint8_t* iid, void** obj) override;

    int32_t getInt() override;
    int32_t getMin() override;
    int32_t getMax() override;
    void setInt(int32_t value) override;
    void setMin(int32_t value) override;
    void setMax(int32_t value) override;
    int32_t constrain(int32_t value) override;
    float getFloat() override;
    float getMinFloat() override;
    float getMaxFloat() override;
    void setFloat(float value, bool asEdit) override;
    float getNormalized() override;
    void setNormalized(float x) override;
    void setNormalized(float x, bool asEdit) override;
    void setInt(int32_t value, bool asEdit) override;
    void editInt(int32_t value) override;
    void increment() override;
    void decrement() override;
    bool getDefault(int32_t& value) override;
    bool isEnabled() override;
    void toString(String& out) override;
    void setString(const char16_t* text, bool tellController) override;
    // The tag, the change reports switched on or off and immediate reports go to the proxy and
    // to the target.
    void setTag(int32_t tag) override;
    void setNotify(bool notify) override;
    void setImmediate(bool immediate) override;

protected:
    // Leaves the target.
    ~UValueProxy() override;

    // Exchanges the target alone: the old one loses the proxy as dependent and its reference,
    // the new one gains both. No binding changes and no report.
    void replaceTarget(UValue* target);
    // Forgets a target that is being destroyed (no release, nothing told).
    void forgetDyingTarget();
    // Whether the target is this proxy or leads back to it.
    bool wouldCycle(UValue* target) const;

private:
    // The proxy's IValueProxy, counted with the proxy.
    class ProxyFace : public IValueProxy
    {
    public:
        explicit ProxyFace(UValueProxy& proxy) : proxy_(proxy) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return proxy_.queryInterface(iid, obj); }
        uint32_t addRef() override { return proxy_.addRef(); }
        uint32_t release() override { return proxy_.release(); }
        tresult setTarget(FUnknown* value) override;
        IValue2* getTarget() override;
        IValue2* getFinalTarget() override;

    private:
        UValueProxy& proxy_;
    };

    // The report of a new target or binding: at once on the GUI thread (or while there is no
    // controller); from another thread through the value's own reporting, which leaves it to the
    // GUI thread's idle delivery unless the proxy reports immediately.
    void reportTargetChange();
    // After an edit forwarded to a target that has no controller, the proxy's own controller (an
    // alias's, typically) hears of it through the proxy's edit report.
    void tellEditOfUncontrolledTarget();
    // Copies the target's controller and tag; true when either differed.
    bool takeBinding();

    UValue* target_ = nullptr;
    ProxyFace face_{*this};
};

} // namespace vorn
