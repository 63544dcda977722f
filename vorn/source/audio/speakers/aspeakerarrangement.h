// ASpeakerProperty, one speaker of a channel layout, and ASpeakerArrangement, the ordered list
// of speakers that is the channel layout of every bus, channel, stream and audio file.
#pragma once

#include "collect/cmarray.h"

#include <cstdint>

namespace vorn {

class String;
class UMenu;

// Speaker type numbers: 0 Mono, 1 to 27 the named speakers, kUndefinedSpeaker, and -n the generic
// speaker number n. GUI thread (the names use the translation of the user interface).
class ASpeakerProperty : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(ASpeakerProperty, CmObject)

    static constexpr int32_t kMono = 0;
    static constexpr int32_t kUndefinedSpeaker = 0x7FFFFFFF;

    explicit ASpeakerProperty(int32_t type = kMono) : type_(type) {}
    ASpeakerProperty(const ASpeakerProperty& other) : CmObject(), type_(other.type_) {}

    int32_t getType() const { return type_; }
    void setType(int32_t type) { type_ = type; }

    // "Speaker %d" for a generic speaker, the translated name of a known type, else "???".
    void getName(String& name) const;
    // "S%d" for a generic speaker, the short name (the alternative one when asked for and the
    // speaker has one) of a known type, else "???".
    void getShortName(String& name, bool alternative = false) const;
    // The key of a known type; null for generic and unknown speakers.
    const char* getKey() const;
    // Takes the type whose key equals the key, ignoring case; false (type unchanged) when none.
    bool setTypeFromKey(const char* key);
    // The VST 3 speaker bit: bit n - 1 (modulo 64) for generic speaker n, 0 for unknown types.
    uint64_t getSpeakerBit() const;
    bool isFront() const;
    bool isRear() const;

    // The magnitude of the type, Mono counting as 1; speakers are equal when these are.
    static int32_t getPositionNumber(int32_t type);
    // The translated name of a known type; null for generic and unknown speakers.
    static const char16_t* getSpeakerName(int32_t type);
    // The wave-file channel-mask bit of a known type, 0 for the others.
    static uint32_t getChannelMaskBit(int32_t type);
    // Replaces every speaker name by its translation; run once by the start-up procedure.
    static bool translateSpeakerNames();

    // Same position number; false for an object that is not a speaker.
    bool isEqual(const CmObject* other) const override;
    // Undefined first, then by position number; 0 for an object that is not a speaker.
    int32_t compare(const CmObject* other) const override;
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    CmObject* clone() const override { return new ASpeakerProperty(*this); }

protected:
    ~ASpeakerProperty() override = default;

private:
    int32_t type_;
};

// A channel layout: speaker i is channel i of every buffer that carries it. Used as a value
// (copied with assign or the copy constructor) and on the GUI thread; every change that the
// operations below call announcing sends changed(kMsgChanged) to the dependents, once per
// operation, after all its speakers are in place. An empty arrangement holds no heap block.
class ASpeakerArrangement : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(ASpeakerArrangement, CmObject)

    static constexpr int32_t kEmpty = -1;
    static constexpr int32_t kMono = 0;
    static constexpr int32_t kStereo = 1;
    static constexpr int32_t kQuadro = 11;
    static constexpr int32_t k50 = 14;
    static constexpr int32_t k51 = 15;
    static constexpr int32_t k71Cine = 22;
    static constexpr int32_t kBFormat = 32;

    // Built without announcing.
    explicit ASpeakerArrangement(int32_t arrangementType = kEmpty);
    ASpeakerArrangement(const ASpeakerArrangement& other);
    ASpeakerArrangement& operator=(const ASpeakerArrangement&) = delete;
    ~ASpeakerArrangement() override = default;

    int32_t countSpeakers() const { return speakers_.count(); }
    // Null out of range; no reference added.
    ASpeakerProperty* getSpeaker(int32_t index) const;
    // The type of the speaker at an index, kUndefinedSpeaker out of range.
    int32_t getSpeakerType(int32_t index) const;
    // The index of the first speaker equal to the type (by position number), or -1.
    int32_t indexOfSpeaker(int32_t type) const;
    bool hasSpeaker(int32_t type) const { return indexOfSpeaker(type) >= 0; }
    // The type of the smallest position number that no speaker has: a named type up to 27,
    // else the generic speaker of that number.
    int32_t getNextFreeSpeakerType() const;

    // Appends, duplicates included; announces.
    void addSpeaker(int32_t type);
    // Inserts the speaker at its ordered place unless an equal one is there; announces always.
    void includeSpeaker(int32_t type);
    // Removes the first equal speaker without announcing.
    void removeSpeaker(int32_t type);
    // Announces even when the index is out of range and nothing was removed.
    void removeSpeakerAt(int32_t index);
    void removeAllSpeakers();
    // Moves the first equal speaker object to newIndex; nothing when it is missing, already
    // there or newIndex is out of range; announces.
    void moveSpeaker(int32_t type, int32_t newIndex);
    void sortSpeakers();

    // Empties the arrangement, then includes the speakers of the type and announces; -1, 29 and
    // unknown numbers leave it empty without announcing.
    void setArrangementType(int32_t type);
    // The standard type the speakers make, -1 when none fits.
    int32_t getArrangementType() const;
    // The translated name of getArrangementType, null when it has none.
    const char16_t* getArrangementName() const;
    // The translated name, or with speakerList the untranslated speaker list, of a type; null
    // for -1, 29 and unknown numbers.
    static const char16_t* getArrangementTypeName(int32_t type, bool speakerList = false);
    // The number of channels of a standard type, 0 for the others.
    static int32_t countTypeSpeakers(int32_t type);

    // count generic speakers -1, -2, ...; a count of 5 skips the Lfe position. Announces.
    void setGenericSpeakers(int32_t count);
    uint64_t getSpeakerMask() const;
    void setSpeakerMask(uint64_t mask);
    uint32_t getChannelMask() const;
    void setChannelMask(uint32_t mask);

    // Same count and every speaker has an equal one in the other; order does not matter.
    bool hasSameSpeakers(const ASpeakerArrangement& other) const;
    bool differsFrom(const ASpeakerArrangement& other) const { return !hasSameSpeakers(other); }
    // Copies the source's speakers in its order unless it is this one or has the same speakers;
    // announces in every case.
    void assign(const ASpeakerArrangement& source);
    // Result (which may be this or other) gets, in order and free of duplicates, the speakers
    // of this one missing from other, present in other, or of either; result announces.
    void subtract(const ASpeakerArrangement& other, ASpeakerArrangement& result) const;
    void intersect(const ASpeakerArrangement& other, ASpeakerArrangement& result) const;
    void unite(const ASpeakerArrangement& other, ASpeakerArrangement& result) const;
    // The union of two arrangements, a null one counting as empty.
    static void uniteOf(const ASpeakerArrangement* a, const ASpeakerArrangement* b, ASpeakerArrangement& result);

    // Adds items tagged with arrangement types: the standard list (with a "More..." submenu)
    // bounded by firstType and lastType (-1: no bound), or, with a reference, the proper
    // sub-layouts of the reference. GUI thread.
    static void fillArrangementMenu(UMenu& menu, const ASpeakerArrangement* reference, int32_t firstType = -1,
                                    int32_t lastType = -1);

    // An int32 count, then each speaker's type as int32. Reading keeps the speakers as read;
    // false for a negative count or a short read (the speakers read so far stay).
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // The types in channel order as the integer list "Type" (none when empty); always true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new ASpeakerArrangement(*this); }

private:
    // The slots the first speaker's block holds, and each growth adds.
    static constexpr int32_t kSpeakerSlots = 10;

    // Appends without announcing.
    void append(int32_t type);
    // includeSpeaker without announcing.
    void insertOrdered(int32_t type);
    // Empties, then inserts the type's speakers without announcing; false for a number that
    // names no layout.
    bool fillWithType(int32_t type);
    void clearSpeakers();

    CmArray speakers_;
};

} // namespace vorn
