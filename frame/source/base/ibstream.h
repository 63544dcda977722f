// The byte-stream interfaces: IBStream, through which components read and write streams, and
// IMemoryStream, the identity by which a memory stream is recognised behind a plain interface.
#pragma once

#include "base/fobject.h"

namespace vorn {

// A seekable byte stream as components see it. Each operation answers kResultOk when it did
// what was asked and kResultFalse (or another result) when not.
class IBStream : public FUnknown
{
public:
    static const FUID& iid()
    {
        static const FUID id = FUID::fromInts(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
        return id;
    }

    enum SeekMode : int32_t
    {
        kSeekSet = 0,
        kSeekCurrent = 1,
        kSeekEnd = 2,
    };

    // Reads up to n bytes; the out count (when given) receives the bytes read.
    virtual tresult read(void* buffer, int32_t n, int32_t* bytesRead) = 0;
    // Writes n bytes; the out count (when given) receives the bytes written.
    virtual tresult write(const void* buffer, int32_t n, int32_t* bytesWritten) = 0;
    // Moves the position; the out value (when given) receives the new position.
    virtual tresult seek(int64_t position, int32_t mode, int64_t* newPosition) = 0;
    // The out value receives the position; a null out value answers kInvalidArgument.
    virtual tresult tell(int64_t* position) = 0;
};

// Answered by memory streams for their class identifier: a holder of a plain interface asks
// for it to learn that the object is a memory stream. It has no operations of its own.
class IMemoryStream : public FUnknown
{
public:
    static const FUID& iid()
    {
        static const FUID id = FUID::fromInts(0x0E7533ED, 0x80DA4E2B, 0x9DC36529, 0xC304A5DF);
        return id;
    }
};

} // namespace vorn
