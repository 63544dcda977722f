// MTimeSignatureEvent, MSignatureTrackNode, MTimeSignatureCommand and MSignatureTrackEvent: bars
// and beats over the signature events, setting a signature, the stored forms.
#include "tempobeat/msignaturetrack.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmcontainer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"
#include "engine/iprojectedit.h"
#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/pprojectedit.h"
#include "tempobeat/msignatureeditmethods.h"
#include "tempobeat/mtempocommands.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"

#include <cmath>
#include <limits>
#include <strings.h>

namespace vorn {

namespace {

FUnknown* createSignatureEvent() { return static_cast<FObject*>(static_cast<MEvent*>(new MTimeSignatureEvent)); }
FUnknown* createSignatureNode() { return static_cast<FObject*>(new MSignatureTrackNode); }
FUnknown* createSignatureCommand() { return static_cast<FObject*>(new MTimeSignatureCommand); }
FUnknown* createSignatureTrack()
{
    return static_cast<FObject*>(static_cast<MTrackEvent*>(new MSignatureTrackEvent));
}

// A stand-alone signature map for whoever asks the class registry for a signature track by its
// interface (the transport without a project): 4/4 from the first bar.
FUnknown* createStandaloneSignatureTrack() { return static_cast<ISignatureTrack*>(new MSignatureTrackEvent(4, 4)); }

MTimeSignatureEvent* nextSignature(const MEvent* event)
{
    return static_cast<MTimeSignatureEvent*>(static_cast<MEvent*>(event->getNext()));
}

// Signatures a stored form may hold: a denominator of 0 reads as bars of 1920 ticks, one above
// 1920 would give bars of no length, which the bar arithmetic divides by.
bool storedSignature(int32_t numerator, int32_t denominator)
{
    return numerator >= 1 && denominator >= 0 && denominator <= 1920;
}

// Counts the bars of the signature events a reader takes by their tick starts, from the last
// event it kept. An event without a place (its start before the first one's, its bar before bar
// 0 or beyond the bar range) is dropped as if it had never been there: the next one counts from
// the same kept event. The start is compared with the first one's because the bar count rounds
// towards zero: less than a bar before the first event would count as its bar.
class StartCounter
{
public:
    // The bar of an event at the tick start; false when it has no place.
    bool barAt(int64_t start, int64_t& bar) const
    {
        int64_t span = 0;
        return start >= first_ && !__builtin_sub_overflow(start, start_, &span) &&
               !__builtin_add_overflow(bar_, span / barLength_, &bar) && bar >= 0;
    }
    // The next events count from the kept event, which starts at the tick.
    void keep(const MTimeSignatureEvent& event, int64_t start)
    {
        if (!counting_)
            first_ = start;
        start_ = start;
        keep(event);
    }
    // The same for an event kept by its bar: the start stays the one counted from before.
    void keep(const MTimeSignatureEvent& event)
    {
        counting_ = true;
        bar_ = event.getBar();
        barLength_ = event.getBarLength();
    }

private:
    bool counting_ = false;
    int64_t first_ = 0;
    int64_t start_ = 0;
    int64_t bar_ = 0;
    int64_t barLength_ = 1;
};

} // namespace

MetaClass MTimeSignatureEvent::metaClass("MTimeSignatureEvent", &createSignatureEvent, nullptr, &MEvent::metaClass);
MetaClass MSignatureTrackNode::metaClass("MSignatureTrackNode", &createSignatureNode, nullptr, &MListNode::metaClass);
MetaClass MTimeSignatureCommand::metaClass("MTimeSignatureCommand", &createSignatureCommand, nullptr,
                                           &MCommand::metaClass);
MetaClass MSignatureTrackEvent::metaClass("MSignatureTrackEvent", &createSignatureTrack, nullptr,
                                          &MTrackEvent::metaClass, 2);
const MetaClass gSignatureTrackByInterface(nullptr, &createStandaloneSignatureTrack, ISignatureTrack::iid().data(),
                                           nullptr);

void setUpGlobalTrack(MTrackEvent& track, MListNode* node)
{
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    track.setListNode(node);
    track.setTrack(implementation.get());
    track.setTrackFlags(track.getTrackFlags() | MTrackEvent::kNoMixerChannel);
}

const FUID& ISignatureObject::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x08EB2289, 0x62424422, 0x96DF63D8, 0xF770BAF2));
    return id;
}

// ---- MTimeSignatureEvent ----

MTimeSignatureEvent::MTimeSignatureEvent(int64_t bar, int16_t numerator, int16_t denominator)
    : numerator_(numerator), denominator_(denominator)
{
    setFlag(kNoShuffle, true);
    setFlag(kPositionLocked, true);
    setBar(bar);
}

MTimeSignatureEvent::MTimeSignatureEvent(const MTimeSignatureEvent& other)
    : MEvent(other), ISignatureObject(), bar_(other.bar_), numerator_(other.numerator_),
      denominator_(other.denominator_), extras_(other.extras_)
{
}

tresult MTimeSignatureEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<ISignatureObject>(this, iid, obj))
        return kResultOk;
    return MEvent::queryInterface(iid, obj);
}

void MTimeSignatureEvent::setStart(double start)
{
    // Whole bars only; a position beyond the bar range keeps the bar.
    if (std::fabs(start) < 9.0e18)
        setBar(std::llround(start));
}

bool MTimeSignatureEvent::isKind(const char* kind) const
{
    return (kind && strcasecmp(kind, "signature") == 0) || MEvent::isKind(kind);
}

void MTimeSignatureEvent::setBar(int64_t bar)
{
    if (bar == 0)
        setFlag(kPositionLocked, true);
    else if (bar_ == 0)
        setFlag(kPositionLocked, false);
    bar_ = bar;
}

int64_t MTimeSignatureEvent::getBeatLength() const { return TSignatureMap::beatLengthOf(denominator_); }

int64_t MTimeSignatureEvent::getBarLength() const { return TSignatureMap::barLengthOf(numerator_, denominator_); }

tresult MTimeSignatureEvent::setSignature(FUnknown* context, int32_t numerator, int32_t denominator, FUnknown* edit)
{
    // Bars without a length would be divided by wherever bars are counted.
    if (!isUsableSignature(numerator, denominator))
        return kEditInvalidArgument;
    PProjectEdit* projectEdit = recordingEdit(edit);
    if (!projectEdit) {
        putSignature(int16_t(numerator), int16_t(denominator));
        return kEditOk;
    }
    MContext* ctx = programObject<MContext>(context, "MContext");
    if (!ctx)
        return kEditInvalidArgument;
    projectEdit->performCommand(
        new MTimeSignatureCommand(this, ctx->getListNode(), int16_t(numerator), int16_t(denominator)));
    return kEditOk;
}

bool MTimeSignatureEvent::store(FAttributes& attributes) const
{
    attributes.setInt("Bar", bar_);
    attributes.setInt("Numerator", numerator_);
    attributes.setInt("Denominator", denominator_);
    const struct
    {
        const char* name;
        int16_t value;
    } extras[] = {{"SubNumerator1", extras_.subNumerator1},
                  {"SubNumerator2", extras_.subNumerator2},
                  {"SubNumerator3", extras_.subNumerator3},
                  {"Flags", extras_.flags}};
    for (const auto& extra : extras)
        if (extra.value != 0)
            attributes.setInt(extra.name, extra.value);
    // The track sets the position for the pass that stores it; it is written once.
    int64_t position = 0;
    if (getIntAttribute(kIdStoredPosition, position)) {
        attributes.setInt("Position", position);
        const_cast<MTimeSignatureEvent*>(this)->removeAttribute(kIdStoredPosition);
    }
    return true;
}

bool MTimeSignatureEvent::restore(const FAttributes& attributes)
{
    int64_t bar = 0;
    int64_t position = 0;
    if (!attributes.getInt64("Bar", bar)) {
        bar = 0;
        if (attributes.getInt64("Position", position))
            setIntAttribute(kIdStoredPosition, position);
    }
    setBar(bar);
    int32_t value = 0;
    if (attributes.getInt32("Numerator", value))
        numerator_ = int16_t(value);
    if (attributes.getInt32("Denominator", value))
        denominator_ = int16_t(value);
    int16_t* extras[] = {&extras_.subNumerator1, &extras_.subNumerator2, &extras_.subNumerator3, &extras_.flags};
    const char* names[] = {"SubNumerator1", "SubNumerator2", "SubNumerator3", "Flags"};
    for (int i = 0; i < 4; ++i)
        if (attributes.getInt32(names[i], value))
            *extras[i] = int16_t(value);
    // A bar of no length (or a negative one) has no bar line after it.
    return storedSignature(numerator_, denominator_);
}

// ---- MSignatureTrackNode ----

MTimeSignatureEvent* MSignatureTrackNode::firstSignature() const
{
    MEvent* first = head();
    return first && first->isTypeOf("MTimeSignatureEvent", true) ? static_cast<MTimeSignatureEvent*>(first) : nullptr;
}

// ---- MTimeSignatureCommand ----

MTimeSignatureCommand::MTimeSignatureCommand(MTimeSignatureEvent* event, MListNode* node, int16_t numerator,
                                             int16_t denominator, const MTimeSignatureEvent::Extras* extras)
    : event_(event), node_(node), numerator_(numerator), denominator_(denominator)
{
    if (extras && event && !(*extras == event->getExtras())) {
        hasExtras_ = true;
        extras_ = *extras;
    }
}

bool MTimeSignatureCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    const int16_t numerator = int16_t(event_->getNumerator());
    const int16_t denominator = int16_t(event_->getDenominator());
    event_->putSignature(numerator_, denominator_);
    if (hasExtras_) {
        const MTimeSignatureEvent::Extras previous = event_->getExtras();
        event_->setExtras(extras_);
        extras_ = previous;
    }
    node_->childChanged(event_, true);
    numerator_ = numerator;
    denominator_ = denominator;
    accessor->release();
    return true;
}

void MTimeSignatureCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectNodeAndEvent(nodes, objects, node_, event_);
}

bool MTimeSignatureCommand::merge(IActionTarget* newer)
{
    // Each run exchanges the values with the event's, so this command goes on holding what the
    // event had before both: its undo gives that back and keeps the newer values for its redo.
    auto* other = dynamic_cast<MTimeSignatureCommand*>(newer);
    return other && other->isTypeOf("MTimeSignatureCommand", true) && other->event_ == event_ &&
           other->node_ == node_ && (hasExtras_ || !other->hasExtras_);
}

// ---- MSignatureTrackEvent ----

MSignatureTrackEvent::MSignatureTrackEvent(int32_t numerator, int32_t denominator)
{
    setUpGlobalTrack(*this, IPtr<MListNode>::adopt(new MSignatureTrackNode).get());
    setFlag(kNoRangeEdits, true);
    if (!MTimeSignatureEvent::isUsableSignature(numerator, denominator)) {
        numerator = 4;
        denominator = 4;
    }
    addInitialSignature(int16_t(numerator), int16_t(denominator));
    updateMap();
}

MSignatureTrackEvent::MSignatureTrackEvent(const MSignatureTrackEvent& other) : MTrackEvent(other), ISignatureTrack()
{
    updateMap();
}

void MSignatureTrackEvent::addInitialSignature(int16_t numerator, int16_t denominator)
{
    MAccessor* accessor = getListNode()->newAccessor(MAccessor::kUnlocked);
    auto* first = new MTimeSignatureEvent(0, numerator, denominator);
    if (!accessor->add(first))
        first->release();
    accessor->release();
}

tresult MSignatureTrackEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<ISignatureTrack>(this, iid, obj))
        return kResultOk;
    return MTrackEvent::queryInterface(iid, obj);
}

MSignatureTrackNode* MSignatureTrackEvent::getSignatureNode() const
{
    return static_cast<MSignatureTrackNode*>(getListNode());
}

bool MSignatureTrackEvent::setListNode(MListNode* node)
{
    if (node && !node->isTypeOf("MSignatureTrackNode", true))
        return false;
    if (!MTrackEvent::setListNode(node))
        return false;
    updateMap();
    return true;
}

void MSignatureTrackEvent::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject == static_cast<CmObject*>(getListNode()))
        updateMap();
    MTrackEvent::onChanged(changedObject, message);
}

bool MSignatureTrackEvent::mapMatchesEvents() const
{
    TSignatureMapSlot::Reader map(maps_);
    if (!map.get())
        return false;
    MSignatureTrackNode* node = getSignatureNode();
    MTimeSignatureEvent* event = node ? node->firstSignature() : nullptr;
    for (const TSignatureMap::Signature& signature : map->getSignatures()) {
        if (!event || event->getBar() != signature.bar || event->getNumerator() != signature.numerator ||
            event->getDenominator() != signature.denominator)
            return false;
        event = nextSignature(event);
    }
    return !event;
}

void MSignatureTrackEvent::updateMap() const
{
    // The walk allocates nothing: the GUI thread's many reads publish only after a change.
    if (mapMatchesEvents()) {
        maps_.freeRetired();
        return;
    }
    std::vector<TSignatureMap::Signature> copy;
    for (const MTimeSignatureEvent* event : signatures())
        copy.push_back({event->getBar(), int16_t(event->getNumerator()), int16_t(event->getDenominator())});
    maps_.publish(std::move(copy));
}

template <class Read>
auto MSignatureTrackEvent::readMap(Read read) const
{
    return currentMaps().read(read);
}

MTimeSignatureEvent* MSignatureTrackEvent::signatureAt(int32_t index) const
{
    MTimeSignatureEvent* event = getSignatureNode() ? getSignatureNode()->firstSignature() : nullptr;
    for (; event && index > 0; --index)
        event = nextSignature(event);
    return event;
}

std::vector<MTimeSignatureEvent*> MSignatureTrackEvent::signatures() const
{
    std::vector<MTimeSignatureEvent*> list;
    if (MSignatureTrackNode* node = getSignatureNode())
        for (MTimeSignatureEvent* event = node->firstSignature(); event; event = nextSignature(event))
            list.push_back(event);
    return list;
}

int32_t MSignatureTrackEvent::getNumerator() const
{
    return readMap([](const TSignatureMap& map) {
        return map.getSignatures().empty() ? 4 : int32_t(map.getSignatures().front().numerator);
    });
}

int32_t MSignatureTrackEvent::getDenominator() const
{
    return readMap([](const TSignatureMap& map) {
        return map.getSignatures().empty() ? 4 : int32_t(map.getSignatures().front().denominator);
    });
}

bool MSignatureTrackEvent::findBar(double ticks, BarInfo& info, MTimeSignatureEvent** governing) const
{
    const int32_t index = readMap([&](const TSignatureMap& map) { return map.findBar(ticks, info); });
    if (index < 0)
        return false;
    if (governing)
        *governing = signatureAt(index);
    return true;
}

int64_t MSignatureTrackEvent::getBarIndex(int64_t ticks) const
{
    BarInfo info;
    return findBar(double(ticks), info, nullptr) ? info.barIndex : 0;
}

double MSignatureTrackEvent::barToTicks(int64_t bar, int32_t beat, double ticks)
{
    return readMap([&](const TSignatureMap& map) { return map.barToTicks(bar, beat, ticks); });
}

int64_t MSignatureTrackEvent::snapToBar(int64_t position, int32_t mode, int32_t tolerance) const
{
    return readMap([&](const TSignatureMap& map) { return map.snapToBar(position, mode, tolerance); });
}

void MSignatureTrackEvent::setSignature(double position, int32_t numerator, int32_t denominator)
{
    BarInfo info;
    MListNode* node = getListNode();
    if (isLocked() || !node || !MTimeSignatureEvent::isUsableSignature(numerator, denominator) ||
        !findBar(position, info, nullptr) || info.barIndex < 0)
        return;
    MRoot* root = getRoot();
    if (root && root->isDragUnderWay())
        root = nullptr;
    MTimeSignatureEvent* atBar = nullptr;
    for (MTimeSignatureEvent* event : signatures())
        if (event->getBar() == info.barIndex)
            atBar = event;
    IPtr<MCommand> command;
    const char16_t* title = u"Modify Signature";
    if (atBar) {
        command = IPtr<MCommand>::adopt(
            new MTimeSignatureCommand(atBar, node, int16_t(numerator), int16_t(denominator)));
    } else {
        auto* event = new MTimeSignatureEvent(info.barIndex, int16_t(numerator), int16_t(denominator));
        command = IPtr<MCommand>::adopt(new MInsertCommand(event, node));
        title = u"Add Signature";
    }
    if (root)
        command->executeAsAction(UTranslator::translateText(title), root);
    else
        command->execute();
    updateMap();
}

bool MSignatureTrackEvent::hasChanged() const
{
    MListNode* node = getListNode();
    return node && node->getPending() != 0;
}

bool MSignatureTrackEvent::removeDuplicateSignatures(MMacroCommand* macro)
{
    MListNode* node = getListNode();
    if (!node)
        return false;
    bool removed = false;
    MTimeSignatureEvent* previous = nullptr;
    for (MTimeSignatureEvent* event : signatures()) {
        if (!previous || event->getBar() != previous->getBar()) {
            previous = event;
            continue;
        }
        if (macro) {
            auto* remove = new MRemoveCommand(event, node);
            if (remove->execute()) {
                macro->addCommand(remove);
                removed = true;
            } else {
                remove->release();
            }
        } else if (node->removeEvent(event)) {
            event->release();
            removed = true;
        }
    }
    updateMap();
    return removed;
}

MEditMethods& MSignatureTrackEvent::getEditMethods() const { return MSignatureTrackEditMethods::instance(); }

FString MSignatureTrackEvent::getName() const
{
    FString name = MTrackEvent::getName();
    if (name.isEmpty())
        name = FString(UTranslator::translateText(u"Signature"));
    return name;
}

bool MSignatureTrackEvent::isKind(const char* kind) const
{
    return (kind && strcasecmp(kind, "signature") == 0) || MTrackEvent::isKind(kind);
}

bool MSignatureTrackEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    const std::vector<MTimeSignatureEvent*> list = signatures();
    if (!streamer.writeInt32(int32_t(list.size())))
        return false;
    int64_t start = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const MTimeSignatureEvent* event = list[i];
        if (i > 0)
            start = TSignatureMap::advance(start, event->getBar() - list[i - 1]->getBar(), list[i - 1]->getBarLength());
        // The form holds 32-bit tick starts: a start beyond them would come back elsewhere.
        if (start > std::numeric_limits<int32_t>::max())
            return false;
        const MTimeSignatureEvent::Extras& extras = event->getExtras();
        if (!streamer.writeInt32(int32_t(start)) || !streamer.writeInt16(int16_t(event->getNumerator())) ||
            !streamer.writeInt16(int16_t(event->getDenominator())) || !streamer.writeInt16(extras.subNumerator1) ||
            !streamer.writeInt16(extras.subNumerator2) || !streamer.writeInt16(extras.subNumerator3) ||
            !streamer.writeInt16(extras.flags))
            return false;
    }
    return writeAttributeList(archive) && archive.getResult() == 0;
}

bool MSignatureTrackEvent::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t count = 0;
    // A count below 1 reads as one 4/4 event; a count beyond what the stream holds is damage.
    if (!streamer.readInt32(count) || (count > 0 && !archive.countFits(count, 8)))
        return false;
    std::vector<IPtr<MTimeSignatureEvent>> read;
    StartCounter counter;
    for (int32_t i = 0; i < count; ++i) {
        int32_t start = 0;
        int16_t numerator = 0;
        int16_t denominator = 0;
        MTimeSignatureEvent::Extras extras;
        if (!streamer.readInt32(start) || !streamer.readInt16(numerator) || !streamer.readInt16(denominator))
            return false;
        if (archive.getVersion() > 0 &&
            (!streamer.readInt16(extras.subNumerator1) || !streamer.readInt16(extras.subNumerator2) ||
             !streamer.readInt16(extras.subNumerator3) || !streamer.readInt16(extras.flags)))
            return false;
        if (!storedSignature(numerator, denominator))
            return false;
        // The first event is at bar 0: one whose start lies before it has no place.
        int64_t bar = 0;
        if (i > 0 && !counter.barAt(start, bar))
            continue;
        IPtr<MTimeSignatureEvent> event = IPtr<MTimeSignatureEvent>::adopt(new MTimeSignatureEvent(bar, numerator, denominator));
        event->setExtras(extras);
        counter.keep(*event, start);
        read.push_back(event);
    }
    // The events read replace the track's only once the whole record is read: a damaged one
    // leaves the track as it was. Damage met before the attributes is looked for ahead of them,
    // as each object read for them starts from a clear result.
    if (archive.getResult() != 0 || (archive.getVersion() > 1 && !readAttributeList(archive)))
        return false;
    MSignatureTrackNode* node = getSignatureNode();
    node->clearEvents();
    for (IPtr<MTimeSignatureEvent>& event : read) {
        event->addRef();
        node->addEvent(event.get());
    }
    if (read.empty())
        addInitialSignature(4, 4);
    updateMap();
    return true;
}

bool MSignatureTrackEvent::store(FAttributes& attributes) const
{
    const std::vector<MTimeSignatureEvent*> list = signatures();
    int64_t start = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            start = TSignatureMap::advance(start, list[i]->getBar() - list[i - 1]->getBar(), list[i - 1]->getBarLength());
        list[i]->setIntAttribute(MTimeSignatureEvent::kIdStoredPosition, start);
    }
    getSignatureNode()->storeSignatures(attributes);
    storeAttributeList(attributes);
    return true;
}

bool MSignatureTrackEvent::restore(const FAttributes& attributes)
{
    MSignatureTrackNode* node = getSignatureNode();
    if (!node)
        return false;
    IPtr<MSignatureTrackNode> read = IPtr<MSignatureTrackNode>::adopt(new MSignatureTrackNode);
    if (!read->restoreSignatures(attributes) || !holdsOnlyEventsOf(*read, "MTimeSignatureEvent"))
        return false;
    node->clearEvents();
    MTimeSignatureEvent* previous = nullptr;
    StartCounter counter;
    while (MTimeSignatureEvent* event = read->firstSignature()) {
        event->addRef();
        read->removeEvent(event);
        event->release();
        int64_t position = 0;
        // Older documents place the events by tick position: bars follow from the lengths.
        const bool positioned = event->getIntAttribute(MTimeSignatureEvent::kIdStoredPosition, position);
        bool placed = true;
        if (positioned) {
            event->removeAttribute(MTimeSignatureEvent::kIdStoredPosition);
            int64_t bar = 0;
            placed = !previous || counter.barAt(position, bar);
            event->setBar(bar);
        }
        // The first event is at bar 0: one placed before it, or beyond the bar range, has no
        // place.
        if (!placed || event->getBar() < 0) {
            event->release();
            continue;
        }
        if (!previous)
            event->setBar(0);
        if (positioned)
            counter.keep(*event, position);
        else
            counter.keep(*event);
        node->addEvent(event);
        previous = event;
    }
    if (!previous)
        addInitialSignature(4, 4);
    updateMap();
    restoreAttributeList(attributes);
    return true;
}

} // namespace vorn
