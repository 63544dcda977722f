// Tests of VstOperator: two-sided connections, bus changes that keep connections, buffer tables,
// buffer assignment in place and from the pool, activity flags and the time offset.
#include "vstprocessor/vstoperator.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstprocessroot.h"

#include "base/classfactory.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Checks VstOperator by comparing buffer pointers, peers and activity bytes; no audio is processed
// here. A fixture allocates the shared silence and scratch buffers and builds stereo operators,
// which the tests connect to each other or bind to local arrays. The usual order is arrangements
// first, then connections, setSlotCount() for the tables, setCurrentSlot(), and prepareBuffers()
// on the producer before its consumer, because a bus change empties the tables and
// prepareBuffers() fills just the current slot. Further tests read stored operator records through
// CmObjectArchive and check the next free speaker type of an arrangement.
constexpr int32_t kL = 1;
constexpr int32_t kR = 2;
// Serves two purposes in the checks: the peer speaker type of a connection without a peer, and the
// answer of addInputChannel() for a missing bus.
constexpr int32_t kNone = ASpeakerProperty::kUndefinedSpeaker;

// An operator that offers its own input buffers and reports its outputs silent.
class OfferingOperator : public VstOperator
{
public:
    // Bus and speaker are ignored, so every input channel would be offered the same array; the
    // test that uses this type connects one channel only.
    float* getInputBuffer(int32_t bus, int32_t speaker) override { return own; }
    bool isOutputActive(int32_t bus, int32_t speaker) override { return false; }

    // 64 floats, the block size that stereo() sets, so a producer may write a whole block straight
    // into it.
    float own[64] = {};
};

class VstOperatorTest : public ::testing::Test
{
protected:
    // The 64 frames match the block size in stereo(). A failed assertion here makes gtest skip the
    // test body, so no test runs without the shared buffers.
    void SetUp() override { ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(64)); }
    // Runs before the fixture's members are destroyed: the operators in ops_ outlive the shared
    // buffers, and their destruction must not need them.
    void TearDown() override { VstProcessRoot::releaseSharedBuffers(); }

    // Returns a plain pointer while ops_ holds the reference, so the caller must not release it.
    // Both sides get bus 0 with speakers kL and kR; there are no slot tables until a test calls
    // setSlotCount().
    template <class T = VstOperator>
    T* stereo()
    {
        auto* op = new T();
        ASpeakerArrangement arrangement(ASpeakerArrangement::kStereo);
        op->setInputArrangement(0, &arrangement);
        op->setOutputArrangement(0, &arrangement);
        op->setBlockSize(64, 32);
        op->setSampleRate(48000.0);
        ops_.push_back(IPtr<VstOperator>::adopt(op));
        return op;
    }

    std::vector<IPtr<VstOperator>> ops_;
};

TEST_F(VstOperatorTest, NewOperatorHasOneEmptyBusEachSide)
{
    auto op = IPtr<VstOperator>::adopt(new VstOperator());
    EXPECT_EQ(op->countInputBusses(), 1);
    EXPECT_EQ(op->countOutputBusses(), 1);
    EXPECT_EQ(op->getInputChannels(), 0);
    EXPECT_EQ(op->getOutputArrangement(0)->countSpeakers(), 0);
    // Even without a channel to ask for, the answer is the silence buffer and not null, whereas a
    // missing bus on the next line does answer null.
    EXPECT_EQ(op->getOutputBuffer(0, kNone), VstProcessRoot::getSilenceBuffer());
    EXPECT_EQ(op->getInputArrangement(1), nullptr);
    EXPECT_STREQ(op->getMetaClass()->base->className, "VstProcessNode");
}

// A derived type's first fields may lie inside the base's size, in the padding after the
// aligned first busses: a range of the derived fields that starts where the base's fields end
// holds them, one that starts at the base's size would miss them.
TEST_F(VstOperatorTest, ADerivedTypesFieldsStartWhereTheBasesFieldsEnd)
{
    auto op = IPtr<OfferingOperator>::adopt(new OfferingOperator());
    // Both addresses are taken as bytes, which makes the distance comparable with baseFieldsEnd()
    // and sizeof. The checks together demand 0 < baseFieldsEnd() <= ownAt < sizeof(VstOperator);
    // the last part holds only where the ABI lets derived fields use the base's tail padding.
    const auto ownAt =
        static_cast<size_t>(reinterpret_cast<const char*>(op->own) - reinterpret_cast<const char*>(op.get()));
    EXPECT_GT(op->baseFieldsEnd(), 0u);
    EXPECT_LE(op->baseFieldsEnd(), ownAt);
    EXPECT_LT(ownAt, sizeof(VstOperator)) << "the derived field lies in the base's padding";
}

TEST_F(VstOperatorTest, ConnectionNamesEachSideAndMovesCleanly)
{
    VstOperator* a = stereo();
    VstOperator* b = stereo();
    VstOperator* c = stereo();
    ASSERT_TRUE(b->connectInput(a, 0, kL, 0, kL));
    EXPECT_EQ(a->getOutputConnection(0, kL)->getPeer(), b);
    EXPECT_EQ(a->getOutputConnection(0, kL)->getPeerSpeakerType(), kL);
    EXPECT_EQ(b->getInputConnection(0, kL)->getPeer(), a);
    // Making the same connection again succeeds and leaves it as it was; a repeat is not an error.
    EXPECT_TRUE(b->connectInput(a, 0, kL, 0, kL));
    EXPECT_EQ(b->getInputConnection(0, kL)->getPeer(), a);

    // An input has one source, so connecting c replaces a. The side held by a must be cleared too,
    // or a would go on naming b as its consumer.
    ASSERT_TRUE(b->connectInput(c, 0, kL, 0, kL));
    EXPECT_EQ(a->getOutputConnection(0, kL)->getPeer(), nullptr);
    EXPECT_EQ(a->getOutputConnection(0, kL)->getPeerSpeakerType(), kNone);
    EXPECT_EQ(c->getOutputConnection(0, kL)->getPeer(), b);

    b->disconnectInput(0, kL);
    EXPECT_EQ(c->getOutputConnection(0, kL)->getPeer(), nullptr);
    EXPECT_EQ(b->getInputConnection(0, kL)->getPeer(), nullptr);
}

TEST_F(VstOperatorTest, ConnectionToAMissingBusOrSpeakerChangesNothing)
{
    VstOperator* a = stereo();
    VstOperator* b = stereo();
    // Each call has one thing wrong: speaker 3, bus 1, speaker 5, then no operator, while a stereo
    // operator has only speakers 1 and 2 on bus 0. The checks after them look at both sides, so
    // half a connection would show.
    EXPECT_FALSE(b->connectInput(a, 0, 3, 0, kL));
    EXPECT_FALSE(b->connectInput(a, 1, kL, 0, kL));
    EXPECT_FALSE(b->connectInput(a, 0, kL, 0, 5));
    EXPECT_FALSE(b->connectInput(nullptr, 0, kL, 0, kL));
    EXPECT_EQ(b->getInputConnection(0, kL)->getPeer(), nullptr);
    EXPECT_EQ(a->getOutputConnection(0, kL)->getPeer(), nullptr);
}

TEST_F(VstOperatorTest, ReleasedOperatorLeavesNoPeerNamingIt)
{
    VstOperator* a = stereo();
    VstOperator* c = stereo();
    {
        auto b = IPtr<VstOperator>::adopt(stereo());
        // stereo() has already put this operator into ops_, and b adopts the same single
        // reference. Detaching the fixture's entry leaves b as the only owner, so the operator is
        // destroyed at the end of the block and is not released twice.
        ops_.back().detach();
        b->connectInput(a, 0, kL, 0, kL);
        b->connectOutput(c, 0, kR, 0, kR);
    }
    EXPECT_EQ(a->getOutputConnection(0, kL)->getPeer(), nullptr);
    EXPECT_EQ(c->getInputConnection(0, kR)->getPeer(), nullptr);
}

TEST_F(VstOperatorTest, ReleasedCopyLeavesTheOriginalsConnections)
{
    VstOperator* a = stereo();
    VstOperator* b = stereo();
    b->connectInput(a, 0, kL, 0, kL);
    {
        // The copy's input names a, but a's output has to go on naming b. If the copy's
        // destruction cleared a's side without regard to whom it names, it would cut the
        // original's connection.
        auto copy = IPtr<VstOperator>::adopt(static_cast<VstOperator*>(b->clone()));
        EXPECT_EQ(copy->getInputConnection(0, kL)->getPeer(), a);
        EXPECT_EQ(copy->getInputChannels(), 2);
    }
    EXPECT_EQ(a->getOutputConnection(0, kL)->getPeer(), b);
    EXPECT_EQ(b->getInputConnection(0, kL)->getPeer(), a);
}

TEST_F(VstOperatorTest, AddedChannelKeepsTheConnections)
{
    VstOperator* a = stereo();
    VstOperator* b = stereo();
    b->connectInput(a, 0, kL, 0, kL);
    b->connectInput(a, 0, kR, 0, kR);
    // The answer is the new channel's speaker type, not its index: stereo uses 1 and 2, so the
    // smallest free type is 3, which then serves as the key for getInputConnection().
    int32_t added = b->addInputChannel(0);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(b->getInputChannels(), 3);
    EXPECT_EQ(b->getInputConnection(0, kL)->getPeer(), a);
    EXPECT_EQ(b->getInputConnection(0, kR)->getPeer(), a);
    EXPECT_EQ(b->getInputConnection(0, added)->getPeer(), nullptr);
    EXPECT_EQ(a->getOutputConnection(0, kR)->getPeer(), b);
    EXPECT_EQ(b->addInputChannel(4), kNone);
}

TEST_F(VstOperatorTest, InPlaceChannelsWorkOnTheirInputAndUnconnectedOnesGetPoolBuffers)
{
    VstOperator* a = stereo();
    VstOperator* b = stereo();
    b->connectInput(a, 0, kL, 0, kL);
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    for (VstOperator* op : {a, b}) {
        // With two slots and slot 1 selected, prepareBuffers() fills slot 1 alone; the last check
        // goes back to slot 0 and finds its input still on silence.
        op->setSlotCount(2);
        op->setCurrentSlot(1);
    }
    // The producer goes first, since b's left input is expected to be the very buffer that a's
    // left output receives here.
    a->prepareBuffers(pool);
    b->prepareBuffers(pool);

    float* silence = VstProcessRoot::getSilenceBuffer();
    float* const* aOut = a->getOutputs(0);
    ASSERT_NE(aOut, nullptr);
    // The left input of a is unconnected and so reads the shared silence. Working in place there
    // would write over the silence that other operators read, hence a buffer from the pool.
    EXPECT_NE(aOut[0], silence) << "an unconnected input leaves its output a pool buffer";
    EXPECT_NE(aOut[0], VstProcessRoot::getScratchBuffer());
    EXPECT_EQ(b->getInputs(0)[0], aOut[0]);
    EXPECT_EQ(b->getOutputs(0)[0], b->getInputs(0)[0]) << "in place";
    EXPECT_EQ(b->getInputs(0)[1], silence);
    // Activity follows the connection: the left channel is connected and has 1 on both operators,
    // the right one is not and has 0.
    EXPECT_EQ(b->getInputActivity(0)[0], 1);
    EXPECT_EQ(b->getInputActivity(0)[1], 0);
    EXPECT_EQ(a->getOutputActivity(0)[0], 1);
    EXPECT_EQ(a->getOutputActivity(0)[1], 0);

    b->setCurrentSlot(0);
    EXPECT_EQ(b->getInputs(0)[0], silence) << "slot 0 was not prepared";
}

TEST_F(VstOperatorTest, OutputGoesStraightIntoABufferTheConsumerOffers)
{
    VstOperator* a = stereo();
    OfferingOperator* b = stereo<OfferingOperator>();
    VstOperator* c = stereo();
    b->connectInput(a, 0, kL, 0, kL);
    c->connectInput(b, 0, kL, 0, kL);
    // The cast gives all three list elements one type; without it the list's type could not be
    // deduced. Only a and c are prepared below, as b's offered array and its silent output are
    // answered by its overrides.
    for (VstOperator* op : {a, static_cast<VstOperator*>(b), c})
        op->setSlotCount(1);
    a->prepareBuffers(nullptr);
    c->prepareBuffers(nullptr);
    EXPECT_EQ(a->getOutputs(0)[0], b->own);
    EXPECT_EQ(a->getOutputs(0)[1], VstProcessRoot::getScratchBuffer()) << "no pool: scratch";
    EXPECT_EQ(c->getInputActivity(0)[0], 0) << "the producer reports silence";
}

// An output that gets no pool buffer (no pool, or none of the operator's block size) is left on
// the scratch buffer, which every output nobody reads writes too: its consumer reads silence,
// not what another operator wrote there last.
TEST_F(VstOperatorTest, AConsumerOfAnOutputLeftOnTheScratchBufferReadsSilence)
{
    struct Case
    {
        const char* name;
        bool withPool;
        int32_t producerFrames;
    };
    // Both cases leave the producer without a pool buffer: the first passes no pool at 64 frames,
    // the second passes a pool but sets the producer's block size to 0.
    for (const Case c : {Case{"no pool", false, 64}, Case{"no block size", true, 0}}) {
        SCOPED_TRACE(c.name);
        VstOperator* a = stereo();
        VstOperator* b = stereo();
        a->setBlockSize(c.producerFrames, 0);
        ASSERT_TRUE(b->connectInput(a, 0, kL, 0, kL));
        ASSERT_TRUE(b->connectInput(a, 0, kR, 0, kR));
        auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
        for (VstOperator* op : {a, b})
            op->setSlotCount(1);
        a->prepareBuffers(c.withPool ? pool.get() : nullptr);
        b->prepareBuffers(pool);
        float* scratch = VstProcessRoot::getScratchBuffer();
        // A precondition for the rest: unless both outputs are really on scratch, reading silence
        // below would prove nothing.
        ASSERT_EQ(a->getOutputs(0)[0], scratch);
        ASSERT_EQ(a->getOutputs(0)[1], scratch);
        for (int32_t j = 0; j < 2; ++j) {
            EXPECT_EQ(b->getInputs(0)[j], VstProcessRoot::getSilenceBuffer()) << j;
            // The two getters answer differently on purpose: getOutputs() gives the address to
            // write to, here scratch, while getOutputBuffer() gives what a consumer may read, here
            // silence.
            EXPECT_EQ(a->getOutputBuffer(0, j == 0 ? kL : kR), VstProcessRoot::getSilenceBuffer()) << j;
        }
    }
}

TEST_F(VstOperatorTest, SecondBusWithoutAConsumerWritesToScratch)
{
    VstOperator* a = stereo();
    // Setting the bus count drops the stereo arrangement of bus 0. Only bus 1 gets a new one, so
    // bus 0 has no channels and later no table.
    a->setOutputBusCount(2);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    a->setOutputArrangement(1, &mono);
    a->setSlotCount(1);
    a->prepareBuffers(nullptr);
    EXPECT_EQ(a->getOutputs(1)[0], VstProcessRoot::getScratchBuffer());
    EXPECT_EQ(a->getOutputs(0), nullptr) << "bus 0 was cleared by the bus count";
}

TEST_F(VstOperatorTest, SlotCountAllocatesMissingTablesAndSelectsSlotZero)
{
    VstOperator* a = stereo();
    a->setSlotCount(1);
    ASSERT_NE(a->getInputs(0), nullptr);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    a->setInputBusCount(2);
    a->setInputArrangement(1, &mono);
    EXPECT_EQ(a->getInputs(1), nullptr);
    // The count is the same as before, yet the call is needed: it allocates the table that the
    // newly arranged bus 1 lacks and starts its channel on silence.
    a->setSlotCount(1);
    ASSERT_NE(a->getInputs(1), nullptr);
    EXPECT_EQ(a->getInputs(1)[0], VstProcessRoot::getSilenceBuffer());
    EXPECT_EQ(a->getCurrentSlot(), 0);
}

// Bus 0's buffers and activity bytes are kept beside the operator: every change of the slot,
// the tables or the bus must renew them (a stale answer reads freed memory under the sanitizers).
TEST_F(VstOperatorTest, BusZeroAnswersFollowTheSlotTablesAndBusChanges)
{
    VstOperator* a = stereo();
    float first[64] = {};
    float second[64] = {};
    a->setSlotCount(2);
    a->setCurrentSlot(0);
    a->setInputBinding(0, 0, first, 1);
    a->setCurrentSlot(1);
    // Slot 1 gets its own buffer, but the activity byte is shared by the slots: this 0 replaces
    // the 1 written with slot 0, so going back to slot 0 finds the buffer first together with
    // activity 0.
    a->setInputBinding(0, 0, second, 0);
    ASSERT_NE(a->getInputs(0), nullptr);
    EXPECT_EQ(a->getInputs(0)[0], second);
    EXPECT_EQ(a->getInputActivity(0)[0], 0);
    a->setCurrentSlot(0);
    EXPECT_EQ(a->getInputs(0)[0], first);
    EXPECT_EQ(a->getInputActivity(0)[0], 0) << "the activity bytes are the bus's, not the slot's";

    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    a->setInputArrangement(0, &mono);
    EXPECT_EQ(a->getInputs(0), nullptr) << "the bus change emptied the channel lists";
    a->setSlotCount(2);
    ASSERT_NE(a->getInputs(0), nullptr);
    EXPECT_EQ(a->getInputs(0)[0], VstProcessRoot::getSilenceBuffer());
    a->setInputBinding(0, 0, second, 1);
    EXPECT_EQ(a->getInputs(0)[0], second);
    EXPECT_EQ(a->getInputActivity(0)[0], 1);

    auto copy = IPtr<VstOperator>::adopt(static_cast<VstOperator*>(a->clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getInputs(0), nullptr) << "a copy has no tables of its own yet";
    ASSERT_NE(copy->getInputActivity(0), nullptr);
    EXPECT_NE(copy->getInputActivity(0), a->getInputActivity(0));
    // The original's byte is 1 at this point, so a 0 shows that the copy starts with bytes of its
    // own and does not take over the value.
    EXPECT_EQ(copy->getInputActivity(0)[0], 0);

    a->releaseBuffers();
    EXPECT_EQ(a->getInputs(0), nullptr);
    EXPECT_EQ(a->getOutputs(0), nullptr);
    a->setOutputBusCount(2);
    a->setSlotCount(2);
    EXPECT_EQ(a->getOutputs(0), nullptr) << "bus 0 was cleared by the bus count";
    EXPECT_EQ(a->getOutputActivity(5), nullptr);
}

// Only an operator whose outputs are its inputs in every slot works in place: a block may take
// any slot, and one slot writing elsewhere is enough to need the block.
TEST_F(VstOperatorTest, WorksInPlaceOnlyWhenEverySlotsOutputsAreItsInputs)
{
    float buffers[4][64] = {};
    struct Case
    {
        float* slotOneLeftOutput;
        bool inPlace;
    };
    // Inputs use buffers[2 * slot + channel], so slot 1 reads buffers 2 and 3. An output on
    // buffers[2] is its own left input and counts as in place; buffers[3] is the right channel's
    // input and does not.
    for (const Case& c : {Case{buffers[2], true}, Case{buffers[3], false}}) {
        VstOperator* a = stereo();
        EXPECT_FALSE(a->worksInPlace()) << "no tables yet";
        a->setSlotCount(2);
        for (int32_t slot = 0; slot < 2; ++slot) {
            a->setCurrentSlot(slot);
            for (int32_t channel = 0; channel < 2; ++channel) {
                float* input = buffers[2 * slot + channel];
                a->setInputBinding(0, channel, input, 1);
                a->setOutputBinding(0, channel, slot == 1 && channel == 0 ? c.slotOneLeftOutput : input, 1);
            }
        }
        // Slot 0 is in place in both cases, so asking from here makes the second case's false
        // answer depend on slot 1, which is not selected.
        a->setCurrentSlot(0);
        EXPECT_EQ(a->worksInPlace(), c.inPlace);
    }
    VstOperator* narrower = stereo();
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    narrower->setOutputArrangement(0, &mono);
    narrower->setSlotCount(1);
    // The single output does equal the left input; what has to refuse is the right input, which
    // has no output to match.
    narrower->setOutputBinding(0, 0, narrower->getInputs(0)[0], 1);
    EXPECT_FALSE(narrower->worksInPlace()) << "an input without its output";
    VstOperator* empty = ops_.emplace_back(IPtr<VstOperator>::adopt(new VstOperator())).get();
    empty->setSlotCount(1);
    // With no channels there is no mismatch to find, so a plain comparison loop would answer true;
    // the empty operator has to be excluded expressly.
    EXPECT_FALSE(empty->worksInPlace()) << "no channels";
}

// A block reads bus 0's output buffers through getOutputs: every binding shows there at once,
// and each slot answers its own, whether the bus has one, two or more channels.
TEST_F(VstOperatorTest, OutputsAnswerEveryBindingOfEachSlot)
{
    float buffers[2][3][64] = {};
    for (int32_t channels = 1; channels <= 3; ++channels) {
        VstOperator* a = stereo();
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        // stereo() already gives two channels; the mono arrangement reduces them to one and
        // addOutputChannel() raises them to three. Both come before setSlotCount(), as a bus
        // change would empty the tables.
        if (channels == 1)
            a->setOutputArrangement(0, &mono);
        if (channels == 3)
            a->addOutputChannel(0);
        ASSERT_EQ(a->getOutputChannels(), channels);
        a->setSlotCount(2);
        for (int32_t slot = 0; slot < 2; ++slot) {
            a->setCurrentSlot(slot);
            for (int32_t k = 0; k < channels; ++k) {
                a->setOutputBinding(0, k, buffers[slot][k], 1);
                EXPECT_EQ(a->getOutputs(0)[k], buffers[slot][k]) << channels << " channels, slot " << slot;
            }
        }
        // The filling loop ended in slot 1, so this sequence switches slots in both directions
        // without binding anything again; an answer kept from the previous slot would show.
        for (int32_t slot : {0, 1, 0}) {
            a->setCurrentSlot(slot);
            for (int32_t k = 0; k < channels; ++k)
                EXPECT_EQ(a->getOutputs(0)[k], buffers[slot][k]) << channels << " channels, back in slot " << slot;
        }
    }
}

TEST_F(VstOperatorTest, TimeOffsetKeepsItsSamplesAcrossRateChanges)
{
    VstOperator* a = stereo();
    VstOperator* child = stereo();
    a->setSampleRate(44100.0);
    a->addChild(child);
    a->setTimeOffset(441);
    // The samples are what is stored and the seconds follow from the rate: 441 / 44100 = 0.01, and
    // after the change 441 / 88200 = 0.005. A rate of 0 cannot be divided by and answers 0.0.
    EXPECT_DOUBLE_EQ(a->getTimeOffset(), 0.01);
    EXPECT_EQ(child->getTimeOffsetSamples(), 441);
    a->setSampleRate(88200.0);
    EXPECT_DOUBLE_EQ(a->getTimeOffset(), 0.005);
    EXPECT_EQ(a->getTimeOffsetSamples(), 441);
    a->setSampleRate(0.0);
    EXPECT_DOUBLE_EQ(a->getTimeOffset(), 0.0);
}

TEST_F(VstOperatorTest, OwnerUnitAndRootAreFoundAboveTheOperators)
{
    auto root = IPtr<testing::TestRoot>::adopt(new testing::TestRoot());
    auto unit = IPtr<testing::TestUnit>::adopt(new testing::TestUnit("unit"));
    VstOperator* outer = stereo();
    VstOperator* inner = stereo();
    root->addChild(unit);
    unit->addChild(outer);
    outer->addChild(inner);
    EXPECT_EQ(inner->getOwnerUnit(), unit.get());
    EXPECT_EQ(inner->getProcessRoot(), root.get());
    // inner stays a child of outer; cutting the link above outer is enough to lose both the unit
    // and the root, so neither answer may be remembered from the lookup before.
    unit->removeChild(outer);
    EXPECT_EQ(inner->getOwnerUnit(), nullptr);
    EXPECT_EQ(inner->getProcessRoot(), nullptr);
}

TEST_F(VstOperatorTest, BaseRefusesArrangementProposals)
{
    VstOperator* a = stereo();
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    EXPECT_FALSE(a->setBusArrangements({&mono}, {}));
    EXPECT_EQ(a->getInputChannels(), 2);
}

// An object whose record holds what an older operator stored: readBinary hands it to an
// operator, which is to pass over all of it.
class StoredOperatorRecord : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(StoredOperatorRecord, CmObject)

    bool writeBinary(CmStreamContext& archive) const override
    {
        // Three words of four bytes each: the 12 bytes the test expects the operator to pass over.
        for (int32_t word : {11, 22, 33})
            if (!archive.getStreamer().writeInt32(word))
                return false;
        return true;
    }
    bool readBinary(CmStreamContext& archive) override
    {
        // The error is set before the operator reads, so its answer must be false, while the
        // stored bytes must still be consumed in full.
        if (failBefore)
            archive.setError(CmObjectArchive::kBadObject);
        const int64_t start = archive.getStream().tell();
        auto op = IPtr<VstOperator>::adopt(new VstOperator());
        answer = op->readBinary(archive);
        consumed = archive.getStream().tell() - start;
        // Succeeds whatever the operator answered, so the archive still hands back an object; the
        // operator's own answer travels through the static fields.
        return true;
    }

    // Static because the archive creates the object while reading, and the test has no instance to
    // set up beforehand.
    static bool failBefore;
    static bool answer;
    static int64_t consumed;
};

bool StoredOperatorRecord::failBefore = false;
bool StoredOperatorRecord::answer = false;
int64_t StoredOperatorRecord::consumed = 0;
MetaClass StoredOperatorRecord::metaClass(
    "StoredOperatorRecord", [] { return static_cast<FUnknown*>(static_cast<CmObject*>(new StoredOperatorRecord)); },
    nullptr, &CmObject::metaClass);

TEST(VstOperatorBinary, ReadingPassesOverTheWholeStoredRecordAndAnswersTheArchivesState)
{
    for (bool failBefore : {false, true}) {
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        {
            CmObjectArchive writer(*stream, true);
            auto record = IPtr<StoredOperatorRecord>::adopt(new StoredOperatorRecord);
            ASSERT_TRUE(writer.writeObject(record.get()));
        }
        stream->rewind();
        StoredOperatorRecord::failBefore = failBefore;
        // Primed with the opposite of the expected answer, as consumed is with 0, so the test
        // cannot pass if readBinary() is never called.
        StoredOperatorRecord::answer = failBefore;
        StoredOperatorRecord::consumed = 0;
        CmObjectArchive reader(*stream, false);
        auto read = IPtr<CmObject>::adopt(reader.readObject(nullptr));
        EXPECT_NE(read, nullptr);
        EXPECT_EQ(StoredOperatorRecord::consumed, 12) << failBefore;
        EXPECT_EQ(StoredOperatorRecord::answer, !failBefore);
    }
    // Static state outlives the test, so the flag is put back for whatever reads such a record
    // next.
    StoredOperatorRecord::failBefore = false;
}

TEST(VstOperatorBinary, AnOperatorRecordOfAnOlderDocumentReadsAndTheNextRecordFollows)
{
    // An operator record with data this program does not know, then a null record.
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(stream->writeInt32(-1));
    ASSERT_TRUE(stream->writeString8("VstOperator"));
    ASSERT_TRUE(stream->writeInt16(0));
    // The size of the data that follows, matching the ten bytes of the loop. The reader needs it
    // to get past content it does not know and land on the next record.
    ASSERT_TRUE(stream->writeInt32(10));
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_TRUE(stream->writeInt8(int8_t(0x40 + i)));
    ASSERT_TRUE(stream->writeInt32(0));
    stream->rewind();
    CmObjectArchive reader(*stream, false);
    auto read = IPtr<CmObject>::adopt(reader.readObject("VstOperator"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(reader.getResult(), 0);
    EXPECT_EQ(reader.readObject(nullptr), nullptr);
    // A null object alone could also mean a failed read; the result of 0 shows it was the null
    // record, and the position check shows that nothing is left over.
    EXPECT_EQ(reader.getResult(), 0);
    EXPECT_EQ(stream->tell(), stream->getSize());
}

TEST(ASpeakerArrangementFree, NextFreeTypeIsTheSmallestMissingPosition)
{
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    EXPECT_EQ(stereo.getNextFreeSpeakerType(), 3);
    ASpeakerArrangement empty;
    EXPECT_EQ(empty.getNextFreeSpeakerType(), 1);
    ASpeakerArrangement generic;
    generic.setGenericSpeakers(27);
    // 27 generic speakers fill the first 27 positions, so the next is the 28th; generic types are
    // negative, which gives -28.
    EXPECT_EQ(generic.getNextFreeSpeakerType(), -28);
}

} // namespace
} // namespace vorn
