// FUrlStream: a network byte stream that remembers the URL it was opened for.
#pragma once

#include "storage/nstream.h"

namespace vorn {

class FUrl;

// The URL is not retained: the URL owns the handler that holds this stream. Threads as NStream.
class FUrlStream : public NStream
{
public:
    VORN_DECLARE_CMCLASS(FUrlStream, NStream)

    FUrlStream() = default;
    // The connection shared as NStream's copy shares it, and the same URL.
    FUrlStream(const FUrlStream& other) = default;
    CmObject* clone() const override { return new FUrlStream(*this); }

    void setUrl(FUrl* url) { url_ = url; }
    // The URL set last (not referenced for the caller), or null.
    FUrl* getUrl() const { return url_; }

protected:
    ~FUrlStream() override = default;

private:
    FUrl* url_ = nullptr;
};

} // namespace vorn
