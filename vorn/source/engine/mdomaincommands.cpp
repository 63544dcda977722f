// The domain commands: each swaps the stored domain with its object's.
#include "engine/mdomaincommands.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "collect/fmessage.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"

#include <vector>

namespace vorn {

namespace {

// Exchanges the time domain held by a command with that of an event or a data node, so a second
// run restores the first state. The node command also flags and announces the node and passes a
// message to its connected tracks. collectObjects() reports the target in the container for its
// sort, nodes or objects. The targets are plain pointers without a reference, so they must outlive
// the command.
template <class Command>
FUnknown* createEmpty()
{
    return static_cast<FObject*>(new Command());
}

} // namespace

MetaClass MEventDomainCommand::metaClass("MEventDomainCommand", &createEmpty<MEventDomainCommand>, nullptr,
                                         &MCommand::metaClass);
MetaClass MNodeDomainCommand::metaClass("MNodeDomainCommand", &createEmpty<MNodeDomainCommand>, nullptr,
                                        &MCommand::metaClass);

MEventDomainCommand::MEventDomainCommand(MEvent* event, const TTimeDomain& domain) : event_(event), domain_(domain) {}

bool MEventDomainCommand::doAction()
{
    if (!event_)
        return false;
    // The old domain has to be saved before it is overwritten. With A in the event and B in the
    // command, the first run leaves B and A, the second A and B again.
    const TTimeDomain previous = event_->getDomain();
    event_->setDomain(domain_);
    domain_ = previous;
    return true;
}

void MEventDomainCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    if (objects && event_)
        objects->add(event_);
}

MNodeDomainCommand::MNodeDomainCommand(MDataNode* node, const TTimeDomain& domain) : node_(node), domain_(domain) {}

bool MNodeDomainCommand::doAction()
{
    if (!node_)
        return false;
    const TTimeDomain previous = node_->getDomain();
    node_->setDomain(domain_);
    // The flags and the swapped domain are in place before changed() goes out, so whoever is
    // notified finds the new state.
    node_->addDirtyFlags(MDataNode::kPropagate);
    domain_ = previous;
    node_->changed(kMsgChanged);

    // One walk of the node (a lookup by index walks the list from its head each time) gathers
    // the tracks, which are told once it has let go of the node.
    std::vector<MTrack*> tracks;
    if (MAccessor* accessor = node_->newAccessor(MAccessor::kRead)) {
        while (MEvent* child = accessor->next())
            if (MTrack* track = child->isTrack() ? static_cast<MTrackEvent*>(child)->getTrack() : nullptr)
                tracks.push_back(track);
        accessor->release();
    }
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage(kDomainChanged));
    for (MTrack* track : tracks)
        if (track->isConnected())
            track->notify(message.get());
    return true;
}

void MNodeDomainCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    if (nodes && node_)
        nodes->add(node_);
}

} // namespace vorn
