// PSysexChunk, the bytes of a system-exclusive message shared by its events, and MMidiSysex,
// the system-exclusive message as an event of a MIDI part.
#pragma once

#include "midi/mmidievents.h"

#include <vector>

namespace vorn {

// A growing byte buffer. GUI thread; the player only reads it. Played events share its bytes:
// a change to bytes another holds gives the chunk new bytes of its own first, so that what a
// played event reads never changes under it.
class PSysexChunk : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PSysexChunk, CmObject)

    PSysexChunk() = default;
    // Shares the other's bytes until either changes.
    PSysexChunk(const PSysexChunk& other) = default;

    CmObject* clone() const override { return new PSysexChunk(*this); }

    int32_t getLength() const { return int32_t(bytes_->data.size()); }
    // 0 at or beyond the end.
    uint8_t getByte(int32_t index) const;
    const uint8_t* getBytes() const { return bytes_->data.data(); }
    // What keeps the bytes as getBytes gives them now, for a played event to share with a
    // reference of its own: the chunk no longer changes them while another holds them. Bytes
    // the chunk gives up (it goes, or changes them) while a played event still holds them are
    // kept until a later chunk gives up bytes and then freed there, so that the played event's
    // release on a real-time thread frees nothing. No reference added.
    CmObject* getBytesHolder() const { return bytes_.get(); }
    // The bytes given up that are still kept.
    static int32_t countRetired();
    // Appends the message; a length of 0 or less means up to and including its end byte F7,
    // looked for among the available bytes only. False, nothing appended, when no F7 lies
    // within them or the buffer cannot grow.
    bool appendMessage(const uint8_t* bytes, int32_t length, int32_t available);
    // False, nothing appended, for a negative length or when the buffer cannot grow.
    bool appendBytes(const uint8_t* bytes, int32_t length);
    bool appendByte(uint8_t value) { return appendBytes(&value, 1); }
    // False, the bytes kept, when new ones of its own cannot be made.
    bool clear() { return ownBytes(false) != nullptr; }

    // The byte count (int32) twice, then the bytes. Reading replaces the bytes; false on a
    // negative count or a short stream, the chunk then empty.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~PSysexChunk() override;

private:
    struct Bytes : CmObject
    {
        std::vector<uint8_t> data;
    };

    // Frees the kept bytes no played event holds any more, then keeps these while another
    // holds them; else they go with the reference. Any thread but a real-time one.
    static void retire(IPtr<Bytes> bytes);

    // The bytes to change, kept (or emptied): the chunk's own, made anew when another holds them.
    // Null when they cannot be made.
    std::vector<uint8_t>* ownBytes(bool keep);

    IPtr<Bytes> bytes_ = IPtr<Bytes>::adopt(new Bytes);
};

// A system-exclusive event's bytes as other components see them; without a chunk every
// operation answers 0 or false. GUI thread.
class IMidiSysex : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t getDataLength() const = 0;
    // As PSysexChunk::appendMessage.
    virtual bool appendMessage(const uint8_t* bytes, int32_t length, int32_t available) = 0;
    virtual bool appendBytes(const uint8_t* bytes, int32_t length) = 0;
    virtual bool appendByte(uint8_t value) = 0;
    // 0 at or beyond the end.
    virtual uint8_t getByte(int32_t index) const = 0;

protected:
    ~IMidiSysex() override = default;
};

// Its channel field holds the status 0xF0; the bytes live in a chunk, which a copy shares.
class MMidiSysex : public MMidiEvent, public IMidiSysex
{
public:
    VORN_DECLARE_CMCLASS(MMidiSysex, MMidiEvent)
    static constexpr int32_t kStatus = 0xF0;

    // IMidiSysex before IMidiEvent, each with a reference.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MMidiEvent::addRef(); }
    uint32_t release() override { return MMidiEvent::release(); }

    // With an empty chunk of its own.
    MMidiSysex();
    // With a chunk of its own holding the message (as PSysexChunk::appendMessage).
    MMidiSysex(const uint8_t* bytes, int32_t length, int32_t available);
    // Shares the chunk (null allowed).
    explicit MMidiSysex(PSysexChunk* chunk);
    MMidiSysex(const MMidiSysex& other);

    CmObject* clone() const override { return new MMidiSysex(*this); }
    int32_t getStatus() const override { return kStatus; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    // A system-exclusive event keeps its status in the channel field.
    using MMidiEvent::setChannel;
    void setChannel(int32_t) override {}
    // Null only when made from a null chunk. No reference added.
    PSysexChunk* getChunk() const { return chunk_.get(); }
    // 0 without a chunk.
    int32_t getDataLength() const override { return chunk_ ? chunk_->getLength() : 0; }
    bool appendMessage(const uint8_t* bytes, int32_t length, int32_t available) override
    {
        return chunk_ && chunk_->appendMessage(bytes, length, available);
    }
    bool appendBytes(const uint8_t* bytes, int32_t length) override { return chunk_ && chunk_->appendBytes(bytes, length); }
    bool appendByte(uint8_t value) override { return chunk_ && chunk_->appendByte(value); }
    uint8_t getByte(int32_t index) const override { return chunk_ ? chunk_->getByte(index) : 0; }

    // After the MIDI event's values: "ChunkSize0" (the byte count) and "Chunk0" (the bytes).
    // Restoring joins "ChunkCounter" blocks "Chunk0", "Chunk1" ... (one when the counter is
    // missing, none below 1), each with its "ChunkSize"; a block whose stored size is not its
    // byte count refuses the event.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The MIDI event's record, then the chunk's (two zero counts without a chunk). False on a
    // short or damaged stream.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MMidiSysex() override = default;

private:
    PSysexChunk& ensureChunk();

    IPtr<PSysexChunk> chunk_;
};

} // namespace vorn
