// IProject and IProject2, the face of a project root for components and subsystems that hold a
// project only as an interface: its length, record format, global tracks, pool, storage
// listeners and modified state.
#pragma once

#include "base/fobject.h"
#include "base/fuid.h"

#include <cstdint>

namespace vorn {

class IMarkerTrack;
class IProjectObject;
class ISignatureTrack;
class ITempoTrack;

// GUI thread. Nothing answered carries a reference unless said.
class IProject : public FUnknown
{
public:
    static const FUID& iid();

    // Seconds.
    virtual double getLength() const = 0;
    // At most thirty days.
    virtual void setLength(double length) = 0;
    // When the content ends beyond the length: that end plus 10 seconds.
    virtual void fitLengthToContent() = 0;
    // The record format's sample rate; 44100 without one.
    virtual float getSampleRate() = 0;
    // The record format's bits per sample; 16 without one.
    virtual int32_t getBitDepth() = 0;
    // The project's media pool; null without one.
    virtual FUnknown* getMediaPool() = 0;
    // The global tracks' interfaces; null without the track.
    virtual IMarkerTrack* getMarkerTrack() = 0;
    virtual ITempoTrack* getTempoTrack() const = 0;
    virtual ISignatureTrack* getSignatureTrack() const = 0;
    // A new track of the track class of that name (category "Track Class") made for the
    // project, with the caller's reference; null when no such class makes a track.
    virtual IProjectObject* createTrack(const char* className) = 0;
    // The project is being closed.
    virtual bool isClosing() const = 0;
    // Listeners told before the project is stored (see MRoot::addStorageListener).
    virtual void addStorageNotification(FUnknown* listener) = 0;
    virtual void removeStorageNotification(FUnknown* listener) = 0;

protected:
    ~IProject() override = default;
};

class IProject2 : public IProject
{
public:
    static const FUID& iid();

    // The modified flag, a history standing elsewhere than at the last save, or a modified pool.
    virtual bool isModified() const = 0;
    virtual void setModified() = 0;
    // The history's position is remembered, the flag cleared and the pool told.
    virtual void markSaved() = 0;

protected:
    ~IProject2() override = default;
};

} // namespace vorn
