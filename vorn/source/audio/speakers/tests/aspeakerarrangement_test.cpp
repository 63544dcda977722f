// Tests of the speakers and arrangements: table lookups, building, classification, masks, set
// operations, stored forms and the arrangement menu.
#include "audio/speakers/aspeakerarrangement.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "gui/menus/umenu.h"
#include "storage/cmobjectarchive.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Checks speakers and arrangements against tables of inputs and expected results. Layouts are
// built with arrangementOf or from a type number, changed by the operation under test and compared
// through typesOf, which lists raw types in channel order, so a generic -3 is told apart from
// speaker 3 although the two count as equal. Two subclasses override updateDone to record
// announcements, one counting them and one keeping the speakers present at that moment. Stored
// forms are written and read back, and menus are compared by their titles.
std::vector<int32_t> typesOf(const ASpeakerArrangement& arrangement)
{
    std::vector<int32_t> types;
    for (int32_t i = 0; i < arrangement.countSpeakers(); ++i)
        types.push_back(arrangement.getSpeaker(i)->getType());
    return types;
}

// Goes through addSpeaker, so the given order and duplicates survive; includeSpeaker would sort
// them and drop equal ones.
ASpeakerArrangement arrangementOf(const std::vector<int32_t>& types)
{
    ASpeakerArrangement arrangement;
    for (int32_t type : types)
        arrangement.addSpeaker(type);
    return arrangement;
}

std::u16string text(const String& s) { return std::u16string(s.text16()); }

// Counts the change announcements it sends.
class CountingArrangement : public ASpeakerArrangement
{
public:
    // Receives the announcements of the arrangement; messages other than kMsgChanged stay out of
    // the count.
    void updateDone(int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
    }
    int32_t changes = 0;
};

TEST(ASpeakerProperty, NamesShortNamesAndKeysComeFromTheTableOrTheGenericForms)
{
    struct Case { int32_t type; const char16_t* name; const char16_t* shortName; const char16_t* alternative; };
    // Speaker 10 has an alternative short name, while speaker 1 has none and repeats its normal
    // one. 28 is the first number past the named types and gets the question marks in all three
    // forms.
    const Case cases[] = {
        {1, u"Left", u"L", u"L"},
        {0, u"Mono", u"M", u"M"},
        {10, u"Side Left", u"Lss", u"Sl"},
        {27, u"Right of Center Surround", u"Rcs", u"Rcs"},
        {ASpeakerProperty::kUndefinedSpeaker, u"Undefined", u"U", u"U"},
        {-3, u"Speaker 3", u"S3", u"S3"},
        {28, u"???", u"???", u"???"},
    };
    for (const Case& c : cases) {
        // The destructor of a speaker is protected, so speakers live on the heap and end with
        // release; arrangements have a public one and can be locals.
        auto* speaker = new ASpeakerProperty(c.type);
        String name, shortName, alternative;
        speaker->getName(name);
        speaker->getShortName(shortName, false);
        speaker->getShortName(alternative, true);
        EXPECT_EQ(text(name), c.name) << c.type;
        EXPECT_EQ(text(shortName), c.shortName) << c.type;
        EXPECT_EQ(text(alternative), c.alternative) << c.type;
        speaker->release();
    }
    // The static lookup knows named types only, so it gives null for -3 although getName builds
    // "Speaker 3" for it.
    EXPECT_EQ(ASpeakerProperty::getSpeakerName(-3), nullptr);
    EXPECT_EQ(std::u16string(ASpeakerProperty::getSpeakerName(19)), u"Lfe2");
}

TEST(ASpeakerProperty, KeysMatchWithoutCaseAndUnknownKeysChangeNothing)
{
    auto* speaker = new ASpeakerProperty(1);
    // The match ignores case, but getKey returns the spelling of the table and not the text that
    // was passed in.
    EXPECT_TRUE(speaker->setTypeFromKey("Left Of CS"));
    EXPECT_EQ(speaker->getType(), 26);
    EXPECT_STREQ(speaker->getKey(), "left of cs");
    // After a failed lookup, with an unknown or a null key, the type must still be the 26 set
    // before.
    EXPECT_FALSE(speaker->setTypeFromKey("upstairs"));
    EXPECT_FALSE(speaker->setTypeFromKey(nullptr));
    EXPECT_EQ(speaker->getType(), 26);
    speaker->setType(-2);
    EXPECT_EQ(speaker->getKey(), nullptr);
    speaker->release();
}

TEST(ASpeakerProperty, PositionsDecideEqualityAndOrder)
{
    struct Case { int32_t a; int32_t b; bool equal; int32_t order; };
    // Position numbers decide, not raw types: 0 and 1 share position 1, -3 and 3 share position 3,
    // and -7 sorts after 2 because 7 > 2. The undefined speaker comes first despite its huge
    // number. The magnitude of INT32_MIN does not fit an int32_t, yet it must still sort after 5.
    const Case cases[] = {
        {0, 1, true, 0},
        {-3, 3, true, 0},
        {2, 5, false, -1},
        {-7, 2, false, 1},
        {ASpeakerProperty::kUndefinedSpeaker, 0, false, -1},
        {1, ASpeakerProperty::kUndefinedSpeaker, false, 1},
        {ASpeakerProperty::kUndefinedSpeaker, ASpeakerProperty::kUndefinedSpeaker, true, 0},
        {INT32_MIN, 5, false, 1},
    };
    for (const Case& c : cases) {
        auto* a = new ASpeakerProperty(c.a);
        auto* b = new ASpeakerProperty(c.b);
        EXPECT_EQ(a->isEqual(b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(a->compare(b), c.order) << c.a << " " << c.b;
        a->release();
        b->release();
    }
    auto* speaker = new ASpeakerProperty(1);
    auto* other = new ASpeakerArrangement(1);
    // Against an object of another class compare answers 0 while isEqual answers false, so a 0
    // from compare alone does not prove equality.
    EXPECT_FALSE(speaker->isEqual(other));
    EXPECT_EQ(speaker->compare(other), 0);
    speaker->release();
    other->release();
}

TEST(ASpeakerProperty, SpeakerBitsAndFrontRearClasses)
{
    struct Case { int32_t type; uint64_t bit; bool front; bool rear; };
    // Type 9 gives bit 8 (0x100), but Mono has bit 19 (0x80000) and type 27 has bit 27. Generic
    // numbers wrap after 64: speaker 65 gives bit 64 % 64 = 0, the same as speaker 1, and speaker
    // 64 gives bit 63. Type 40 is unknown and has no bit. Generic speakers are neither front nor
    // rear, even -1, which shares its position with the front speaker 1.
    const Case cases[] = {
        {1, 0x1, true, false},      {0, 0x80000, true, false}, {9, 0x100, false, true},
        {27, 0x8000000, false, false}, {-1, 0x1, false, false}, {-65, 0x1, false, false},
        {-64, uint64_t(1) << 63, false, false}, {40, 0, false, false}, {18, 0x20000, false, true},
    };
    for (const Case& c : cases) {
        auto* speaker = new ASpeakerProperty(c.type);
        EXPECT_EQ(speaker->getSpeakerBit(), c.bit) << c.type;
        EXPECT_EQ(speaker->isFront(), c.front) << c.type;
        EXPECT_EQ(speaker->isRear(), c.rear) << c.type;
        speaker->release();
    }
}

TEST(ASpeakerArrangement, EveryTypeBuildsItsSpeakersInChannelOrderAndClassifiesBack)
{
    // The range takes in -1 and 29, which name no layout; for such numbers the arrangement must be
    // empty and the type name null.
    for (int32_t type = -1; type <= 33; ++type) {
        ASpeakerArrangement arrangement(type);
        const int32_t expected = ASpeakerArrangement::countTypeSpeakers(type);
        EXPECT_EQ(arrangement.countSpeakers(), expected) << type;
        if (expected == 0) {
            EXPECT_EQ(ASpeakerArrangement::getArrangementTypeName(type), nullptr) << type;
            continue;
        }
        // Building a type and classifying the result must give the same number back, so no two
        // types may have the same set of positions.
        EXPECT_EQ(arrangement.getArrangementType(), type) << type;
        // Strictly less than zero for each neighbouring pair proves both the order and the absence
        // of equal speakers.
        for (int32_t i = 1; i < arrangement.countSpeakers(); ++i)
            EXPECT_LT(arrangement.getSpeaker(i - 1)->compare(arrangement.getSpeaker(i)), 0) << type;
    }
    ASpeakerArrangement surround(ASpeakerArrangement::k51);
    EXPECT_EQ(typesOf(surround), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    // Speakers 1 to 6 fill bits 0 to 5 in both the speaker mask and the channel mask, hence 0x3F
    // twice.
    EXPECT_EQ(surround.getSpeakerMask(), 0x3Fu);
    EXPECT_EQ(surround.getChannelMask(), 0x3Fu);
    EXPECT_EQ(std::u16string(surround.getArrangementName()), u"5.1");
    EXPECT_EQ(std::u16string(ASpeakerArrangement::getArrangementTypeName(9, true)), u"L R Lfe S");
}

TEST(ASpeakerArrangement, ClassificationUsesPositionsOnly)
{
    struct Case { std::vector<int32_t> types; int32_t type; };
    // A single speaker is Mono wherever it stands, as {2} shows. Six generic speakers cover
    // positions 1 to 6 and so count as 5.1. The pair {5, 6} is a standard layout but {6, 2} is
    // not, and neither the empty list nor the eleven speakers fit a type.
    const Case cases[] = {
        {{2}, 0},
        {{-1, -2, -3, -4, -5, -6}, 15},
        {{6, 2}, -1},
        {{5, 6}, 2},
        {{4, 9}, 5},
        {{}, -1},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, -1},
        {{1, 2, 5, 6, 13, 15, 16, 18}, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arrangementOf(c.types).getArrangementType(), c.type);
}

TEST(ASpeakerArrangement, IncludingKeepsOrderAndRefusesDuplicatesButAddingDoesNot)
{
    ASpeakerArrangement arrangement;
    // 0 is refused because 1 is already there, and -2 because 2 is. The undefined speaker goes to
    // the front, so five of the seven remain.
    for (int32_t type : {6, 2, ASpeakerProperty::kUndefinedSpeaker, 4, 1, 0, -2})
        arrangement.includeSpeaker(type);
    EXPECT_EQ(typesOf(arrangement), (std::vector<int32_t>{ASpeakerProperty::kUndefinedSpeaker, 1, 2, 4, 6}));
    arrangement.addSpeaker(1);
    EXPECT_EQ(arrangement.countSpeakers(), 6);
    // The search for 0 finds the speaker of type 1 at index 1, behind the undefined one; the
    // duplicate appended at the end is not reached.
    EXPECT_EQ(arrangement.indexOfSpeaker(0), 1);
    EXPECT_EQ(arrangement.indexOfSpeaker(3), -1);
}

TEST(ASpeakerArrangement, GenericSpeakersSkipTheLfePositionForFive)
{
    ASpeakerArrangement arrangement;
    arrangement.setGenericSpeakers(5);
    // Number 4 is left out, so the positions are 1, 2, 3, 5 and 6, which makes the layout classify
    // as 5.0 (type 14).
    EXPECT_EQ(typesOf(arrangement), (std::vector<int32_t>{-1, -2, -3, -5, -6}));
    EXPECT_EQ(arrangement.getArrangementType(), 14);
    // Each call replaces the earlier speakers instead of adding to them, and a count of 0 leaves
    // the arrangement empty.
    arrangement.setGenericSpeakers(3);
    EXPECT_EQ(typesOf(arrangement), (std::vector<int32_t>{-1, -2, -3}));
    arrangement.setGenericSpeakers(0);
    EXPECT_EQ(arrangement.countSpeakers(), 0);
}

TEST(ASpeakerArrangement, SpeakerMasksBuildNamedOrGenericLayouts)
{
    struct Case { uint64_t mask; std::vector<int32_t> types; };
    // One bit alone gives Mono whichever bit it is. Bit 28 (0x10000000) belongs to no named type,
    // so the three set bits become three generic speakers. 0x80001 names speaker 1 and Mono, which
    // share a position, and only speaker 1 remains. Bits 20 to 23 give types 20 to 23, since the
    // bit of Mono takes number 19.
    const Case cases[] = {
        {0x2, {0}},
        {0x1, {0}},
        {0x80000, {0}},
        {0x10000000 | 0x3, {-1, -2, -3}},
        {0x3F, {1, 2, 3, 4, 5, 6}},
        {0x80001, {1}},
        {0, {}},
        {0xF00000, {20, 21, 22, 23}},
    };
    for (const Case& c : cases) {
        // Starts from stereo so that speakers left over from before the call would show up in the
        // result.
        ASpeakerArrangement arrangement(ASpeakerArrangement::kStereo);
        arrangement.setSpeakerMask(c.mask);
        EXPECT_EQ(typesOf(arrangement), c.types) << std::hex << c.mask;
    }
}

TEST(ASpeakerArrangement, ChannelMasksFollowTheWaveFileBits)
{
    ASpeakerArrangement arrangement;
    // 0x10F is bits 0 to 3 plus bit 8; bit 8 stands for speaker 9, the rear centre, and not for a
    // speaker 5.
    arrangement.setChannelMask(0x10F);
    EXPECT_EQ(typesOf(arrangement), (std::vector<int32_t>{1, 2, 3, 4, 9}));
    EXPECT_EQ(arrangement.getArrangementType(), 12);
    // A rear speaker 5 without 6, or 6 without 5, is written as the rear centre bit 0x100, so
    // reading that mask back gives speaker 9 instead.
    EXPECT_EQ(arrangementOf({1, 2, 3, 4, 5}).getChannelMask(), 0x10Fu);
    EXPECT_EQ(arrangementOf({1, 2, 3, 4, 6}).getChannelMask(), 0x10Fu);
    EXPECT_EQ(arrangementOf({0}).getChannelMask(), 0x1u);
    EXPECT_EQ(arrangementOf({0, 2}).getChannelMask(), 0x3u);
    // Three generic speakers take the three lowest bits, 1 + 2 + 4 = 7, while named speakers
    // without a wave-file bit, such as 20 and 21, add nothing.
    EXPECT_EQ(arrangementOf({-1, -2, -3}).getChannelMask(), 0x7u);
    EXPECT_EQ(arrangementOf({20, 21}).getChannelMask(), 0u);
    // One bit alone gives Mono here as well, although bit 1 is the right speaker. In the next mask
    // the top bit matches no speaker and is dropped without turning the layout generic.
    arrangement.setChannelMask(0x2);
    EXPECT_EQ(typesOf(arrangement), (std::vector<int32_t>{0}));
    arrangement.setChannelMask(0x80000000u | 0x3u);
    EXPECT_EQ(typesOf(arrangement), (std::vector<int32_t>{1, 2}));
}

TEST(ASpeakerArrangement, SameSpeakersIgnoresOrderAndMonoEqualsLeft)
{
    EXPECT_TRUE(arrangementOf({1, 2}).hasSameSpeakers(arrangementOf({2, 1})));
    // Mono and left share position 1, so these one-speaker layouts count as the same.
    EXPECT_TRUE(arrangementOf({0}).hasSameSpeakers(arrangementOf({1})));
    EXPECT_FALSE(arrangementOf({1, 2}).hasSameSpeakers(arrangementOf({1, 2, 3})));
    EXPECT_TRUE(arrangementOf({1, 2}).differsFrom(arrangementOf({1, 3})));
}

TEST(ASpeakerArrangement, SetOperationsGiveOrderedResultsEvenIntoAnOperand)
{
    const ASpeakerArrangement surround(ASpeakerArrangement::k51);
    const ASpeakerArrangement other = arrangementOf({9, 0, 3});
    // The result starts as a filled layout, so each operation also has to discard the old
    // contents.
    ASpeakerArrangement result(ASpeakerArrangement::kBFormat);
    surround.subtract(other, result);
    // The 0 in the other arrangement takes away speaker 1, since both have position 1; the 9 has
    // no partner and changes nothing.
    EXPECT_EQ(typesOf(result), (std::vector<int32_t>{2, 4, 5, 6}));
    surround.intersect(other, result);
    // For equal speakers the type comes from the arrangement the call is made on: intersecting
    // keeps 1 from the surround layout, while the union called on the other one keeps its 0.
    EXPECT_EQ(typesOf(result), (std::vector<int32_t>{1, 3}));
    other.unite(surround, result);
    EXPECT_EQ(typesOf(result), (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 9}));

    ASpeakerArrangement self = arrangementOf({6, 1});
    // The result is also the left operand here, so both inputs must be read before the result is
    // emptied.
    self.unite(arrangementOf({2}), self);
    EXPECT_EQ(typesOf(self), (std::vector<int32_t>{1, 2, 6}));
}

TEST(ASpeakerArrangement, MovingAndRemovingFollowTheirRules)
{
    ASpeakerArrangement arrangement(ASpeakerArrangement::k50);
    // Index 3 of 5.0 is speaker 5. The pointer is kept to prove that moving shifts the object
    // itself and does not make a new speaker of the same type.
    ASpeakerProperty* moved = arrangement.getSpeaker(3);
    arrangement.moveSpeaker(5, 0);
    EXPECT_EQ(typesOf(arrangement), (std::vector<int32_t>{5, 1, 2, 3, 6}));
    EXPECT_EQ(arrangement.getSpeaker(0), moved);
    arrangement.moveSpeaker(5, 4);
    EXPECT_EQ(typesOf(arrangement), (std::vector<int32_t>{1, 2, 3, 6, 5}));
    // With five speakers the last valid index is 4, so a move to 5 does nothing, and neither does
    // moving speaker 9, which is missing.
    arrangement.moveSpeaker(5, 5);
    arrangement.moveSpeaker(9, 0);
    EXPECT_EQ(typesOf(arrangement), (std::vector<int32_t>{1, 2, 3, 6, 5}));
    arrangement.sortSpeakers();
    EXPECT_EQ(typesOf(arrangement), (std::vector<int32_t>{1, 2, 3, 5, 6}));
    // Asking for Mono removes speaker 1, the first one with the same position.
    arrangement.removeSpeaker(0);
    EXPECT_EQ(typesOf(arrangement), (std::vector<int32_t>{2, 3, 5, 6}));
    arrangement.removeSpeakerAt(7);
    EXPECT_EQ(arrangement.countSpeakers(), 4);
    // The index equal to the count is already out of range and gives null, as does a negative one.
    EXPECT_EQ(arrangement.getSpeaker(4), nullptr);
    EXPECT_EQ(arrangement.getSpeaker(-1), nullptr);
}

TEST(ASpeakerArrangement, AnnouncesAsEachOperationSays)
{
    CountingArrangement arrangement;
    CountingArrangement& counter = arrangement;
    arrangement.setArrangementType(ASpeakerArrangement::kStereo);
    EXPECT_EQ(counter.changes, 1);
    // Removing by type sends nothing, so the count stays at 1, whereas removing by index announces
    // even though index 9 does not exist.
    arrangement.removeSpeaker(1);
    EXPECT_EQ(counter.changes, 1);
    arrangement.removeSpeakerAt(9);
    EXPECT_EQ(counter.changes, 2);
    // Only speaker 2 is left by now, so source and target already have the same speakers and
    // nothing is copied; the announcement comes all the same.
    arrangement.assign(arrangementOf({2}));
    EXPECT_EQ(counter.changes, 3);
    arrangement.setSpeakerMask(0x3);
    EXPECT_EQ(counter.changes, 4);
    // 29 names no layout: the arrangement is emptied without an announcement, and the count stays
    // at 4.
    arrangement.setArrangementType(29);
    EXPECT_EQ(counter.changes, 4);
}

// A listener sees a whole change once, with every speaker already in place.
class WatchingArrangement : public ASpeakerArrangement
{
public:
    // Takes a snapshot during the announcement, so a message sent before all speakers are in place
    // would be caught with a partial list.
    void updateDone(int32_t message) override
    {
        if (message == kMsgChanged)
            seen.push_back(typesOf(*this));
    }
    std::vector<std::vector<int32_t>> seen;
};

TEST(ASpeakerArrangement, AWholeChangeAnnouncesOnceWithItsResult)
{
    // Given out of order on purpose: the set operations below must return their speakers sorted.
    const ASpeakerArrangement front = arrangementOf({3, 1, 2});
    const ASpeakerArrangement surround(ASpeakerArrangement::k51);
    struct Case
    {
        const char* name;
        void (*change)(ASpeakerArrangement& target, const ASpeakerArrangement& a, const ASpeakerArrangement& b);
        std::vector<int32_t> result;
    };
    // Lambdas without captures convert to the plain function pointer in Case, so whatever they
    // work on has to come in through the parameters.
    const Case cases[] = {
        {"type", [](ASpeakerArrangement& t, const ASpeakerArrangement&, const ASpeakerArrangement&) { t.setArrangementType(15); },
         {1, 2, 3, 4, 5, 6}},
        {"generic", [](ASpeakerArrangement& t, const ASpeakerArrangement&, const ASpeakerArrangement&) { t.setGenericSpeakers(5); },
         {-1, -2, -3, -5, -6}},
        {"no generic", [](ASpeakerArrangement& t, const ASpeakerArrangement&, const ASpeakerArrangement&) { t.setGenericSpeakers(0); },
         {}},
        {"speaker mask", [](ASpeakerArrangement& t, const ASpeakerArrangement&, const ASpeakerArrangement&) { t.setSpeakerMask(0x3F); },
         {1, 2, 3, 4, 5, 6}},
        {"unknown mask bit", [](ASpeakerArrangement& t, const ASpeakerArrangement&, const ASpeakerArrangement&) {
             t.setSpeakerMask(0x10000003);
         },
         {-1, -2, -3}},
        {"channel mask", [](ASpeakerArrangement& t, const ASpeakerArrangement&, const ASpeakerArrangement&) { t.setChannelMask(0x10F); },
         {1, 2, 3, 4, 9}},
        {"unite", [](ASpeakerArrangement& t, const ASpeakerArrangement& a, const ASpeakerArrangement& b) { a.unite(b, t); },
         {1, 2, 3, 4, 5, 6}},
        {"intersect", [](ASpeakerArrangement& t, const ASpeakerArrangement& a, const ASpeakerArrangement& b) { b.intersect(a, t); },
         {1, 2, 3}},
        {"subtract", [](ASpeakerArrangement& t, const ASpeakerArrangement& a, const ASpeakerArrangement& b) { b.subtract(a, t); },
         {4, 5, 6}},
    };
    for (const Case& c : cases) {
        WatchingArrangement target;
        // Speaker -9 appears in none of the expected results, so it would reveal old contents.
        // Adding it announces too, which is why the recorded list is cleared before the change.
        target.addSpeaker(-9);
        target.seen.clear();
        c.change(target, front, surround);
        // Stops the test when the number of announcements is wrong, because the next line reads
        // element 0.
        ASSERT_EQ(target.seen.size(), 1u) << c.name;
        EXPECT_EQ(target.seen[0], c.result) << c.name;
    }
}

TEST(ASpeakerArrangement, AnEmptyArrangementAllocatesNothing)
{
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        // Covers the three ways to an empty arrangement: the default, a copy of an empty one and
        // the explicit kEmpty. Their destructors also run inside the guard's scope.
        const ASpeakerArrangement empty;
        const ASpeakerArrangement copy(empty);
        const ASpeakerArrangement none(ASpeakerArrangement::kEmpty);
        EXPECT_EQ(empty.countSpeakers() + copy.countSpeakers() + none.countSpeakers(), 0);
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    // An arrangement that began without a block must still accept its first speaker and then an
    // ordered insertion.
    ASpeakerArrangement grown;
    grown.addSpeaker(1);
    grown.includeSpeaker(2);
    EXPECT_EQ(typesOf(grown), (std::vector<int32_t>{1, 2}));
}

TEST(ASpeakerArrangement, AssignAndCopiesKeepTheSourceOrder)
{
    const ASpeakerArrangement source = arrangementOf({6, 1, 6});
    ASpeakerArrangement target(ASpeakerArrangement::k51);
    target.assign(source);
    EXPECT_EQ(typesOf(target), (std::vector<int32_t>{6, 1, 6}));
    auto* copy = static_cast<ASpeakerArrangement*>(source.clone());
    EXPECT_EQ(typesOf(*copy), (std::vector<int32_t>{6, 1, 6}));
    // A clone has speaker objects of its own, so changing one layout cannot alter the other.
    EXPECT_NE(copy->getSpeaker(0), source.getSpeaker(0));
    copy->release();
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    ASpeakerProperty* kept = stereo.getSpeaker(0);
    // The source has the same speakers in another order, so assign copies nothing: the old object
    // stays at index 0 and the order remains 1, 2.
    stereo.assign(arrangementOf({2, 1}));
    EXPECT_EQ(stereo.getSpeaker(0), kept);
}

TEST(ASpeakerArrangement, BinaryFormRoundTripsAndRefusesDamagedCounts)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    const ASpeakerArrangement source = arrangementOf({3, 1, 3, -4});
    {
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(source.writeBinary(writer));
    }
    // Four bytes for the count and four for each of the four speakers make 20.
    EXPECT_EQ(stream->tell(), 20);
    stream->rewind();
    // Filled beforehand, so the comparison below also proves that reading replaces the old
    // speakers.
    ASpeakerArrangement read(ASpeakerArrangement::k51);
    {
        CmObjectArchive reader(*stream, false);
        EXPECT_TRUE(read.readBinary(reader));
    }
    EXPECT_EQ(typesOf(read), (std::vector<int32_t>{3, 1, 3, -4}));

    struct Case { std::vector<int32_t> words; };
    // A negative count, a count of 3 followed by only two types, and an empty stream that lacks
    // even the count. In the second case the two speakers already read may stay, hence the limit
    // of 2 below.
    const Case damaged[] = {{{-1}}, {{3, 1, 2}}, {{}}};
    for (const Case& c : damaged) {
        auto bad = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        for (int32_t word : c.words)
            bad->writeRaw(&word, 4);
        bad->rewind();
        CmObjectArchive reader(*bad, false);
        ASpeakerArrangement target(ASpeakerArrangement::kStereo);
        EXPECT_FALSE(target.readBinary(reader));
        EXPECT_LE(target.countSpeakers(), 2);
    }
}

TEST(ASpeakerArrangement, AttributeFormKeepsDuplicatesAndEmptyStoresNothing)
{
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
    // Adding under the same name three times builds a list, and restore takes it over in that
    // order with the repeated 1.
    for (int32_t type : {1, 2, 1})
        attributes->addInt("Type", type);
    ASpeakerArrangement restored(ASpeakerArrangement::k51);
    EXPECT_TRUE(restored.restore(*attributes));
    EXPECT_EQ(typesOf(restored), (std::vector<int32_t>{1, 2, 1}));

    auto stored = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_TRUE(ASpeakerArrangement(ASpeakerArrangement::k50).store(*stored));
    EXPECT_EQ(stored->getListCount("Type"), 5);
    ASpeakerArrangement back;
    back.restore(*stored);
    EXPECT_EQ(typesOf(back), (std::vector<int32_t>{1, 2, 3, 5, 6}));

    auto empty = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_TRUE(ASpeakerArrangement().store(*empty));
    EXPECT_EQ(empty->getListCount("Type"), 0);
    // A missing list means an empty arrangement, so restoring from it removes the five speakers
    // read before.
    back.restore(*empty);
    EXPECT_EQ(back.countSpeakers(), 0);
}

TEST(ASpeakerArrangement, ClassRegistryCreatesEmptyArrangementsAndMonoSpeakers)
{
    auto arrangement = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("ASpeakerArrangement"));
    ASSERT_TRUE(arrangement);
    // The registry supplies no arguments, so the defaults of the constructors apply: an empty
    // arrangement, which classifies as -1, and a Mono speaker of type 0.
    EXPECT_EQ(static_cast<ASpeakerArrangement*>(toCmObject(arrangement.get()))->getArrangementType(), -1);
    auto speaker = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("ASpeakerProperty"));
    ASSERT_TRUE(speaker);
    EXPECT_EQ(static_cast<ASpeakerProperty*>(toCmObject(speaker.get()))->getType(), 0);
}

std::vector<std::u16string> titlesOf(const UMenu& menu)
{
    std::vector<std::u16string> titles;
    for (int32_t i = 0; i < menu.countItems(); ++i) {
        UMenuItem* item = menu.getItem(i);
        // Separators become "-" so that their places can be checked in the same list as the
        // titles.
        titles.push_back(item->isSeparator() ? u"-" : std::u16string(item->getTitle().text16()));
    }
    return titles;
}

TEST(ASpeakerArrangement, MenuWithAReferenceListsItsProperSubLayouts)
{
    auto menu = IPtr<UMenu>::adopt(new UMenu);
    const ASpeakerArrangement surround(ASpeakerArrangement::k51);
    ASpeakerArrangement::fillArrangementMenu(*menu, &surround);
    // 5.1 itself is missing because only proper sub-layouts are listed, and no separators or
    // submenu appear in this form.
    EXPECT_EQ(titlesOf(*menu), (std::vector<std::u16string>{u"Stereo", u"Stereo (Ls Rs)", u"Stereo (C Lfe)", u"LRC",
                                                            u"LRC+Lfe", u"Quadro", u"Quadro+Lfe", u"5.0"}));
    // The tag is the arrangement type and not the place in the menu: LRC stands at index 3 but
    // carries type 6.
    EXPECT_EQ(static_cast<UCommandMenuItem*>(menu->getItem(3))->getTag(), 6);
}

TEST(ASpeakerArrangement, MenuBoundsSkipLeadingEntriesAndDropATrailingSeparator)
{
    auto menu = IPtr<UMenu>::adopt(new UMenu);
    ASpeakerArrangement::fillArrangementMenu(*menu, nullptr, 10, 15);
    ASSERT_EQ(menu->countItems(), 6);
    // Of types 10 to 15 the main list shows 10, 14 and 15 and the submenu holds 11, 12 and 13.
    // Mono and Stereo fall below the bound, and the separator that follows them goes too, so the
    // menu does not begin with a line.
    EXPECT_EQ(titlesOf(*menu), (std::vector<std::u16string>{u"LRCS", u"-", u"5.0", u"5.1", u"-", u"More..."}));
    UMenu* more = menu->getItem(5)->getSubmenu();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(titlesOf(*more), (std::vector<std::u16string>{u"Quadro", u"LRCS+Lfe", u"Quadro+Lfe"}));

    auto full = IPtr<UMenu>::adopt(new UMenu);
    ASpeakerArrangement::fillArrangementMenu(*full, nullptr);
    EXPECT_EQ(titlesOf(*full), (std::vector<std::u16string>{u"Mono", u"Stereo", u"-", u"LRCS", u"-", u"5.0", u"5.1",
                                                            u"-", u"More..."}));
    // Index 8 is the last of the nine entries, the "More..." item; without bounds its submenu
    // holds everything beyond the short main list.
    EXPECT_EQ(full->getItem(8)->getSubmenu()->countItems(), 25);

    auto small = IPtr<UMenu>::adopt(new UMenu);
    // With an upper bound of 1 nothing follows Stereo, so both the separator after it and the
    // submenu are left out.
    ASpeakerArrangement::fillArrangementMenu(*small, nullptr, -1, 1);
    EXPECT_EQ(titlesOf(*small), (std::vector<std::u16string>{u"Mono", u"Stereo"}));
}

} // namespace
} // namespace vorn
