// VstOpPatcher, one link of a channel's processing chain: it holds at most one operator, carries
// the chain's speaker arrangement and routes every speaker through the operator or around it,
// with the delays, mergers and splitters that the routes need.
#pragma once

#include "vstprocessor/vstoperator.h"

#include <cstdint>
#include <vector>

namespace vorn {

class VstOpDelay;
class VstOpMerger;
class VstOpSplitter;

// Routes are VstSpeakerConnection records: in inputRoutes of link X the peer is X's operator
// or X's previous link (a direct route); in outputRoutes of link P, whose next link is X, the
// peer is X's operator or X itself. rebuild turns the routes into operator connections. The link
// has no buffers of its own: buffer requests pass through it. Everything but process and the
// pass-through queries runs in a control thread while the owning unit is held.
class VstOpPatcher : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpPatcher, VstOperator)

    using RouteList = std::vector<IPtr<VstSpeakerConnection>>;

    explicit VstOpPatcher(const char* name = "");

    // The operator state, the arrangements, copies of the routes, the latency seen, the
    // operator and both neighbours; no mergers, splitters or delay until its rebuild.
    CmObject* clone() const override { return new VstOpPatcher(*this); }

    // With an operator whose latency changed since the last rebuild: rebuild.
    void resume() override;
    // The node's only: the link has no buffer tables.
    void setCurrentSlot(int32_t slot) override { VstProcessNode::setCurrentSlot(slot); }
    // The previous link's splitters, the operator, the input delay, the mergers; true.
    bool process() override;
    // The operator's, the input delay's, the mergers' and the splitters'; true.
    bool prepareBuffers(ABufferPool* pool) override;
    void armSilenceCheck(int32_t bus) override;
    bool checkSilent(int32_t bus) override;
    // setArrangement of their union, propagated.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    bool isInputActive(int32_t bus, int32_t speaker) override { return askTargetInputActive(bus, speaker); }
    bool isOutputActive(int32_t bus, int32_t speaker) override { return askSourceOutputActive(bus, speaker); }
    // What the consumer of the speaker's output offers; null without consumer.
    float* getInputBuffer(int32_t bus, int32_t speaker) override;
    // The buffer of the producer of the speaker's input; the silence buffer without producer.
    float* getOutputBuffer(int32_t bus, int32_t speaker) override;
    int32_t countSideChains() override;
    VstOpBus* getSideChain(int32_t index) override;
    // The operator's while the link is enabled, else 0.
    int32_t getLatencySamples() override;
    void allocateBuffers() override {}
    void selectFirstSlot() override {}

    // Gives the link the arrangement (with the widen speakers), keeps the routes of the
    // speakers it still has, and with propagate passes it down the chain. True.
    virtual bool setArrangement(const ASpeakerArrangement* arrangement, bool propagate);
    // Routes the previous link's speakers by identity: into the operator where it takes them,
    // around it elsewhere. Nothing without previous link or when neither arrangement changed.
    virtual void autoRoute(const ASpeakerArrangement* oldPreviousOutput, const ASpeakerArrangement* oldInput,
                           bool adaptTheOperator);
    // Dropped for a speaker the link does not carry.
    virtual void addInputRoute(int32_t speaker, VstOperator* source, int32_t bus, int32_t sourceSpeaker);
    virtual void addOutputRoute(int32_t speaker, VstOperator* target, int32_t bus, int32_t targetSpeaker);
    // Null for a speaker the link does not carry.
    virtual RouteList* getInputRoutes(int32_t speaker);
    virtual RouteList* getOutputRoutes(int32_t speaker);
    // Installs the operator (not owned; a child node while it is the link's), fits it and
    // rebuilds. Nothing without previous link.
    virtual void setOperator(VstOperator* op, bool widen, bool resetRoutes);
    virtual VstOperator* getOperator() const { return operator_; }
    // Fits the operator to the requested or the chain's arrangements and drops stale routes.
    virtual void adaptOperator();
    virtual void setPrevious(VstOperator* link);
    virtual void setNext(VstOperator* link) { next_ = link; }
    virtual VstOperator* getPrevious() const { return previous_; }
    virtual VstOperator* getNext() const { return next_; }
    // Empties the link: no operator, neighbours, arrangement or helpers; enabled again.
    virtual void detach();
    // Turns the routes into connections.
    virtual void rebuild();

    // The routes per speaker under "Prev Output Connections" and "Input Connections"; false
    // without previous link.
    bool store(FAttributes& attributes) const override;
    // Replaces both sides' routes by the stored ones; keeps them (true) when the stored routing
    // covers fewer speakers than the link has; false without previous link.
    bool restore(const FAttributes& attributes) override;
    // The older binary record of the routes; the stream continues behind its block in any case.
    // False without previous link, for an empty block, or when the record is damaged.
    bool readBinary(CmStreamContext& archive) override;

    // Adds or removes the speaker's direct route around the operator on both sides; false for a
    // speaker either side lacks, or one routed through the operator on both sides.
    bool toggleDirectRoute(int32_t speaker);
    // The automatic routes again, without fitting the operator.
    void resetRouting();
    // Rotates the route lists of speakers that do not involve the operator, the previous link's
    // by outputSteps and the link's by inputSteps (negative: left); false when nothing moved.
    bool rotateRouting(int32_t outputSteps, int32_t inputSteps);
    bool isDirectlyRouted(int32_t speaker);
    bool isRoutedThroughOperator(int32_t speaker);
    bool isInputListFree(int32_t index);
    bool isOutputListFree(int32_t index);
    void moveInputRouteList(int32_t from, int32_t to);
    void moveOutputRouteList(int32_t from, int32_t to);
    // Re-makes this side of the previous link's direct routes; drops direct routes of speakers
    // that also go through the operator.
    void repairDirectRoutes();

    void setRequestedArrangements(const ASpeakerArrangement* input, const ASpeakerArrangement* output);
    void clearInputRoutes();
    void clearOutputRoutes();
    void resetRoutes(bool adaptTheOperator);
    void releaseMergers();
    void releaseSplitters();

    const ASpeakerArrangement& getArrangement() const;
    int32_t countMergers() const { return static_cast<int32_t>(mergers_.size()); }
    VstOpMerger* getMerger(int32_t index) const;
    int32_t countSplitters() const { return static_cast<int32_t>(splitters_.size()); }
    VstOpSplitter* getSplitter(int32_t index) const;
    VstOpDelay* getInputDelay() const { return inputDelay_; }
    const ASpeakerArrangement& getWidenSpeakers() const { return widenSpeakers_; }
    const ASpeakerArrangement& getRequestedInput() const { return requestedInput_; }
    const ASpeakerArrangement& getRequestedOutput() const { return requestedOutput_; }

    static bool isPatcher(const CmObject* object);

protected:
    VstOpPatcher(const VstOpPatcher& other);
    // Releases the helpers; the operator leaves the children.
    ~VstOpPatcher() override;

    struct Endpoint
    {
        VstOperator* op = nullptr;
        int32_t bus = 0;
        int32_t speaker = ASpeakerProperty::kUndefinedSpeaker;
    };

    VstOpPatcher* previousLink() const;
    VstOpPatcher* nextLink() const;
    void releaseOperator();
    void buildInputMergers(std::vector<VstOpMerger*>& mergerList);
    void buildSplitters(std::vector<VstOpMerger*>& mergerList, bool enabled);
    void connectRouteInput(int32_t speaker, VstOperator* source, int32_t bus, int32_t sourceSpeaker,
                           std::vector<VstOpMerger*>& mergerList);
    void connectRouteOutput(int32_t speaker, VstOperator* target, int32_t bus, int32_t targetSpeaker,
                            std::vector<VstOpSplitter*>& splitterList, std::vector<VstOpMerger*>& mergerList);
    // Where the previous link must connect a signal that goes around the operator into the
    // speaker; false without previous link or for a speaker the link lacks.
    bool prepareThruPath(int32_t speaker, std::vector<VstOpMerger*>& mergerList, Endpoint& answer);
    // A new "patcher merger" child fed first from the old producer of the speaker, feeding it.
    VstOpMerger* insertMerger(int32_t speaker, std::vector<VstOpMerger*>& mergerList);
    void processSplitters();
    // Removes every direct route from the previous link out of the input route lists.
    void dropDirectInputRoutes();
    // After a routing edit: the owning channel unit applies it, then the link announces it.
    void routingEdited();
    // Moves one route list per step, list 0 to the end for a negative count, the last to the
    // front for a positive one, while the moved lists are free; answers the moves made.
    int32_t rotateLists(VstOpPatcher* outputSide, VstOpPatcher* inputSide, int32_t steps);
    // Removes the routes of the speaker lists whose peer is the operator and whose peer speaker
    // the arrangement lacks.
    static void dropRoutes(std::vector<RouteList>& lists, const VstOperator* peer, const ASpeakerArrangement* keep);

    ASpeakerArrangement widenSpeakers_;
    ASpeakerArrangement requestedInput_;
    ASpeakerArrangement requestedOutput_;
    std::vector<RouteList> inputRoutes_;
    std::vector<RouteList> outputRoutes_;
    int32_t lastOperatorLatency_ = 0;
    // What a block reads, in one cache line: the previous link (previous_ when it is a link,
    // found when it is set, since a type test by name has no place in a block), the operator,
    // the input delay, and the splitters and mergers (a block reads where each list starts and
    // ends). The previous link's block reads its splitters from the same line of its own.
    alignas(64) VstOpPatcher* previousLink_ = nullptr;
    VstOperator* operator_ = nullptr;
    VstOpDelay* inputDelay_ = nullptr;
    std::vector<VstOpSplitter*> splitters_;
    std::vector<VstOpMerger*> mergers_;
    VstOperator* previous_ = nullptr;
    VstOperator* next_ = nullptr;
};

} // namespace vorn
