// ASlot, ASendSlot and ASlotFolder: slot places, send settings and their announcements, and a
// send's direct-monitoring stage.
#include "aoperator/aslot.h"

#include "aoperator/apluginslot.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"
#include "gui/app/uloadreport.h"
#include "vstprocessor/vstdirectmonitoringgraph.h"
#include "vstprocessor/vstopoutputpatcher.h"

#include <algorithm>

namespace vorn {

// Keeps a channel's slots in ordered folders, announces changes to a send, and writes and reads
// the stored insert folder. A folder owns one reference to each slot while the slot points back
// uncounted, so addSlot, removeSlot and the folder's destructor keep folder_ and slots_ in step.
// The send setters return early on an equal value, then store, refresh the monitoring gain where
// it depends on the value, and announce last, so a dependent that reads back sees the new state.
// Stored data should pass isRestorable before restoreState, which refuses nothing itself.
int32_t ASlot::getIndex() const
{
    return folder_ ? folder_->indexOfSlot(this) : -1;
}

ASendSlot::ASendSlot() : patcher_(new VstOpOutputPatcher("send patcher")) {}

ASendSlot::~ASendSlot()
{
    if (monitoringNode_)
        monitoringNode_->release();
    patcher_->release();
}

// The slot's level is not applied here; it reaches the node with the next refreshMonitoringNode
// call. The slot keeps its own reference to the node besides its place in the root.
void ASendSlot::createMonitoringNode(VstDirectMonitoringRoot* root)
{
    if (!root || monitoringNode_)
        return;
    monitoringNode_ = new VstDirectMonitoringGainNode();
    root->addNode(monitoringNode_);
}

void ASendSlot::removeMonitoringNode(VstDirectMonitoringRoot* root)
{
    if (!root || !monitoringNode_)
        return;
    root->removeNode(monitoringNode_);
    monitoringNode_->release();
    monitoringNode_ = nullptr;
}

void ASendSlot::refreshMonitoringNode()
{
    // With level 0.5 the gain is 0.5 while the send is on and 0 while it is off, so a level set on
    // a switched-off send takes effect at the next setOn(true).
    if (monitoringNode_)
        monitoringNode_->setGain(on_ ? level_ : 0.0f);
}

VstOpPatcher* ASendSlot::getPatcher() const
{
    return patcher_;
}

void ASendSlot::setOn(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    refreshMonitoringNode();
    changed(on ? kMsgSwitchedOn : kMsgSwitchedOff);
}

void ASendSlot::setPreFader(bool preFader)
{
    if (preFader == preFader_)
        return;
    preFader_ = preFader;
    changed(kMsgPrePostChanged);
}

void ASendSlot::setLevel(float level)
{
    if (level == level_)
        return;
    level_ = level;
    refreshMonitoringNode();
    changed(kMsgLevelChanged);
}

void ASendSlot::setDestination(VstOpBus* bus)
{
    if (bus == destination_)
        return;
    destination_ = bus;
    changed(kMsgDestinationChanged);
}

void ASendSlot::setDestinationOperator(VstOperator* op)
{
    if (op == destinationOperator_)
        return;
    destinationOperator_ = op;
    changed(kMsgDestinationOperatorChanged);
}

void ASlotFolder::setName(const char* name, const char16_t* title)
{
    name_ = name ? name : "";
    title_ = title ? title : u"";
}

ASlotFolder::~ASlotFolder()
{
    for (ASlot* slot : slots_) {
        // A slot that someone else still references outlives the folder; with the pointer cleared,
        // its getIndex gives -1 instead of calling into a destroyed folder.
        slot->folder_ = nullptr;
        slot->release();
    }
}

ASlot* ASlotFolder::getSlot(int32_t index) const
{
    return index >= 0 && index < countSlots() ? slots_[static_cast<size_t>(index)] : nullptr;
}

int32_t ASlotFolder::indexOfSlot(const ASlot* slot) const
{
    auto found = std::find(slots_.begin(), slots_.end(), slot);
    return found == slots_.end() ? -1 : static_cast<int32_t>(found - slots_.begin());
}

bool ASlotFolder::addSlot(ASlot* slot)
{
    // A slot already in a folder, this one included, is refused, so no slot stands twice and
    // folder_ names its one holder.
    if (!slot || slot->folder_)
        return false;
    slot->addRef();
    slot->folder_ = this;
    slots_.push_back(slot);
    changed(kMsgSlotAdded);
    return true;
}

bool ASlotFolder::removeSlot(ASlot* slot)
{
    // The lookup only compares pointers, so null or a slot held elsewhere is refused before the
    // type check dereferences it.
    if (indexOfSlot(slot) < 0 || !slot->isTypeOf("ASendSlot"))
        return false;
    slot->changed(ASlot::kMsgLeavingFolder);
    // Dependents run during the announcement and may change the folder, so the place is looked up
    // afresh; if the slot is gone by then, nothing is erased or released a second time.
    const int32_t index = indexOfSlot(slot);
    if (index < 0)
        return false;
    slots_.erase(slots_.begin() + index);
    slot->folder_ = nullptr;
    // The count is capped, not shifted: with 3 slots, a count of 3 becomes 2 and a count of 1
    // stays 1.
    preFaderCount_ = std::min(preFaderCount_, countSlots());
    changed(kMsgSlotRemoved);
    // Released last, as this may be the final reference and the slot must live through the
    // announcement.
    slot->release();
    return true;
}

void ASlotFolder::setPreFaderCount(int32_t count)
{
    preFaderCount_ = std::clamp(count, 0, countSlots());
}

bool ASlotFolder::store(FAttributes& attributes) const
{
    attributes.setInt("SeparationPosition", preFaderCount_);
    for (const ASlot* slot : slots_)
        attributes.addStoredObject("Slot", *slot, false);
    return true;
}

bool ASlotFolder::isRestorable(const FAttributes& attributes)
{
    if (attributes.hasAttribute("SeparationPosition")) {
        int64_t position = 0;
        if (!attributes.getInt64("SeparationPosition", position) || position < 0)
            return false;
    }
    // A folder without any "Slot" is restorable; one that names "Slot" but lists no set is not.
    if (attributes.hasAttribute("Slot") && attributes.getListCount("Slot") == 0)
        return false;
    // Read through a copy: the caller's list positions stay where they are.
    auto* copy = static_cast<FAttributes*>(attributes.clone());
    bool restorable = true;
    while (FAttributes* slot = copy->getNextSubAttributes("Slot")) {
        restorable = restorable && APluginSlot::isRestorable(*slot);
        slot->release();
    }
    copy->release();
    return restorable;
}

bool ASlotFolder::restoreState(const FAttributes& attributes, int32_t mode, const char* ownerName)
{
    const String owner(ownerName ? ownerName : "");
    auto* copy = static_cast<FAttributes*>(attributes.clone());
    // A set is taken for each slot before its type is checked, so a slot that is no plug-in slot
    // still uses up its set and the later ones stay aligned.
    for (ASlot* slot : slots_) {
        FAttributes* stored = copy->getNextSubAttributes("Slot");
        if (!stored)
            break;
        if (slot->isTypeOf("APluginSlot") &&
            static_cast<APluginSlot*>(slot)->restoreState(*stored) == APluginSlot::kPluginMissing) {
            const String name = APluginSlot::getMissingPluginName(*stored);
            String warning;
            warning.printf16(UTranslator::translateText(u"The plug-in \"%s\" could not be found for Insert %d Channel \"%s\"!"),
                             name.text16(), indexOfSlot(slot) + 1, owner.text16());
            ULoadReport::instance().addLine(warning);
        }
        stored->release();
    }
    // The sets the rack has no slots for, read on from where the slots stopped (reading past the
    // last set starts the list again): a project load tells of the first that holds a plug-in.
    if (mode == 0 && copy->getListCount("Slot") > countSlots()) {
        bool used = false;
        // With 2 slots and 4 sets this reads the sets at 2 and 3. Stopping at the count keeps the
        // list from starting again, which would take the slots' own sets for surplus.
        for (int32_t i = countSlots(); i < copy->getListCount("Slot") && !used; ++i) {
            FAttributes* surplus = copy->getNextSubAttributes("Slot");
            if (!surplus)
                break;
            int64_t state = 0;
            used = surplus->getInt64("State", state) && state > 0;
            surplus->release();
        }
        String warning;
        if (used && !owner.isEmpty()) {
            warning.printf16(UTranslator::translateText(u"Channel '%s' contains more insert slots than supported by this program version. The slots are being discarded."),
                             owner.text16());
            ULoadReport::instance().addLine(warning);
        } else if (used) {
            ULoadReport::instance().addLineOnce("inserts", UTranslator::translateText(u"The project file contains more insert slots than supported by this program version. The slots are being discarded."));
        }
    }
    copy->release();
    int64_t position = 0;
    // The minimum is taken in 64 bits before the cast: a stored 4294967297 with 2 slots gives 2,
    // where casting first would give 1. Without a stored position the count stays as it was.
    if (attributes.getInt64("SeparationPosition", position))
        setPreFaderCount(static_cast<int32_t>(std::min<int64_t>(position, countSlots())));
    return true;
}

} // namespace vorn
