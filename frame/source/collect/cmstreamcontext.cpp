// The streaming context of binary object forms.
#include "collect/cmstreamcontext.h"

#include "base/fobject.h"
#include "collect/fstream.h"

#include <vector>

namespace vorn {

namespace {

std::vector<CmStreamContext::PreWriteHook>& preWriteHooks()
{
    static std::vector<CmStreamContext::PreWriteHook> hooks;
    return hooks;
}

} // namespace

CmStreamContext::CmStreamContext(FStream& stream, int32_t mode, IStreamErrorListener* listener)
    : stream_(stream), mode_(mode), listener_(listener)
{
}

FStreamer& CmStreamContext::getStreamer() const { return stream_; }

CmObject* CmStreamContext::readHeldObject(const char* className, bool shared)
{
    CmObject* object = readObject(className, shared);
    if (object && isBeingRead(object)) {
        setError(kBadObject, object->className());
        object->release();
        return nullptr;
    }
    return object;
}

bool CmStreamContext::countFits(int32_t count, int32_t minimumSize) const
{
    if (count < 0)
        return false;
    FStreamer& streamer = getStreamer();
    const int64_t here = streamer.tell();
    if (here < 0)
        return true;
    const int64_t end = streamer.seek(0, FStreamer::kSeekEnd);
    streamer.seek(here, FStreamer::kSeekSet);
    return end < here || int64_t(count) * minimumSize <= end - here;
}

int32_t CmStreamContext::getResult()
{
    if (result_ != kStreamFailed && !stream_.isOk())
        setError(kStreamFailed);
    return result_;
}

void CmStreamContext::setError(int32_t code, const char* className)
{
    if (listener_)
        listener_->onStreamError(code, className);
    if (result_ != kStreamFailed)
        result_ = code;
    if (!errorCodes_.contains(code))
        errorCodes_.add(code);
}

int32_t CmStreamContext::addPreWriteHook(PreWriteHook hook)
{
    if (!hook)
        return -1;
    preWriteHooks().push_back(hook);
    return int32_t(preWriteHooks().size()) - 1;
}

void CmStreamContext::runPreWriteHooks()
{
    // A hook may register another: that one runs too, as it stands at the end.
    for (size_t i = 0; i < preWriteHooks().size(); ++i)
        preWriteHooks()[i]();
}

void CmStreamContext::clearResult()
{
    if (result_ != kStreamFailed)
        result_ = 0;
}

} // namespace vorn
