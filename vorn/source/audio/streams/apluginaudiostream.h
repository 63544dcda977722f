// APluginAudioStream, an audio stream over an object from outside the sequencer's own streams
// (a plug-in component, another subsystem's media object), with its access stream
// PlugAudioAccessStream and the interfaces such objects implement.
#pragma once

#include "audio/streams/audiostream.h"

#include <cstdint>

namespace vorn {

class IAudioStreamAccessor;

// The access object a supplied stream hands out.
class IPluginStreamAccess : public FUnknown
{
public:
    virtual int32_t read(int32_t frames, void* buffer) = 0;
    virtual int32_t write(int32_t frames, const void* buffer) = 0;
    virtual int64_t setPosition(int64_t frame) = 0;
    virtual int64_t getPosition() = 0;
    // 0 on success.
    virtual tresult close() = 0;
};

// Implemented by a supplied stream object.
class IPluginStreamSource : public FUnknown
{
public:
    static const FUID& iid();
    // A new access object with one reference for the caller, or null.
    virtual IPluginStreamAccess* openAccess(bool writing) = 0;
};

// Asked of the host by class identifier: reads or writes a component's stream through an
// accessor.
class IPlugAudioStreamCreator : public FUnknown
{
public:
    static const FUID& iid();
    // The accessor (one reference for the caller) over the supplied object, or null.
    virtual IAudioStreamAccessor* createAccessor(IPluginStreamSource* source) = 0;
};

// The format answers are the supplied object's IAudioStream's where it has one, else 0, 2, 0,
// 1, 1.0, 0, 1 and 16. Cannot be stored.
class APluginAudioStream : public AudioStream, public IPlugAudioStreamCreator
{
public:
    VORN_DECLARE_CMCLASS(APluginAudioStream, AudioStream)

    // Takes over one reference to the supplied object (may be null).
    explicit APluginAudioStream(IPluginStreamSource* source = nullptr);
    APluginAudioStream(const APluginAudioStream& other);

    // The component registry's stream adapter, registered by the start procedure
    // "PlugAudioAccessStream": a new stream (one reference for the caller) over an object that
    // supplies IPluginStreamSource, holding its own reference to it; null for any other object.
    static CmObject* adapt(FUnknown* object);

    CmObject* clone() const override { return new APluginAudioStream(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return AudioStream::addRef(); }
    uint32_t release() override { return AudioStream::release(); }

    int32_t getFrameFormat() override;
    int32_t getFrameSize() override;
    int32_t getByteOrder() override;
    int32_t getChannelCount() override;
    float getSampleRate() override;
    int64_t getFrameCount() override;
    int32_t getSampleFormat() override;
    int32_t getSampleSize() override;

    // Asks for writing with the mode bit 2 or 8; null when the object refuses or is missing.
    AudioAccessStream* openAccess(int32_t mode) override;
    AudioAccessStream* openWriteAccess(int32_t mode) override { return nullptr; }

    bool readBinary(CmStreamContext& archive) override { return false; }
    bool writeBinary(CmStreamContext& archive) const override { return false; }
    bool store(FAttributes& attributes) const override { return false; }
    bool restore(const FAttributes& attributes) override { return false; }

    // Takes over a reference to the source (an earlier one is released) and answers an
    // accessor over this stream opened with mode 10.
    IAudioStreamAccessor* createAccessor(IPluginStreamSource* source) override;

protected:
    ~APluginAudioStream() override;

private:
    IAudioStream* format() const;

    IPluginStreamSource* source_;
};

// Forwards to the access object it owns.
class PlugAudioAccessStream : public AudioAccessStream
{
public:
    // Takes over the reference to the access object.
    explicit PlugAudioAccessStream(IPluginStreamAccess* access) : access_(access) {}
    ~PlugAudioAccessStream() override { access_->release(); }

    int32_t read(int32_t frames, void* buffer) override { return access_->read(frames, buffer); }
    int32_t write(int32_t frames, const void* buffer) override { return access_->write(frames, buffer); }
    int64_t setPosition(int64_t frame) override { return access_->setPosition(frame); }
    int64_t getPosition() override { return access_->getPosition(); }
    bool close() override { return access_->close() == 0; }

private:
    IPluginStreamAccess* access_;
};

} // namespace vorn
