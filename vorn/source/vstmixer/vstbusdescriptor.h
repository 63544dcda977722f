// Vst::IBusDescriptor and Vst::IBusDescriptor2, the interfaces that describe one bus (its pins,
// one per speaker with an object bound to each, and its child busses), and Vst::BusDescriptor,
// the object behind them.
#pragma once

#include "collect/cmarray.h"

#include <cstdint>

namespace vorn {

class ASpeakerArrangement;

namespace Vst {

// {E934BAB8-BE4E-457C-9C0F-1910BF641ADC}. Speaker masks are VST 3 speaker bits.
class IBusDescriptor : public FUnknown
{
public:
    static const FUID& iid();

    // Empties pins and children, then appends one pin per set bit, lowest first, without object.
    // Answers 0.
    virtual tresult setPins(uint64_t speakerMask) = 0;
    virtual int32_t countPins() = 0;
    // The pin's single speaker bit; 0 when there is no pin at the index.
    virtual uint64_t getPinMask(int32_t index) = 0;
    // Binds the object (counted) to the pin, releasing the one bound before; kInvalidArgument
    // when there is no pin at the index.
    virtual tresult setPinObject(int32_t index, FUnknown* object) = 0;
    // The object bound to the pin, no reference added; null when none.
    virtual FUnknown* getPinObject(int32_t index) = 0;
    // Empties pins and children; answers 0.
    virtual tresult clear() = 0;
    virtual int32_t countChildren() = 0;
};

// {156C067F-110F-4CE2-9DE3-5952667FBB8B}.
class IBusDescriptor2 : public IBusDescriptor
{
public:
    static const FUID& iid();

    // The child descriptor at the index, no reference added; null outside the children.
    virtual IBusDescriptor2* getChild(int32_t index) = 0;
};

// Answers both interfaces with the same pointer; the class registry makes one under either
// identifier. Not locked: one thread at a time.
class BusDescriptor : public CmObject, public IBusDescriptor2
{
public:
    const char* className() const override { return "Vst::BusDescriptor"; }
    bool isTypeOf(const char* name, bool askBase = true) const override;
    static MetaClass metaClass;
    const MetaClass* getMetaClass() const override { return &metaClass; }

    // One speaker of the bus: a single speaker bit and the counted object bound to it.
    class Pin : public CmObject
    {
    public:
        const char* className() const override { return "Vst::BusDescriptor::Pin"; }
        bool isTypeOf(const char* name, bool askBase = true) const override;
        static MetaClass metaClass;
        const MetaClass* getMetaClass() const override { return &metaClass; }

        explicit Pin(uint64_t mask = 0) : mask_(mask) {}
        Pin(const Pin&) = delete;
        Pin& operator=(const Pin&) = delete;

        CmObject* clone() const override;

        uint64_t getMask() const { return mask_; }
        FUnknown* getObject() const { return object_; }
        void setObject(FUnknown* object);

    protected:
        ~Pin() override;

    private:
        uint64_t mask_;
        FUnknown* object_ = nullptr;
    };

    BusDescriptor();
    BusDescriptor(const BusDescriptor&) = delete;
    BusDescriptor& operator=(const BusDescriptor&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult setPins(uint64_t speakerMask) override;
    int32_t countPins() override { return pins_.count(); }
    uint64_t getPinMask(int32_t index) override;
    tresult setPinObject(int32_t index, FUnknown* object) override;
    FUnknown* getPinObject(int32_t index) override;
    tresult clear() override;
    int32_t countChildren() override { return children_.count(); }
    IBusDescriptor2* getChild(int32_t index) override;

    // Pins, their objects (another reference each), children and the id.
    CmObject* clone() const override;

    // setPins with the arrangement's speaker mask.
    void setPinsFromArrangement(const ASpeakerArrangement& arrangement);
    // The arrangement of the speakers of all pins.
    void getArrangement(ASpeakerArrangement& arrangement) const;
    // Binds the object to the pin of the speaker type; false when no pin has its bit.
    bool setPinObjectForSpeaker(int32_t speakerType, FUnknown* object);
    // Takes over the caller's reference; null is ignored.
    void addChild(BusDescriptor* child);

    uint32_t getBusId() const { return busId_; }
    void setBusId(uint32_t id) { busId_ = id; }

protected:
    ~BusDescriptor() override = default;

private:
    Pin* pinAt(int32_t index) const;

    CmArray pins_{0, 10};
    CmArray children_{0, 10};
    uint32_t busId_ = 0;
};

} // namespace Vst
} // namespace vorn
