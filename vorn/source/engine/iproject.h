// IProject and IProject2, the face of a project root for components and subsystems that hold a
// project only as an interface: its length, name, file, record format, global tracks, pool,
// contexts, storage listeners and modified state; IProjectPrivate, its document's title and
// activation; IProjectStorageNotification, a listener told before the project is stored.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "base/fuid.h"

#include <cstdint>

namespace vorn {

class IMarkerTrack;
class IPath;
class IProjectContext;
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
    // Held between 0 and thirty days; a length that is no number changes nothing.
    virtual void setLength(double length) = 0;
    // When the content ends beyond the length: that end plus 10 seconds.
    virtual void fitLengthToContent() = 0;
    // Without a project file the document's title becomes the name; else the file is renamed to
    // it in its folder, keeping the file's extension, and the document is marked modified. The
    // file keeps its name when the new one is empty, holds a folder separator or is taken.
    virtual void setName(const ConstString& name) = 0;
    // The record format's sample rate; 44100 without one.
    virtual float getSampleRate() = 0;
    // The record format's bits per sample; 16 without one.
    virtual int32_t getBitDepth() = 0;
    // The project's working folder, against which the media its files name are found; null
    // without one.
    virtual IPath* getWorkingDirectoryPath() = 0;
    // The project file's path; once the document is gone, the path it had; else null.
    virtual IPath* getPath() = 0;
    // The project's media pool; null without one.
    virtual FUnknown* getMediaPool() = 0;
    // The global tracks' interfaces; null without the track.
    virtual IMarkerTrack* getMarkerTrack() = 0;
    virtual ITempoTrack* getTempoTrack() const = 0;
    virtual ISignatureTrack* getSignatureTrack() const = 0;
    // An edit context of the value's event (of the project's content for null), with the
    // caller's reference: a listed one when there is one, else one below the project's own.
    // Null for a value that is no event of this project, and for an event without content.
    virtual IProjectContext* createContextForValue(FUnknown* value) = 0;
    // A new track of the track class of that name (category "Track Class") made for the
    // project, with the caller's reference; null when no such class makes a track.
    virtual IProjectObject* createTrack(const char* className) = 0;
    // The project is being closed.
    virtual bool isClosing() const = 0;
    // Listeners told before the project is stored (IProjectStorageNotification; see
    // MRoot::addStorageListener).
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

// GUI thread.
class IProjectPrivate : public FUnknown
{
public:
    static const FUID& iid();

    // The document's title; false, name unchanged, without document or title.
    virtual bool getDocumentName(String& name) = 0;
    // The project is being activated.
    virtual bool isActivating() = 0;

protected:
    ~IProjectPrivate() override = default;
};

// Told, in the order of registration, each time before a project is written or stored, with the
// project's IProject2 face; the listener may still change the project then. GUI thread.
class IProjectStorageNotification : public FUnknown
{
public:
    static const FUID& iid();

    virtual void aboutToStore(FUnknown* project) = 0;

protected:
    ~IProjectStorageNotification() override = default;
};

} // namespace vorn
