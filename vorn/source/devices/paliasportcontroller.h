// PAliasPortController, the controller of the missing-ports dialog, and PAliasPortInformer, its
// tree of missing ports, the ports that use them and the replacements chosen for them.
#pragma once

#include "devices/pportmapping.h"
#include "graphed/gtreeinformer.h"
#include "gui/values/fcontroller.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GTree;
class PPort;

// GUI thread. One mapping per missing port, inputs before outputs; an idle client while it
// lives. Nothing moves before the user confirms ("modal apply").
class PAliasPortController : public FController
{
public:
    VORN_DECLARE_CMCLASS(PAliasPortController, FController)

    // The alias ports among the ports (others are passed over), in the standard port order.
    explicit PAliasPortController(const std::vector<PPort*>& ports);
    // Copies the list of mappings.
    PAliasPortController(const PAliasPortController& other);

    CmObject* clone() const override { return new PAliasPortController(*this); }

    // "Mappings": the scrolling tree of the mappings at the element's rectangle (the caller's
    // reference); null for any other element.
    UView* createView(FTagNode* element, UIDescription* description) override;
    // "modal apply" applies the mappings: 1. "Idle" forgets chosen ports that are no longer
    // registered, drops the mappings whose missing port has no connection left, closes the
    // dialog as cancelled when none is left and otherwise refreshes its trees: 1. Any other
    // message 0.
    int64_t notify(FMessage* message) override;
    // For each mapping with a chosen port that is still registered, in order: the chosen port
    // takes over every connection of the missing port it can keep (the others stay with the
    // missing port); when it took them all, with map always the registry records the
    // replacement of the one identifier by the other.
    void applyMappings();

    int32_t countMappings() const { return static_cast<int32_t>(mappings_.size()); }
    // Null out of range; not counted for the caller.
    PPortMapping* getMapping(int32_t index) const;

protected:
    ~PAliasPortController() override;

private:
    // Removes the mappings whose missing port has no connection left; whether any went.
    bool pruneMappings();
    // Clears the choice (and map always) of the mappings whose chosen port is no longer
    // registered; whether any was cleared.
    bool dropGoneTargets();

    std::vector<IPtr<PPortMapping>> mappings_;
};

// The tree under the root "Missing Ports" (the controller): a row per mapping, below it a row
// per port connected to its missing port. Column 1 shows the direction, column 2 the chosen
// port (a click there chooses one from a menu), column 3 the map-always box (a click switches
// it, only once a port is chosen). GUI thread.
class PAliasPortInformer : public GTreeInformer
{
public:
    VORN_DECLARE_TYPE(PAliasPortInformer, GTreeInformer)

    enum Column : int32_t
    {
        kMissingColumn = 0,
        kDirectionColumn = 1,
        kMappedColumn = 2,
        kMapAlwaysColumn = 3,
    };

    // Informer flags 5: no renaming, no moves. Holds a reference on the tree, whose root holds
    // the controller (not counted here).
    PAliasPortInformer(GTree* tree, PAliasPortController* controller);

    bool setupColumns(UColumnList& columns) override;
    FString getTitle(CmObject* object) override;
    // "bmAudioTrack" or "bmMidiTrack" of the skin for an audio or MIDI mapping.
    int32_t getObjectIcon(CmObject* object, bool open, UBitmap*& icon) override;
    bool drawCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column) override;
    // Handled only on a mapping, without Alt or Ctrl held: column 3 switches map always (once
    // a port is chosen), column 2 pops up the ports that may replace the missing one.
    bool cellClicked(GTreeEntry* entry, int32_t column, CmObject* viewer) override;
    // The cells of the later columns are the informer's: they select nothing.
    bool isColumnEditable(int32_t column) override { return column == kMissingColumn; }
    bool hasChildren(CmObject* object, GTreeEntry* parent) override;
    bool getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options) override;

protected:
    ~PAliasPortInformer() override = default;

private:
    // Pops up the ports that may replace the mapping's missing port at the mouse; the chosen
    // one becomes the mapping's target.
    bool chooseTarget(PPortMapping& mapping);

    PAliasPortController* controller_;
};

} // namespace vorn
