// The direct-monitoring graph: collecting the routes through the stages, and the bookkeeping of
// zero stages that keeps every port pair's gain the sum of its routes' stage products.
#include "vstprocessor/vstdirectmonitoringgraph.h"

#include "devices/pport.h"
#include "vstprocessor/vstdirectmonitoringmanager.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

#include <algorithm>

namespace vorn {

// Keeps the gain between an input port and an output port equal to the sum over the routes joining
// them, where a route's share is the product of the gains of the stages it crosses. Collecting
// passes streams of routes from node to node; the route objects are shared, so each node lists the
// very routes its gain acts on. A later gain change goes from the node through its routes to the
// manager, which holds the pair gains. Zero gains are counted rather than multiplied in, since a
// product that has become zero could not be divided back. The root ties the nodes to one manager.
MetaClass VstDirectMonitoringConnection::metaClass("VstDirectMonitoringConnection", nullptr, nullptr, &CmObject::metaClass);
MetaClass VstDirectMonitoringStream::metaClass("VstDirectMonitoringStream", nullptr, nullptr, &CmObject::metaClass);
MetaClass VstDirectMonitoringNode::metaClass("VstDirectMonitoringNode", nullptr, nullptr, &CmObject::metaClass);
MetaClass VstDirectMonitoringGainNode::metaClass("VstDirectMonitoringGainNode", nullptr, nullptr,
                                                 &VstDirectMonitoringNode::metaClass);
MetaClass VstDirectMonitoringPannerNode::metaClass("VstDirectMonitoringPannerNode", nullptr, nullptr,
                                                   &VstDirectMonitoringNode::metaClass);
MetaClass VstDirectMonitoringMonoBalanceNode::metaClass("VstDirectMonitoringMonoBalanceNode", nullptr, nullptr,
                                                        &VstDirectMonitoringPannerNode::metaClass);
MetaClass VstDirectMonitoringStereoBalanceNode::metaClass("VstDirectMonitoringStereoBalanceNode", nullptr, nullptr,
                                                          &VstDirectMonitoringMonoBalanceNode::metaClass);
MetaClass VstDirectMonitoringRoot::metaClass("VstDirectMonitoringRoot", nullptr, nullptr, &CmObject::metaClass);

namespace {

void replacePort(PPort*& held, PPort* port)
{
    // Takes the new reference before dropping the old one, so that setting the port already held
    // cannot destroy it in between.
    if (port)
        port->addRef();
    if (held)
        held->release();
    held = port;
}

// Routes of the stream join the list and the new stream, the stage counted as a zero stage.
void attachRoutes(const VstDirectMonitoringStream& stream, std::vector<IPtr<VstDirectMonitoringConnection>>& list,
                  VstDirectMonitoringStream& into)
{
    for (const auto& connection : stream.getConnections()) {
        // The count is right only while the node's gain is 0; the first change to a nonzero gain
        // then takes this stage off the count again.
        connection->addZeroStage();
        list.push_back(connection);
        into.addConnection(connection.get());
    }
}

} // namespace

// The ports go through the setters so that the copy holds references of its own. The manager is
// not told, so copying leaves the pair gain as it was.
VstDirectMonitoringConnection::VstDirectMonitoringConnection(const VstDirectMonitoringConnection& other)
    : CmObject(),
      contribution_(other.contribution_),
      nonzeroProduct_(other.nonzeroProduct_),
      zeroStages_(other.zeroStages_)
{
    setInputPort(other.input_);
    setOutputPort(other.output_);
}

VstDirectMonitoringConnection::~VstDirectMonitoringConnection()
{
    replacePort(input_, nullptr);
    replacePort(output_, nullptr);
}

// Null releases the port and also marks the route as detached, which is what dropDetached looks
// for.
void VstDirectMonitoringConnection::setInputPort(PPort* port)
{
    replacePort(input_, port);
}

void VstDirectMonitoringConnection::setOutputPort(PPort* port)
{
    replacePort(output_, port);
}

// With no zero stage, contribution_ is the full product and is part of the pair gain; otherwise
// contribution_ is 0 and nonzeroProduct_ holds the product of the nonzero stages. The two gains
// must differ, as changeGain ensures: going from 0 to 0 would count the stage twice.
void VstDirectMonitoringConnection::changeStage(VstDirectMonitoringManager& manager, float oldGain, float newGain)
{
    // A stage at 0 has no factor in the product, so there is nothing to divide out and 1 stands
    // in.
    const double reciprocal = oldGain != 0.0f ? double(1.0f / oldGain) : 1.0;
    const double factor = oldGain != 0.0f ? double(newGain) * reciprocal : double(newGain);
    if (newGain == 0.0f) {
        // The first zero silences the route. With stages 0.5 and 0.8, setting the 0.5 to 0 takes
        // 0.4 off the pair gain, and the next step divides 0.4 by 0.5, leaving 0.8 as the nonzero
        // product.
        if (zeroStages_ == 0) {
            manager.setPairGain(input_, output_, manager.getPairGain(input_, output_) - contribution_);
            nonzeroProduct_ = contribution_;
            contribution_ = 0.0f;
        }
        nonzeroProduct_ = float(double(nonzeroProduct_) * reciprocal);
        ++zeroStages_;
        return;
    }
    if (zeroStages_ > 0) {
        // While another stage is still zero, only the stored product changes and the pair gain
        // stays untouched.
        nonzeroProduct_ = float(double(nonzeroProduct_) * factor);
        if (oldGain == 0.0f)
            --zeroStages_;
        // The last zero stage is gone, so the route sounds again: a stored 0.8 and a new gain of
        // 0.25 add 0.2 to the pair gain.
        if (zeroStages_ == 0) {
            contribution_ = nonzeroProduct_;
            nonzeroProduct_ = 1.0f;
            manager.setPairGain(input_, output_, manager.getPairGain(input_, output_) + contribution_);
        }
        return;
    }
    const float contribution = float(double(contribution_) * factor);
    // Swaps only this route's share, because other routes may feed the same pair. A share of 0.4
    // whose stage goes from 0.5 to 0.25 becomes 0.2, so a pair gain of 1.0 falls to 0.8.
    manager.setPairGain(input_, output_, manager.getPairGain(input_, output_) - contribution_ + contribution);
    contribution_ = contribution;
}

// ----------------------------------------------------------------------------------------------

void VstDirectMonitoringNode::changeGain(Connections& connections, float& gain, float newGain)
{
    if (newGain == gain)
        return;
    // Without a manager there is no pair gain to adjust, and just the gain is stored.
    if (manager_)
        for (const auto& connection : connections)
            connection->changeStage(*manager_, gain, newGain);
    // Stored after the loop, because each route needs the old gain to divide it out.
    gain = newGain;
}

void VstDirectMonitoringNode::dropDetached(Connections& connections)
{
    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [](const IPtr<VstDirectMonitoringConnection>& c) { return !c->getInputPort(); }),
                      connections.end());
}

void VstDirectMonitoringGainNode::collectStreams(const ASpeakerArrangement& outArrangement, const ASpeakerArrangement&,
                                                 const VstDirectMonitoringStreams& inStreams,
                                                 VstDirectMonitoringStreams& outStreams)
{
    for (const auto& stream : inStreams) {
        // A speaker absent from the output ends its routes here: they join neither this node's
        // list nor a further stream.
        if (!outArrangement.hasSpeaker(stream->getSpeakerType()))
            continue;
        auto next = IPtr<VstDirectMonitoringStream>::adopt(new VstDirectMonitoringStream(stream->getSpeakerType()));
        attachRoutes(*stream, connections_, *next);
        outStreams.push_back(next);
    }
}

void VstDirectMonitoringMonoBalanceNode::attach(const ASpeakerArrangement& inArrangement,
                                                const VstDirectMonitoringStreams& inStreams,
                                                VstDirectMonitoringStream& leftStream,
                                                VstDirectMonitoringStream& rightStream)
{
    // The first two input speakers serve as left and right, so a narrower input attaches nothing.
    if (inArrangement.countSpeakers() < 2)
        return;
    const int32_t left = ASpeakerProperty::getPositionNumber(inArrangement.getSpeakerType(0));
    const int32_t right = ASpeakerProperty::getPositionNumber(inArrangement.getSpeakerType(1));
    for (const auto& stream : inStreams) {
        const int32_t position = ASpeakerProperty::getPositionNumber(stream->getSpeakerType());
        // Streams are matched by position number, not by speaker type; those at other positions
        // are left out. If both sides had the same position, the left would take them all.
        if (position == left)
            attachRoutes(*stream, left_, leftStream);
        else if (position == right)
            attachRoutes(*stream, right_, rightStream);
    }
}

void VstDirectMonitoringMonoBalanceNode::collectStreams(const ASpeakerArrangement& outArrangement,
                                                        const ASpeakerArrangement& inArrangement,
                                                        const VstDirectMonitoringStreams& inStreams,
                                                        VstDirectMonitoringStreams& outStreams)
{
    if (outArrangement.countSpeakers() < 1)
        return;
    auto next = IPtr<VstDirectMonitoringStream>::adopt(new VstDirectMonitoringStream(outArrangement.getSpeakerType(0)));
    // Both sides flow into the one output stream, yet their routes stay in separate lists, so each
    // balance gain still acts on its own side.
    attach(inArrangement, inStreams, *next, *next);
    if (!next->getConnections().empty())
        outStreams.push_back(next);
}

void VstDirectMonitoringMonoBalanceNode::dropDetachedConnections()
{
    dropDetached(left_);
    dropDetached(right_);
}

void VstDirectMonitoringMonoBalanceNode::setBalanceGains(float left, float right)
{
    changeGain(left_, leftGain_, left);
    changeGain(right_, rightGain_, right);
}

void VstDirectMonitoringStereoBalanceNode::collectStreams(const ASpeakerArrangement& outArrangement,
                                                          const ASpeakerArrangement& inArrangement,
                                                          const VstDirectMonitoringStreams& inStreams,
                                                          VstDirectMonitoringStreams& outStreams)
{
    if (outArrangement.countSpeakers() < 2)
        return;
    auto leftStream = IPtr<VstDirectMonitoringStream>::adopt(new VstDirectMonitoringStream(outArrangement.getSpeakerType(0)));
    auto rightStream = IPtr<VstDirectMonitoringStream>::adopt(new VstDirectMonitoringStream(outArrangement.getSpeakerType(1)));
    attach(inArrangement, inStreams, *leftStream, *rightStream);
    // Each side is tested by itself, so an input with routes on one side only yields a single
    // stream.
    for (const auto& stream : {leftStream, rightStream})
        if (!stream->getConnections().empty())
            outStreams.push_back(stream);
}

// ----------------------------------------------------------------------------------------------

VstDirectMonitoringRoot::VstDirectMonitoringRoot(VstDirectMonitoringManager* manager)
    : manager_(manager ? manager : new VstDirectMonitoringManager())
{
    // A manager made here already carries its creation reference; one passed in needs another, so
    // that the single release in the destructor fits both cases.
    if (manager)
        manager->addRef();
}

VstDirectMonitoringRoot::~VstDirectMonitoringRoot()
{
    // Nodes may be held elsewhere and outlive the root, so their manager pointer is cleared before
    // the manager is released.
    for (const auto& node : nodes_)
        node->setManager(nullptr);
    nodes_.clear();
    manager_->release();
}

void VstDirectMonitoringRoot::addNode(VstDirectMonitoringNode* node)
{
    if (!node)
        return;
    node->setManager(manager_);
    nodes_.emplace_back(node);
}

void VstDirectMonitoringRoot::removeNode(VstDirectMonitoringNode* node)
{
    const auto found = std::find_if(nodes_.begin(), nodes_.end(), [node](const auto& held) { return held.get() == node; });
    if (found == nodes_.end())
        return;
    // Must come before the erase, which may drop the last reference to the node.
    node->setManager(nullptr);
    nodes_.erase(found);
}

// The state lives in the manager, so with one passed in, its other holders are affected too; the
// same goes for deactivate and setHold.
void VstDirectMonitoringRoot::activate()
{
    manager_->activate();
}

void VstDirectMonitoringRoot::deactivate()
{
    manager_->deactivate();
}

void VstDirectMonitoringRoot::setHold(bool hold)
{
    manager_->setHold(hold);
}

} // namespace vorn
