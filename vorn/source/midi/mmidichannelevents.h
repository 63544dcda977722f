// The MIDI channel messages besides notes, as events of a MIDI part: poly pressure, controller,
// program change, aftertouch and pitch bend. They keep the MIDI event's record in both stored
// forms and add nothing to it.
#pragma once

#include "midi/mmidievents.h"

namespace vorn {

// The next event of the event's class in the holding list with the same data1; null when none.
const MEvent* nextWithData1(const MMidiEvent& event);

// Pitch in data1, pressure in data2; equal starts lie in ascending pitch, as notes do.
class MMidiPolyPressure : public MMidiEvent
{
public:
    VORN_DECLARE_CMCLASS(MMidiPolyPressure, MMidiEvent)
    static constexpr int32_t kStatus = 0xA0;

    MMidiPolyPressure(int32_t pitch = 0, int32_t pressure = 0);
    MMidiPolyPressure(const MMidiPolyPressure& other) = default;

    CmObject* clone() const override { return new MMidiPolyPressure(*this); }
    int32_t getStatus() const override { return kStatus; }
    int32_t getVertical() const override { return getData1(); }
    void setVertical(int32_t pitch) override { setData1(pitch); }
    int32_t getOrderKind() const override { return kOrderByVertical; }
    // Of the same pitch.
    const MEvent* findNextOfSameKind() const override { return nextWithData1(*this); }

protected:
    ~MMidiPolyPressure() override = default;
};

// Controller number in data1, value in data2; controller 10 (pan) swings around its centre.
class MMidiController : public MMidiEvent
{
public:
    VORN_DECLARE_CMCLASS(MMidiController, MMidiEvent)
    static constexpr int32_t kStatus = 0xB0;
    static constexpr int32_t kPanController = 10;

    MMidiController(int32_t controller = 0, int32_t value = 0);
    MMidiController(const MMidiController& other) = default;

    CmObject* clone() const override { return new MMidiController(*this); }
    int32_t getStatus() const override { return kStatus; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    bool isBipolar() const override { return getData1() == kPanController; }
    // Of the same controller number.
    const MEvent* findNextOfSameKind() const override { return nextWithData1(*this); }

protected:
    ~MMidiController() override = default;
};

// The program in data1, which is also its value.
class MMidiProgramChange : public MMidiEvent
{
public:
    VORN_DECLARE_CMCLASS(MMidiProgramChange, MMidiEvent)
    static constexpr int32_t kStatus = 0xC0;

    explicit MMidiProgramChange(int32_t program = 0);
    MMidiProgramChange(const MMidiProgramChange& other) = default;

    CmObject* clone() const override { return new MMidiProgramChange(*this); }
    int32_t getStatus() const override { return kStatus; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    int32_t getValue() const override { return getData1(); }
    void setValue(int32_t value) override { setData1(value); }

protected:
    ~MMidiProgramChange() override = default;
};

// The channel pressure in data1, which is also its value.
class MMidiAfterTouch : public MMidiEvent
{
public:
    VORN_DECLARE_CMCLASS(MMidiAfterTouch, MMidiEvent)
    static constexpr int32_t kStatus = 0xD0;

    explicit MMidiAfterTouch(int32_t pressure = 0);
    MMidiAfterTouch(const MMidiAfterTouch& other) = default;

    CmObject* clone() const override { return new MMidiAfterTouch(*this); }
    int32_t getStatus() const override { return kStatus; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    int32_t getValue() const override { return getData1(); }
    void setValue(int32_t value) override { setData1(value); }

protected:
    ~MMidiAfterTouch() override = default;
};

// A 14-bit bend, 0 to 16383 around 8192: the low seven bits in data1, the high seven in data2.
class MMidiPitchBend : public MMidiEvent
{
public:
    VORN_DECLARE_CMCLASS(MMidiPitchBend, MMidiEvent)
    static constexpr int32_t kStatus = 0xE0;

    // The bend's value, 0 to 16383 (only the low 14 bits are kept).
    explicit MMidiPitchBend(int32_t value = 0) { setValue(value); }
    MMidiPitchBend(const MMidiPitchBend& other) = default;

    CmObject* clone() const override { return new MMidiPitchBend(*this); }
    int32_t getStatus() const override { return kStatus; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    int32_t getValue() const override { return (getData2() << 7) | getData1(); }
    void setValue(int32_t value) override
    {
        setData1(value & 0x7F);
        setData2((value >> 7) & 0x7F);
    }
    int32_t getMaxValue() const override { return 16383; }
    bool isBipolar() const override { return true; }

protected:
    ~MMidiPitchBend() override = default;
};

} // namespace vorn
