// Tests of the plug-in streams: defaults without a format, the mode's writing bits, forwarded
// access and its close code, refusal to be stored, and the creator reached by its identifier.
#include "audio/streams/apluginaudiostream.h"

#include "audiofile/audioaccessor.h"
#include "base/classfactory.h"
#include "collect/fattributes.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Plays a ramp in which each sample equals its frame position, so a test can tell from the samples
// whether a position was passed on. The reference methods forward to FObject, so that one count
// serves both bases.
class Access : public FObject, public IPluginStreamAccess
{
public:
    explicit Access(tresult closeCode) : closeCode_(closeCode) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    int32_t read(int32_t frames, void* buffer) override
    {
        // Samples are 16-bit and mono, matching the defaults a stream reports for a source without
        // a format.
        auto* out = static_cast<int16_t*>(buffer);
        for (int32_t i = 0; i < frames; ++i)
            out[i] = int16_t(position_ + i);
        position_ += frames;
        return frames;
    }
    int32_t write(int32_t frames, const void*) override { return frames; }
    int64_t setPosition(int64_t frame) override { return position_ = frame; }
    int64_t getPosition() override { return position_; }
    // The code comes from the test; 0 stands for success and the tests use 5 as a failure.
    tresult close() override { return closeCode_; }

private:
    tresult closeCode_;
    int64_t position_ = 0;
};

// Notes whether each open asked for writing, and can be told to refuse or to hand out accesses
// whose close fails.
class Source : public FObject, public IPluginStreamSource
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // The stream source interface is tried first and the rest is left to FObject. A null obj
        // skips the first step.
        if (obj && answerInterface<IPluginStreamSource>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    IPluginStreamAccess* openAccess(bool writing) override
    {
        // Noted before the refusal is looked at, so a refused open is recorded too.
        asked.push_back(writing);
        return refuse ? nullptr : new Access(closeCode);
    }
    std::vector<bool> asked;
    bool refuse = false;
    tresult closeCode = 0;
};

TEST(APluginAudioStream, AnObjectWithoutAFormatGivesTheDefaults)
{
    // No release follows, as the stream takes over this reference.
    auto* source = new Source;
    auto stream = IPtr<APluginAudioStream>::adopt(new APluginAudioStream(source));
    EXPECT_EQ(stream->getChannelCount(), 1);
    EXPECT_EQ(stream->getSampleSize(), 16);
    EXPECT_EQ(stream->getSampleFormat(), kSampleSigned);
    EXPECT_EQ(stream->getSampleRate(), 1.0f);
    // One channel of 16 bits makes 2 bytes.
    EXPECT_EQ(stream->getFrameSize(), 2);
    EXPECT_EQ(stream->getFrameCount(), 0);
}

TEST(APluginAudioStream, ModesAskForReadingOrWritingAndAccessForwards)
{
    auto* source = new Source;
    // The test's own reference, since it goes on changing and reading the source after the stream
    // has taken the first one. It is given back near the end.
    source->addRef();
    auto stream = IPtr<APluginAudioStream>::adopt(new APluginAudioStream(source));
    // 15 and 5 share the bits 1 and 4, so the different answers must come from the bits 2 or 8,
    // which 15 alone has.
    AudioAccessStream* writing = stream->openAccess(15);
    AudioAccessStream* reading = stream->openAccess(5);
    ASSERT_NE(writing, nullptr);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(source->asked, (std::vector<bool>{true, false}));
    EXPECT_EQ(reading->setPosition(7), 7);
    int16_t frames[3];
    EXPECT_EQ(reading->read(3, frames), 3);
    // The read started at 7, so the three samples are 7, 8 and 9, and the position ends at 10.
    EXPECT_EQ(frames[2], 9);
    EXPECT_EQ(reading->getPosition(), 10);
    EXPECT_TRUE(reading->close());
    reading->dispose();
    writing->dispose();
    // Accesses copy the code when they are made, so this affects the opens that follow.
    source->closeCode = 5;
    AudioAccessStream* failing = stream->openAccess(1);
    ASSERT_NE(failing, nullptr);
    EXPECT_FALSE(failing->close());
    failing->dispose();
    source->refuse = true;
    // A refusal by the source comes through as null, not as a stream object that fails later.
    EXPECT_EQ(stream->openAccess(1), nullptr);
    EXPECT_EQ(stream->openWriteAccess(2), nullptr);
    source->release();
    // A stream without a source can be made, but it cannot be opened.
    auto empty = IPtr<APluginAudioStream>::adopt(new APluginAudioStream);
    EXPECT_EQ(empty->openAccess(1), nullptr);
}

TEST(APluginAudioStream, CannotBeStored)
{
    auto stream = IPtr<APluginAudioStream>::adopt(new APluginAudioStream(new Source));
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_FALSE(stream->store(*attributes));
    EXPECT_FALSE(stream->restore(*attributes));
    // Cloning works even though storing is refused; the copy reports the default rate.
    auto copy = IPtr<APluginAudioStream>::adopt(static_cast<APluginAudioStream*>(stream->clone()));
    EXPECT_EQ(copy->getSampleRate(), 1.0f);
}

TEST(APluginAudioStream, TheCreatorComesByItsIdentifierAndAnswersAnAccessor)
{
    FUnknown* made = ClassFactory::instance()->createInstance(IPlugAudioStreamCreator::iid().data());
    ASSERT_NE(made, nullptr);
    auto* creator = static_cast<IPlugAudioStreamCreator*>(made);
    auto* source = new Source;
    // One reference is for createAccessor to take over, the other keeps the source alive for the
    // checks below.
    source->addRef();
    IAudioStreamAccessor* accessor = creator->createAccessor(source);
    ASSERT_NE(accessor, nullptr);
    // The accessor opens the source for writing, yet the read below goes through it as well.
    EXPECT_EQ(source->asked, (std::vector<bool>{true}));
    int16_t frames[2];
    EXPECT_EQ(accessor->read(2, frames), 2);
    EXPECT_EQ(frames[1], 1);
    accessor->release();
    creator->release();
    source->refuse = true;
    auto stream = IPtr<APluginAudioStream>::adopt(new APluginAudioStream);
    // The refused call uses up a reference as well, so one is added for it and the test releases
    // its own afterwards.
    source->addRef();
    EXPECT_EQ(stream->createAccessor(source), nullptr);
    source->release();
    auto named = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("APluginAudioStream"));
    EXPECT_TRUE(named);
}

TEST(APluginAudioStream, TheAdapterMakesAStreamOnlyOverAStreamSource)
{
    auto source = IPtr<Source>::adopt(new Source());
    // The cast picks the base through which the object is handed over; adapt finds the stream
    // source from there.
    auto made = IPtr<CmObject>::adopt(APluginAudioStream::adapt(static_cast<IPluginStreamSource*>(source.get())));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_TRUE(made->isA("APluginAudioStream"));
    auto* stream = static_cast<APluginAudioStream*>(made.get());
    AudioAccessStream* access = stream->openAccess(0);
    ASSERT_NE(access, nullptr);
    // Mode 0 counts as reading.
    EXPECT_EQ(source->asked, std::vector<bool>{false});
    access->close();
    access->dispose();
    // The stream holds one reference of its own, given back when it goes.
    EXPECT_EQ(source->getRefCount(), 2);
    made = nullptr;
    EXPECT_EQ(source->getRefCount(), 1);

    // A plain object does not answer for the stream source interface, so adapt gives null, as it
    // does for a null pointer.
    auto other = IPtr<FObject>::adopt(new FObject());
    EXPECT_EQ(APluginAudioStream::adapt(other.get()), nullptr);
    EXPECT_EQ(APluginAudioStream::adapt(nullptr), nullptr);
}

} // namespace
} // namespace vorn
