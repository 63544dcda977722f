// Window factories and window states.
#include "gui/workspace/uwindowfactory.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/urect.h"
#include "gui/workspace/uwindowmanager.h"

#include <cstdlib>
#include <new>

namespace vorn {

// Ties each kind of window to a factory that can record its windows and make them again. A factory
// enters itself in the window manager when built; a window state keeps that factory's ID and an
// attribute set, and looks the factory up by the ID each time it is applied. Capturing runs from
// the window through the factory into the set, and restoring runs the same way back. The store,
// restore and binary methods move the ID and the recorded data between a state and its saved
// forms.
UWindowFactory::UWindowFactory() { UWindowManager::instance().addFactory(this); }

UWindow* UWindowFactory::createWindow(CmObject*) { return nullptr; }

UWindow* UWindowFactory::restoreWindow(FAttributes& state, CmObject* context)
{
    UWindow* window = createWindow(context);
    if (window)
        applyState(window, state, context);
    return window;
}

bool UWindowFactory::applyState(UWindow* window, FAttributes& state, CmObject*)
{
    if (!window)
        return false;
    // collectUpdates answers with the earlier setting, so a nested call leaves the collection
    // running and the outermost one ends it and redraws.
    const bool wasCollecting = window->collectUpdates(true);
    window->restore(state);
    window->setStoredStateApplied(true);
    // An outer caller that collects already ends the collection for all its windows at once.
    if (!wasCollecting) {
        window->collectUpdates(false);
        window->redraw();
    }
    window->show();
    return true;
}

bool UWindowFactory::captureState(UWindow* window, FAttributes& state, CmObject*)
{
    return window && window->store(state);
}

namespace {

FUnknown* createState() { return static_cast<CmObject*>(new (std::nothrow) UWindowState); }

} // namespace

MetaClass UWindowState::metaClass("UWindowState", &createState, nullptr, &CmObject::metaClass);

UWindowState::UWindowState() = default;

UWindowState::UWindowState(const UWindowState& other) : CmObject(), factoryId_(other.factoryId_)
{
    // The copy clones the set instead of sharing it, because captureFrom empties a set in place
    // and would wipe the other state's record too.
    if (other.state_)
        state_ = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(other.state_->clone()));
}

UWindowState::~UWindowState() = default;

bool UWindowState::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    char* id = streamer.readString8();
    if (!id)
        return false;
    // The ID is copied before the buffer that readString8 allocated is freed. It is already
    // changed if a later read fails.
    factoryId_.assign8(id);
    std::free(id);
    uint32_t count = 0;
    if (!streamer.readInt32u(count) || count > kMaxRawBytes)
        return false;
    IPtr<FMemoryStream> bytes = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (count > 0) {
        // The block grows as the bytes arrive, so a count the stream cannot back takes no memory.
        char buffer[4096];
        uint32_t left = count;
        while (left > 0) {
            // A count of 10000 is read in chunks of 4096, 4096 and 1808 bytes.
            const uint32_t chunk = left < sizeof buffer ? left : uint32_t(sizeof buffer);
            if (archive.getStream().readRaw(buffer, chunk) != chunk)
                return false;
            if (bytes->writeRaw(buffer, chunk) != chunk)
                return false;
            left -= chunk;
        }
        bytes->trimCapacity();
        bytes->rewind();
    }
    // The new bytes replace the old ones only after the whole block has arrived. Without a set,
    // applyTo then answers false and restoreWindow null.
    rawBytes_ = std::move(bytes);
    state_ = nullptr;
    return true;
}

bool UWindowState::store(FAttributes& attributes) const
{
    attributes.setString("Factory ID", factoryId_, true);
    // A clone is handed over, so the next capture into this state cannot alter what was stored.
    if (state_)
        attributes.setObject("State", state_->clone(), true);
    return true;
}

bool UWindowState::restore(const FAttributes& attributes)
{
    String id;
    if (attributes.getString("Factory ID", id))
        factoryId_.assign(id);
    state_ = nullptr;
    // The set stays shared with the source. The added reference is the one adopt takes over, so
    // the set outlives the source.
    if (FAttributes* state = attributes.getAttributes("State")) {
        state->addRef();
        state_ = IPtr<FAttributes>::adopt(state);
    }
    return true;
}

bool UWindowState::getFrame(URect& frame, String& name) const
{
    if (!state_)
        return false;
    bool minimized = false;
    if (state_->getBool("Minimized", minimized) && minimized)
        return false;
    name.assign(factoryId_);
    UPoint position;
    if (!state_->restoreObject("Position", position))
        return false;
    UPoint size(10, 10);
    state_->restoreObject("Size", size);
    // A damaged state gives a frame that coordinates can hold: the corner within the range, the
    // size not negative and within it, so that the far edges cannot overflow.
    const UPoint corner = UWindow::storedCorner(position);
    const UPoint extent = UWindow::storedSize(size);
    frame.left = corner.x;
    frame.top = corner.y;
    // A corner of (100, 50) with the default size of 10 x 10 gives right 110 and bottom 60.
    frame.right = frame.left + extent.x;
    frame.bottom = frame.top + extent.y;
    return true;
}

UWindowFactory* UWindowState::findFactory() const
{
    // Nothing is cached: a factory may be added or removed between two uses of the same state.
    return UWindowManager::instance().findFactory(factoryId_.text8());
}

bool UWindowState::applyTo(UWindow* window)
{
    UWindowFactory* factory = findFactory();
    if (!factory || !state_)
        return false;
    // Reading a list moves the set's read position, so without this a second application would go
    // on where the first one stopped.
    state_->resetReadPositions();
    return factory->applyState(window, *state_, nullptr);
}

UWindow* UWindowState::restoreWindow(CmObject* context)
{
    UWindowFactory* factory = findFactory();
    if (!factory || !state_)
        return nullptr;
    state_->resetReadPositions();
    return factory->restoreWindow(*state_, context);
}

bool UWindowState::captureFrom(UWindowFactory& factory, UWindow* window, CmObject* context)
{
    // Emptying the set keeps keys of an earlier capture from mixing with the new ones, and keeps
    // pointers from getState usable.
    if (state_)
        state_->removeAll();
    else
        state_ = IPtr<FAttributes>::adopt(new FAttributes);
    return factory.captureState(window, *state_, context);
}

} // namespace vorn
