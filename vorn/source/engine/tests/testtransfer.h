// Helpers of the range copy and paste tests: track kinds whose edit methods accept the test
// leaves, and projects of such tracks over a tempo map that changes.
#pragma once

#include "automation/mautomationnode.h"
#include "engine/meditmethods.h"
#include "engine/mdatanode.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "engine/tests/testevents.h"
#include "transport/tests/testtracks.h"

#include <vector>

namespace vorn::test {

// The edit methods of a kind whose events are the test leaves and MIDI parts.
class LeafMethods : public MEditMethods
{
public:
    static LeafMethods& instance()
    {
        static LeafMethods methods;
        return methods;
    }
    bool acceptsObject(CmObject* object, const MContext*) const override
    {
        return object && (object->isTypeOf("LeafEvent") || object->isTypeOf("MMidiPartEvent"));
    }
};

// A track of leaves (and MIDI parts) with a node of that name and domain.
class LeafTrack : public MTrackEvent
{
public:
    VORN_DECLARE_TYPE(LeafTrack, MTrackEvent)

    LeafTrack(const char* name, const TTimeDomain& domain)
    {
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        node->setName(ConstString(name));
        node->setDomain(domain);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        setListNode(node.get());
        setTrack(implementation.get());
    }
    LeafTrack(const LeafTrack& other) = default;
    CmObject* clone() const override { return new LeafTrack(*this); }
    MEditMethods& getEditMethods() const override { return LeafMethods::instance(); }

protected:
    ~LeafTrack() override = default;
};

// Another kind of the same behaviour.
class OtherLeafTrack : public LeafTrack
{
public:
    VORN_DECLARE_TYPE(OtherLeafTrack, LeafTrack)
    using LeafTrack::LeafTrack;
    OtherLeafTrack(const OtherLeafTrack& other) = default;
    CmObject* clone() const override { return new OtherLeafTrack(*this); }

protected:
    ~OtherLeafTrack() override = default;
};

// An automation track of one parameter whose points are the test leaves.
class LeafCurve : public MAutomationTrackEvent
{
public:
    VORN_DECLARE_TYPE(LeafCurve, MAutomationTrackEvent)

    LeafCurve(const char* name, int32_t parameter)
        : MAutomationTrackEvent(IPtr<MListNode>::adopt(new MListNode).get(), IPtr<MTrack>::adopt(new MTrack).get())
    {
        setName(ConstString(name));
        setParameter(parameter);
    }
    LeafCurve(const LeafCurve& other) = default;
    CmObject* clone() const override { return new LeafCurve(*this); }
    MEditMethods& getEditMethods() const override { return LeafMethods::instance(); }

protected:
    ~LeafCurve() override = default;
};

// Gives the track an automation node holding a curve of the parameter; the curve is answered.
inline LeafCurve* addCurve(MTrackEvent* track, const char* name, int32_t parameter)
{
    if (!track->getAutomationNode()) {
        track->setAutomationNode(IPtr<MAutomationNode>::adopt(new MAutomationNode).get());
        track->getAutomationNode()->setRoot(track->getRoot());
    }
    auto* curve = new LeafCurve(name, parameter);
    track->getAutomationNode()->addEvent(curve);
    curve->setRoot(track->getRoot());
    return curve;
}

// A project at 120 bpm up to tick 1920 (2 s) and 60 bpm after (or at a constant tempo), 4/4.
struct LeafProject
{
    explicit LeafProject(double laterTempo = 60.0)
        : tempo(IPtr<vorn::testing::TestTempoTrack>::adopt(
              new vorn::testing::TestTempoTrack({{0.0, 120.0, false}, {1920.0, laterTempo, false}})))
    {
        root->setTempoTrack(tempo.get());
        root->setSignatureTrack(signature.get());
        root->setLength(600.0);
        root->setRoot(root.get());
    }

    TTimeDomain musical() const { return TTimeDomain(tempo.get(), signature.get()); }

    // Appends a track of the kind; musical tracks count ticks.
    template <class Kind = LeafTrack>
    MTrackEvent* addTrack(const char* name, bool musicalTrack = false)
    {
        auto* track = new Kind(name, musicalTrack ? musical() : TTimeDomain::secondsDomain());
        root->getListNode()->addEvent(track);
        track->setRoot(root.get());
        return track;
    }
    // A leaf at start with that length in the track's own units.
    static LeafEvent* addLeaf(MTrackEvent* track, double start, double length, uint32_t flags = 0)
    {
        LeafEvent* leaf = makeLeaf(start, length);
        leaf->setFlags(flags);
        track->getListNode()->addEvent(leaf);
        return leaf;
    }

    IPtr<vorn::testing::TestTempoTrack> tempo;
    IPtr<vorn::testing::TestSignatureTrack> signature =
        IPtr<vorn::testing::TestSignatureTrack>::adopt(new vorn::testing::TestSignatureTrack);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
};

// The starts and lengths of the node's events in list order.
inline std::vector<std::pair<double, double>> spansOf(const MDataNode* node)
{
    std::vector<std::pair<double, double>> spans;
    for (int32_t i = 0; i < node->countEvents(); ++i)
        spans.emplace_back(node->eventAt(i)->getStart(), node->eventAt(i)->getLength());
    return spans;
}

} // namespace vorn::test
