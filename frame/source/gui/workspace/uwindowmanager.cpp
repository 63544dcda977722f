// The window factory register, the workspaces and the window layout presets.
#include "gui/workspace/uwindowmanager.h"

#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenu.h"
#include "gui/workspace/unewlayoutdialog.h"
#include "gui/workspace/uwindowfactory.h"
#include "gui/workspace/uwindowlayout.h"
#include "storage/fattributedocument.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vorn {

namespace {

// Keeps the register of window factories, the workspaces and the layout presets, which are either
// global or the project's. Activating a workspace first records the windows into the one being
// left, unless it is locked, and then applies the target. The active workspace and the active
// preset are elements of these lists, so a step that replaces or drops an element has to move or
// clear them as well. Two callbacks load and save the global presets together with the program's
// defaults.
UWindowManager* gManager = nullptr;

// The comma expression runs both registrations during static initialisation; true is merely the
// value that gives them a constant to initialise.
const bool gDefaultsCallbacksAdded = (FDefaultPool::addAfterLoadCallback(&UWindowManager::loadPresetsWithDefaults),
                                      FDefaultPool::addBeforeSaveCallback(&UWindowManager::savePresetsWithDefaults), true);

} // namespace

UWindowManager& UWindowManager::instance()
{
    if (!gManager) {
        // Outlives the manager, so the address of gManager is registered once even if the manager
        // is released and made again.
        static bool registered = false;
        gManager = new UWindowManager;
        if (!registered) {
            registered = true;
            addSingleton(&gManager);
        }
    }
    return *gManager;
}

UWindowManager* UWindowManager::peek() { return gManager; }

void UWindowManager::releaseInstance()
{
    UWindowManager* manager = gManager;
    // Cleared before the release, so code that runs during the destruction and calls peek gets
    // null, not a half-destroyed manager.
    gManager = nullptr;
    if (manager)
        manager->release();
}

UWindowManager::~UWindowManager()
{
    // Covers a release that did not come through releaseInstance.
    if (gManager == this)
        gManager = nullptr;
    if (initialized_)
        if (GCommandManager* commands = GCommandManager::instance())
            commands->removeCommandHandler(this);
    // Gives back the references taken in addFactory.
    for (UWindowFactory* factory : factories_)
        factory->release();
}

void UWindowManager::addFactory(UWindowFactory* factory)
{
    if (!factory)
        return;
    // Runs inside the UWindowFactory constructor, when the derived part does not exist yet, so the
    // factory's ID must not be asked for here. A factory added twice has two entries and two
    // references.
    factory->addRef();
    factories_.push_back(factory);
}

bool UWindowManager::removeFactory(UWindowFactory* factory)
{
    auto found = std::find(factories_.begin(), factories_.end(), factory);
    if (found == factories_.end())
        return false;
    // Removed from the list before the release, which may destroy the factory. Only the first
    // entry goes if there are several.
    factories_.erase(found);
    factory->release();
    return true;
}

UWindowFactory* UWindowManager::findFactory(const char* factoryId) const
{
    if (!factoryId)
        return nullptr;
    // The factory registered first wins when two share an ID; one that answers null is passed
    // over.
    for (UWindowFactory* factory : factories_)
        if (const char* id = factory->getFactoryID(); id && std::strcmp(id, factoryId) == 0)
            return factory;
    return nullptr;
}

UWindowFactory* UWindowManager::getFactory(int32_t index) const
{
    return index >= 0 && size_t(index) < factories_.size() ? factories_[size_t(index)] : nullptr;
}

UWindowFactory* UWindowManager::findFactoryForWindow(UWindow* window) const
{
    // The order of registration decides when more than one factory claims the window.
    for (UWindowFactory* factory : factories_)
        if (factory->ownsWindow(window))
            return factory;
    return nullptr;
}

namespace {

using LayoutList = std::vector<IPtr<UWindowLayout>>;

UWindowLayout* at(const LayoutList& list, int32_t index)
{
    // An index of -1, the answer of indexIn for a layout that is not listed, gives null here.
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].get() : nullptr;
}

int32_t indexIn(const LayoutList& list, const UWindowLayout* layout)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == layout)
            return int32_t(i);
    return -1;
}

IPtr<UWindowLayout> copyOf(const UWindowLayout& layout, uint16_t flag, bool on)
{
    // The clone is deep, so the flag set here and later changes do not reach the original.
    IPtr<UWindowLayout> copy = IPtr<UWindowLayout>::adopt(static_cast<UWindowLayout*>(layout.clone()));
    copy->setFlag(flag, on);
    return copy;
}

// A layout list as the sub-list "Layouts" of the set, each layout in its own attribute form.
void storeList(FAttributes& attributes, const LayoutList& list)
{
    for (const IPtr<UWindowLayout>& layout : list)
        attributes.addStoredObject("Layouts", *layout, false);
}

// Reads layouts from "Layouts" until one fails.
LayoutList restoreList(const FAttributes& attributes)
{
    auto& source = const_cast<FAttributes&>(attributes);
    LayoutList list;
    source.resetList("Layouts");
    while (FAttributes* set = source.getNextSubAttributes("Layouts")) {
        IPtr<FAttributes> owned = IPtr<FAttributes>::adopt(set);
        IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
        if (!layout->restore(*owned))
            break;
        list.push_back(std::move(layout));
    }
    source.resetList("Layouts");
    return list;
}

} // namespace

// Chosen anew on each call: a preset index or a reference to the list is valid only until the
// project flag changes.
LayoutList& UWindowManager::currentLayouts() { return useProjectLayouts() ? projectLayouts_ : globalLayouts_; }

const LayoutList& UWindowManager::currentLayouts() const
{
    return useProjectLayouts() ? projectLayouts_ : globalLayouts_;
}

void UWindowManager::setUseLayoutIDs(bool on)
{
    setFlag(kUseLayoutIDs, on);
    // The workspace items are bound to the keys of their IDs or of their positions.
    updateMenus();
    setModified();
}

void UWindowManager::setUseProjectLayouts(bool on)
{
    // The active preset is cleared because it is an element of the list that was in use before the
    // switch. This happens even if the flag already had this value.
    activeLayout_ = nullptr;
    setFlag(kUseProjectLayouts, on);
    updateMenus();
    setModified();
}

void UWindowManager::setActiveLayout(UWindowLayout* layout)
{
    if (layout == activeLayout_)
        return;
    activeLayout_ = layout;
    setModified();
}

UWindowLayout* UWindowManager::getWorkspace(int32_t index) const { return at(workspaces_, index); }

int32_t UWindowManager::getActiveWorkspaceIndex() const { return indexIn(workspaces_, activeWorkspace_); }

UWindowLayout* UWindowManager::getLayout(int32_t index) const { return at(currentLayouts(), index); }

int32_t UWindowManager::getActiveLayoutIndex() const { return indexIn(currentLayouts(), activeLayout_); }

// Builds a new layout instead of changing the old one, so a failed capture leaves the caller's
// layout whole. Name and ID are carried over; the flags are the ones given.
IPtr<UWindowLayout> UWindowManager::recapture(const UWindowLayout& like, uint16_t flags)
{
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    layout->setName(like.getName());
    layout->setID(like.getID());
    layout->setFlag(flags, true);
    // activateWorkspace calls this with the flag already up, so the earlier value is put back
    // instead of false.
    const bool wasApplying = isApplyingLayout();
    setApplyingLayout(true);
    const bool captured = layout->capture(context_);
    setApplyingLayout(wasApplying);
    return captured ? layout : IPtr<UWindowLayout>();
}

// The caller gets the new layout with its one reference. It has no name, and its ID is -1.
UWindowLayout* UWindowManager::captureLayout(CmObject* context)
{
    auto* layout = new UWindowLayout;
    const bool wasApplying = isApplyingLayout();
    setApplyingLayout(true);
    layout->capture(context);
    setApplyingLayout(wasApplying);
    return layout;
}

UWindowLayout* UWindowManager::readLayoutSelection(CmStreamContext& archive)
{
    FStreamer& in = archive.getStreamer();
    int32_t marker = 0;
    int32_t count = 0;
    // The count is checked against the archive before the loop, so a damaged one is refused before
    // any layout is built.
    if (!in.readInt32(marker) || marker == -1 || !in.readInt32(count) || !archive.countFits(count, 4))
        return nullptr;
    LayoutList list;
    for (int32_t i = 0; i < count; ++i) {
        IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
        if (!layout->readBinary(archive))
            return nullptr;
        list.push_back(layout);
    }
    int32_t index = 0;
    if (!in.readInt32(index))
        return nullptr;
    UWindowLayout* chosen = at(list, index);
    // The list releases its layouts on return, so the chosen one needs a reference of its own,
    // which passes to the caller. An index outside the list gives null.
    if (chosen)
        chosen->addRef();
    return chosen;
}

int32_t UWindowManager::newWorkspace(bool interactive)
{
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    String name;
    // With two workspaces present the suggested name ends in 3.
    name.printf16(UTranslator::translateText(u"Workspace %d"), int32_t(workspaces_.size() + 1));
    layout->setName(ConstString(name));
    layout->setFlag(UWindowLayout::kWorkspace, true);
    // Cancelling drops the layout before it enters the list, so nothing has changed.
    if (interactive && !UNewLayoutDialog::askName(layout.get(), u"New Workspace"))
        return -1;
    const int32_t position = countWorkspaces();
    workspaces_.push_back(std::move(layout));
    setModified();
    // The new layout holds no capture, so applying it does nothing: the open windows stay and
    // become the new workspace's arrangement, while the workspace being left is recorded.
    activateWorkspace(position);
    return position;
}

bool UWindowManager::activateWorkspace(int32_t index)
{
    UWindowLayout* target = getWorkspace(index);
    if (!target)
        return false;
    const bool locked = (target->getFlags() & UWindowLayout::kLocked) != 0;
    // Activating the active workspace again makes sense only when it is locked: its windows then
    // go back to the recorded arrangement.
    if (target == activeWorkspace_ && !locked)
        return false;
    setApplyingLayout(true);
    // The workspace being left is recorded before the target is applied, since applying closes and
    // moves its windows. A locked one keeps its old record.
    if (activeWorkspace_ && activeWorkspace_ != target && !(activeWorkspace_->getFlags() & UWindowLayout::kLocked))
        if (IPtr<UWindowLayout> left = recapture(*activeWorkspace_, UWindowLayout::kWorkspace))
            workspaces_[size_t(getActiveWorkspaceIndex())] = std::move(left);
    activeWorkspace_ = target;
    target->apply(context_);
    updateMenus();
    setApplyingLayout(false);
    return true;
}

bool UWindowManager::toggleWorkspaceLock(int32_t index)
{
    UWindowLayout* workspace = getWorkspace(index);
    if (!workspace)
        return false;
    if (workspace->getFlags() & UWindowLayout::kLocked) {
        workspace->setFlag(UWindowLayout::kLocked, false);
        updateMenus();
        return true;
    }
    // An inactive workspace already holds its last arrangement, so setting the flag is enough.
    if (workspace != activeWorkspace_) {
        workspace->setFlag(UWindowLayout::kLocked, true);
        updateMenus();
        return true;
    }
    // The record of the active workspace is as old as its activation, so the present windows are
    // recorded before the lock freezes them.
    IPtr<UWindowLayout> locked = recapture(*workspace, UWindowLayout::kWorkspace | UWindowLayout::kLocked);
    if (!locked)
        return false;
    // Set before the move empties locked and the assignment releases the old layout.
    activeWorkspace_ = locked.get();
    workspaces_[size_t(index)] = std::move(locked);
    updateMenus();
    return true;
}

bool UWindowManager::removeWorkspace(int32_t index)
{
    UWindowLayout* workspace = getWorkspace(index);
    // The active workspace cannot be removed, so activeWorkspace_ does not lose its element here.
    if (!workspace || workspace == activeWorkspace_)
        return false;
    // The workspaces behind it move down by one index.
    workspaces_.erase(workspaces_.begin() + index);
    updateMenus();
    setModified();
    return true;
}

bool UWindowManager::renameWorkspace(int32_t index, const ConstString& name)
{
    UWindowLayout* workspace = getWorkspace(index);
    if (!workspace)
        return false;
    workspace->setName(name);
    setModified();
    updateMenus();
    return true;
}

bool UWindowManager::setWorkspaceID(int32_t index, int32_t id)
{
    UWindowLayout* workspace = getWorkspace(index);
    if (!workspace)
        return false;
    workspace->setID(id);
    setModified();
    updateMenus();
    return true;
}

bool UWindowManager::renameLayout(int32_t index, const ConstString& name)
{
    UWindowLayout* layout = getLayout(index);
    if (!layout)
        return false;
    layout->setName(name);
    setModified();
    updateMenus();
    return true;
}

bool UWindowManager::setLayoutID(int32_t index, int32_t id)
{
    UWindowLayout* layout = getLayout(index);
    if (!layout)
        return false;
    layout->setID(id);
    setModified();
    updateMenus();
    return true;
}

void UWindowManager::resetWorkspaces()
{
    workspaces_.clear();
    activeWorkspace_ = nullptr;
    // With automatic instantiation each global preset becomes a workspace; without it, or without
    // presets, there is a single empty one.
    if (isAutoInstantiate() && !globalLayouts_.empty()) {
        for (const IPtr<UWindowLayout>& preset : globalLayouts_)
            workspaces_.push_back(copyOf(*preset, UWindowLayout::kWorkspace, true));
    } else {
        IPtr<UWindowLayout> main = IPtr<UWindowLayout>::adopt(new UWindowLayout);
        main->setName(ConstString("Main"));
        main->setFlag(UWindowLayout::kWorkspace, true);
        workspaces_.push_back(std::move(main));
    }
    // front is valid because each branch above adds at least one workspace.
    activeWorkspace_ = workspaces_.front().get();
    // With project presets in use, the active one sits in the list replaced below. An active
    // global preset stays valid and is kept.
    if (useProjectLayouts() && activeLayout_) {
        activeLayout_ = nullptr;
        setModified();
    }
    // Both lists hold the same presets until the project is stored and read again.
    projectLayouts_ = globalLayouts_;
    updateMenus();
}

bool UWindowManager::storeWorkspaces(FAttributes& attributes) const
{
    auto* workspaces = new FAttributes;
    // Saved as a position, or -1 when no workspace is active.
    workspaces->setInt("Active Workspace Index", getActiveWorkspaceIndex());
    storeList(*workspaces, workspaces_);
    attributes.setObject("Workspaces", workspaces, true);
    auto* presets = new FAttributes;
    // Writes the list in use, so a project saved while the global presets are chosen carries a
    // copy of those.
    storeList(*presets, currentLayouts());
    attributes.setObject("Project Layouts", presets, true);
    return true;
}

bool UWindowManager::restoreWorkspaces(const FAttributes& attributes)
{
    FAttributes* workspaces = attributes.getAttributes("Workspaces");
    // Without this key nothing has been changed yet.
    if (!workspaces)
        return false;
    workspaces_ = restoreList(*workspaces);
    // If the key is absent, -1 finds no workspace and none is active.
    int32_t active = -1;
    workspaces->getInt32("Active Workspace Index", active);
    activeWorkspace_ = getWorkspace(active);
    if (FAttributes* presets = attributes.getAttributes("Project Layouts")) {
        projectLayouts_ = restoreList(*presets);
        if (activeLayout_) {
            activeLayout_ = nullptr;
            setModified();
        }
    }
    // The single stored workspace takes the place of the first preset, so the loop starts at 1.
    // With three global presets it adds two, which makes three workspaces.
    if (isAutoInstantiate() && workspaces_.size() == 1 && globalLayouts_.size() >= 2)
        for (size_t i = 1; i < globalLayouts_.size(); ++i)
            workspaces_.push_back(copyOf(*globalLayouts_[i], UWindowLayout::kWorkspace, true));
    updateMenus();
    return true;
}

int32_t UWindowManager::newLayout(bool interactive)
{
    LayoutList& list = currentLayouts();
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    layout->setName(ConstString(("Layout " + std::to_string(list.size() + 1)).c_str()));
    // The capture comes before the dialog, so the layout holds the windows as they were when the
    // command was given.
    if (!layout->capture(context_))
        return -1;
    if (interactive && !UNewLayoutDialog::askName(layout.get(), u"New Window Layout"))
        return -1;
    list.push_back(layout);
    // Called once the layout is in the list, so that the active preset can be found there by its
    // index.
    setActiveLayout(layout.get());
    updateMenus();
    setModified();
    // Interactive callers get 1 for success; others get the index, which is 2 if there were two
    // presets before.
    return interactive ? 1 : int32_t(list.size()) - 1;
}

bool UWindowManager::recaptureLayout()
{
    if (!activeLayout_)
        return false;
    // This reference keeps the preset alive while the dialog is open, even if the list lets go of
    // it meanwhile.
    IPtr<UWindowLayout> preset(activeLayout_);
    if (!UNewLayoutDialog::askName(preset.get(), u"Recapture Layout"))
        return false;
    // Recorded in place: the preset stays the same object, so the list and the active preset need
    // no update.
    preset->capture(context_);
    updateMenus();
    setModified();
    return true;
}

bool UWindowManager::restoreLayout(int32_t index)
{
    UWindowLayout* preset = getLayout(index);
    if (!preset)
        return false;
    setActiveLayout(preset);
    preset->apply(nullptr);
    // The active workspace takes over the preset's arrangement as a copy under its own name, so
    // later window changes do not reach the preset. A locked workspace keeps its record.
    if (activeWorkspace_ && !(activeWorkspace_->getFlags() & UWindowLayout::kLocked)) {
        IPtr<UWindowLayout> copy = copyOf(*preset, UWindowLayout::kWorkspace, true);
        copy->setName(activeWorkspace_->getName());
        // Looked up first, because the search goes by activeWorkspace_, which the next step points
        // at the copy.
        const int32_t position = getActiveWorkspaceIndex();
        activeWorkspace_ = copy.get();
        workspaces_[size_t(position)] = std::move(copy);
    }
    changed();
    return true;
}

bool UWindowManager::removeLayout(int32_t index)
{
    UWindowLayout* preset = getLayout(index);
    if (!preset)
        return false;
    // Cleared before the erase, which may release the preset.
    if (preset == activeLayout_)
        activeLayout_ = nullptr;
    LayoutList& list = currentLayouts();
    list.erase(list.begin() + index);
    updateMenus();
    setModified();
    return true;
}

bool UWindowManager::toggleLayoutLock(int32_t index)
{
    UWindowLayout* preset = getLayout(index);
    if (!preset)
        return false;
    preset->setFlag(UWindowLayout::kLocked, !(preset->getFlags() & UWindowLayout::kLocked));
    setModified();
    changed();
    return true;
}

bool UWindowManager::workspaceToLayout(int32_t index)
{
    UWindowLayout* workspace = getWorkspace(index);
    if (!workspace)
        return false;
    IPtr<UWindowLayout> preset;
    // An inactive or locked workspace is copied as recorded. The active unlocked one has an
    // outdated record, so the open windows are captured instead.
    if (workspace != activeWorkspace_ || (workspace->getFlags() & UWindowLayout::kLocked)) {
        preset = copyOf(*workspace, UWindowLayout::kWorkspace, false);
    } else {
        preset = IPtr<UWindowLayout>::adopt(new UWindowLayout);
        preset->setName(workspace->getName());
        preset->setID(workspace->getID());
        if (!preset->capture(context_))
            return false;
    }
    currentLayouts().push_back(std::move(preset));
    updateMenus();
    setModified();
    return true;
}

bool UWindowManager::layoutToWorkspace(int32_t index)
{
    UWindowLayout* preset = getLayout(index);
    if (!preset)
        return false;
    // A copy, so the workspace and the preset can change separately from here on.
    workspaces_.push_back(copyOf(*preset, UWindowLayout::kWorkspace, true));
    updateMenus();
    setModified();
    return true;
}

bool UWindowManager::store(FAttributes& attributes) const
{
    // Only the global presets are written here; storeWorkspaces writes the project's side.
    storeList(attributes, globalLayouts_);
    attributes.setInt("UseLayoutIDs", useLayoutIDs() ? 1 : 0);
    attributes.setInt("UseProjectLayouts", useProjectLayouts() ? 1 : 0);
    attributes.setInt("AutoInstantiate", isAutoInstantiate() ? 1 : 0);
    return true;
}

bool UWindowManager::restore(const FAttributes& attributes)
{
    // The active preset must stay an element of the current list: it goes with the global
    // presets replaced here, and with the list it was in when the flags switch the list.
    const bool wasProjectList = useProjectLayouts();
    if (indexIn(globalLayouts_, activeLayout_) >= 0)
        activeLayout_ = nullptr;
    globalLayouts_ = restoreList(attributes);
    const struct
    {
        const char* key;
        uint16_t flag;
    } keys[] = {{"UseLayoutIDs", kUseLayoutIDs}, {"UseProjectLayouts", kUseProjectLayouts},
                {"AutoInstantiate", kAutoInstantiate}};
    for (const auto& key : keys) {
        int64_t value = 0;
        // A key that is absent leaves its flag as it was.
        if (attributes.getInt64(key.key, value))
            setFlag(key.flag, value > 0);
    }
    if (useProjectLayouts() != wasProjectList)
        activeLayout_ = nullptr;
    updateMenus();
    return true;
}

bool UWindowManager::loadPresets()
{
    // A file of the user's that cannot be read is kept aside, and the next one read: the next
    // save must not write over the layouts the file still holds.
    return loadSettingsDocument(ConstString(kPresetsFileName), [this] {
        return FAttributes::loadObjectFromXml(ConstString(kPresetsFileName), kPresetsRootName, *this);
    });
}

bool UWindowManager::savePresets() const
{
    return FAttributes::saveObjectAsXml(ConstString(kPresetsFileName), kPresetsRootName, *this, false);
}

void UWindowManager::loadPresetsWithDefaults()
{
    // Asking for the instance creates the manager if there is none, but its presets are loaded
    // only once it is initialised.
    if (UWindowManager& manager = instance(); manager.isInitialized())
        manager.loadPresets();
}

void UWindowManager::savePresetsWithDefaults()
{
    UWindowManager& manager = instance();
    // A manager that is not initialised has not had its presets loaded by the callback, so it
    // writes nothing, and that does not count as a failure.
    manager.presetsSaveFailed_ = manager.isInitialized() && !manager.savePresets();
}

bool UWindowManager::didPresetsSaveFail()
{
    // Uses peek so that asking does not create a manager; without one there was no failed save.
    const UWindowManager* manager = peek();
    return manager && manager->presetsSaveFailed_;
}

bool UWindowManager::restoreWindowFromLayout(UWindowLayout& layout, UWindow* window)
{
    UWindowFactory* factory = window ? findFactoryForWindow(window) : nullptr;
    if (!factory)
        return false;
    UWindowState* found = nullptr;
    // The match goes by factory ID alone, so with several states of one kind the first is taken.
    for (int32_t i = 0; i < layout.countStates() && !found; ++i)
        if (UWindowState* state = layout.getState(i); state && state->getFactoryID().compare(ConstString(factory->getFactoryID())) == 0)
            found = state;
    if (!found)
        return false;
    // While the flag is up, a layout that is applied from inside the restore is refused. The
    // earlier value is put back in case this call is itself nested.
    const bool wasInProgress = isLayoutInProgress();
    setLayoutInProgress(true);
    found->applyTo(window);
    setLayoutInProgress(wasInProgress);
    // Left for the next apply, which uses this window for the state instead of making a second one
    // and does not close it.
    advanceState_ = found;
    advanceWindow_ = window;
    if (!window->isMinimized())
        window->activate();
    return true;
}

void UWindowManager::takeRestoredInAdvance(IPtr<UWindowState>& state, IPtr<UWindow>& window)
{
    state = std::move(advanceState_);
    window = std::move(advanceWindow_);
    // Both are emptied, so a second call hands out nothing.
    advanceState_ = nullptr;
    advanceWindow_ = nullptr;
}

bool UWindowManager::applyProjectLayout(UWindow* window, CmObject* context, CmObject* layout)
{
    bool restored = false;
    // The cast below relies on the type test. The applying flag must have been raised beforehand;
    // otherwise the window is just shown.
    if (window && layout && layout->isTypeOf("UWindowLayout") && isApplyingLayout()) {
        auto* windowLayout = static_cast<UWindowLayout*>(layout);
        restored = restoreWindowFromLayout(*windowLayout, window);
        // apply refuses a layout that is not captured, or one that comes while another is in
        // progress.
        if (restored && !windowLayout->apply(context)) {
            // A layout that applies nothing leaves the pair behind: the next layout would keep
            // the window open and never make its state's window.
            IPtr<UWindowState> state;
            IPtr<UWindow> kept;
            // The pair moves into locals, which release it at the end of the block.
            takeRestoredInAdvance(state, kept);
        }
    }
    // Ends the applying phase on each path, whether or not a layout was used.
    setApplyingLayout(false);
    // A window no state was found for must still appear. The answer stays true when only apply
    // refused, because the window itself was placed.
    if (!restored && window) {
        window->show();
        window->activate();
    }
    return restored;
}

} // namespace vorn
