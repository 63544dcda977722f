// The time values of the user interface: TTimeValueBase, which turns its time into text and
// back field by field, and TTimeValue, a time with a range that controls show and edit.
#pragma once

#include "gui/values/uvalue.h"
#include "transport/ttime.h"
#include "transport/ttimefields.h"

#include <cstdint>

namespace vorn {

// GUI thread only.
class TTimeValueBase : public UValue
{
public:
    VORN_DECLARE_CMCLASS(TTimeValueBase, UValue)

    // Own option bits.
    enum TimeFlags : int32_t
    {
        kRelative = 0x1,            // no display offset and no bar offset
        kFollowDisplayFormat = 0x2, // shown in the transport's display domain
        kLength = 0x4,              // musical fields count from 0, no 24-hour wrap
        kCompact = 0x8,             // leading zero fields hidden, musical fields not padded
        kSigned = 0x10,             // the range is symmetric around 0
        kHideLastField = 0x20       // no subframe (or quarter-frame) field
    };

    // The domain the text uses.
    virtual TTimeDomain getDomain() const = 0;
    virtual void getFields(TTimeFields& fields) = 0;
    // Sets the value from the record; with notify the edit is reported.
    virtual void setFields(const TTimeFields& fields, bool notify) = 0;
    bool isCompact() const { return hasTimeFlag(kCompact); }
    void setCompact(bool on) { setTimeFlag(kCompact, on); }
    bool isRelative() const { return hasTimeFlag(kRelative); }
    void setRelative(bool on) { setTimeFlag(kRelative, on); }
    bool isLength() const { return hasTimeFlag(kLength); }
    void setLength(bool on) { setTimeFlag(kLength, on); }
    bool hidesLastField() const { return hasTimeFlag(kHideLastField); }
    void setHideLastField(bool on) { setTimeFlag(kHideLastField, on); }
    bool isFollowingDisplayFormat() const { return hasTimeFlag(kFollowDisplayFormat); }
    void setFollowDisplayFormat(bool on) { setTimeFlag(kFollowDisplayFormat, on); }
    int32_t getTimeFlags() const { return timeFlags_; }

    // The text of the current fields.
    void toString(String& out) override;
    // toString with the compact option for the duration of the call.
    void toCompactString(String& out);
    // A text that does not read as a time of the value's format leaves the value unchanged.
    void fromString(const char16_t* text) override;
    void setString(const char16_t* text, bool tellController) override;
    // Field flags from the length, compact and hide-last-field options.
    void applyFieldOptions(TTimeFields& fields) const;

protected:
    TTimeValueBase();
    TTimeValueBase(const TTimeValueBase& other);
    ~TTimeValueBase() override = default;

    bool hasTimeFlag(int32_t bit) const { return (timeFlags_ & bit) != 0; }
    // Sets or clears the bit and announces a change.
    void setTimeFlag(int32_t bit, bool on);

    int32_t timeFlags_ = 0;

private:
    // Parses into fields and hands them over; false for a text that does not read.
    bool parse(const char16_t* text, bool notify);
};

// How other components set and read a time value.
class ITimeValue : public FUnknown
{
public:
    static const FUID& iid();

    virtual void setSeconds(double seconds, bool reportEdit) = 0;
    virtual double getSeconds() = 0;
    virtual void setFollowDisplayFormat(bool on) = 0;
    virtual bool isFollowingDisplayFormat() = 0;
    virtual void setCompact(bool on) = 0;
    virtual bool isCompact() = 0;
    // True, taking its domain, when the object is a time-domain value; else false.
    virtual bool setDomainFrom(FUnknown* object) = 0;
};

// A time with a range [minimum, maximum] in its own unit.
class TTimeValue : public TTimeValueBase, public ITimeValue
{
public:
    VORN_DECLARE_CMCLASS(TTimeValue, TTimeValueBase)

    // The range is 0 to one year in the time's unit, or minus to plus one year when signed.
    explicit TTimeValue(const TTime& time = TTime(), bool isSigned = false);
    TTimeValue(const TTimeDomain& domain, bool isSigned);
    TTimeValue(const TTimeValue& other);

    CmObject* clone() const override { return new TTimeValue(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return TTimeValueBase::addRef(); }
    uint32_t release() override { return TTimeValueBase::release(); }

    void setSeconds(double seconds, bool reportEdit) override;
    double getSeconds() override { return time_.getSeconds(); }
    void setFollowDisplayFormat(bool on) override { TTimeValueBase::setFollowDisplayFormat(on); }
    bool isFollowingDisplayFormat() override { return TTimeValueBase::isFollowingDisplayFormat(); }
    void setCompact(bool on) override { TTimeValueBase::setCompact(on); }
    bool isCompact() override { return TTimeValueBase::isCompact(); }
    bool setDomainFrom(FUnknown* object) override;

    // The value truncated, and the range clamped to int32.
    int32_t getInt() override;
    void setInt(int32_t value) override;
    int32_t getMin() override;
    int32_t getMax() override;
    void setMin(int32_t value) override;
    void setMax(int32_t value) override;
    // One unit (480 ticks in the musical kind) down or up, clamped, then the edit is reported.
    void decrement() override;
    void increment() override;

    // The transport's display domain while following it, else the time's own.
    TTimeDomain getDomain() const override;
    const TTime& getTime() const { return time_; }
    // The other time converted into this unit, clamped; announced when it changed. A time that is
    // no number leaves the value as it is.
    void setTime(const TTime& time);
    void setTimeAndReportEdit(const TTime& time);
    void setUnits(double units);
    // A minimum above the maximum raises the maximum; a time outside moves into the range.
    void setMinimum(const TTime& minimum);
    // A maximum below the minimum leaves the minimum.
    void setMaximum(const TTime& maximum);
    void getMinimum(TTime& out) const;
    void getMaximum(TTime& out) const;
    // Nothing while following the display format or for the same unit.
    void setDomain(const TTimeDomain& domain);

    void getFields(TTimeFields& fields) override;
    void setFields(const TTimeFields& fields, bool notify) override;

    // The embedded time (a stored value that is not finite reads as 0), clamped to the range; a
    // changed domain takes the bounds along.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

protected:
    ~TTimeValue() override = default;

private:
    double clamp(double units) const;
    void storeUnits(double units);
    void afterRead(const TTimeDomain& before);

    TTime time_;
    double minimum_ = 0.0;
    double maximum_ = 0.0;
};

// A second view of another time value in a unit of its own: it follows the target's changes and
// writes its own edits back to it.
class TTimeProxyValue : public TTimeValue
{
public:
    VORN_DECLARE_TYPE(TTimeProxyValue, TTimeValue)

    // Holds a reference on the target (null for none) and copies its state at once.
    explicit TTimeProxyValue(TTimeValue* target);
    TTimeProxyValue(const TTimeProxyValue&) = delete;
    TTimeProxyValue& operator=(const TTimeProxyValue&) = delete;

    void setTarget(TTimeValue* target);
    TTimeValue* getTarget() const { return target_; }

    // A change of its own is written back to the target when the two differ by at least half
    // a sample (samples) or 0.0001 units, then announced deferred; nothing at all while
    // notification is suspended or nobody depends on the proxy yet.
    void changed(int32_t message = kMsgChanged) override;
    // A change of the target is copied and announced at once; the target going away drops it.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~TTimeProxyValue() override;

private:
    void copyTarget();

    TTimeValue* target_ = nullptr;
};

// A short length in seconds (0 to 30 s), shown compact as a relative length without subframes.
class TPrerollValue : public TTimeValue
{
public:
    VORN_DECLARE_CMCLASS(TPrerollValue, TTimeValue)

    TPrerollValue();
    TPrerollValue(const TPrerollValue& other) = default;
    CmObject* clone() const override { return new TPrerollValue(*this); }

protected:
    ~TPrerollValue() override = default;
};

// The length between two times, shown in the start's domain; musical lengths count bars, beats,
// sixteenths and ticks across the signature of the start.
class TDiffTimeValue : public TTimeValueBase
{
public:
    VORN_DECLARE_CMCLASS(TDiffTimeValue, TTimeValueBase)

    TDiffTimeValue() = default;
    TDiffTimeValue(const TTimeDomain& domain, double start, double end);
    TDiffTimeValue(const TTime& start, const TTime& end);
    TDiffTimeValue(const TDiffTimeValue& other);
    CmObject* clone() const override { return new TDiffTimeValue(*this); }

    TTimeDomain getDomain() const override { return startTime_.getDomain(); }
    // Each converted into its own unit; announced unless both are unchanged.
    void setTimes(const TTime& start, const TTime& end);
    // Both converted into the given times' units.
    void getTimes(TTime& start, TTime& end) const;
    void setUnits(double start, double end);
    void setDomain(const TTimeDomain& domain);
    const TTime& getStartTime() const { return startTime_; }
    const TTime& getEndTime() const { return endTime_; }
    // The end by 480 ticks in the musical kind, 1 ms in seconds, else 1 unit; reported.
    void decrement() override;
    void increment() override;

    void getFields(TTimeFields& fields) override;
    void setFields(const TTimeFields& fields, bool notify) override;

protected:
    ~TDiffTimeValue() override = default;

private:
    double step() const;

    TTime startTime_;
    TTime endTime_;
};

} // namespace vorn
