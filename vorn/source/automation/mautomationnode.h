// IAutomation2 and IAutomationTrack, the faces of a track's automation, with MAutomationNode,
// the list of a track's automation tracks, MAutomationTrackEvent, one automation track, and
// MAutoListNode, the list of its points.
#pragma once

#include "engine/mtrackconnection.h"
#include "engine/mtrackevent.h"
#include "engine/mtracklist.h"

namespace vorn {

class MAutomationTrackEvent;
class MRoot;

// Whether a node shows automation at all. GUI thread.
class IAutomation2 : public FUnknown
{
public:
    static const FUID& iid();

    virtual bool isAutomationShown() = 0;
    // False when unchanged. Switching on while no automation track is shown shows the first.
    virtual bool showAutomation(bool on) = 0;
};

class IAutomationTrack : public FUnknown
{
public:
    static const FUID& iid();

    // Shown and not held back by the track's flag 0x8000.
    virtual bool isShown() = 0;
};

// A track list of automation tracks, whose flag 0x800 says whether it shows automation. A
// track's node belongs to the track's root and keeps the connection record its automation
// tracks are made with.
class MAutomationNode : public MTrackList, public IAutomation2
{
public:
    VORN_DECLARE_CMCLASS(MAutomationNode, MTrackList)

    static constexpr uint32_t kShowsAutomation = 0x800;

    MAutomationNode() = default;
    MAutomationNode(MRoot* root, const MTrackConnection& connection);
    MAutomationNode(const MAutomationNode& other) = default;
    CmObject* clone() const override { return new MAutomationNode(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MTrackList::addRef(); }
    uint32_t release() override { return MTrackList::release(); }

    bool isAutomationShown() override { return (getNodeFlags() & kShowsAutomation) != 0; }
    bool showAutomation(bool on) override;
    // The automation track events of the node that are shown.
    int32_t countShownTracks() const;
    // The first automation track of the parameter; null when the node has none.
    MAutomationTrackEvent* findTrack(int32_t parameter) const;

    const MTrackConnection& getConnection() const { return connection_; }
    // How the track list draws the node; negative while not set.
    int32_t getDisplayFlags() const { return displayFlags_; }
    void setDisplayFlags(int32_t flags) { displayFlags_ = flags; }

    // The track list's binary form, a null record where a main automation track would go,
    // then int16 whether the node shows automation.
    bool writeBinary(CmStreamContext& archive) const override;
    // From class version 1 on, after the track list's form, a main automation track record is
    // passed over and the int16 says whether the node shows automation; version 0 holds the
    // track list's form alone.
    bool readBinary(CmStreamContext& archive) override;
    // The track list's form and "Shows Automation" while the node shows automation.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

protected:
    ~MAutomationNode() override = default;

private:
    MTrackConnection connection_;
    int32_t displayFlags_ = -1;
};

// The points (MParamEvent) of one automation track, in the order of their starts.
class MAutoListNode : public MListNode
{
public:
    VORN_DECLARE_CMCLASS(MAutoListNode, MListNode)

    // Distinct positions; no context list and no seek index.
    MAutoListNode();
    MAutoListNode(const MAutoListNode& other) : MListNode(other) {}
    CmObject* clone() const override { return new MAutoListNode(*this); }

protected:
    ~MAutoListNode() override = default;
};

// An automation track: no mixer channel; shown while its track flag 0x4000 is set.
class MAutomationTrackEvent : public MTrackEvent, public IAutomationTrack
{
public:
    VORN_DECLARE_CMCLASS(MAutomationTrackEvent, MTrackEvent)

    static constexpr uint32_t kShown = 0x4000;
    static constexpr uint32_t kHeldBack = 0x8000;

    MAutomationTrackEvent();
    MAutomationTrackEvent(MListNode* node, MTrack* track);
    // With a new empty point list of its own.
    MAutomationTrackEvent(MTrack* track, int32_t parameter);
    MAutomationTrackEvent(const MAutomationTrackEvent& other)
        : MTrackEvent(other), IAutomationTrack(), parameter_(other.parameter_)
    {
    }
    CmObject* clone() const override { return new MAutomationTrackEvent(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MTrackEvent::addRef(); }
    uint32_t release() override { return MTrackEvent::release(); }

    bool isAutomationTrack() const override { return true; }
    void setShown(bool on);
    bool isShown() override { return (getTrackFlags() & (kShown | kHeldBack)) == kShown; }
    // The identifier of the parameter the track automates; its name is the track's name.
    int32_t getParameter() const { return parameter_; }
    void setParameter(int32_t parameter) { parameter_ = parameter; }

    // The track event's binary form, then int32 parameter and int16 shown state.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // The track event's form, "Parameter" unless 0 and "Shown" while shown.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

protected:
    ~MAutomationTrackEvent() override = default;

private:
    int32_t parameter_ = 0;
};

} // namespace vorn
