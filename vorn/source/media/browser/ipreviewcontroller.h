// IPreviewController, the contract of a media browser previewer; IPreviewContainer, what the
// preview container offers its previewers; and the process-wide registry of previewer creation
// functions.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class FAttributes;
class UHostList;
class URect;
class UValueContainer;
class UView;

// GUI thread only.
class IPreviewContainer : public FUnknown
{
public:
    static const FUID& iid();

    // Tags of the shared preview values.
    static constexpr int32_t kStart = 20;
    static constexpr int32_t kStop = 21;
    static constexpr int32_t kPause = 22;
    static constexpr int32_t kCycle = 23;
    static constexpr int32_t kActivate = 24;
    static constexpr int32_t kContextMode = 25;
    static constexpr int32_t kAutoplay = 26;
    static constexpr int32_t kTransportSync = 27;
    static constexpr int32_t kPreviewActive = 28;
    static constexpr int32_t kCommonPreviewVolume = 29;

    // The shared preview values, not retained.
    virtual UValueContainer* getValues() = 0;
    // Whether the preview plays in the context of the project.
    virtual bool isContextMode() = 0;
};

// GUI thread only.
class IPreviewController : public FUnknown
{
public:
    static const FUID& iid();

    // Not retained.
    virtual void setContainer(IPreviewContainer* container) = 0;
    virtual const char* getMediaType() = 0;
    // The previewer's panel (one reference for the caller) with the rectangle's size, in its
    // small layout when small is set; null when it cannot be built.
    virtual UView* createView(const URect& rect, bool small, int32_t flags) = 0;
    // A value edit or change the container passes on.
    virtual void valueChanged(CmObject* changedObject, int32_t message) = 0;
    // The media of the browser's selection; a new selection may start playing when allowed.
    virtual void setMedia(UHostList* media, bool allowAutoPlay) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool hasTimeScale() = 0;
    virtual bool isPlaying() = 0;
    virtual bool isPaused() = 0;
    virtual void setActive(bool active) = 0;
    virtual bool getZone(double& left, double& right) = 0;
    virtual bool storeSettings(FAttributes* attributes) = 0;
    virtual void restoreSettings(FAttributes* attributes) = 0;
};

// The previewer registry: creation functions in the order of registration, each answering a
// new previewer with one reference. Registered by start procedures of priority 50 and emptied
// by the shut-down procedure "PPreviewerControllerRegistry". GUI thread.
namespace PPreviewerControllerRegistry {

using CreateFunction = IPreviewController* (*)();

// False when the function is null or already registered.
bool add(CreateFunction function);
void remove(CreateFunction function);
int32_t count();
// Null out of range.
CreateFunction at(int32_t index);

} // namespace PPreviewerControllerRegistry

} // namespace vorn
