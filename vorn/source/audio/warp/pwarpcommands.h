// The undoable commands on a clip's warp: setting the warp scale (and the clip's time domain),
// inserting, removing and moving warp tabs, the stretch preset and the quantize grid; and the
// check of a clip's stored stretch preset against the preset registry.
#pragma once

#include "engine/mcommand.h"
#include "transport/ttime.h"

#include <cstdint>
#include <optional>

namespace vorn {

class AudioAlgorithmPreset;
class PAudioClip;
class PFlexornScale;
class PWarpTab;

// The base of the clip commands: the clip (one reference), its node in the command's objects,
// and the change announced on the clip after every step. Each command swaps its stored state
// with the clip's, so undo does the same again.
class PAudioClipCommand : public MCommand
{
public:
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;
    bool undoAction() override { return doAction(); }

    PAudioClip* getClip() const { return clip; }

protected:
    explicit PAudioClipCommand(PAudioClip* clip);
    PAudioClipCommand(const PAudioClipCommand& other);
    ~PAudioClipCommand() override;

    void announce() const;

    PAudioClip* clip;
};

// Sets or removes (null) the clip's warp scale. With a domain the clip's time domain becomes it
// in the same step; a musical domain for a sliced clip is refused with the alert "Sliced audio
// cannot be switched to musical mode." (the step fails, nothing changes).
class PWarpScaleSetCommand : public PAudioClipCommand
{
public:
    VORN_DECLARE_CMCLASS(PWarpScaleSetCommand, MCommand)

    // The one mode: replace the scale as given. A command of any other mode refuses to act.
    static constexpr int32_t kReplaceScale = 1;

    PWarpScaleSetCommand() : PAudioClipCommand(nullptr) {}
    PWarpScaleSetCommand(PAudioClip* clip, PFlexornScale* scale, int32_t mode,
                         const TTimeDomain* domain = nullptr);
    PWarpScaleSetCommand(const PWarpScaleSetCommand& other);
    CmObject* clone() const override { return new PWarpScaleSetCommand(*this); }
    // False without clip, for another mode, and for a sliced clip asked into a musical domain.
    bool doAction() override;

    int32_t getMode() const { return mode; }

protected:
    ~PWarpScaleSetCommand() override;

private:
    PFlexornScale* scale = nullptr;
    int32_t mode = kReplaceScale;
    std::optional<TTimeDomain> domain;
};

// The tab commands act on the clip's warp scale and fail without one. The tab is held with one
// reference.
class PWarpTabCommand : public PAudioClipCommand
{
public:
    PWarpTab* getTab() const { return tab; }

protected:
    PWarpTabCommand(PAudioClip* clip, PWarpTab* tab);
    PWarpTabCommand(const PWarpTabCommand& other);
    ~PWarpTabCommand() override;

    PFlexornScale* scaleOfClip() const;

    PWarpTab* tab;
};

// Do inserts the tab, undo removes it again.
class PWarpInsertTabCommand : public PWarpTabCommand
{
public:
    VORN_DECLARE_CMCLASS(PWarpInsertTabCommand, MCommand)

    PWarpInsertTabCommand(PAudioClip* clip = nullptr, PWarpTab* tab = nullptr) : PWarpTabCommand(clip, tab) {}
    CmObject* clone() const override { return new PWarpInsertTabCommand(*this); }
    // False without scale or tab, or when the tab is in the scale already.
    bool doAction() override;
    bool undoAction() override;

protected:
    ~PWarpInsertTabCommand() override = default;
};

// Do removes the tab, undo inserts it again.
class PWarpRemoveTabCommand : public PWarpTabCommand
{
public:
    VORN_DECLARE_CMCLASS(PWarpRemoveTabCommand, MCommand)

    PWarpRemoveTabCommand(PAudioClip* clip = nullptr, PWarpTab* tab = nullptr) : PWarpTabCommand(clip, tab) {}
    CmObject* clone() const override { return new PWarpRemoveTabCommand(*this); }
    // False without scale, or when the tab is not in it.
    bool doAction() override;
    bool undoAction() override;

protected:
    ~PWarpRemoveTabCommand() override = default;
};

// Gives a tab of the scale new positions, keeping the old ones for undo.
class PWarpMoveTabCommand : public PWarpTabCommand
{
public:
    VORN_DECLARE_CMCLASS(PWarpMoveTabCommand, MCommand)

    PWarpMoveTabCommand(PAudioClip* clip = nullptr, PWarpTab* tab = nullptr, double audioPosition = 0.0,
                        double warpedPosition = 0.0)
        : PWarpTabCommand(clip, tab), audio(audioPosition), warped(warpedPosition)
    {
    }
    CmObject* clone() const override { return new PWarpMoveTabCommand(*this); }
    // False without scale, when the tab is not in it, or for a position that is not finite.
    bool doAction() override;

protected:
    ~PWarpMoveTabCommand() override = default;

private:
    double audio;
    double warped;
};

// Sets the clip's stretch preset (null removes it).
class PAudioStretchPresetCommand : public PAudioClipCommand
{
public:
    VORN_DECLARE_CMCLASS(PAudioStretchPresetCommand, MCommand)

    PAudioStretchPresetCommand() : PAudioClipCommand(nullptr) {}
    PAudioStretchPresetCommand(PAudioClip* clip, AudioAlgorithmPreset* preset);
    PAudioStretchPresetCommand(const PAudioStretchPresetCommand& other);
    CmObject* clone() const override { return new PAudioStretchPresetCommand(*this); }
    bool doAction() override;

protected:
    ~PAudioStretchPresetCommand() override;

private:
    AudioAlgorithmPreset* preset = nullptr;
};

// Sets the clip's quantize grid (0 ... 7) and swing together.
class PAudioSetQuantizeCommand : public PAudioClipCommand
{
public:
    VORN_DECLARE_CMCLASS(PAudioSetQuantizeCommand, MCommand)

    PAudioSetQuantizeCommand(PAudioClip* clip = nullptr, int32_t grid = 2, double swing = 0.0)
        : PAudioClipCommand(clip), grid(grid), swing(swing)
    {
    }
    CmObject* clone() const override { return new PAudioSetQuantizeCommand(*this); }
    bool doAction() override;

protected:
    ~PAudioSetQuantizeCommand() override = default;

private:
    int32_t grid;
    double swing;
};

// Brings the clip's stored stretch preset up to date with the preset registry: a preset no
// registered preset equals is unsupported. The first time in a run this happens the alert "The
// warp algorithm preset of one or several audio clip(s) is not supported by this program
// version. Preset(s) will be set to default." is shown; the clip then gets the first registered
// preset of the same kind, else the registry's default preset. Answers whether the clip's
// preset changed. GUI thread.
bool updateStretchPreset(PAudioClip* clip);

} // namespace vorn
