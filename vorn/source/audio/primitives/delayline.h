// The ring-buffer delay line shared by the buffer-primitive variants, over the copy each uses.
#pragma once

#include <cstdint>
#include <cstring>

namespace vorn::primitives {

// Writes each chunk into the ring before reading it, so that delays shorter than the block come
// out right; the writer never passes the reader within a chunk. Positions outside the ring or
// equal positions (no delay the ring can hold) give silence instead of an endless loop.
template <class Copy>
void runDelayLine(int32_t count, const float* src, float* dst, float* ring, int32_t ringLength, int32_t writePos,
                  int32_t readPos, Copy copyFirstRead)
{
    if (count <= 0)
        return;
    if (ringLength <= 0 || writePos < 0 || writePos >= ringLength || readPos < 0 || readPos >= ringLength ||
        writePos == readPos) {
        std::memset(dst, 0, size_t(count) * sizeof(float));
        return;
    }
    int32_t remaining = count;
    while (remaining > 0) {
        int32_t chunk = writePos > readPos ? ringLength - writePos : readPos - writePos;
        if (chunk > remaining)
            chunk = remaining;
        std::memcpy(ring + writePos, src, size_t(chunk) * sizeof(float));
        const int32_t first = chunk < ringLength - readPos ? chunk : ringLength - readPos;
        copyFirstRead(first, ring + readPos, dst);
        readPos += first;
        if (readPos >= ringLength)
            readPos = 0;
        if (first < chunk) {
            std::memcpy(dst + first, ring + readPos, size_t(chunk - first) * sizeof(float));
            readPos += chunk - first;
        }
        writePos += chunk;
        if (writePos >= ringLength)
            writePos = 0;
        src += chunk;
        dst += chunk;
        remaining -= chunk;
    }
}

} // namespace vorn::primitives
