// The MIDI event value commands: exchanging one field of the event under the node's write
// access.
#include "midi/mmidieventcommands.h"

#include "base/classfactory.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "midi/mmidievents.h"
#include "tempobeat/mtempocommands.h"

namespace vorn {

namespace {
// Exchanges one field of a MIDI event with the value a command holds, so that running the command
// again restores what was there. The four concrete classes differ in the field they pass to their
// common base, whose doAction serves execution, undo and redo alike. The functions here make empty
// commands for the class registry; doAction refuses those for want of an event and a node.
FUnknown* createChannelCommand() { return static_cast<FObject*>(new MMidiChannelCommand); }
FUnknown* createData1Command() { return static_cast<FObject*>(new MMidiData1Command); }
FUnknown* createData2Command() { return static_cast<FObject*>(new MMidiData2Command); }
FUnknown* createData3Command() { return static_cast<FObject*>(new MMidiData3Command); }
} // namespace

MetaClass MMidiEventValueCommand::metaClass("MMidiEventValueCommand", nullptr, nullptr, &MCommand::metaClass);
MetaClass MMidiChannelCommand::metaClass("MMidiChannelCommand", &createChannelCommand, nullptr,
                                         &MMidiEventValueCommand::metaClass);
MetaClass MMidiData1Command::metaClass("MMidiData1Command", &createData1Command, nullptr,
                                       &MMidiEventValueCommand::metaClass);
MetaClass MMidiData2Command::metaClass("MMidiData2Command", &createData2Command, nullptr,
                                       &MMidiEventValueCommand::metaClass);
MetaClass MMidiData3Command::metaClass("MMidiData3Command", &createData3Command, nullptr,
                                       &MMidiEventValueCommand::metaClass);

bool MMidiEventValueCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    // Without write access nothing is exchanged, and value_ stays as it was.
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    int32_t previous = 0;
    switch (field_) {
    case kChannel:
        previous = event_->getChannel();
        event_->setChannel(value_);
        break;
    case kData1:
        previous = event_->getData1();
        event_->setData1(value_);
        break;
    case kData2:
        previous = event_->getData2();
        event_->setData2(value_);
        break;
    case kData3:
        previous = event_->getData3();
        event_->setData3(value_);
        break;
    }
    // The node hears of the change while the write access is still held.
    node_->childChanged(event_, true);
    // With channel 3 and value 5 the event gets 5 and the command keeps 3, which undo puts back. A
    // value of 16 is ignored by setChannel, and undo then sets the 3 that never left.
    value_ = previous;
    accessor->release();
    return true;
}

void MMidiEventValueCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectNodeAndEvent(nodes, objects, node_, event_);
}

} // namespace vorn
