// The shared body of the object-archive harnesses: every object read is written back.
#pragma once

#include "collect/cmstreamcontext.h"
#include "base/fobject.h"
#include "collect/fmemorystream.h"

namespace vorn::fuzz {

// Reads objects from the reader until it fails or reads past the end (at most 64), writing each
// one back through the writer.
inline void replayObjects(CmStreamContext& reader, FMemoryStream& input, CmStreamContext& writer)
{
    for (int32_t i = 0; i < 64 && reader.getResult() != CmStreamContext::kStreamFailed; ++i) {
        const int64_t before = input.tell();
        CmObject* object = reader.readObject(nullptr);
        if (object) {
            writer.writeObject(object);
            object->release();
        }
        if (input.tell() <= before || input.tell() >= input.getSize())
            break;
    }
}

} // namespace vorn::fuzz
