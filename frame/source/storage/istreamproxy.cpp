// Stream proxies over component streams.
#include "storage/istreamproxy.h"

#include "storage/fremovablefilesystem.h"

#include <climits>

namespace vorn {

namespace {

// Presents a component's 32-bit stream interface as a stream with 64-bit sizes. Each transfer is
// cut to what a 32-bit count holds, so a caller asking for 3 GB gets at most 2147483647 bytes per
// call and must go on from the count returned. The plug-in variant also keeps its file system's
// number of open streams in balance.
int32_t toCount(int64_t size) { return size > INT32_MAX ? INT32_MAX : int32_t(size); }

// A component that claims more bytes than it was asked for has failed: its count is not trusted.
int64_t checkedCount(int32_t done, int32_t asked) { return done < 0 || done > asked ? -1 : done; }

} // namespace

IStreamProxy::IStreamProxy(IBStream* target) : target_(target) {}

tresult IStreamProxy::queryInterface(const uint8_t* iid, void** obj)
{
    const tresult own = FStream::queryInterface(iid, obj);
    if (own == kResultOk || !obj)
        return own;
    if (!target_)
        return kNoInterface;
    // The pointer answered here is the target's own, not one of the proxy.
    return target_->queryInterface(iid, obj);
}

int64_t IStreamProxy::readRaw(void* buffer, int64_t size)
{
    if (!target_ || size < 0)
        return -1;
    const int32_t count = toCount(size);
    // The target's result code is not looked at; a count left at -1 is what reports the failure.
    int32_t done = -1;
    target_->read(buffer, count, &done);
    return checkedCount(done, count);
}

int64_t IStreamProxy::writeRaw(const void* buffer, int64_t size)
{
    if (!target_ || size < 0)
        return -1;
    const int32_t count = toCount(size);
    int32_t done = -1;
    target_->write(buffer, count, &done);
    return checkedCount(done, count);
}

int64_t IStreamProxy::seek(int64_t position, int32_t mode)
{
    if (!target_)
        return -1;
    const int32_t targetMode = mode == kSeekCurrent ? IBStream::kSeekCurrent
                               : mode == kSeekEnd   ? IBStream::kSeekEnd
                                                    : IBStream::kSeekSet;
    int64_t result = -1;
    target_->seek(position, targetMode, &result);
    return result;
}

int64_t IStreamProxy::tell()
{
    if (!target_)
        return -1;
    int64_t result = -1;
    target_->tell(&result);
    return result;
}

FPluginStreamProxy::FPluginStreamProxy(IBStream* target, FRemovableFileSystem* fileSystem)
    : IStreamProxy(target), fileSystem_(fileSystem)
{
}

FPluginStreamProxy::~FPluginStreamProxy()
{
    // Runs before the fileSystem_ member gives up its reference, so the file system still exists
    // for this call.
    if (fileSystem_)
        fileSystem_->streamClosed();
}

CmObject* FPluginStreamProxy::clone() const
{
    // The constructor does not count, but the destructor uncounts, so the copy is counted here.
    if (fileSystem_)
        fileSystem_->streamOpened();
    return new FPluginStreamProxy(getTarget(), fileSystem_);
}

} // namespace vorn
