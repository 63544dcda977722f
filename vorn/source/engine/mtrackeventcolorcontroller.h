// MTrackEventColorController: a track's colour as named values for the user interface, the
// undoable colour change a picked colour makes, and the automatic colour of new tracks.
#pragma once

#include "gui/graphics/ucolor.h"
#include "gui/values/fcontroller.h"

#include <cstdint>

namespace vorn {

class GPreferenceManager;
class MMacroCommand;
class MRoot;
class MTrackEvent;
class UColorSet;
class UIntValue;

// Made by its track event (which owns it) and asked for "color" (the colour index, -1 for none),
// "colorspec" (the shown colour as 0xRRGGBB) and "invcolor" (whether the shown colour is light).
// An automation track's controller follows the controller of the track it belongs to. GUI
// thread only.
class MTrackEventColorController : public FController
{
public:
    VORN_DECLARE_TYPE(MTrackEventColorController, FController)

    enum AutoColorMode : int32_t
    {
        kDefaultEventColor = 0,
        kPreviousTrackColor = 1,
        kPreviousTrackColorPlusOne = 2,
        kLastAppliedColor = 3,
        kRandomTrackColor = 4,
    };
    // The index a new track gets when the track before it has none.
    static constexpr int32_t kFallbackIndex = 9;

    // Takes the root's colour set, finds the parent controller of an automation track and
    // applies a pending automatic colour.
    explicit MTrackEventColorController(MTrackEvent* event);
    MTrackEventColorController(const MTrackEventColorController&) = delete;
    MTrackEventColorController& operator=(const MTrackEventColorController&) = delete;

    CmObject* clone() const override { return nullptr; }
    // "color", "colorspec" and "invcolor", made on first request; null for other names. No
    // reference for the caller.
    UValue* getValue(const char* name) override;
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "colorfield": the colour pop-up over "color", styled by the element's "style" words;
    // "vstiTitle": the element's data as text on the track's colour (no view without data).
    // Null for other names. The caller owns the view.
    UView* createView(FTagNode* element, UIDescription* description) override;

    // The colour shown: the set's colour at the event's index, else the default colour.
    UColor getShownColor() const;
    // The "invcolor" test: whether the shown colour counts as light.
    bool isShownColorLight() const;
    // The event's colour index, -1 for none.
    int32_t getColorIndex() const;
    // Takes the event's index into "color" (its range following the set) and refreshes the
    // others; announces nothing to the controller itself.
    void synchronize();
    // The index a new track gets by the automatic-colour mode (-1 for none).
    int32_t computeAutoColor() const;
    MTrackEventColorController* getParent() const { return parent_; }
    UColorSet* getTrackColorSet() const { return colorSet_; }
    // While on, every change the root announces (outside a bulk update) synchronises the
    // values, so that an undone or redone colour shows without being asked. The track event
    // turns it on while it is active.
    void followRoot(bool on);

    // The colour shown for a track without an index: the scheme's colour for its kind, else
    // "otherTrackDefaultColor", else grey.
    static UColor defaultTrackColor(const MTrackEvent* event);
    // Marks every track the macro's insert-track commands inserted that has no colour index
    // for an automatic colour ("AuCo" = 1), unless the mode gives none.
    static void markInsertedTracksForAutoColor(MMacroCommand* macro);
    static int32_t getAutoColorMode();
    static void setAutoColorMode(int32_t mode);
    // "Auto Track Color Mode" on the page "Editing" / "Project & Mixer", kept under "Track" /
    // "Auto Color Mode".
    static bool addAutoColorPreference(GPreferenceManager& manager);
    // The colour set of every project (made on first use, process-wide until exit).
    static UColorSet* getColorSet(MRoot* root);

protected:
    ~MTrackEventColorController() override;

private:
    void applyAutoColor();
    void refreshSpec();
    void refreshInverse();

    MTrackEvent* event_;
    MRoot* root_;
    UColorSet* colorSet_;
    MTrackEventColorController* parent_ = nullptr;
    UIntValue* colorValue_ = nullptr;
    UIntValue* colorSpecValue_ = nullptr;
    UIntValue* invColorValue_ = nullptr;
    UColor color_;
    bool synchronizing_ = false;
    bool followingRoot_ = false;
};

} // namespace vorn
