// The streaming context of binary object forms.
#include "collect/cmstreamcontext.h"

#include "collect/fstream.h"

namespace vorn {

CmStreamContext::CmStreamContext(FStream& stream, int32_t mode, IStreamErrorListener* listener)
    : stream_(stream), mode_(mode), listener_(listener)
{
}

FStreamer& CmStreamContext::getStreamer() const { return stream_; }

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

void CmStreamContext::clearResult()
{
    if (result_ != kStreamFailed)
        result_ = 0;
}

} // namespace vorn
