// Helpers of the tests that map positions through contexts: a part with an offset of its own,
// a small project whose tempo changes, with one linear track, and a warp that doubles.
#pragma once

#include "audio/stretch/iwarpcontext.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mpartevent.h"
#include "engine/mroot.h"
#include "engine/tests/testroots.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "transport/tests/testtracks.h"

namespace vorn::test {

// A part that keeps a content offset of its own.
class TestPart : public MPartEvent
{
public:
    VORN_DECLARE_TYPE(TestPart, MPartEvent)

    TestPart() = default;
    TestPart(const TestPart& other) = default;
    CmObject* clone() const override { return new TestPart(*this); }
    void setOffset(double offset) override { offset_ = offset; }
    double getOffset() const override { return offset_; }

private:
    double offset_ = 0.0;
};

// A project at 120 bpm up to tick 1920 (2 s) and 60 bpm after, in 4/4, with one track whose
// list counts in seconds; parts made by addPart count in the given domain.
struct TempoProject
{
    TempoProject()
    {
        root->setTempoTrack(tempo.get());
        root->setSignatureTrack(signature.get());
        root->setLength(200000.0);
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        track = new MTrackEvent(node.get(), implementation.get());
        root->getListNode()->addEvent(track);
        root->setRoot(root.get());
    }

    TTimeDomain musical() const { return TTimeDomain(tempo.get(), signature.get()); }

    MPartEvent* addPart(double start, double length, const TTimeDomain& domain)
    {
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MPartNode);
        content->setDomain(domain);
        auto* part = new TestPart;
        part->setListNode(content.get());
        part->setStart(start);
        part->setLength(length);
        track->getListNode()->addEvent(part);
        part->setRoot(root.get());
        return part;
    }

    IPtr<vorn::testing::TestTempoTrack> tempo = IPtr<vorn::testing::TestTempoTrack>::adopt(
        new vorn::testing::TestTempoTrack({{0.0, 120.0, false}, {1920.0, 60.0, false}}));
    IPtr<vorn::testing::TestSignatureTrack> signature = IPtr<vorn::testing::TestSignatureTrack>::adopt(new vorn::testing::TestSignatureTrack);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(newProjectRoot());
    MTrackEvent* track;
};

// Doubles the local positions of the container it warps and remembers its anchor.
class DoublingWarp : public CmObject, public IWarpContext, public IWarpContextAnchor
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IWarpContext>(this, iid, obj) || answerInterface<IWarpContextAnchor>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    double warp(double value) override { return value * 2.0; }
    double unwarp(double value) override { return value / 2.0; }
    void setDomain(const TTimeDomain& domain) override { domain_ = domain; }
    TTimeDomain getDomain() override { return domain_; }
    void setAnchor(const TTime& anchor) override { anchor_ = anchor.getSeconds(); }

    double anchor_ = -1.0;
    TTimeDomain domain_;
};

// Warps one node.
class OneNodeProvider : public CmObject, public IWarpContextProvider
{
public:
    OneNodeProvider(FUnknown* warped, IWarpContext* warp) : warped_(warped), warp_(warp) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IWarpContextProvider>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    IWarpContext* getWarpContext(FUnknown* object) override
    {
        if (!sameObject(object, warped_))
            return nullptr;
        warp_->addRef();
        return warp_;
    }

private:
    FUnknown* warped_;
    IWarpContext* warp_;
};

// The context of the part on the project's track, its node warped by warp while it is made.
inline MContext warpedPartContext(TempoProject& project, MPartEvent* part, IWarpContext* warp)
{
    IPtr<OneNodeProvider> provider =
        IPtr<OneNodeProvider>::adopt(new OneNodeProvider(static_cast<CmObject*>(part->getListNode()), warp));
    MContext::setWarpContextProvider(provider.get());
    MContext root(project.root.get());
    MContext track(root, project.track);
    MContext inPart(track, part);
    MContext::setWarpContextProvider(nullptr);
    return inPart;
}

} // namespace vorn::test
