// IStreamProxy, the FStream face of a component's bare IBStream, and FPluginStreamProxy, the one
// that keeps the plug-in file system that opened it alive and counted as busy.
#pragma once

#include "collect/fstream.h"

#include <cstdint>

namespace vorn {

class FRemovableFileSystem;

// Every read, write, seek and tell goes to the wrapped interface (one reference, may be null:
// then every transfer answers -1). Interfaces this object does not know are asked of the
// target, so the proxy offers the target's further interfaces. One thread at a time.
class IStreamProxy : public FStream
{
public:
    VORN_DECLARE_TYPE(IStreamProxy, FStream)

    explicit IStreamProxy(IBStream* target);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // A new proxy over the same target.
    CmObject* clone() const override { return new IStreamProxy(target_); }

    // -1 when the target fails without reporting a count, or reports more bytes than asked.
    // Transfers above 2 GB are cut to what fits the target's 32-bit count.
    int64_t readRaw(void* buffer, int64_t size) override;
    int64_t writeRaw(const void* buffer, int64_t size) override;
    // Modes other than from-current (1) and from-end (2) seek from the start.
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override;
    void rewind() override { seek(0, kSeekSet); }

    IBStream* getTarget() const { return target_; }

protected:
    ~IStreamProxy() override = default;

private:
    IPtr<IBStream> target_;
};

// Counted in its file system's open streams from construction (the opener counts it before)
// to destruction (which uncounts it on whatever thread releases it last).
class FPluginStreamProxy : public IStreamProxy
{
public:
    VORN_DECLARE_TYPE(FPluginStreamProxy, IStreamProxy)

    // The caller has already counted the stream in the file system's open streams.
    FPluginStreamProxy(IBStream* target, FRemovableFileSystem* fileSystem);

    // A proxy over the same target and file system, counted as one more open stream.
    CmObject* clone() const override;

protected:
    ~FPluginStreamProxy() override;

private:
    IPtr<FRemovableFileSystem> fileSystem_;
};

} // namespace vorn
