// ISignatureObject, MTimeSignatureEvent, MSignatureTrackNode, MTimeSignatureCommand and
// MSignatureTrackEvent: the project's map of time signatures, each signature placed at a bar.
#pragma once

#include "engine/mcommand.h"
#include "engine/mdatanode.h"
#include "engine/mtrackevent.h"
#include "tempobeat/itempotrack.h"
#include "tempobeat/tsignaturemap.h"

#include <cstdint>
#include <thread>
#include <vector>

namespace vorn {

class MCommandPreparer;
class MMacroCommand;

// Gives a global track (tempo, signature) the node and an implementation of its own and no
// mixer channel.
void setUpGlobalTrack(MTrackEvent& track, MListNode* node);

// A signature event as components see it. setSignature follows the undoable-setter convention
// of the tempo points: direct without a recording project edit, else a command for the edit;
// 0x80070057 with an edit but no edit context, and for a signature whose bars or beats would
// have no length (changing nothing).
class ISignatureObject : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t getNumerator() const = 0;
    virtual int32_t getDenominator() const = 0;
    virtual tresult setSignature(FUnknown* context, int32_t numerator, int32_t denominator, FUnknown* edit) = 0;

protected:
    ~ISignatureObject() override = default;
};

// From its bar on, a bar has numerator beats of 1920 / denominator ticks (integer division; a
// denominator of 0 counts as a 1920-tick bar of 480-tick beats). The event's start is its bar;
// the event at bar 0 is position locked. The extras (three further numerators of a composite
// signature and display flags) do not enter the bar arithmetic. GUI thread.
class MTimeSignatureEvent : public MEvent, public ISignatureObject
{
public:
    VORN_DECLARE_CMCLASS(MTimeSignatureEvent, MEvent)

    // The integer-keyed attribute that carries a tick position while the event is stored.
    static constexpr uint32_t kIdStoredPosition = 0x504C4153;

    struct Extras
    {
        int16_t subNumerator1 = 0;
        int16_t subNumerator2 = 0;
        int16_t subNumerator3 = 0;
        int16_t flags = 0;
        bool operator==(const Extras& other) const = default;
    };

    // Signatures a user or a caller may set: a numerator of 1 to 32767 and a denominator of 1
    // to 1920, so that every bar and beat lasts at least one tick.
    static bool isUsableSignature(int32_t numerator, int32_t denominator)
    {
        return numerator >= 1 && numerator <= 0x7FFF && denominator >= 1 && denominator <= 1920;
    }

    explicit MTimeSignatureEvent(int64_t bar = 0, int16_t numerator = 4, int16_t denominator = 4);
    MTimeSignatureEvent(const MTimeSignatureEvent& other);
    CmObject* clone() const override { return new MTimeSignatureEvent(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MEvent::addRef(); }
    uint32_t release() override { return MEvent::release(); }

    // The start is the bar, rounded to the nearest whole bar (halves away from zero).
    void setStart(double start) override;
    double getStart() const override { return double(bar_); }
    void setLength(double) override {}
    double getLength() const override { return 0.0; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    bool isPointEvent() const override { return true; }
    // "signature", in any case; else as every event answers.
    bool isKind(const char* kind) const override;

    // Bar 0 locks the event's position; leaving bar 0 unlocks it.
    void setBar(int64_t bar);
    int64_t getBar() const { return bar_; }
    int32_t getNumerator() const override { return numerator_; }
    int32_t getDenominator() const override { return denominator_; }
    tresult setSignature(FUnknown* context, int32_t numerator, int32_t denominator, FUnknown* edit) override;
    // Direct, without announcement.
    void putSignature(int16_t numerator, int16_t denominator)
    {
        numerator_ = numerator;
        denominator_ = denominator;
    }
    const Extras& getExtras() const { return extras_; }
    void setExtras(const Extras& extras) { extras_ = extras; }
    int64_t getBarLength() const;
    int64_t getBeatLength() const;

    // "Bar", "Numerator", "Denominator", the extras when not 0, and "Position" while the
    // stored-position attribute is set (which storing removes). Restoring a numerator below 1
    // refuses the event: its bars would have no length.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The event travels only inside its track's binary form: false.
    bool writeBinary(CmStreamContext&) const override { return false; }
    bool readBinary(CmStreamContext&) override { return false; }

protected:
    ~MTimeSignatureEvent() override = default;

private:
    int64_t bar_ = 0;
    int16_t numerator_;
    int16_t denominator_;
    Extras extras_;
};

// The signature track's list node, in bar order.
class MSignatureTrackNode : public MListNode
{
public:
    VORN_DECLARE_CMCLASS(MSignatureTrackNode, MListNode)

    MSignatureTrackNode() = default;
    MSignatureTrackNode(const MSignatureTrackNode& other) : MListNode(other) {}
    CmObject* clone() const override { return new MSignatureTrackNode(*this); }

    // The events as the object list "SignatureEvent", and read back from it (appended); false
    // when an object of the list cannot be made.
    void storeSignatures(FAttributes& attributes) const { storeEvents(attributes, "SignatureEvent"); }
    bool restoreSignatures(const FAttributes& attributes) { return restoreEvents(attributes, "SignatureEvent"); }
    MTimeSignatureEvent* firstSignature() const;

protected:
    ~MSignatureTrackNode() override = default;
};

// Puts a signature (and, when given and different, extras) into an event; each execution keeps
// what was there, so undo and redo are executing again. Holds no references. GUI thread.
class MTimeSignatureCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MTimeSignatureCommand, MCommand)

    MTimeSignatureCommand(MTimeSignatureEvent* event = nullptr, MListNode* node = nullptr, int16_t numerator = 4,
                          int16_t denominator = 4, const MTimeSignatureEvent::Extras* extras = nullptr);
    MTimeSignatureCommand(const MTimeSignatureCommand& other) = default;
    CmObject* clone() const override { return new MTimeSignatureCommand(*this); }

    // False, nothing changed, without event or node.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;
    // Quick changes of the same event in the same node are one step: true for a newer command
    // of this kind on them, unless it changes extras that this one would not give back.
    bool merge(IActionTarget* newer) override;

protected:
    ~MTimeSignatureCommand() override = default;

private:
    MTimeSignatureEvent* event_;
    MListNode* node_;
    int16_t numerator_;
    int16_t denominator_;
    bool hasExtras_ = false;
    MTimeSignatureEvent::Extras extras_;
};

// The project's signature map: events in bar order, the first at bar 0; each event starts in
// ticks where the bars of the one before it end. Edits run in the GUI thread, also while the
// engine plays. The lookups read an unchangeable copy of the signatures (TSignatureMap): on the
// GUI thread (the controller's main thread; without a controller the thread that made the
// track) they first bring it up to date with the events; any other thread (the engine's blocks,
// the metronome, the transport's clock) reads the copy the GUI thread published last, without
// allocating or locking.
class MSignatureTrackEvent : public MTrackEvent, public ISignatureTrack
{
public:
    VORN_DECLARE_CMCLASS(MSignatureTrackEvent, MTrackEvent)

    // Modes of snapToBar.
    static constexpr int32_t kSnapNearest = TSignatureMap::kSnapNearest;
    static constexpr int32_t kSnapBackward = TSignatureMap::kSnapBackward;
    static constexpr int32_t kSnapForward = TSignatureMap::kSnapForward;
    // Modes of processBars.
    enum BarMode : int32_t
    {
        kInsertBars = 0,
        kDeleteBars = 1,
        kReplaceBars = 2,
        kReinterpretBars = 3,
    };

    // One event at bar 0 with the signature; a list node and an implementation of its own.
    MSignatureTrackEvent(int32_t numerator = 4, int32_t denominator = 4);
    // Shares node and implementation as a track copy does.
    MSignatureTrackEvent(const MSignatureTrackEvent& other);

    CmObject* clone() const override { return new MSignatureTrackEvent(*this); }
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MTrackEvent::addRef(); }
    uint32_t release() override { return MTrackEvent::release(); }

    // The published map brought up to date first on the GUI thread, for a reader that looks up
    // several times with one map. Any thread.
    const TSignatureMapSlot& currentMaps() const { return maps_.upToDate(madeOn_, [this] { updateMap(); }); }
    // False, info untouched, without events or for a position beyond the tick range.
    bool barInfo(double ticks, BarInfo& info) override { return findBar(ticks, info, nullptr); }
    // The largest 64-bit value without events.
    double barToTicks(int64_t bar, int32_t beat, double ticks) override;
    // barInfo, also naming the event that rules the position (no reference added; GUI thread
    // when asked for).
    bool findBar(double ticks, BarInfo& info, MTimeSignatureEvent** governing) const;
    // The 0-based bar of the position; 0 without events.
    int64_t getBarIndex(int64_t ticks) const;
    // The tick start of the bar.
    int64_t barStart(int64_t bar) { return int64_t(barToTicks(bar, 0, 0.0)); }
    // The bar line before (kSnapBackward), nearest to (kSnapNearest, a half goes back) or, for
    // kSnapForward, the next one when the position lies more than the tolerance into its bar;
    // 0 for a negative position.
    int64_t snapToBar(int64_t position, int32_t mode, int32_t tolerance) const;
    // From the bar that holds the position on: the event at that bar changes ("Modify
    // Signature") or a new one is added ("Add Signature"), one undoable step in a project (not
    // while a drag is under way), else directly. Nothing for a locked track or a signature
    // whose bars would have no length (numerator below 1, denominator outside 1 to 1920).
    void setSignature(double position, int32_t numerator, int32_t denominator) override;
    // Whether a change of the events waits for its announcement.
    bool hasChanged() const;
    // Removes each event at the bar of the one before it: through remove commands added to the
    // macro and executed at once, or directly without one. Whether one was removed.
    bool removeDuplicateSignatures(MMacroCommand* macro);
    // The bar operations of the "Process Bars" dialog from the bar as the user counts it (1
    // + the project's bar offset is the first), as one undoable action named after the mode;
    // count bars of the signature are inserted, deleted, put in place of as many bars, or the
    // bars are given that signature with the tempo rescaled so they keep their time, the
    // content of the tracks in musical time keeping its time too (the tracks count in seconds
    // for the change, and in their musical time again after it, within the step). False
    // for another mode, a bar before the first, a signature that is not usable
    // (MTimeSignatureEvent::isUsableSignature), without a project or its tempo track; also
    // false, the step made, when reinterpreted bars leave tracks counting in seconds because
    // their way back to musical time cannot be made or run.
    bool processBars(int64_t userBar, int32_t count, int32_t mode, int32_t numerator, int32_t denominator);
    // The bar offset of the track's project: the transport's while the project is the active one
    // (or the track has none), else the one its setup keeps.
    int32_t getProjectBarOffset() const;
    // The commands that give bars a to b - 1 the signature, keep the bars after them and hand a
    // change of their length to the tempo track.
    void reinterpretBars(MCommandPreparer& preparer, int64_t a, int64_t b, int32_t numerator, int32_t denominator);

    MSignatureTrackNode* getSignatureNode() const;
    // The events in bar order; no references added.
    std::vector<MTimeSignatureEvent*> signatures() const;
    // The signature at bar 0 (4/4 without events).
    int32_t getNumerator() const;
    int32_t getDenominator() const;

    // Only signature nodes are taken; the map follows the new node's events.
    bool setListNode(MListNode* node) override;
    // A change of the track's own node publishes the map.
    void onChanged(CmObject* changedObject, int32_t message) override;
    MEditMethods& getEditMethods() const override;
    // The translated "Signature" when the node has no name.
    FString getName() const override;
    // "signature", in any case; else as every track answers.
    bool isKind(const char* kind) const override;

    // Event count; per event its tick start (int32), numerator, denominator and extras (int16
    // each); the additional attributes. A count below 1 reads as one 4/4 event; a numerator
    // below 1 or a damaged stream refuses the record, leaving the track's events and attributes
    // as they were; an event whose start lies before the first one's, or whose bar would lie
    // before bar 0, is dropped, and the bars of the events after it are counted as if it had
    // never been there.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // "SignatureEvent" (every event, each with its tick start under "Position") and the
    // additional attributes; reading takes bars from "Bar", else from the stored positions
    // (the first event at bar 0), drops an event before bar 0, beyond the bar range or stored
    // at a position before the first one's as if it had never been there, and an empty list
    // reads as one 4/4 event.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

protected:
    ~MSignatureTrackEvent() override = default;

private:
    void addInitialSignature(int16_t numerator, int16_t denominator);
    // Publishes a map of the events when they differ from the one in force, else frees the
    // replaced maps no reader holds. GUI thread.
    void updateMap() const;
    // What the reading gives of the map in force, brought up to date first on the GUI thread.
    template <class Read>
    auto readMap(Read read) const;
    bool mapMatchesEvents() const;
    MTimeSignatureEvent* signatureAt(int32_t index) const;

    const std::thread::id madeOn_ = std::this_thread::get_id();
    mutable TSignatureMapSlot maps_;
};

} // namespace vorn
