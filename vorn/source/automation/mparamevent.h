// MParamEvent, one point of an automation lane, with its faces IParameterObject and
// IParameterObject2 and its two undoable changes, MParamValueCommand and MParamEndPointCommand.
#pragma once

#include "engine/mcommand.h"
#include "engine/mevent.h"

#include <cstdint>

namespace vorn {

class MListNode;

// A point's value as components see it. GUI thread.
class IParameterObject : public FUnknown
{
public:
    static const FUID& iid();

    virtual float getValue() = 0;
    // context: the point's MContext; edit: an IProjectEdit session or null. Without a session,
    // or in its direct mode, the value is stored at once (no undo, nothing announced, though the
    // point's list notes the change for its next announced one); otherwise a command goes to the
    // session. 0, or 0x80070057 when a command is needed and context is
    // no MContext.
    virtual tresult setValue(FUnknown* context, float value, FUnknown* edit) = 0;
};

class IParameterObject2 : public IParameterObject
{
public:
    static const FUID& iid();

    virtual bool isCurveEnd() = 0;
    // As setValue, for the curve-end flag.
    virtual tresult setCurveEnd(FUnknown* context, bool end, FUnknown* edit) = 0;
};

// A point at a start in its lane's time domain with a normalised value. A curve-end point ends
// a stretch of the curve: the lane has no value after it until the next point. A point has no
// length of its own: it reaches to the next point of its list. GUI thread.
class MParamEvent : public MEvent, public IParameterObject2
{
public:
    VORN_DECLARE_CMCLASS(MParamEvent, MEvent)

    // The curve-end flag, in the event's flag word.
    static constexpr uint32_t kCurveEnd = 0x10000;
    // The length of the last point of a list: the largest float.
    static constexpr double kLastLength = 3.4028234663852886e38;
    // Attribute keys of the binary form only: the curve-end flag while written, and the tag of
    // a point of the oldest form.
    static constexpr uint32_t kIdTerminator = eventAttributeId("Term");
    static constexpr uint32_t kIdTag = eventAttributeId("ATag");

    MParamEvent() : MParamEvent(0.0, 0.0f, false) {}
    MParamEvent(double start, float value, bool curveEnd);
    MParamEvent(const MParamEvent& other);
    CmObject* clone() const override { return new MParamEvent(*this); }

    // IParameterObject and IParameterObject2 answer the same face; the rest as every event.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MEvent::addRef(); }
    uint32_t release() override { return MEvent::release(); }

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double) override {}
    // Up to the next point of the list (0 for a point at the same start); kLastLength for the
    // last point and for a point in no list.
    double getLength() const override;
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    bool isPointEvent() const override { return true; }
    // "automation" in any case; else as every event answers.
    bool isKind(const char* kind) const override;
    // The value times 1000, truncated; held at the ends of the 32-bit range, 0 for no number.
    int32_t getVertical() const override;

    // Without undo or announcement: for code that builds points.
    void setValueDirect(float value) { value_ = value; }
    void setCurveEndDirect(bool on) { setFlag(kCurveEnd, on); }

    float getValue() override { return value_; }
    tresult setValue(FUnknown* context, float value, FUnknown* edit) override;
    bool isCurveEnd() override { return hasFlag(kCurveEnd); }
    tresult setCurveEnd(FUnknown* context, bool end, FUnknown* edit) override;

    // "Start", "Value", "IsCurveEnd" (1, only when set) and "Additional Attributes"; the
    // event's own keys are neither written nor read. A missing "IsCurveEnd" clears the flag.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // Start (double), value (float) and the attribute list, which carries "Term" 1 for a
    // curve end while it is written. Reading takes class version 0 (an int32 tag first, kept as
    // "ATag", then start and value) and 1 (start and value); false when the archive fails, and
    // for a start that is not finite. Writing fails, nothing written, for such a start.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MParamEvent() override = default;

private:
    // Tells the point's list (when it has one) of a change made without a command.
    void noteDirectChange();

    double start_;
    float value_;
};

// Puts its value into the point and keeps the one replaced, so that undo is the same step.
// Holds no references: the point belongs to the list the command names.
class MParamValueCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MParamValueCommand, MCommand)

    MParamValueCommand(MParamEvent* point = nullptr, MListNode* list = nullptr, float value = 0.0f)
        : point_(point), list_(list), value_(value)
    {
    }
    MParamValueCommand(const MParamValueCommand& other) = default;
    CmObject* clone() const override { return new MParamValueCommand(*this); }

    // False without point or list.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

protected:
    ~MParamValueCommand() override = default;

private:
    MParamEvent* point_;
    MListNode* list_;
    float value_;
};

// The same for the curve-end flag (0 or 1).
class MParamEndPointCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MParamEndPointCommand, MCommand)

    MParamEndPointCommand(MParamEvent* point = nullptr, MListNode* list = nullptr, int32_t end = 0)
        : point_(point), list_(list), end_(end)
    {
    }
    MParamEndPointCommand(const MParamEndPointCommand& other) = default;
    CmObject* clone() const override { return new MParamEndPointCommand(*this); }

    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

protected:
    ~MParamEndPointCommand() override = default;

private:
    MParamEvent* point_;
    MListNode* list_;
    int32_t end_;
};

} // namespace vorn
