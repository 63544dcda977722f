// Capturing and applying window layouts, and their attribute form.
#include "gui/workspace/uwindowlayout.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/textconvert.h"
#include "collect/cmstring.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "gui/app/udesktop.h"
#include "gui/app/uviewfilter.h"
#include "gui/app/uwindow.h"
#include "gui/app/uwindowupdatecollector.h"
#include "gui/graphics/urect.h"
#include "gui/os/platforminfo.h"
#include "gui/workspace/uwindowfactory.h"
#include "gui/workspace/uwindowmanager.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

// Records the open windows as a list of states plus a stacking order, and later makes and stacks
// them again. Capturing finds each window's factory through the window manager, puts owners before
// the windows they own and has the factory fill a state; applying sends the states back through
// the factories, closes what is left of the context and activates windows from back to front. The
// manager's in-progress flag keeps one application from starting inside another. A window the
// manager placed in advance is taken over instead of being made twice.
FUnknown* createLayout() { return static_cast<CmObject*>(new (std::nothrow) UWindowLayout); }

// The name as an archive string: 8-bit where the system code page holds all of it, the bytes
// earlier readers take, else as UTF-8, where the 8-bit form would have put '?' in its place.
bool writeName(FStreamer& out, const String& name)
{
    // Works on a copy, because toMultiByte converts a string in place and the layout's own name
    // has to stay as it is.
    String stored(name);
    bool narrow = true;
    char unit = 0;
    // Stops at the first character the code page cannot hold. An 8-bit name skips the loop and
    // counts as narrow.
    for (int32_t i = 0; stored.isWide() && narrow && i < stored.length(); ++i)
        narrow = narrowSystemChar(stored.getChar16(i), unit);
    if (narrow && !stored.toMultiByte())
        return false;
    return writeArchivedString(out, stored);
}

constexpr int32_t kPanelKind = 1;
constexpr int32_t kDocumentKind = 0;

// The open panels, then the open document windows, each in the desktop's order.
std::vector<UWindow*> openWindows()
{
    std::vector<UWindow*> windows;
    // peek creates no desktop. Without one the list is empty, and a capture records no states.
    UDesktop* desktop = UDesktop::peek();
    if (!desktop)
        return windows;
    for (int32_t kind : {kPanelKind, kDocumentKind}) {
        UWindowTypeFilter ofKind(kind);
        for (UWindow* window : desktop->getWindows())
            if (ofKind.test(window))
                windows.push_back(window);
    }
    return windows;
}

// A coordinate times a scale factor, cut towards zero and kept to what a stored frame can hold:
// a damaged stored screen size (1 pixel wide) gives factors in the thousands.
int32_t scaleCoordinate(int32_t value, double factor, int32_t lowest)
{
    const double scaled = double(value) * factor;
    // The clamp comes before the cast, since converting a double outside the range of int32_t is
    // undefined. The cast drops the fraction: 101 times 0.5 gives 50, and -101 times 0.5 gives
    // -50.
    return int32_t(std::clamp(scaled, double(lowest), double(UWindow::kMaxStoredCoordinate)));
}

// Tells whether a window pointer is still in the desktop's list. Closing or activating one window
// can end another, so apply asks this before it closes or activates a window it noted earlier.
bool desktopHolds(UWindow* window)
{
    UDesktop* desktop = UDesktop::peek();
    return desktop && desktop->containsWindow(window);
}

// Leaves both outputs untouched on failure, so callers use them only after a true answer.
bool getScreenSize(int32_t& width, int32_t& height)
{
    Rect screen;
    if (!PlatformInfo::instance()->getDesktopRect(screen))
        return false;
    width = screen.getWidth();
    height = screen.getHeight();
    return true;
}

struct Recorded
{
    UWindow* window;
    UWindowFactory* factory;
};

// Moves windows behind the parents they are owned by, so that re-creating them in order finds
// each parent made. A cycle of owners cannot be ordered: the moves stop after n * n of them.
void putParentsFirst(std::vector<Recorded>& pairs)
{
    UDesktop* desktop = UDesktop::peek();
    // Three windows allow at most nine moves; a list without a cycle stops earlier, after a scan
    // that moves nothing.
    size_t movesLeft = pairs.size() * pairs.size();
    bool moved = true;
    while (moved && movesLeft > 0) {
        moved = false;
        for (size_t i = 0; i < pairs.size() && !moved; ++i) {
            UWindow* parent = pairs[i].window->getParentWindow();
            // A window whose parent is the desktop has no owner to wait for.
            if (!parent || parent == desktop)
                continue;
            // Only the entries behind this one are searched: a parent further ahead is already in
            // the right order.
            auto at = std::find_if(pairs.begin() + long(i) + 1, pairs.end(),
                                   [parent](const Recorded& pair) { return pair.window == parent; });
            if (at == pairs.end())
                continue;
            // Copied before the erase shifts the entries. With the list child, other, parent, the
            // child goes to the end and the result is other, parent, child.
            const Recorded pair = pairs[i];
            pairs.erase(pairs.begin() + long(i));
            pairs.push_back(pair);
            // Ends the inner loop and starts the scan again from the front, because the indexes
            // have shifted and the moved window may itself own others.
            moved = true;
            --movesLeft;
        }
    }
}

} // namespace

MetaClass UWindowLayout::metaClass("UWindowLayout", &createLayout, nullptr, &CmObject::metaClass);

UWindowLayout::UWindowLayout(const UWindowLayout& other)
    : CmObject(), id_(other.id_), name_(other.name_), zOrder_(other.zOrder_), flags_(other.flags_),
      screenWidth_(other.screenWidth_), screenHeight_(other.screenHeight_)
{
    // The states are cloned, so capturing into one layout leaves the other alone. apply recognises
    // a state restored in advance by its address, so a state in the copy does not match it.
    for (const IPtr<UWindowState>& state : other.states_)
        states_.push_back(IPtr<UWindowState>::adopt(static_cast<UWindowState*>(state->clone())));
}

void UWindowLayout::setScreenSize(int32_t width, int32_t height)
{
    screenWidth_ = width;
    screenHeight_ = height;
}

UWindowState* UWindowLayout::getState(int32_t index) const
{
    return index >= 0 && index < countStates() ? states_[size_t(index)].get() : nullptr;
}

bool UWindowLayout::store(FAttributes& attributes) const
{
    attributes.setString("Name", name_, true);
    for (const IPtr<UWindowState>& state : states_) {
        auto* set = new FAttributes;
        state->store(*set);
        attributes.addSubAttributes("Window States", set);
    }
    for (int32_t position : zOrder_)
        attributes.addInt("Z-Order", position);
    // A size of 0 stands for an unknown screen and is left out; restore sets 0 before reading, so
    // an absent key means unknown again.
    if (screenWidth_ > 0)
        attributes.setInt("ScreenWidth", screenWidth_);
    if (screenHeight_ > 0)
        attributes.setInt("ScreenHeight", screenHeight_);
    // The lock is the one flag written in this form. restore sets kCaptured itself for each layout
    // it reads.
    if (flags_ & kLocked)
        attributes.setInt("Locked", 1);
    attributes.setInt("ID", id_);
    return true;
}

bool UWindowLayout::restore(const FAttributes& attributes)
{
    // Walking a list moves the read positions inside the set, which needs a non-const object; the
    // stored values stay as they are.
    auto& source = const_cast<FAttributes&>(attributes);
    flags_ |= kCaptured;
    String name;
    if (source.getString("Name", name))
        name_.assign(name);
    states_.clear();
    source.resetList("Window States");
    while (FAttributes* set = source.getNextSubAttributes("Window States")) {
        IPtr<FAttributes> owned = IPtr<FAttributes>::adopt(set);
        IPtr<UWindowState> state = IPtr<UWindowState>::adopt(new UWindowState);
        // The states read before a failing one are kept, and the remaining keys are still read.
        if (!state->restore(*owned))
            break;
        states_.push_back(std::move(state));
    }
    // Rewound after the loop as well as before it, so that the next reader of the set starts at
    // the first state.
    source.resetList("Window States");
    zOrder_.clear();
    source.resetList("Z-Order");
    int32_t position = 0;
    while (source.getNextInt32("Z-Order", position))
        zOrder_.push_back(position);
    screenWidth_ = 0;
    screenHeight_ = 0;
    source.getInt32("ScreenWidth", screenWidth_);
    source.getInt32("ScreenHeight", screenHeight_);
    setFlag(kLocked, source.getIntValue("Locked") > 0);
    // An absent key leaves the ID the layout already had.
    source.getInt32("ID", id_);
    return true;
}

bool UWindowLayout::writeBinary(CmStreamContext& archive) const
{
    FStreamer& out = archive.getStreamer();
    // The order of the fields is the format and has to match readBinary step by step. Once a write
    // fails, ok stays false and the later writes are skipped.
    bool ok = out.writeInt32(kBinaryVersion) && writeName(out, name_) &&
              out.writeInt32(int32_t(states_.size()));
    for (const IPtr<UWindowState>& state : states_) {
        // Each state goes out as an attribute set, the form readBinary expects from version 4 on.
        IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
        state->store(*set);
        ok = ok && set->writeBinary(archive);
    }
    ok = ok && out.writeInt32(int32_t(zOrder_.size()));
    for (int32_t position : zOrder_)
        ok = ok && out.writeInt32(position);
    // The flags pass through int16_t bit for bit; readBinary casts them back to uint16_t.
    return ok && out.writeInt16(int16_t(flags_)) && out.writeInt32(screenWidth_) && out.writeInt32(screenHeight_);
}

// Version 0 ends after the states, 1 adds the stacking order and 2 the flags. Version 3 puts a
// byte order before the name, 4 stores states as attribute sets, and 5 adds the screen size.
bool UWindowLayout::readBinary(CmStreamContext& archive)
{
    FStreamer& in = archive.getStreamer();
    // The old states go before anything is read, so a failed read leaves a partly filled layout
    // that the caller should discard.
    states_.clear();
    int32_t version = 0;
    if (!in.readInt32(version) || version < 0)
        return false;
    // Stays 0 for versions below 3, which carry no byte order, and is passed to their byte blocks
    // as 0.
    int16_t byteOrder = 0;
    if (version == 3 && !in.readInt16(byteOrder))
        return false;
    if (!readArchivedString(in, name_))
        return false;
    int32_t count = 0;
    // Checked before the loop so that a damaged count cannot make it create states without bound:
    // 1000 is accepted, 1001 is not.
    if (!in.readInt32(count) || count < 0 || count > kMaxStates)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        IPtr<UWindowState> state = IPtr<UWindowState>::adopt(new UWindowState);
        if (version >= 4) {
            IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
            if (!set->readBinary(archive) || !state->restore(*set))
                return false;
        } else {
            // In the older form the window data stays raw bytes and the state has no set, so apply
            // passes over it.
            if (!state->readBinary(archive))
                return false;
            if (FMemoryStream* bytes = state->getRawBytes())
                bytes->setByteOrder(byteOrder);
        }
        states_.push_back(std::move(state));
    }
    // Flags and stacking order are left as they were. A new layout read from version 0 is
    // therefore not marked captured, and apply refuses it.
    if (version == 0)
        return true;
    int32_t zCount = 0;
    // Only the length of the order is checked here. The positions themselves are taken as read,
    // and apply skips those outside its list.
    if (!in.readInt32(zCount) || zCount < 0 || zCount > countStates())
        return false;
    zOrder_.clear();
    for (int32_t i = 0; i < zCount; ++i) {
        int32_t position = 0;
        if (!in.readInt32(position))
            return false;
        zOrder_.push_back(position);
    }
    // This version has no flags field, so the captured mark is set by hand.
    if (version == 1) {
        flags_ |= kCaptured;
        return true;
    }
    int16_t flags = 0;
    if (!in.readInt16(flags))
        return false;
    // Replaces all flags, including a captured mark set earlier.
    flags_ = uint16_t(flags);
    if (version >= 5)
        return in.readInt32(screenWidth_) && in.readInt32(screenHeight_);
    return true;
}

bool UWindowLayout::capture(CmObject* context)
{
    UWindowManager& manager = UWindowManager::instance();
    // The screen size is noted only while the manager's applying flag is up, as recapture and
    // captureLayout raise it. Otherwise the layout keeps the size it had, and a new one keeps 0,
    // which means no scaling.
    if (manager.isApplyingLayout()) {
        int32_t width = 0;
        int32_t height = 0;
        if (getScreenSize(width, height))
            setScreenSize(width, height);
    }
    states_.clear();
    flags_ |= kCaptured;

    // Two lists of the same windows: this one keeps the desktop's order for the stacking, while
    // pairs is reordered so that owners come first.
    std::vector<UWindow*> collected;
    std::vector<Recorded> pairs;
    for (UWindow* window : openWindows())
        if (UWindowFactory* factory = manager.findFactoryForWindow(window)) {
            collected.push_back(window);
            pairs.push_back({window, factory});
        }
    putParentsFirst(pairs);

    std::vector<UWindow*> captured;
    for (const Recorded& pair : pairs) {
        const char* id = pair.factory->getFactoryID();
        // Without an ID, findFactory could not lead back to the factory on applying, so the window
        // is left out.
        if (!id || !*id)
            continue;
        IPtr<UWindowState> state = IPtr<UWindowState>::adopt(new UWindowState);
        state->setFactoryID(id);
        if (state->captureFrom(*pair.factory, pair.window, context)) {
            states_.push_back(std::move(state));
            // Grows in step with states_, so that a window's index here is the index of its state.
            captured.push_back(pair.window);
        }
    }
    zOrder_.clear();
    for (UWindow* window : collected) {
        // Turns the desktop's order into state indexes. Windows collected as A, B, C and captured
        // as B, C, A give the order 2, 0, 1; a window that failed to record gives no entry.
        auto at = std::find(captured.begin(), captured.end(), window);
        if (at != captured.end())
            zOrder_.push_back(int32_t(at - captured.begin()));
    }
    return true;
}

bool UWindowLayout::getScaleFactors(int32_t screenWidth, int32_t screenHeight, double& xFactor,
                                    double& yFactor) const
{
    // One side larger than the current screen is enough to scale. A layout from 1920 x 1080 on a
    // 1280 x 1440 screen gets the factors 0.667 and 1.333, so the other side may grow.
    if (screenWidth_ < 1 || screenHeight_ < 1 || (screenWidth_ <= screenWidth && screenHeight_ <= screenHeight))
        return false;
    // The cast keeps this from being an integer division, which would give 0 for each smaller
    // screen.
    xFactor = double(screenWidth) / screenWidth_;
    yFactor = double(screenHeight) / screenHeight_;
    return true;
}

void UWindowLayout::scaleWindow(UWindow* window, const UWindowState& state, double xFactor, double yFactor)
{
    URect frame;
    String name;
    if (!window || !state.getFrame(frame, name))
        return;
    // The place and the size reach the native window together.
    UWindowUpdateCollector collector(window);
    const int32_t lowest = -UWindow::kMaxStoredCoordinate;
    window->setPosition(UPoint(scaleCoordinate(frame.left, xFactor, lowest), scaleCoordinate(frame.top, yFactor, lowest)));
    // A window of fixed size is only moved.
    if (window->getStyleFlags() & UWindow::kResizable) {
        // The size comes from the window as it stands after its restore, not from the state, so a
        // second call would scale it again.
        const URect& current = window->getFrameRect();
        window->setSize(UPoint(scaleCoordinate(current.getWidth(), xFactor, 0), scaleCoordinate(current.getHeight(), yFactor, 0)));
    }
}

bool UWindowLayout::apply(CmObject* context)
{
    UWindowManager& manager = UWindowManager::instance();
    // Refused before anything is touched. A pair restored in advance then stays with the manager,
    // and the caller has to take it away.
    if (!isCaptured() || manager.isLayoutInProgress())
        return false;
    double xFactor = 1.0;
    double yFactor = 1.0;
    int32_t width = 0;
    int32_t height = 0;
    // width and height count only when getScreenSize succeeded; the && keeps them from being used
    // otherwise.
    const bool scale = getScreenSize(width, height) && getScaleFactors(width, height, xFactor, yFactor);

    // The window restoreWindowFromLayout placed already stands for its state and stays open.
    IPtr<UWindowState> advanceState;
    IPtr<UWindow> advanceWindow;
    // Takes the pair out of the manager, so it serves this layout alone. The local references last
    // until the method ends.
    manager.takeRestoredInAdvance(advanceState, advanceWindow);
    UDesktop* desktop = UDesktop::peek();
    const bool together = desktop && desktop->isMaximizeTogether();
    // Gathered before any window is re-created, so windows made below cannot land in the list of
    // those to close.
    std::vector<UWindow*> candidates;
    for (UWindow* window : openWindows()) {
        if (window == advanceWindow.get())
            continue;
        if (together && window->isMaximized())
            window->setSizeState(UWindow::kRestored);
        if (UWindowFactory* factory = manager.findFactoryForWindow(window);
            factory && factory->belongsToContext(window, context))
            candidates.push_back(window);
    }

    // From here to the end there must be no early return: both flags have to come down again, or
    // later layouts would be refused.
    manager.setLayoutInProgress(true);
    if (desktop)
        desktop->setLayoutApplying(true);
    std::vector<UWindow*> restored;
    for (const IPtr<UWindowState>& state : states_) {
        UWindow* window = nullptr;
        if (advanceState && state.get() == advanceState.get()) {
            window = advanceWindow.get();
            // The pair is used once; the states after it go through their factories.
            advanceState = nullptr;
        } else {
            UWindowFactory* factory = manager.findFactory(state->getFactoryID().text8());
            FAttributes* set = state->getState();
            // A state whose factory is not registered, or that was read in the older form, makes
            // no window and does not stop the others.
            if (!factory || !set)
                continue;
            set->resetReadPositions();
            window = factory->restoreWindow(*set, context);
        }
        if (!window)
            continue;
        // Scaling follows the restore, because it changes the place and size the restore has just
        // set.
        if (scale)
            scaleWindow(window, *state, xFactor, yFactor);
        restored.push_back(window);
        // A factory may hand back a window that was already open. That window now belongs to the
        // layout and must not be closed below.
        candidates.erase(std::remove(candidates.begin(), candidates.end(), window), candidates.end());
    }
    // Closing one window may close others in this list, so each is looked up again first.
    for (UWindow* window : candidates)
        if (desktopHolds(window))
            window->close();

    std::vector<UWindow*> stacked;
    // Without a recorded order the windows are stacked in the order they were made.
    if (zOrder_.empty())
        stacked = restored;
    else
        for (int32_t position : zOrder_)
            if (position >= 0 && size_t(position) < restored.size())
                stacked.push_back(restored[size_t(position)]);
    std::vector<UWindow*> panels;
    std::vector<UWindow*> others;
    for (UWindow* window : stacked)
        if (!window->isMinimized())
            (window->isTypeOf("UPanel") ? panels : others).push_back(window);
    // The first window, in stacking order, that deferred its maximising gets it at the end.
    UWindow* maximize = nullptr;
    // Runs backwards because each activated window comes to the front: A, B, C are activated as C,
    // B, A, and A ends on top. If B and C deferred their maximising, B overwrites C and is the one
    // kept.
    for (auto at = others.rbegin(); at != others.rend(); ++at) {
        if ((*at)->isMaximizeDeferred()) {
            (*at)->setMaximizeDeferred(false);
            maximize = *at;
        }
        if (desktopHolds(*at) && !(*at)->isMinimized())
            (*at)->activate();
    }
    // Panels are activated after the other windows, so they end up in front of them.
    for (auto at = panels.rbegin(); at != panels.rend(); ++at)
        if (desktopHolds(*at) && !(*at)->isMinimized())
            (*at)->activate();
    // Clears the mark on panels and minimised windows too, which the loop over the others did not
    // reach.
    for (UWindow* window : restored)
        window->setMaximizeDeferred(false);
    if (desktop)
        desktop->setLayoutApplying(false);
    manager.setLayoutInProgress(false);
    // Waits until both in-progress flags are down, and checks that the window survived the
    // activations.
    if (maximize && together && desktopHolds(maximize))
        maximize->setSizeState(UWindow::kMaximized);
    return true;
}

bool UWindowLayout::getStateFrame(int32_t index, URect& frame, String& name) const
{
    UWindowState* state = getState(index);
    return state && state->getFrame(frame, name);
}

} // namespace vorn
