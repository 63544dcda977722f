// ASpeakerProperty and ASpeakerArrangement: the speaker table, the arrangement types, their
// classification, masks, set operations, stored forms and the arrangement menu.
#include "audio/speakers/aspeakerarrangement.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/fstring.h"
#include "base/onetimeprocedure.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"
#include "gui/menus/umenu.h"

#include <bit>
#include <strings.h>
#include <vector>

namespace vorn {

namespace {

// One row per speaker type. The names and both mask conversions all look rows up here, so a new
// speaker needs its row and nothing else for them to know it.
struct SpeakerRecord
{
    int32_t type;
    const char16_t* name;
    // Shown untranslated, unlike name, which the start-up procedure passes through the translator.
    const char16_t* shortName;
    const char16_t* alternativeShortName;
    // The untranslated text form of the type. setTypeFromKey compares it without regard to case,
    // so two keys must not differ in case alone.
    const char* key;
    // One bit per row, without gaps from bit 0 to bit 27; 0 for the undefined speaker, which
    // therefore adds nothing to a mask and is not matched by one.
    uint64_t vst3Bit;
    // Equal to vst3Bit up to Lfe2 and for Mono, and 0 from W on: those speakers are lost when an
    // arrangement goes through a channel mask.
    uint32_t fileMaskBit;
};

// Searched from first to last: the first match wins.
constexpr SpeakerRecord kSpeakers[] = {
    {1, u"Left", u"L", nullptr, "left", 0x1, 0x1},
    {2, u"Right", u"R", nullptr, "right", 0x2, 0x2},
    {0, u"Mono", u"M", nullptr, "mono", 0x80000, 0x80000},
    {3, u"Center", u"C", nullptr, "center", 0x4, 0x4},
    {4, u"Lfe", u"Lfe", nullptr, "lfe", 0x8, 0x8},
    {5, u"Left Surround", u"Ls", nullptr, "left surround", 0x10, 0x10},
    {6, u"Right Surround", u"Rs", nullptr, "right surround", 0x20, 0x20},
    {7, u"Left of Center", u"Lc", nullptr, "left of center", 0x40, 0x40},
    {8, u"Right of Center", u"Rc", nullptr, "right of center", 0x80, 0x80},
    {9, u"Center Surround", u"Cs", nullptr, "center surround", 0x100, 0x100},
    {10, u"Side Left", u"Lss", u"Sl", "side left", 0x200, 0x200},
    {11, u"Side Right", u"Rss", u"Sr", "side right", 0x400, 0x400},
    {12, u"Top Middle", u"Tm", nullptr, "top middle", 0x800, 0x800},
    {13, u"Top Front Left", u"Tfl", nullptr, "top front left", 0x1000, 0x1000},
    {14, u"Top Front Center", u"Tfc", nullptr, "top front center", 0x2000, 0x2000},
    {15, u"Top Front Right", u"Tfr", nullptr, "top front right", 0x4000, 0x4000},
    {16, u"Top Rear Left", u"Trl", nullptr, "top rear left", 0x8000, 0x8000},
    {17, u"Top Rear Center", u"Trc", nullptr, "top rear center", 0x10000, 0x10000},
    {18, u"Top Rear Right", u"Trr", nullptr, "top rear right", 0x20000, 0x20000},
    {19, u"Lfe2", u"Lfe2", nullptr, "lfe2", 0x40000, 0x40000},
    {20, u"W", u"W", nullptr, "b-w", 0x100000, 0},
    {21, u"X", u"X", nullptr, "b-x", 0x200000, 0},
    {22, u"Y", u"Y", nullptr, "b-y", 0x400000, 0},
    {23, u"Z", u"Z", nullptr, "b-z", 0x800000, 0},
    {24, u"Top Side Left", u"Tsl", nullptr, "top side left", 0x1000000, 0},
    {25, u"Top Side Right", u"Tsr", nullptr, "top side right", 0x2000000, 0},
    {26, u"Left of Center Surround", u"Lcs", nullptr, "left of cs", 0x4000000, 0},
    {27, u"Right of Center Surround", u"Rcs", nullptr, "right of cs", 0x8000000, 0},
    {ASpeakerProperty::kUndefinedSpeaker, u"Undefined", u"U", nullptr, "undefined", 0, 0},
};
constexpr int32_t kSpeakerCount = int32_t(sizeof(kSpeakers) / sizeof(kSpeakers[0]));

// The names shown: the table's keys until the start-up procedure translates them.
const char16_t* gSpeakerNames[kSpeakerCount] = {};

// Compares the raw type: generic (negative) types have no record and give null, and Mono is not
// taken for Left here, as it is where position numbers are compared.
const SpeakerRecord* recordOf(int32_t type)
{
    for (const SpeakerRecord& record : kSpeakers)
        if (record.type == type)
            return &record;
    return nullptr;
}

// The index is a pointer difference, so the record must be an element of kSpeakers itself and not
// a copy of one. The table's own name stands in as long as no translated one is stored.
const char16_t* shownName(const SpeakerRecord* record)
{
    const int32_t index = int32_t(record - kSpeakers);
    return gSpeakerNames[index] ? gSpeakerNames[index] : record->name;
}

struct ArrangementRecord
{
    int32_t type;
    const char16_t* name;
    const char16_t* speakerList;
    int32_t count;
    // Only the first count entries are valid. The rest are zero, which is the type of Mono, so a
    // loop without that bound would add Mono speakers.
    int32_t speakers[14];
};

// The speakers of a row stand in ascending type order, the order in which insertOrdered builds
// them. Type 29 has no row, so arrangementOf answers null for it. A new row also needs a case in
// getArrangementType, or its layout is not recognised again.
constexpr ArrangementRecord kArrangements[] = {
    {0, u"Mono", u"M", 1, {0}},
    {1, u"Stereo", u"L R", 2, {1, 2}},
    {2, u"Stereo (Ls Rs)", u"Ls Rs", 2, {5, 6}},
    {3, u"Stereo (Lc Rc)", u"Lc Rc", 2, {7, 8}},
    {4, u"Stereo (Sl Sr)", u"Sl Sr", 2, {10, 11}},
    {5, u"Stereo (C Lfe)", u"C Lfe", 2, {3, 4}},
    {6, u"LRC", u"L R C", 3, {1, 2, 3}},
    {7, u"LRS", u"L R S", 3, {1, 2, 9}},
    {8, u"LRC+Lfe", u"L R C Lfe", 4, {1, 2, 3, 4}},
    {9, u"LRS+Lfe", u"L R Lfe S", 4, {1, 2, 4, 9}},
    {10, u"LRCS", u"L R C S", 4, {1, 2, 3, 9}},
    {11, u"Quadro", u"L R Ls Rs", 4, {1, 2, 5, 6}},
    {12, u"LRCS+Lfe", u"L R C Lfe S", 5, {1, 2, 3, 4, 9}},
    {13, u"Quadro+Lfe", u"L R Lfe Ls Rs", 5, {1, 2, 4, 5, 6}},
    {14, u"5.0", u"L R C Ls Rs", 5, {1, 2, 3, 5, 6}},
    {15, u"5.1", u"L R C Lfe Ls Rs", 6, {1, 2, 3, 4, 5, 6}},
    {16, u"6.0 Cine", u"L R C Ls Rs Cs", 6, {1, 2, 3, 5, 6, 9}},
    {17, u"6.0 Music", u"L R Ls Rs Sl Sr", 6, {1, 2, 5, 6, 10, 11}},
    {18, u"6.1 Cine", u"L R C Lfe Ls Rs Cs", 7, {1, 2, 3, 4, 5, 6, 9}},
    {19, u"6.1 Music", u"L R Lfe Ls Rs Sl Sr", 7, {1, 2, 4, 5, 6, 10, 11}},
    {20, u"7.0 Cine", u"L R C Ls Rs Lc Rc", 7, {1, 2, 3, 5, 6, 7, 8}},
    {21, u"7.0 Music", u"L R C Ls Rs Sl Sr", 7, {1, 2, 3, 5, 6, 10, 11}},
    {22, u"7.1 Cine", u"L R C Lfe Ls Rs Lc Rc", 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    {23, u"7.1 Music", u"L R C Lfe Ls Rs Sl Sr", 8, {1, 2, 3, 4, 5, 6, 10, 11}},
    {24, u"8.0 Cine", u"L R C Ls Rs Lc Rc Cs", 8, {1, 2, 3, 5, 6, 7, 8, 9}},
    {25, u"8.0 Music", u"L R C Ls Rs Cs Sl Sr", 8, {1, 2, 3, 5, 6, 9, 10, 11}},
    {26, u"8.1 Cine", u"L R C Lfe Ls Rs Lc Rc Cs", 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {27, u"8.1 Music", u"L R C Lfe Ls Rs Cs Sl Sr", 9, {1, 2, 3, 4, 5, 6, 9, 10, 11}},
    {28, u"10.2", u"L R C Lfe Ls Rs Tfl Tfc Tfr Trl Trr Lfe2", 12, {1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 18, 19}},
    {30, u"12.2", u"L R C Lfe Ls Rs Lc Rc Tfl Tfc Tfr Trl Trr Lfe2", 14,
     {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 18, 19}},
    {31, u"Cube", u"L R Ls Rs Tfl Tfr Trl Trr", 8, {1, 2, 5, 6, 13, 15, 16, 18}},
    {32, u"BFormat", u"W X Y Z", 4, {20, 21, 22, 23}},
};

const ArrangementRecord* arrangementOf(int32_t type)
{
    for (const ArrangementRecord& record : kArrangements)
        if (record.type == type)
            return &record;
    return nullptr;
}

FUnknown* createSpeaker() { return new ASpeakerProperty(ASpeakerProperty::kMono); }
FUnknown* createArrangement() { return new ASpeakerArrangement(ASpeakerArrangement::kEmpty); }

OneTimeProcedure gTranslateSpeakers(true, &ASpeakerProperty::translateSpeakerNames, "ASpeakerProperty", 0);

// Negative, so that it cannot be mistaken for an arrangement type of the table, and distinct from
// the -1 that getArrangementType gives for no match.
constexpr int32_t kSeparator = -2;

// Appends the entries of one list within the bounds; answers the number of items added.
int32_t appendBounded(UMenu& menu, const int32_t* entries, int32_t count, int32_t firstType, int32_t lastType)
{
    // A negative firstType or lastType leaves that side open. Both bounds work by position in the
    // list, so the types in a list must ascend, separators aside.
    int32_t i = 0;
    // Separators ahead of the first fitting entry are passed over too, so the entries do not begin
    // with a line. With firstType 10 the main list skips 0, 1 and the separator and starts at 10.
    if (firstType >= 0)
        while (i < count && (entries[i] == kSeparator || entries[i] < firstType))
            ++i;
    bool cut = false;
    for (; i < count; ++i) {
        if (entries[i] == kSeparator) {
            menu.appendSeparator();
            continue;
        }
        if (lastType >= 0 && entries[i] > lastType) {
            cut = true;
            break;
        }
        menu.appendItem(ASpeakerArrangement::getArrangementTypeName(entries[i]), entries[i], nullptr);
    }
    // Stopping at an entry above lastType can leave a separator with nothing after it. With
    // lastType 10 the main list yields 0, 1, separator, 10, separator, and then 14 ends it; the
    // last separator is taken out again.
    if (cut && menu.countItems() > 0 && menu.getItem(menu.countItems() - 1)->isSeparator())
        menu.removeItem(menu.getItem(menu.countItems() - 1));
    // The count covers the whole menu, separators and earlier items included. The caller uses it
    // only for the submenu it has just made.
    return menu.countItems();
}

} // namespace

MetaClass ASpeakerProperty::metaClass("ASpeakerProperty", &createSpeaker, nullptr, &CmObject::metaClass);
MetaClass ASpeakerArrangement::metaClass("ASpeakerArrangement", &createArrangement, nullptr, &CmObject::metaClass);

// ASpeakerProperty

int32_t ASpeakerProperty::getPositionNumber(int32_t type)
{
    if (type == kMono)
        return 1;
    // The magnitude of the most negative number does not fit: it counts as the largest.
    const int64_t magnitude = type < 0 ? -int64_t(type) : int64_t(type);
    return magnitude > kUndefinedSpeaker ? kUndefinedSpeaker : int32_t(magnitude);
}

// Keeps the pointers that the translator returns, not copies of the texts. A null among them makes
// shownName fall back to the table's name.
bool ASpeakerProperty::translateSpeakerNames()
{
    for (int32_t i = 0; i < kSpeakerCount; ++i)
        gSpeakerNames[i] = UTranslator::translateText(kSpeakers[i].name);
    return true;
}

// Null for a generic speaker, since negative types have no record; getName makes a numbered name
// for those instead.
const char16_t* ASpeakerProperty::getSpeakerName(int32_t type)
{
    const SpeakerRecord* record = recordOf(type);
    return record ? shownName(record) : nullptr;
}

// Takes the type as it is: a generic type gives 0 and Mono gives 0x80000. getChannelMask therefore
// maps both to named positions before it asks.
uint32_t ASpeakerProperty::getChannelMaskBit(int32_t type)
{
    const SpeakerRecord* record = recordOf(type);
    return record ? record->fileMaskBit : 0;
}

void ASpeakerProperty::getName(String& name) const
{
    if (type_ < 0) {
        name.printf16(u"Speaker %d", getPositionNumber(type_));
        return;
    }
    const SpeakerRecord* record = recordOf(type_);
    name.assign(record ? ConstString(shownName(record)) : ConstString(u"???"));
}

// The alternative form exists for the two side speakers only, Sl and Sr in place of Lss and Rss;
// for the others the flag changes nothing.
void ASpeakerProperty::getShortName(String& name, bool alternative) const
{
    if (type_ < 0) {
        name.printf16(u"S%d", getPositionNumber(type_));
        return;
    }
    const SpeakerRecord* record = recordOf(type_);
    if (!record)
        name.assign(ConstString(u"???"));
    else if (alternative && record->alternativeShortName)
        name.assign(ConstString(record->alternativeShortName));
    else
        name.assign(ConstString(record->shortName));
}

// Generic speakers have no key and give null, so they cannot make the round trip through
// setTypeFromKey.
const char* ASpeakerProperty::getKey() const
{
    const SpeakerRecord* record = recordOf(type_);
    return record ? record->key : nullptr;
}

// An unknown or null key answers false and leaves the type as it was.
bool ASpeakerProperty::setTypeFromKey(const char* key)
{
    if (!key)
        return false;
    for (const SpeakerRecord& record : kSpeakers) {
        if (strcasecmp(record.key, key) == 0) {
            type_ = record.type;
            return true;
        }
    }
    return false;
}

uint64_t ASpeakerProperty::getSpeakerBit() const
{
    // Position n takes bit n - 1, and positions above 64 wrap round: -1 and -65 both give bit 0.
    // Up to 19 this is the bit of the named speaker at the same position; from 20 on it is not, as
    // bit 19 belongs to Mono and W has bit 20.
    if (type_ < 0)
        return uint64_t(1) << ((getPositionNumber(type_) - 1) % 64);
    const SpeakerRecord* record = recordOf(type_);
    return record ? record->vst3Bit : 0;
}

// Tests the raw type, so a generic speaker is neither front nor rear, whatever its position. Lfe,
// the side speakers and Top Middle are in neither group either.
bool ASpeakerProperty::isFront() const
{
    switch (type_) {
    case 0: case 1: case 2: case 3: case 7: case 8: case 13: case 14: case 15:
        return true;
    default:
        return false;
    }
}

bool ASpeakerProperty::isRear() const
{
    switch (type_) {
    case 5: case 6: case 9: case 16: case 17: case 18:
        return true;
    default:
        return false;
    }
}

// Equal means the same position, not the same type: Mono equals Left, and -3 equals Center.
bool ASpeakerProperty::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("ASpeakerProperty"))
        return false;
    return getPositionNumber(type_) == getPositionNumber(static_cast<const ASpeakerProperty*>(other)->type_);
}

// Orders by position, so that generic speakers sort among the named ones: -2 stands level with
// Right. Null or an object of another class compares as 0.
int32_t ASpeakerProperty::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("ASpeakerProperty"))
        return 0;
    const int32_t theirs = static_cast<const ASpeakerProperty*>(other)->type_;
    const bool mineUndefined = type_ == kUndefinedSpeaker;
    const bool theirsUndefined = theirs == kUndefinedSpeaker;
    // The undefined speaker is put before all others. By its position number, to which larger
    // magnitudes are capped, it would otherwise come last.
    if (mineUndefined || theirsUndefined)
        return mineUndefined == theirsUndefined ? 0 : (mineUndefined ? -1 : 1);
    const int32_t a = getPositionNumber(type_);
    const int32_t b = getPositionNumber(theirs);
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool ASpeakerProperty::readBinary(CmStreamContext& archive)
{
    int32_t type = 0;
    if (!archive.getStreamer().readInt32(type))
        return false;
    type_ = type;
    return true;
}

bool ASpeakerProperty::writeBinary(CmStreamContext& archive) const
{
    return archive.getStreamer().writeInt32(type_);
}

// ASpeakerArrangement

// The block of speaker slots is made by the first speaker: an empty arrangement, the most
// common kind of temporary, allocates nothing. Built without announcing: nothing can depend on
// an arrangement under construction.
ASpeakerArrangement::ASpeakerArrangement(int32_t arrangementType) : speakers_(0, kSpeakerSlots)
{
    // Set before the first speaker is added, because append and insertOrdered hand their new
    // objects over to the container and release them only when adding fails.
    speakers_.setOwnership(CmContainer::kTakesOver);
    // A type without a record leaves the arrangement empty; the result is not needed here.
    fillWithType(arrangementType);
}

// Makes new speaker objects from the types, so the two arrangements share none. append is used
// rather than insertOrdered to keep the source's order and its repeated speakers.
ASpeakerArrangement::ASpeakerArrangement(const ASpeakerArrangement& other)
    : CmObject(), speakers_(other.countSpeakers())
{
    speakers_.setOwnership(CmContainer::kTakesOver);
    for (int32_t i = 0; i < other.countSpeakers(); ++i)
        append(other.getSpeakerType(i));
}

ASpeakerProperty* ASpeakerArrangement::getSpeaker(int32_t index) const
{
    return static_cast<ASpeakerProperty*>(speakers_.at(index));
}

// An index at which the container has no speaker reads as the undefined speaker, so callers need
// no null test.
int32_t ASpeakerArrangement::getSpeakerType(int32_t index) const
{
    const ASpeakerProperty* speaker = getSpeaker(index);
    return speaker ? speaker->getType() : ASpeakerProperty::kUndefinedSpeaker;
}

// Finds the first speaker at the position of the type: asking for Left also finds Mono or -1.
// Answers -1 when there is none.
int32_t ASpeakerArrangement::indexOfSpeaker(int32_t type) const
{
    const int32_t position = ASpeakerProperty::getPositionNumber(type);
    for (int32_t i = 0; i < countSpeakers(); ++i)
        if (ASpeakerProperty::getPositionNumber(getSpeakerType(i)) == position)
            return i;
    return -1;
}

// Takes the lowest position not yet in use. L R gives 3, Center; once positions 1 to 27 are all in
// use the answer is the generic type -28. The test against INT32_MAX keeps the counter from
// overflowing.
int32_t ASpeakerArrangement::getNextFreeSpeakerType() const
{
    constexpr int32_t kLastNamedType = 27;
    int32_t position = 1;
    while (hasSpeaker(position) && position < INT32_MAX)
        ++position;
    return position <= kLastNamedType ? position : -position;
}

// Adds at the end without looking for duplicates and without announcing, so that callers can add
// several speakers and send one message. If the container refuses the speaker, it still belongs to
// this method and has to be released here.
void ASpeakerArrangement::append(int32_t type)
{
    auto* speaker = new ASpeakerProperty(type);
    if (!speakers_.add(speaker))
        speaker->release();
}

void ASpeakerArrangement::clearSpeakers()
{
    speakers_.removeAll();
}

// Unlike includeSpeaker, this accepts a speaker that is already present and ignores the sorting.
void ASpeakerArrangement::addSpeaker(int32_t type)
{
    append(type);
    changed(kMsgChanged);
}

// The quiet counterpart of append for sorted lists without repeats: a speaker already present is
// left as it is, and a new one goes to its sorted place.
void ASpeakerArrangement::insertOrdered(int32_t type)
{
    if (hasSpeaker(type))
        return;
    auto* speaker = new ASpeakerProperty(type);
    if (!speakers_.addSorted(speaker))
        speaker->release();
}

// Announces even when the speaker was already there and nothing changed.
void ASpeakerArrangement::includeSpeaker(int32_t type)
{
    insertOrdered(type);
    changed(kMsgChanged);
}

// Takes out the first speaker at that position and sends no message, in contrast to
// removeSpeakerAt. A second speaker at the same position stays.
void ASpeakerArrangement::removeSpeaker(int32_t type)
{
    const int32_t index = indexOfSpeaker(type);
    if (index >= 0)
        speakers_.removeAt(index);
}

void ASpeakerArrangement::removeSpeakerAt(int32_t index)
{
    if (index >= 0 && index < countSpeakers())
        speakers_.removeAt(index);
    // Sent for an index out of range as well, when nothing was removed.
    changed(kMsgChanged);
}

void ASpeakerArrangement::removeAllSpeakers()
{
    clearSpeakers();
    changed(kMsgChanged);
}

void ASpeakerArrangement::moveSpeaker(int32_t type, int32_t newIndex)
{
    const int32_t index = indexOfSpeaker(type);
    // Each of these cases returns before the message, so dependents hear of real moves only.
    if (index < 0 || index == newIndex || newIndex < 0 || newIndex >= countSpeakers())
        return;
    // Neighbour swaps keep the speaker object and the order of the others.
    const int32_t step = newIndex > index ? 1 : -1;
    // Moving C to the front of L R C swaps 2 with 1, giving L C R, then 1 with 0, giving C L R.
    for (int32_t i = index; i != newIndex; i += step)
        speakers_.swap(i, i + step);
    changed(kMsgChanged);
}

void ASpeakerArrangement::sortSpeakers()
{
    if (countSpeakers() >= 2)
        speakers_.sort();
    changed(kMsgChanged);
}

// The list is emptied before the type is looked up: after false the arrangement is empty, not
// unchanged. It sends no message, which lets the constructor use it too.
bool ASpeakerArrangement::fillWithType(int32_t type)
{
    clearSpeakers();
    const ArrangementRecord* record = arrangementOf(type);
    if (!record)
        return false;
    for (int32_t i = 0; i < record->count; ++i)
        insertOrdered(record->speakers[i]);
    return true;
}

void ASpeakerArrangement::setArrangementType(int32_t type)
{
    if (fillWithType(type))
        changed(kMsgChanged);
}

// Tells layouts apart by the number of speakers and a few telling positions, without checking the
// rest. Every row of the table comes back as its own type, but other sets can match as well: L R
// with Top Middle has three speakers and no Center, so it reads as LRS. Speaker counts without a
// row, such as 0, 10, 11 and 13, give -1.
int32_t ASpeakerArrangement::getArrangementType() const
{
    auto has = [this](int32_t position) { return hasSpeaker(position); };
    switch (countSpeakers()) {
    case 1:
        return 0;
    case 2:
        if (has(1))
            return 1;
        if (has(5))
            return 2;
        if (has(7))
            return 3;
        if (has(10))
            return 4;
        if (has(4))
            return 5;
        // A pair at none of those positions is no standard layout.
        return -1;
    case 3:
        return has(3) ? 6 : 7;
    case 4:
        // Lfe is tested first because it splits each of the larger groups in two; the tests after
        // it hold only within their half.
        if (has(4))
            return has(3) ? 8 : 9;
        if (has(20))
            return 32;
        return has(3) ? 10 : 11;
    case 5:
        if (has(4))
            return has(3) ? 12 : 13;
        return 14;
    case 6:
        if (has(4))
            return 15;
        // Side Left marks the Music layouts here and in the larger groups; without it the set
        // counts as Cine.
        return has(10) ? 17 : 16;
    case 7:
        if (has(4))
            return has(10) ? 19 : 18;
        return has(10) ? 21 : 20;
    case 8:
        if (has(4))
            return has(10) ? 23 : 22;
        if (has(10))
            return 25;
        // Top Front Left tells Cube from 8.0 Cine, the two eight-speaker rows with neither Lfe nor
        // Side Left.
        return has(13) ? 31 : 24;
    case 9:
        return has(10) ? 27 : 26;
    case 12:
        return 28;
    case 14:
        return 30;
    default:
        return -1;
    }
}

// Null when the speakers match no layout, as type -1 has no record.
const char16_t* ASpeakerArrangement::getArrangementName() const
{
    return getArrangementTypeName(getArrangementType());
}

// The speaker list is returned as it stands in the table and only the name is translated. A type
// without a record gives null.
const char16_t* ASpeakerArrangement::getArrangementTypeName(int32_t type, bool speakerList)
{
    const ArrangementRecord* record = arrangementOf(type);
    if (!record)
        return nullptr;
    return speakerList ? record->speakerList : UTranslator::translateText(record->name);
}

int32_t ASpeakerArrangement::countTypeSpeakers(int32_t type)
{
    const ArrangementRecord* record = arrangementOf(type);
    return record ? record->count : 0;
}

void ASpeakerArrangement::setGenericSpeakers(int32_t count)
{
    clearSpeakers();
    for (int32_t n = 1; n <= count; ++n) {
        // Five speakers become -1, -2, -3, -5, -6. Leaving out position 4, that of Lfe, gives them
        // the positions of 5.0 rather than those of a layout with Lfe. Other counts are numbered
        // without a gap.
        const int32_t number = count == 5 && n >= 4 ? n + 1 : n;
        append(-number);
    }
    changed(kMsgChanged);
}

// Speakers with the same bit merge, and the undefined speaker adds none, so the mask can have
// fewer bits than there are speakers.
uint64_t ASpeakerArrangement::getSpeakerMask() const
{
    uint64_t mask = 0;
    for (int32_t i = 0; i < countSpeakers(); ++i)
        mask |= getSpeaker(i)->getSpeakerBit();
    return mask;
}

void ASpeakerArrangement::setSpeakerMask(uint64_t mask)
{
    clearSpeakers();
    // A single Left or Right bit is taken as one mono channel. The way back differs:
    // getSpeakerMask gives 0x80000 for Mono.
    if (mask == 0x1 || mask == 0x2) {
        append(ASpeakerProperty::kMono);
        changed(kMsgChanged);
        return;
    }
    uint64_t remaining = mask;
    for (const SpeakerRecord& record : kSpeakers) {
        if (remaining == 0)
            break;
        if (record.vst3Bit & remaining) {
            insertOrdered(record.type);
            // Clearing each bit that found its row leaves in remaining exactly the bits that no
            // row knows.
            remaining &= ~record.vst3Bit;
        }
    }
    // One unknown bit turns the whole set generic, so that the number of speakers still matches
    // the number of bits. For 0x10000003, L and R are found but 0x10000000 remains; the three bits
    // of the full mask then give -1, -2, -3.
    if (remaining != 0) {
        clearSpeakers();
        const int32_t bits = std::popcount(mask);
        for (int32_t n = 1; n <= bits; ++n)
            insertOrdered(-n);
    }
    changed(kMsgChanged);
}

uint32_t ASpeakerArrangement::getChannelMask() const
{
    // A lone Mono is written as the Left bit, which setChannelMask reads back as Mono.
    if (countSpeakers() == 1 && getSpeakerType(0) == ASpeakerProperty::kMono)
        return 0x1;
    uint32_t mask = 0;
    for (int32_t i = 0; i < countSpeakers(); ++i) {
        const int32_t type = getSpeakerType(i);
        // Mono counts as Left, a generic speaker as the named speaker of its position.
        const int32_t looked = type == ASpeakerProperty::kMono ? 1 : (type < 0 ? ASpeakerProperty::getPositionNumber(type) : type);
        mask |= ASpeakerProperty::getChannelMaskBit(looked);
    }
    // L R C Lfe with only one of Ls and Rs gives 0x1F or 0x2F. The single surround is then written
    // as Center Surround, 0x100, which makes 0x10F.
    if (mask == 0x1F || mask == 0x2F)
        mask = 0x10F;
    return mask;
}

// Bits without a row are dropped here, whereas setSpeakerMask turns to generic speakers for them.
// A mask made of such bits alone leaves the arrangement empty.
void ASpeakerArrangement::setChannelMask(uint32_t mask)
{
    clearSpeakers();
    if (mask == 0x1 || mask == 0x2) {
        append(ASpeakerProperty::kMono);
        changed(kMsgChanged);
        return;
    }
    uint32_t remaining = mask;
    for (const SpeakerRecord& record : kSpeakers) {
        if (remaining == 0)
            break;
        if (record.fileMaskBit & remaining) {
            insertOrdered(record.type);
            remaining &= ~record.fileMaskBit;
        }
    }
    changed(kMsgChanged);
}

// Order does not matter. With equal counts, looking in one direction is enough as long as neither
// list repeats a position.
bool ASpeakerArrangement::hasSameSpeakers(const ASpeakerArrangement& other) const
{
    if (countSpeakers() != other.countSpeakers())
        return false;
    for (int32_t i = 0; i < countSpeakers(); ++i)
        if (!other.hasSpeaker(getSpeakerType(i)))
            return false;
    return true;
}

void ASpeakerArrangement::assign(const ASpeakerArrangement& source)
{
    // Clearing would destroy the source if it were this object. When the speakers are already the
    // same, the objects and their present order are kept, even if the source has another order.
    if (&source != this && !hasSameSpeakers(source)) {
        clearSpeakers();
        for (int32_t i = 0; i < source.countSpeakers(); ++i)
            append(source.getSpeakerType(i));
    }
    changed(kMsgChanged);
}

namespace {

std::vector<int32_t> typesOf(const ASpeakerArrangement& arrangement)
{
    std::vector<int32_t> types;
    types.reserve(size_t(arrangement.countSpeakers()));
    for (int32_t i = 0; i < arrangement.countSpeakers(); ++i)
        types.push_back(arrangement.getSpeakerType(i));
    return types;
}

// The same comparison as indexOfSpeaker, but on a list of types, so it still works after the
// arrangement itself has been cleared.
bool containsEqual(const std::vector<int32_t>& types, int32_t type)
{
    const int32_t position = ASpeakerProperty::getPositionNumber(type);
    for (int32_t t : types)
        if (ASpeakerProperty::getPositionNumber(t) == position)
            return true;
    return false;
}

} // namespace

// The sources are read into lists first, so that the result may be one of them. The result
// announces once, with all its speakers in place.
void ASpeakerArrangement::subtract(const ASpeakerArrangement& other, ASpeakerArrangement& result) const
{
    const std::vector<int32_t> mine = typesOf(*this);
    const std::vector<int32_t> theirs = typesOf(other);
    result.clearSpeakers();
    for (int32_t type : mine)
        if (!containsEqual(theirs, type))
            result.insertOrdered(type);
    result.changed(kMsgChanged);
}

// The types are taken from this arrangement, so its form of a shared speaker survives: Mono with
// Left gives Mono, while the reverse gives Left.
void ASpeakerArrangement::intersect(const ASpeakerArrangement& other, ASpeakerArrangement& result) const
{
    const std::vector<int32_t> mine = typesOf(*this);
    const std::vector<int32_t> theirs = typesOf(other);
    result.clearSpeakers();
    for (int32_t type : mine)
        if (containsEqual(theirs, type))
            result.insertOrdered(type);
    result.changed(kMsgChanged);
}

// This arrangement's speakers go in first; a speaker of the other one that is already found in the
// result is skipped.
void ASpeakerArrangement::unite(const ASpeakerArrangement& other, ASpeakerArrangement& result) const
{
    const std::vector<int32_t> mine = typesOf(*this);
    const std::vector<int32_t> theirs = typesOf(other);
    result.clearSpeakers();
    for (int32_t type : mine)
        result.insertOrdered(type);
    for (int32_t type : theirs)
        result.insertOrdered(type);
    result.changed(kMsgChanged);
}

// A null source counts as an empty arrangement. With both null the result is emptied and still
// announces.
void ASpeakerArrangement::uniteOf(const ASpeakerArrangement* a, const ASpeakerArrangement* b, ASpeakerArrangement& result)
{
    const ASpeakerArrangement empty;
    (a ? *a : empty).unite(b ? *b : empty, result);
}

void ASpeakerArrangement::fillArrangementMenu(UMenu& menu, const ASpeakerArrangement* reference, int32_t firstType,
                                              int32_t lastType)
{
    // With a reference the menu offers the layouts that can be taken out of it, and both type
    // bounds are ignored.
    if (reference) {
        for (int32_t type = 0; type <= 28; ++type) {
            // Not tested for null because types 0 to 28 all have a row. Raising the limit needs a
            // test, since 29 has none.
            const ArrangementRecord* record = arrangementOf(type);
            // Mono, and layouts as large as the reference or larger, are left out. For 5.0 the
            // menu gets Stereo, Stereo (Ls Rs), LRC and Quadro.
            if (record->count <= 1 || record->count >= reference->countSpeakers())
                continue;
            bool inside = true;
            for (int32_t i = 0; i < record->count && inside; ++i)
                inside = reference->hasSpeaker(record->speakers[i]);
            if (inside)
                menu.appendItem(getArrangementTypeName(type), type, nullptr);
        }
        return;
    }
    // The usual layouts go straight into the menu and the others into the submenu, each list
    // ascending as appendBounded requires. Types 2 to 5 and 30 to 32 are in neither list.
    constexpr int32_t kMain[] = {0, 1, kSeparator, 10, kSeparator, 14, 15};
    constexpr int32_t kMore[] = {6,  7,  8,  9,  kSeparator, 11, 12, 13, kSeparator, 16, 17, 18, 19, kSeparator,
                                 20, 21, 22, 23, kSeparator, 24, 25, 26, 27, kSeparator, 28};
    appendBounded(menu, kMain, int32_t(std::size(kMain)), firstType, lastType);
    auto* more = new UMenu(ConstString(UTranslator::translateText(u"More...")));
    // When the bounds leave nothing for the submenu, it is released before the menu gets a
    // separator that would lead to no entry.
    if (appendBounded(*more, kMore, int32_t(std::size(kMore)), firstType, lastType) == 0) {
        more->release();
        return;
    }
    menu.appendSeparator();
    // The menu holds the submenu from here on; if it refuses, the reference is still ours to
    // release.
    if (!menu.addItemObject(more))
        more->release();
}

// Reads a count and then that many types, in their stored order. A failed read ends the loop with
// the speakers read so far in place and the answer false. No message is sent.
bool ASpeakerArrangement::readBinary(CmStreamContext& archive)
{
    clearSpeakers();
    FStreamer& streamer = archive.getStreamer();
    int32_t count = 0;
    if (!streamer.readInt32(count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t type = 0;
        if (!streamer.readInt32(type))
            return false;
        append(type);
    }
    return archive.getResult() == 0;
}

// The counterpart of readBinary: the count comes first, because the reader has no other way to
// find the end. Writing stops at the first failure.
bool ASpeakerArrangement::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    bool ok = streamer.writeInt32(countSpeakers());
    for (int32_t i = 0; i < countSpeakers() && ok; ++i)
        ok = streamer.writeInt32(getSpeakerType(i));
    return ok;
}

// Adds one "Type" entry for each speaker, all under the same key, so their order is the order of
// the speakers. An empty arrangement adds nothing, which restore reads as empty.
bool ASpeakerArrangement::store(FAttributes& attributes) const
{
    for (int32_t i = 0; i < countSpeakers(); ++i)
        attributes.addInt("Type", getSpeakerType(i));
    return true;
}

bool ASpeakerArrangement::restore(const FAttributes& attributes)
{
    FAttributes& source = const_cast<FAttributes&>(attributes);
    clearSpeakers();
    int32_t type = 0;
    // Each call gives the next "Type" entry, so the position of this walk is kept in the
    // attributes; that is why the const reference is cast away above.
    while (source.getNextInt32("Type", type))
        append(type);
    changed(kMsgChanged);
    return true;
}

} // namespace vorn
