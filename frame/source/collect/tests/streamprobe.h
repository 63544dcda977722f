// A test helper: the plainest object archive, for objects whose binary form is a few integers,
// and a stream whose reads fail from a byte on.
#pragma once

#include "base/fobject.h"
#include "collect/cmstreamcontext.h"
#include "collect/fmemorystream.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class PlainStreamContext : public CmStreamContext
{
public:
    using CmStreamContext::CmStreamContext;
    CmObject* readObject(const char*, bool) override { return nullptr; }
    bool writeObject(const CmObject*, bool) override { return false; }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass(int32_t&, int16_t&) override { return nullptr; }
};

// The codes an archive reports to its listener, in order.
class ErrorLog : public IStreamErrorListener
{
public:
    void onStreamError(int32_t code, const char*) override { codes.push_back(code); }
    std::vector<int32_t> codes;
};

// A new owning memory stream with count 1.
inline IPtr<FMemoryStream> newMemoryStream()
{
    return IPtr<FMemoryStream>::adopt(new FMemoryStream);
}

// A memory stream whose reads fail from a byte on, as a file on a disk that fails there: the
// error stays with the stream. It copies itself by reads, as a file stream does.
class FailingFromStream : public FMemoryStream
{
public:
    explicit FailingFromStream(int64_t failFrom) : failFrom_(failFrom) {}
    int64_t readRaw(void* buffer, int64_t size) override
    {
        const int64_t room = std::max<int64_t>(0, failFrom_ - tell());
        if (size > room && failFrom_ < getSize())
            readFailed_ = true;
        return FMemoryStream::readRaw(buffer, std::min(size, room));
    }
    bool writeTo(FStream& target) override { return FStream::writeTo(target); }
    bool isOk() const override { return !readFailed_ && FMemoryStream::isOk(); }

protected:
    ~FailingFromStream() override = default;

private:
    int64_t failFrom_;
    bool readFailed_ = false;
};

// A failing stream holding the text, at its start; null when the text could not be written.
inline IPtr<FailingFromStream> newFailingFromStream(const std::string& text, int64_t failFrom)
{
    auto stream = IPtr<FailingFromStream>::adopt(new FailingFromStream(failFrom));
    if (stream->writeRaw(text.data(), int64_t(text.size())) != int64_t(text.size()))
        return {};
    stream->rewind();
    return stream;
}

} // namespace vorn
