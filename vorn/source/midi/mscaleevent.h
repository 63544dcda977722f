// MScaleEvent, a musical scale in the stream of a MIDI part: its root key and the bit mask of
// its scale; a note-like event that never sounds.
#pragma once

#include "midi/mmidievents.h"

namespace vorn {

class MScaleEvent : public MMidiNote
{
public:
    VORN_DECLARE_CMCLASS(MScaleEvent, MMidiNote)
    // A pseudo status of this program's own; never sent to a port as such.
    static constexpr int32_t kStatus = 0x16;
    // The scales known by index, the last being "No Scale".
    static constexpr int32_t kScaleCount = 28;

    // Root 0 and mask 0.
    MScaleEvent() : MMidiNote(0, 0) {}
    // The root key (0 = C) and the mask of the scale with the index; an index outside the
    // scales gives the mask of "No Scale".
    MScaleEvent(int32_t root, int32_t scaleIndex);
    MScaleEvent(const MScaleEvent& other) = default;

    CmObject* clone() const override { return new MScaleEvent(*this); }
    int32_t getStatus() const override { return kStatus; }
    bool isAudible() const override { return false; }
    int32_t getScaleRoot() const { return root_; }
    int32_t getScaleMask() const { return mask_; }
    // The stored 32-bit mask of the scale with the index; that of "No Scale" outside them.
    static int32_t maskOfScale(int32_t scaleIndex);

    // The note's values, then "ScaleRoot" and "ScaleMask".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The MIDI event's record (not the note's: no length, offsets or note-off velocity), then
    // root and mask (int32 each). False on a short or damaged stream.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MScaleEvent() override = default;

private:
    int32_t root_ = 0;
    int32_t mask_ = 0;
};

} // namespace vorn
