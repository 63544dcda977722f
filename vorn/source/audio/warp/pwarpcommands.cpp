// The warp commands, the preset and quantize commands of a clip, and the stored-preset check.
#include "audio/warp/pwarpcommands.h"

#include "audio/algorithms/audioalgorithmpresetregistry.h"
#include "audio/paudioclip.h"
#include "audio/warp/pwarpscale.h"
#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "collect/utranslatedstring.h"
#include "gui/shell/ualertbox.h"

#include <cmath>

namespace vorn {

namespace {

// Carries out changes to a clip's warp scale, warp tabs, stretch preset and quantize settings so
// that they can be undone. Each command holds a reference to its clip and to the object it puts
// in. The scale, move, preset and quantize commands exchange their stored values with the clip's,
// so running doAction again is the undo; the insert and remove commands mirror each other instead.
// Checks come before the first change, so a refused step leaves clip and command as they were.
// Separately, updateStretchPreset replaces a stored preset that equals no registered one.
template <class Command>
FUnknown* createEmpty()
{
    return static_cast<FObject*>(new Command());
}

const UTranslatedString kSlicedText("Sliced audio cannot be switched to musical mode.");
const UTranslatedString kUnsupportedPresetText(
    "The warp algorithm preset of one or several audio clip(s) is not supported by this program version. "
    "Preset(s) will be set to default.");

// Makes held hold next (a reference of its own) in place of what it held.
template <class T>
void hold(T*& held, T* next)
{
    // The new reference is taken before the old one is released, so an object that is both held
    // and next does not drop to zero in between.
    if (next)
        next->addRef();
    if (held)
        held->release();
    held = next;
}

// Stays set for the rest of the process, so a project with many outdated clips raises one alert.
bool gUnsupportedPresetShown = false;

} // namespace

// The factories build commands without a clip, and doAction of such a command returns false. The
// registered parent is MCommand, as the base classes in between have no class entry.
MetaClass PWarpScaleSetCommand::metaClass("PWarpScaleSetCommand", &createEmpty<PWarpScaleSetCommand>, nullptr,
                                          &MCommand::metaClass);
MetaClass PWarpInsertTabCommand::metaClass("PWarpInsertTabCommand", &createEmpty<PWarpInsertTabCommand>, nullptr,
                                           &MCommand::metaClass);
MetaClass PWarpRemoveTabCommand::metaClass("PWarpRemoveTabCommand", &createEmpty<PWarpRemoveTabCommand>, nullptr,
                                           &MCommand::metaClass);
MetaClass PWarpMoveTabCommand::metaClass("PWarpMoveTabCommand", &createEmpty<PWarpMoveTabCommand>, nullptr,
                                         &MCommand::metaClass);
MetaClass PAudioStretchPresetCommand::metaClass("PAudioStretchPresetCommand", &createEmpty<PAudioStretchPresetCommand>,
                                                nullptr, &MCommand::metaClass);
MetaClass PAudioSetQuantizeCommand::metaClass("PAudioSetQuantizeCommand", &createEmpty<PAudioSetQuantizeCommand>,
                                              nullptr, &MCommand::metaClass);

PAudioClipCommand::PAudioClipCommand(PAudioClip* clip) : clip(clip)
{
    if (clip)
        clip->addRef();
}

PAudioClipCommand::PAudioClipCommand(const PAudioClipCommand& other) : MCommand(other), clip(other.clip)
{
    if (clip)
        clip->addRef();
}

PAudioClipCommand::~PAudioClipCommand()
{
    if (clip)
        clip->release();
}

// Only the clip is reported, and only as a node; objects is left untouched.
void PAudioClipCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    if (nodes && clip)
        nodes->add(clip);
}

// Needs a clip: the pointer is not tested here, so callers return early without one.
void PAudioClipCommand::announce() const
{
    clip->announceChange(PAudioClip::kTimingChanged);
}

PWarpScaleSetCommand::PWarpScaleSetCommand(PAudioClip* clip, PFlexornScale* scale, int32_t mode,
                                           const TTimeDomain* domain)
    : PAudioClipCommand(clip), scale(scale), mode(mode)
{
    if (scale)
        scale->addRef();
    if (domain)
        this->domain = *domain;
}

PWarpScaleSetCommand::PWarpScaleSetCommand(const PWarpScaleSetCommand& other)
    : PAudioClipCommand(other), scale(other.scale), mode(other.mode), domain(other.domain)
{
    if (scale)
        scale->addRef();
}

PWarpScaleSetCommand::~PWarpScaleSetCommand()
{
    if (scale)
        scale->release();
}

// Swaps scale and, if one was given, time domain with the clip. After the first run the command
// holds the clip's former state, so the next run restores it.
bool PWarpScaleSetCommand::doAction()
{
    if (!clip || mode != kReplaceScale)
        return false;
    // Only a change from a non-musical to a musical domain is refused, so a sliced clip that is
    // already musical passes. The test has to precede putWarpScale, or a refusal would leave the
    // new scale in place.
    if (domain && domain->isMusical() && !clip->getDomain().isMusical() && clip->isSliced()) {
        showAlert(kSlicedText.text(), kAlertWarning);
        return false;
    }
    // The old scale is kept here across putWarpScale, because the command must still store it once
    // the clip has switched to the new one.
    IPtr<PFlexornScale> previous(clip->getWarpScale());
    if (!clip->putWarpScale(scale))
        return false;
    hold(scale, previous.get());
    if (domain) {
        // This previous is the clip's domain and hides the scale of the same name above.
        const TTimeDomain previous = clip->getDomain();
        clip->setDomain(*domain);
        domain = previous;
    }
    // Announced last, when both scale and domain are in place, so that listeners do not meet a
    // half-changed clip.
    announce();
    return true;
}

PWarpTabCommand::PWarpTabCommand(PAudioClip* clip, PWarpTab* tab) : PAudioClipCommand(clip), tab(tab)
{
    if (tab)
        tab->addRef();
}

PWarpTabCommand::PWarpTabCommand(const PWarpTabCommand& other) : PAudioClipCommand(other), tab(other.tab)
{
    if (tab)
        tab->addRef();
}

PWarpTabCommand::~PWarpTabCommand()
{
    if (tab)
        tab->release();
}

// Folds the checks for clip, tab and scale into one null result, so each tab command needs a
// single test before it acts.
PFlexornScale* PWarpTabCommand::scaleOfClip() const
{
    return clip && tab ? clip->getWarpScale() : nullptr;
}

bool PWarpInsertTabCommand::doAction()
{
    PFlexornScale* scale = scaleOfClip();
    // A negative index means the scale refused the tab, for instance because it is already in it
    // or has a position that is not finite.
    if (!scale || scale->insertTab(tab) < 0)
        return false;
    announce();
    return true;
}

// The command's own reference keeps the tab alive while it is out of the scale, so a redo puts the
// same object back.
bool PWarpInsertTabCommand::undoAction()
{
    PFlexornScale* scale = scaleOfClip();
    if (!scale || !scale->removeTab(tab))
        return false;
    announce();
    return true;
}

bool PWarpRemoveTabCommand::doAction()
{
    PFlexornScale* scale = scaleOfClip();
    if (!scale || !scale->removeTab(tab))
        return false;
    announce();
    return true;
}

// The tab returns to the place its audio position gives it; no index is remembered.
bool PWarpRemoveTabCommand::undoAction()
{
    PFlexornScale* scale = scaleOfClip();
    if (!scale || scale->insertTab(tab) < 0)
        return false;
    announce();
    return true;
}

bool PWarpMoveTabCommand::doAction()
{
    PFlexornScale* scale = scaleOfClip();
    // Non-finite targets are refused because a NaN would break the ordering sortTabs relies on.
    if (!scale || scale->getTabIndex(tab) < 0 || !std::isfinite(audio) || !std::isfinite(warped))
        return false;
    const double previousAudio = tab->getAudioPosition();
    const double previousWarped = tab->getWarpedPosition();
    tab->setAudioPosition(audio);
    tab->setWarpedPosition(warped);
    // Lookups and insertions search the tabs by audio position, so the order must be restored
    // after a move. With tabs at 10, 20 and 30, moving the first to 25 gives 20, 25, 30.
    scale->sortTabs();
    audio = previousAudio;
    warped = previousWarped;
    announce();
    return true;
}

PAudioStretchPresetCommand::PAudioStretchPresetCommand(PAudioClip* clip, AudioAlgorithmPreset* preset)
    : PAudioClipCommand(clip), preset(preset)
{
    if (preset)
        preset->addRef();
}

PAudioStretchPresetCommand::PAudioStretchPresetCommand(const PAudioStretchPresetCommand& other)
    : PAudioClipCommand(other), preset(other.preset)
{
    if (preset)
        preset->addRef();
}

PAudioStretchPresetCommand::~PAudioStretchPresetCommand()
{
    if (preset)
        preset->release();
}

// Swaps presets with the clip. If either side has none, null is exchanged like any other value, so
// undo can also remove a preset.
bool PAudioStretchPresetCommand::doAction()
{
    if (!clip)
        return false;
    IPtr<AudioAlgorithmPreset> previous(clip->getStretchPreset());
    // The clip announces its own preset change.
    clip->setStretchPreset(preset);
    hold(preset, previous.get());
    return true;
}

bool PAudioSetQuantizeCommand::doAction()
{
    if (!clip)
        return false;
    const int32_t previousGrid = clip->getQuantizeGrid();
    const double previousSwing = clip->getQuantizeSwing();
    // The old grid and swing are read before this call overwrites them. A command with grid 5 on a
    // clip with grid 2 holds 2 afterwards, and undo sets that.
    clip->setQuantize(grid, swing);
    grid = previousGrid;
    swing = previousSwing;
    return true;
}

bool updateStretchPreset(PAudioClip* clip)
{
    AudioAlgorithmPreset* stored = clip ? clip->getStretchPreset() : nullptr;
    if (!stored)
        return false;
    const AudioAlgorithmPresetRegistry& registry = AudioAlgorithmPresetRegistry::instance();
    AudioAlgorithmPreset* sameKind = nullptr;
    // The whole registry is searched even after a preset of the same kind turns up, because an
    // equal one may follow and then nothing must change. The first of the same kind is the one
    // remembered.
    for (int32_t i = 0; i < registry.count(); ++i) {
        AudioAlgorithmPreset* preset = registry.entryAt(i)->preset;
        if (static_cast<IAudioAlgorithmPreset*>(preset)->isEqual(static_cast<IAudioAlgorithmPreset*>(stored)))
            return false;
        IAudioAlgorithmDescription* description = preset->getDescription();
        if (!sameKind && description && stored->getDescription() && description->isSameKind(stored->getDescription()))
            sameKind = preset;
    }
    if (!gUnsupportedPresetShown) {
        // Set before the alert opens, so a call arriving while it is on screen does not open a
        // second one.
        gUnsupportedPresetShown = true;
        showAlert(kUnsupportedPresetText.text(), kAlertWarning);
    }
    AudioAlgorithmPreset* replacement = sameKind ? sameKind : registry.defaultPreset();
    if (replacement == stored)
        return false;
    clip->setStretchPreset(replacement);
    return true;
}

} // namespace vorn
