// The pitch-mark list and its three stored forms.
#include "audio/pitch/ppitchmarklist.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/cmstreamcontext.h"
#include "base/fstreamer.h"
#include "collect/fattributes.h"
#include "base/iattributes.h"
#include "collect/fmemorystream.h"
#include "storage/fcomponentregistry.h"

#include <cmath>
#include <cstring>

namespace vorn {

namespace {

FUnknown* createList()
{
    // The list inherits FUnknown along several bases, so the conversion has to name one path;
    // going through CmObject and FObject picks it.
    return static_cast<FObject*>(static_cast<CmObject*>(new PPitchMarkList));
}

FAttributes* emptySet()
{
    return new FAttributes;
}

CmObject* createComponent(CmObject*, FComponentDescription*) { return new PPitchMarkList; }

const OneTimeProcedure registration(true, &PPitchMarkList::registerComponent, "PPitchMarkList", 50);

} // namespace

const FUID& IPitchMarks::iid()
{
    static const FUID id = FUID::fromInts(0x87D4455A, 0x0953404B, 0xB9449B35, 0x0E2AC1BF);
    return id;
}

const FUID& IAnalysisData::iid()
{
    static const FUID id = FUID::fromInts(0xF0F6F585, 0x52B94425, 0xB9AD2D04, 0x7B3781B6);
    return id;
}

const FUID& PPitchMarkList::classId()
{
    static const FUID id = FUID::fromInts(0x4DF84B4D, 0xC1234352, 0x8791045E, 0x07BBCA23);
    return id;
}

bool PPitchMarkList::registerComponent()
{
    return FComponentRegistry::instance().registerClassOnce("Audio Analysis Data", "PSOLA PitchMarks", 0x7FFFFFFF,
                                                            &createComponent, &classId());
}

// The 3 is the archive version that readBinary gets back. A change to what writeBinary writes
// needs a higher number here and a branch for it there.
MetaClass PPitchMarkList::metaClass("PPitchMarkList", createList, nullptr, &CmObject::metaClass, 3);

// The settings start as an empty set and not as null, which is why the other methods use info
// without a check.
PPitchMarkList::PPitchMarkList() : info(emptySet()), marks(0, 10) {}

// The settings are cloned, so changing them in one list leaves the other alone. Marks are copied
// whole, aux fields included.
PPitchMarkList::PPitchMarkList(const PPitchMarkList& other)
    : CmObject(), info(static_cast<FAttributes*>(other.info->clone())), marks(0, 10)
{
    marks.setCapacity(other.marks.total());
    for (const PitchMark& mark : other.marks)
        marks.add(mark);
}

PPitchMarkList::~PPitchMarkList()
{
    info->release();
}

tresult PPitchMarkList::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IPitchMarks>(this, iid, obj))
        return kResultOk;
    if (obj && answerInterface<IAnalysisData>(this, iid, obj))
        return kResultOk;
    if (obj && answerInterface<IPersistent>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

bool PPitchMarkList::isEqual(const CmObject* other) const
{
    // The other object must have this very class, so the cast below holds.
    if (!other || other->getMetaClass() != getMetaClass() || !other->isTypeOf("PPitchMarkList", true))
        return false;
    const auto* list = static_cast<const PPitchMarkList*>(other);
    if (list->marks.total() != marks.total())
        return false;
    // Floats are compared exactly and the aux fields count too. None of the stored forms keeps
    // aux1 to aux3, so a list with values there differs from its reloaded copy.
    for (int32_t i = 0; i < marks.total(); ++i)
        if (!(list->marks[i] == marks[i]))
            return false;
    return true;
}

const PitchMark* PPitchMarkList::getMark(int32_t index)
{
    // As unsigned, -1 becomes 4294967295, so one comparison refuses negative indexes as well.
    if (uint32_t(index) >= uint32_t(marks.total()))
        return nullptr;
    return &marks[index];
}

bool PPitchMarkList::addMark(const PitchMark& mark)
{
    // Written as a negated "less than" so that NaN, for which every comparison is false, is
    // refused too.
    if (!(std::fabs(mark.length) < 2147483648.0f))
        return false;
    return marks.add(mark);
}

// Walks to the last mark before the position and weighs it against the one after, which relies on
// ascending positions. With marks at 100, 200 and 300, position 260 stops at index 1; the
// distances are 60 back and 40 ahead, so the answer is 2.
int32_t PPitchMarkList::findNearestMark(int64_t position, int32_t start)
{
    const int32_t n = marks.total();
    if (start < 0)
        start = 0;
    // Stays at start when that mark is already at or past the position; the distance back is then
    // zero or negative and start wins below.
    int32_t c = start;
    for (int32_t i = start; i < n; ++i) {
        if (marks[i].position >= position)
            break;
        c = i;
    }
    // When c is the last mark there is no following one, b equals n and the answer is -1: position
    // 350 in the example.
    const int32_t b = c + 1 < n ? c + 1 : n;
    if (c >= n || b >= n)
        return -1;
    // The distances in 128 bits: positions read from a file may lie anywhere in the 64-bit
    // range, where their differences overflow.
    __extension__ typedef __int128 Distance;
    const Distance after = Distance(marks[b].position) - position;
    const Distance before = Distance(position) - marks[c].position;
    // A tie goes to the earlier mark: position 250 between 200 and 300 gives the one at 200.
    return after < before ? b : c;
}

IAttributes* PPitchMarkList::getAnalyzerInfo()
{
    // The pointer belongs to the current set, which setAnalyzerInfo releases when it puts a new
    // one in place.
    return info->getIAttributes();
}

tresult PPitchMarkList::getClassID(uint8_t* buffer)
{
    if (!buffer)
        return kInvalidArgument;
    // The caller's buffer must hold 16 bytes.
    std::memcpy(buffer, classId().data(), 16);
    return kResultOk;
}

tresult PPitchMarkList::saveAttributes(IAttributes* attributes)
{
    if (!attributes)
        return kInvalidArgument;
    for (const PitchMark& mark : marks) {
        auto* entry = new FAttributes;
        entry->setInt("position", mark.position);
        entry->setFloat("length", mark.length);
        entry->setFloat("tonality", mark.tonality);
        FVariant value;
        // The variant takes over the new set, so there is no release here.
        value.setObject(static_cast<FObject*>(entry), true);
        attributes->append("PitchMark", value);
    }
    FVariant settings;
    settings.setObject(static_cast<FObject*>(static_cast<FAttributes*>(info->clone())), true);
    attributes->append("analyzerInfo", settings);
    return kResultOk;
}

// Marks are added behind those already in the list. Queued objects of another type are skipped,
// and without an "analyzerInfo" entry the present settings stay.
tresult PPitchMarkList::loadAttributes(IAttributes* attributes)
{
    if (!attributes)
        return kInvalidArgument;
    FVariant value;
    while (attributes->takeNext("PitchMark", value) == kResultOk) {
        CmObject* object = toCmObject(value.getObject());
        if (object && object->isTypeOf("FAttributes", true)) {
            const auto* entry = static_cast<const FAttributes*>(object);
            PitchMark mark;
            mark.position = entry->getIntValue("position");
            mark.length = float(entry->getDoubleValue("length"));
            mark.tonality = float(entry->getDoubleValue("tonality"));
            addMark(mark);
        }
        // Emptied only after the numbers are copied out, because entry points into the object the
        // variant holds.
        value.empty();
    }
    if (attributes->takeNext("analyzerInfo", value) == kResultOk) {
        CmObject* object = toCmObject(value.getObject());
        if (object && object->isTypeOf("FAttributes", true))
            setAnalyzerInfo(static_cast<const FAttributes*>(object));
        value.empty();
    }
    return kResultOk;
}

void PPitchMarkList::setAnalyzerInfo(const FAttributes* source)
{
    // Cloned before the old set is released, so the list's own settings may be passed in. If the
    // clone fails, the old settings stay.
    FAttributes* copy = source ? static_cast<FAttributes*>(source->clone()) : emptySet();
    if (!copy)
        return;
    info->release();
    info = copy;
}

// The marks go into a memory block first and reach the archive in one write, so an error while
// building the block leaves the archive untouched. Two marks take 4 + 2 * 12 + 2 * 4 = 36 bytes.
bool PPitchMarkList::writeBinary(CmStreamContext& archive) const
{
    auto block = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // The block is copied raw, without any swapping, so it must already have the archive's byte
    // order.
    block->setByteOrder(archive.getStream().getByteOrder());
    FStreamer& streamer = *block;
    bool ok = streamer.writeInt32(marks.total());
    for (const PitchMark& mark : marks)
        ok = ok && streamer.writeInt64(mark.position) && streamer.writeFloat(mark.length);
    for (const PitchMark& mark : marks)
        ok = ok && streamer.writeFloat(mark.tonality);
    if (!ok)
        return false;
    const int64_t size = block->getSize();
    if (archive.getStream().writeRaw(block->getData(), size) != size)
        return false;
    return info->writeBinary(archive);
}

// Version 1 holds positions and lengths, version 2 adds the tonalities and version 3 the settings.
// Marks are appended, and those read before a failure stay in the list.
bool PPitchMarkList::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    const int16_t version = archive.getVersion();
    int32_t count = 0;
    // A list without marks, as an analysis without a positive period length leaves, is written
    // with a count of 0 and reads back as such.
    if (!streamer.readInt32(count) || count < 0)
        return false;
    // A damaged count is met by the first short read, not by reserving it whole.
    reserveMarks(marks.total() + (count < 65536 ? count : 65536));
    bool ok = true;
    // Tonalities come in a second run and belong to the new marks only: with 3 marks present and a
    // count of 2, they go to indexes 3 and 4.
    const int32_t first = marks.total();
    for (int32_t i = 0; i < count && ok; ++i) {
        PitchMark mark;
        ok = streamer.readInt64(mark.position) && streamer.readFloat(mark.length);
        ok = addMark(mark) && ok;
    }
    if (ok && version >= 2)
        for (int32_t i = first; i < marks.total() && ok; ++i)
            ok = streamer.readFloat(marks[i].tonality);
    if (!ok)
        return false;
    if (version >= 3)
        return info->readBinary(archive);
    return true;
}

// The names differ from those of saveAttributes, so a set written here is read by restore and not
// by loadAttributes.
bool PPitchMarkList::store(FAttributes& attributes) const
{
    for (const PitchMark& mark : marks) {
        auto* entry = new FAttributes;
        const bool ok = entry->setInt("PitchMark-Position", mark.position) &&
                        entry->setFloat("PitchMark-Length", mark.length) && entry->setFloat("Tonality", mark.tonality);
        if (!ok || !attributes.addSubAttributes("PitchMark", entry)) {
            // Released here only if filling it failed, as it was then never passed to
            // addSubAttributes.
            if (!ok)
                entry->release();
            return false;
        }
    }
    return attributes.addSubAttributes("analyzerInfo", static_cast<FAttributes*>(info->clone()));
}

// Stricter than loadAttributes: one incomplete or refused mark ends the reading with false.
// Missing settings are no failure.
bool PPitchMarkList::restore(const FAttributes& attributes)
{
    // The lists' read positions are the set's bookkeeping, not its content.
    FAttributes& source = const_cast<FAttributes&>(attributes);
    // An earlier reader may have stopped midway, so reading starts again from the first entry.
    source.resetList("PitchMark");
    while (FAttributes* entry = source.getNextSubAttributes("PitchMark")) {
        PitchMark mark;
        double length = 0.0;
        double tonality = 0.0;
        const bool complete = entry->getInt64("PitchMark-Position", mark.position) &&
                              entry->getDouble("PitchMark-Length", length) && entry->getDouble("Tonality", tonality);
        entry->release();
        mark.length = float(length);
        mark.tonality = float(tonality);
        if (!complete || !addMark(mark)) {
            // Leaves the list rewound for the next reader although this one stopped early.
            source.resetList("PitchMark");
            return false;
        }
    }
    source.resetList("analyzerInfo");
    if (FAttributes* stored = source.getNextSubAttributes("analyzerInfo")) {
        // The settings are cloned, so the stored set can be released straight after.
        setAnalyzerInfo(stored);
        stored->release();
        source.resetList("analyzerInfo");
    }
    return true;
}

} // namespace vorn
