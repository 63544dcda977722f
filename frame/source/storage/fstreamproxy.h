// FStreamProxy, a stream that exposes a byte range (a window) of another stream.
#pragma once

#include "collect/fstream.h"

#include <cstdint>

namespace vorn {

// The window [start, start + length) of the inner stream; a length of 0 or less runs to the
// end of the inner stream. The inner stream is not owned (no reference is taken): its creator
// keeps it alive longer than the window. Positions answered are relative to start.
class FStreamProxy : public FStream
{
public:
    VORN_DECLARE_TYPE(FStreamProxy, FStream)

    // Takes the inner stream's file type and byte order.
    FStreamProxy(FStream* inner, int64_t start, int64_t length);

    // The same window over the same inner stream.
    CmObject* clone() const override { return new FStreamProxy(*this); }

    // Transfers never pass the window's end (0 there); -1 without an inner stream. A read that
    // gets nothing before the end of a window of known length leaves the window failed: the
    // inner stream ended (or failed) where the window says there are bytes.
    int64_t readRaw(void* buffer, int64_t size) override;
    int64_t writeRaw(const void* buffer, int64_t size) override;
    // Kept within the window; answers the position relative to start, -1 on failure.
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override { return inner_ ? position_ - start_ : -1; }
    void rewind() override { position_ = start_; }
    void flush() override;
    // False without an inner stream, once a read came up short of the window's end and while
    // the inner stream reports a failure.
    bool isOk() const override { return inner_ != nullptr && !failed_ && inner_->isOk(); }

protected:
    ~FStreamProxy() override = default;

private:
    FStreamProxy(const FStreamProxy& other) = default;
    // The count clamped to the window's end.
    int64_t clampToWindow(int64_t size) const;

    FStream* inner_;
    int64_t start_;
    int64_t position_;
    int64_t length_;
    bool failed_ = false;
};

} // namespace vorn
