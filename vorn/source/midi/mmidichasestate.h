// MMidiChaseState, the last value of every continuous MIDI message per channel that a chase
// gathers from what lies before the position, and the messages that bring an output to it.
#pragma once

#include <cstdint>

namespace vorn {

class PMidiEvent;

// A fixed table (no allocation). It has no lock: the player fills and sends it under its own
// lock, between the start and the end of a locate.
class MMidiChaseState
{
public:
    static constexpr int32_t kChannels = 16;
    // The controllers from 120 on switch the channel's mode (all sound off, reset, all notes
    // off, ...): they are no state a chase restores.
    static constexpr int32_t kStateControllers = 120;

    MMidiChaseState() { reset(); }
    MMidiChaseState(const MMidiChaseState&) = delete;
    MMidiChaseState& operator=(const MMidiChaseState&) = delete;

    // Nothing gathered.
    void reset();
    // Takes the message's value on the channel (0 to 15) as the last one of its kind, unless
    // one of a later time was taken (parts overlap, and are walked by their starts): poly
    // pressure, a controller below kStateControllers but the data steps, a program change,
    // channel pressure or pitch bend. Other messages change nothing; false for them.
    bool update(const PMidiEvent& event, int32_t channel);
    // Notes the message as the one an output was sent last on the channel: its value and time
    // replace the ones taken before, whatever their times. A message that moves values in ways
    // the table cannot follow makes them unknown: a data step the data entry, a reset of all
    // controllers the channel's values, a system-exclusive message every value.
    void noteSent(const PMidiEvent& event, int32_t channel);
    // Nothing gathered on the channel (0 to 15).
    void forget(int32_t channel);
    bool isEmpty() const { return usedChannels_ == 0; }
    // Whether a value of the message's kind (of the controller numbered by the first data byte)
    // was gathered on the channel (0 to 15).
    bool holdsValue(const PMidiEvent& event, int32_t channel) const;
    // Hands the messages that bring an output to the gathered state, in order, each a new
    // event (pool storage) at the time with the mode, to the sink, which takes the reference:
    // per channel in order, channel pressure, pitch bend, then per number the controller and
    // the key's poly pressure, the parameter numbers (the pair selected last going last) and
    // the data entry, which sets the parameter selected, then the program change, after the
    // controllers so that a bank select goes before it. With the state the output was last
    // sent (noteSent), only the values it does not hold by the time: those that differ, or that
    // were sent for a later time. The parameter numbers and the data go together when one of
    // them is sent, a coarse half sent takes its fine half along and a bank select sent the
    // program change. How many were handed.
    template <class Sink>
    int32_t emit(double time, int32_t mode, Sink sink, const MMidiChaseState* sent = nullptr) const;

private:
    static constexpr int16_t kNone = -1;
    // The bank select, the data entry, its steps, the parameter numbers it applies to and the
    // reset of all controllers.
    enum Controller : int32_t
    {
        kBankSelect = 0,
        kBankSelectLow = 32,
        kDataEntry = 6,
        kDataEntryLow = 38,
        kDataIncrement = 96,
        kDataDecrement = 97,
        kNrpnLow = 98,
        kNrpnHigh = 99,
        kRpnLow = 100,
        kRpnHigh = 101,
        kResetControllers = 121,
    };
    // Sent after the other controllers, the data after the parameter numbers it applies to.
    static bool isDeferred(int32_t controller)
    {
        return controller == kDataEntry || controller == kDataEntryLow ||
               (controller >= kNrpnLow && controller <= kRpnHigh);
    }
    // update, or with latest noteSent's taking.
    bool gather(const PMidiEvent& event, int32_t channel, bool latest);
    // Takes the value at the time into the slot unless the slot holds one of a later time and
    // the value is not the latest.
    static void take(int16_t& slot, double& at, int16_t value, double time, bool latest);
    // The time the later of the two controllers was taken; -1 when neither was.
    double selectedAt(int32_t channel, int32_t high, int32_t low) const;
    // Makes the message at the time with the mode; the caller's reference.
    static PMidiEvent* make(uint8_t status, uint8_t data1, uint8_t data2, double time, int32_t mode);

    uint32_t usedChannels_ = 0;
    int16_t pressure_[kChannels];
    int16_t bendLow_[kChannels];
    int16_t bendHigh_[kChannels];
    int16_t program_[kChannels];
    int16_t controllers_[kChannels][128];
    int16_t polyPressure_[kChannels][128];
    // The times the values were taken at; read only where a value is.
    double pressureAt_[kChannels];
    double bendAt_[kChannels];
    double programAt_[kChannels];
    double controllersAt_[kChannels][128];
    double polyPressureAt_[kChannels][128];
};

template <class Sink>
int32_t MMidiChaseState::emit(double time, int32_t mode, Sink sink, const MMidiChaseState* sent) const
{
    int32_t count = 0;
    auto send = [&](int32_t status, int32_t data1, int32_t data2) {
        sink(make(uint8_t(status), uint8_t(data1), uint8_t(data2), time, mode));
        ++count;
    };
    // Whether the output does not hold the value by the time: it was sent another value last,
    // or this one for a later time. Always without a sent state (last is then this one, read
    // for nothing).
    const MMidiChaseState& last = sent ? *sent : *this;
    auto unsent = [&](int16_t value, int16_t lastValue, const double& lastAt) {
        return !sent || lastValue != value || lastAt > time;
    };
    for (int32_t ch = 0; ch < kChannels; ++ch) {
        if (!(usedChannels_ & (1u << ch)))
            continue;
        if (pressure_[ch] != kNone && unsent(pressure_[ch], last.pressure_[ch], last.pressureAt_[ch]))
            send(0xD0 | ch, pressure_[ch], 0);
        if (bendLow_[ch] != kNone && (unsent(bendLow_[ch], last.bendLow_[ch], last.bendAt_[ch]) ||
                                      unsent(bendHigh_[ch], last.bendHigh_[ch], last.bendAt_[ch])))
            send(0xE0 | ch, bendLow_[ch], bendHigh_[ch]);
        bool bankSent = false;
        // A receiver takes the fine half (32 to 63) as 0 when the coarse half (0 to 31) comes:
        // the fine half goes again after a coarse half sent.
        uint32_t coarseSent = 0;
        for (int32_t n = 0; n < 128; ++n) {
            const bool fineOfSent = n >= 32 && n < 64 && (coarseSent & (1u << (n - 32)));
            if (controllers_[ch][n] != kNone && !isDeferred(n) &&
                (fineOfSent || unsent(controllers_[ch][n], last.controllers_[ch][n], last.controllersAt_[ch][n]))) {
                send(0xB0 | ch, n, controllers_[ch][n]);
                bankSent = bankSent || n == kBankSelect || n == kBankSelectLow;
                if (n < 32)
                    coarseSent |= 1u << n;
            }
            if (polyPressure_[ch][n] != kNone &&
                unsent(polyPressure_[ch][n], last.polyPressure_[ch][n], last.polyPressureAt_[ch][n]))
                send(0xA0 | ch, n, polyPressure_[ch][n]);
        }
        const bool rpnLast = selectedAt(ch, kRpnHigh, kRpnLow) >= selectedAt(ch, kNrpnHigh, kNrpnLow);
        const int32_t first[] = {kNrpnHigh, kNrpnLow, kRpnHigh, kRpnLow, kDataEntry, kDataEntryLow};
        const int32_t second[] = {kRpnHigh, kRpnLow, kNrpnHigh, kNrpnLow, kDataEntry, kDataEntryLow};
        // The data applies to the parameter selected last: sent alone it could set another one.
        bool parameterSent = false;
        for (int32_t n : first)
            parameterSent = parameterSent || (controllers_[ch][n] != kNone &&
                                              unsent(controllers_[ch][n], last.controllers_[ch][n],
                                                     last.controllersAt_[ch][n]));
        for (int32_t n : rpnLast ? first : second)
            if (parameterSent && controllers_[ch][n] != kNone)
                send(0xB0 | ch, n, controllers_[ch][n]);
        if (program_[ch] != kNone && (bankSent || unsent(program_[ch], last.program_[ch], last.programAt_[ch])))
            send(0xC0 | ch, program_[ch], 0);
    }
    return count;
}

} // namespace vorn
