// FStream: the base of the framework's byte streams, a catalogued object that is also a typed
// streamer and answers the IBStream interface.
#pragma once

#include "base/fobject.h"
#include "base/fstreamer.h"
#include "base/ibstream.h"
#include "collect/ffiletype.h"

namespace vorn {

class Buffer;

// Not synchronised: one stream is used by one thread at a time. The raw operations of the
// streamer are supplied by each kind; seek modes are FStreamer::SeekMode.
class FStream : public CmObject, public FStreamer
{
public:
    VORN_DECLARE_CMCLASS(FStream, CmObject)

    FStream() = default;
    // Takes the other's file type and byte order; the IBStream face stays this stream's own.
    FStream(const FStream& other);
    FStream& operator=(const FStream&) = delete;

    // Answers the IBStream face for its identifier, else as FObject.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // A new stream of the same kind with count 1, owned by the caller.
    CmObject* clone() const override = 0;

    virtual void rewind() = 0;
    virtual void flush() {}
    // False once the stream has failed.
    virtual bool isOk() const { return true; }
    // Copies n bytes from the source's position on in pieces of 1024; false when the source
    // ends early or a write comes up short (only the bytes read are written).
    virtual bool copyFrom(FStream& source, int64_t n);
    // Rewinds this stream unless it is at 0 and writes all of it to the target; false when a
    // write comes up short.
    virtual bool writeTo(FStream& target);

    // Copies n bytes from this stream's position on to the target, with the checks of copyFrom.
    bool copyTo(FStream& target, int64_t n);
    // Rewinds both streams (unless at 0) and compares their bytes to the end.
    bool contentEquals(FStream& other);
    // The text's units in memory order, then a 16-bit zero when asked; answers the bytes
    // written (0 for null).
    int64_t writeText16(const char16_t* text, bool withTerminator);
    // Reads the line at the position into the buffer as a terminated text (the zero byte after
    // the fill) and moves to the start of the next line, skipping empty lines. Mode 0 keeps
    // every byte, mode 1 trims blanks and tabs at both ends, any other mode keeps none.
    // False when no byte could be read or the buffer cannot grow.
    bool readLine(Buffer& buffer, int32_t mode);

    // The type of the content; empty until set.
    const FFileType& getFileType() const { return fileType_; }
    void setFileType(const FFileType& type) { fileType_.assign(type); }

    // The IBStream face; it shares the stream's reference count.
    IBStream* getIBStream() { return &bstream_; }

protected:
    ~FStream() override = default;

private:
    class BStream final : public IBStream
    {
    public:
        explicit BStream(FStream& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        tresult read(void* buffer, int32_t n, int32_t* bytesRead) override;
        tresult write(const void* buffer, int32_t n, int32_t* bytesWritten) override;
        tresult seek(int64_t position, int32_t mode, int64_t* newPosition) override;
        tresult tell(int64_t* position) override;

    private:
        FStream& owner_;
    };

    FFileType fileType_;
    BStream bstream_{*this};
};

} // namespace vorn
