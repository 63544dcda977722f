// The direct-monitoring graph: the hardware routes (VstDirectMonitoringConnection) that mirror
// the mixer's input-to-output routes, the streams that carry them through a collection, and the
// nodes of the channels' gain stages (gain, mono balance and stereo balance nodes) that keep
// each route's contribution to its port pair's gain equal to the product of its stage gains.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class ASpeakerArrangement;
class PPort;
class VstDirectMonitoringManager;

// One hardware route from an input port to an output port. While no stage on the route is at 0
// its contribution is the product of the stage gains; otherwise the contribution is 0 and the
// product of the other stages is kept aside.
class VstDirectMonitoringConnection : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VstDirectMonitoringConnection, CmObject)

    VstDirectMonitoringConnection() = default;
    VstDirectMonitoringConnection(const VstDirectMonitoringConnection& other);
    CmObject* clone() const override { return new VstDirectMonitoringConnection(*this); }

    // Each replaces the held port (retained).
    void setInputPort(PPort* port);
    void setOutputPort(PPort* port);
    PPort* getInputPort() const { return input_; }
    PPort* getOutputPort() const { return output_; }
    float getContribution() const { return contribution_; }
    float getNonzeroProduct() const { return nonzeroProduct_; }
    int32_t getZeroStages() const { return zeroStages_; }
    // A stage attaches the route while its own gain is 0.
    void addZeroStage() { ++zeroStages_; }

    // A stage on the route changes from the old gain to the new one; the port pair's gain in
    // the manager follows.
    void changeStage(VstDirectMonitoringManager& manager, float oldGain, float newGain);

protected:
    ~VstDirectMonitoringConnection() override;

private:
    PPort* input_ = nullptr;
    PPort* output_ = nullptr;
    float contribution_ = 0.0f;
    float nonzeroProduct_ = 1.0f;
    int32_t zeroStages_ = 0;
};

// One speaker's routes at one point of the graph; lives only during a collection.
class VstDirectMonitoringStream : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VstDirectMonitoringStream, CmObject)

    explicit VstDirectMonitoringStream(int32_t speakerType = 0) : speakerType_(speakerType) {}
    VstDirectMonitoringStream(const VstDirectMonitoringStream& other)
        : CmObject(), speakerType_(other.speakerType_), connections_(other.connections_)
    {
    }
    CmObject* clone() const override { return new VstDirectMonitoringStream(*this); }

    int32_t getSpeakerType() const { return speakerType_; }
    void addConnection(VstDirectMonitoringConnection* connection) { connections_.emplace_back(connection); }
    const std::vector<IPtr<VstDirectMonitoringConnection>>& getConnections() const { return connections_; }

protected:
    ~VstDirectMonitoringStream() override = default;

private:
    int32_t speakerType_;
    std::vector<IPtr<VstDirectMonitoringConnection>> connections_;
};

using VstDirectMonitoringStreams = std::vector<IPtr<VstDirectMonitoringStream>>;

// A gain stage of a channel. GUI thread.
class VstDirectMonitoringNode : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VstDirectMonitoringNode, CmObject)

    // Takes the streams arriving from the output side, attaches the routes that pass this stage
    // (each counts the stage as a zero stage) and appends the streams that go on towards the
    // inputs.
    virtual void collectStreams(const ASpeakerArrangement& outArrangement, const ASpeakerArrangement& inArrangement,
                                const VstDirectMonitoringStreams& inStreams, VstDirectMonitoringStreams& outStreams) = 0;
    // Removes every route that never received an input port.
    virtual void dropDetachedConnections() = 0;

    void setManager(VstDirectMonitoringManager* manager) { manager_ = manager; }
    VstDirectMonitoringManager* getManager() const { return manager_; }

protected:
    VstDirectMonitoringNode() = default;
    VstDirectMonitoringNode(const VstDirectMonitoringNode& other) : CmObject(), manager_(other.manager_) {}
    ~VstDirectMonitoringNode() override = default;

    using Connections = std::vector<IPtr<VstDirectMonitoringConnection>>;
    // Changes the gain of the stage whose routes these are; nothing when unchanged.
    void changeGain(Connections& connections, float& gain, float newGain);
    static void dropDetached(Connections& connections);

private:
    VstDirectMonitoringManager* manager_ = nullptr;
};

class VstDirectMonitoringGainNode : public VstDirectMonitoringNode
{
public:
    VORN_DECLARE_CMCLASS(VstDirectMonitoringGainNode, VstDirectMonitoringNode)

    VstDirectMonitoringGainNode() = default;
    VstDirectMonitoringGainNode(const VstDirectMonitoringGainNode& other) = default;
    CmObject* clone() const override { return new VstDirectMonitoringGainNode(*this); }

    // A stream of every arriving speaker the output arrangement has.
    void collectStreams(const ASpeakerArrangement& outArrangement, const ASpeakerArrangement& inArrangement,
                        const VstDirectMonitoringStreams& inStreams, VstDirectMonitoringStreams& outStreams) override;
    void dropDetachedConnections() override { dropDetached(connections_); }
    void setGain(float gain) { changeGain(connections_, gain_, gain); }
    float getGain() const { return gain_; }
    int32_t countConnections() const { return static_cast<int32_t>(connections_.size()); }

protected:
    ~VstDirectMonitoringGainNode() override = default;

private:
    Connections connections_;
    float gain_ = 0.0f;
};

class VstDirectMonitoringPannerNode : public VstDirectMonitoringNode
{
public:
    VORN_DECLARE_CMCLASS(VstDirectMonitoringPannerNode, VstDirectMonitoringNode)

    virtual void setBalanceGains(float left, float right) = 0;

protected:
    VstDirectMonitoringPannerNode() = default;
    VstDirectMonitoringPannerNode(const VstDirectMonitoringPannerNode& other) = default;
    ~VstDirectMonitoringPannerNode() override = default;
};

// The mono panner stage: one source speaker to the left and right destination speakers.
class VstDirectMonitoringMonoBalanceNode : public VstDirectMonitoringPannerNode
{
public:
    VORN_DECLARE_CMCLASS(VstDirectMonitoringMonoBalanceNode, VstDirectMonitoringPannerNode)

    VstDirectMonitoringMonoBalanceNode() = default;
    VstDirectMonitoringMonoBalanceNode(const VstDirectMonitoringMonoBalanceNode& other) = default;
    CmObject* clone() const override { return new VstDirectMonitoringMonoBalanceNode(*this); }

    // One stream of the output arrangement's first speaker, emitted only with a route.
    void collectStreams(const ASpeakerArrangement& outArrangement, const ASpeakerArrangement& inArrangement,
                        const VstDirectMonitoringStreams& inStreams, VstDirectMonitoringStreams& outStreams) override;
    void dropDetachedConnections() override;
    void setBalanceGains(float left, float right) override;
    int32_t countLeftConnections() const { return static_cast<int32_t>(left_.size()); }
    int32_t countRightConnections() const { return static_cast<int32_t>(right_.size()); }

protected:
    ~VstDirectMonitoringMonoBalanceNode() override = default;

    // Routes of streams whose speaker is at the position of the input arrangement's speaker 0
    // go left, of speaker 1 right, each into its stream.
    void attach(const ASpeakerArrangement& inArrangement, const VstDirectMonitoringStreams& inStreams,
                VstDirectMonitoringStream& leftStream, VstDirectMonitoringStream& rightStream);

    Connections left_;
    Connections right_;
    float leftGain_ = 0.0f;
    float rightGain_ = 0.0f;
};

// The stereo balance stage: left and right each keep their own stream.
class VstDirectMonitoringStereoBalanceNode : public VstDirectMonitoringMonoBalanceNode
{
public:
    VORN_DECLARE_CMCLASS(VstDirectMonitoringStereoBalanceNode, VstDirectMonitoringMonoBalanceNode)

    VstDirectMonitoringStereoBalanceNode() = default;
    VstDirectMonitoringStereoBalanceNode(const VstDirectMonitoringStereoBalanceNode& other) = default;
    CmObject* clone() const override { return new VstDirectMonitoringStereoBalanceNode(*this); }

    void collectStreams(const ASpeakerArrangement& outArrangement, const ASpeakerArrangement& inArrangement,
                        const VstDirectMonitoringStreams& inStreams, VstDirectMonitoringStreams& outStreams) override;

protected:
    ~VstDirectMonitoringStereoBalanceNode() override = default;
};

// The graph's root: its nodes and the manager that hands the gains to the driver. Owned by the
// mixer device while the driver offers direct monitoring. GUI thread.
class VstDirectMonitoringRoot : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VstDirectMonitoringRoot, CmObject)

    // Null: a manager over the audio driver front end.
    explicit VstDirectMonitoringRoot(VstDirectMonitoringManager* manager = nullptr);

    // Retains the node and hands it the manager.
    void addNode(VstDirectMonitoringNode* node);
    // Takes the manager away and releases the node.
    void removeNode(VstDirectMonitoringNode* node);
    void activate();
    void deactivate();
    void setHold(bool hold);
    VstDirectMonitoringManager* getManager() const { return manager_; }
    int32_t countNodes() const { return static_cast<int32_t>(nodes_.size()); }

protected:
    ~VstDirectMonitoringRoot() override;

private:
    std::vector<IPtr<VstDirectMonitoringNode>> nodes_;
    VstDirectMonitoringManager* manager_;
};

} // namespace vorn
