// Tests of the audio file previewer in the media browser's preview container: its registration
// and panels from the default skin, the choice of the previewed file, playback of files written
// by libsndfile through the engine over the null device, the ruler's domain and the waveform it
// draws.
#include "audio/paudiopreviewcontroller.h"

#include "audio/paudioclip.h"
#include "audio/paudioimage.h"
#include "audio/tests/previewtesting.h"
#include "audiofile/audiofile.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/uhostlist.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "media/browser/apctimescaleview.h"
#include "media/browser/ppreviewcontainer.h"
#include "tempobeat/itempotrack.h"
#include "timeedit/ptimescale.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstpreviewaudiochannel.h"
#include "vstmixer/vstpreviewer.h"
#include "vstmixer/vstvolumevalue.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include <chrono>
#include <cmath>
#include <vector>

namespace vorn::QvMedia {
namespace {

using previewtest::rampSample;
using previewtest::TempFolder;
using previewtest::writeWave;

constexpr uint32_t kBackColor = 0x1E2A33;
constexpr uint32_t kWaveColor = 0x7FD0FF;

float loudSample(int64_t frame, int)
{
    return frame % 2 ? 0.9f : -0.9f;
}

constexpr int64_t kWaveFrames = 40000;

// The host of a panel, which counts its drawings: every paint of a part of the panel draws it
// first.
class CountingHost : public UView
{
public:
    CountingHost() : UView(URect(0, 0, 300, 90), ConstString("host")) {}
    bool drawContent(const URect&) override
    {
        ++drawings;
        return true;
    }
    int drawings = 0;
};

class AudioPreviewTest : public controltest::ControlTest, public vorn::testing::NullDeviceMixer
{
protected:
    AudioPreviewTest() : NullDeviceMixer(0) {}

    void SetUp() override
    {
        ControlTest::SetUp();
        skin_.emplace();
        ASSERT_TRUE(skin_->loaded()) << skin_->message();
        PAudioPreviewController::registerPreviewer();
        container_ = new PPreviewContainer;
        audio_ = static_cast<PAudioPreviewController*>(toCmObject(container_->findPreviewer("Audio")));
        ASSERT_NE(audio_, nullptr);
    }
    void TearDown() override
    {
        container_->release();
        skin_.reset();
        ControlTest::TearDown();
    }

    double rate() { return audio_->getPreviewer()->getSampleRate(); }
    // A stereo file of the engine's rate.
    IPtr<AudioFile> makeFile(const std::string& name, int64_t frames,
                             const std::function<float(int64_t, int)>& sample = rampSample)
    {
        EXPECT_TRUE(writeWave(folder_.file(name), 2, int(rate()), frames, sample));
        return IPtr<AudioFile>::adopt(new AudioFile(folder_.path(name)));
    }
    UValueContainer& values() { return *container_->getValues(); }
    // A file of kWaveFrames, silent in its first half and loud in its second, previewed with its
    // ruler shown: the ruler once it draws the loud half and not the silent one (its peaks are
    // computed in the background, the ruler drawn again when they are ready). Call through
    // ASSERT_NO_FATAL_FAILURE.
    void showHalfLoudFile(const std::string& name, IPtr<AudioFile>& file, APCTimeScaleView*& ruler)
    {
        file = makeFile(name, kWaveFrames, [](int64_t f, int c) { return f < kWaveFrames / 2 ? 0.0f : loudSample(f, c); });
        container_->setMedium(static_cast<CmObject*>(file.get()), false);
        ASSERT_NE(showPanel(false), nullptr);
        ruler = audio_->getTimeScaleView();
        ASSERT_NE(ruler, nullptr);
        const int32_t middle = ruler->getHeight() / 3;
        ASSERT_TRUE(vorn::testing::deliverUntil([&] { return pixelAt(ruler, ruler->getWidth() * 3 / 4, middle) == kWaveColor; }));
        ASSERT_EQ(pixelAt(ruler, ruler->getWidth() / 4, middle), kBackColor);
    }
    // The panel built into a host view (host_), shown in the test window.
    UView* showPanel(bool small)
    {
        host_ = new CountingHost;
        UView* panel = audio_->createView(URect(0, 0, 300, 90), small, 1);
        EXPECT_NE(panel, nullptr);
        if (panel)
            host_->addView(panel);
        show(host_);
        return panel;
    }

    TempFolder folder_;
    std::optional<testing::ProgramSkin> skin_;
    PPreviewContainer* container_ = nullptr;
    PAudioPreviewController* audio_ = nullptr;
    CountingHost* host_ = nullptr;
};

TEST_F(AudioPreviewTest, TheRegisteredPreviewerIsTheAudioControllerWithItsInterfacesAndTypes)
{
    EXPECT_STREQ(audio_->getMediaType(), "Audio");
    for (const char* name : {"PAudioPreviewController", "PTimeScalePreviewControllerBase", "PPreviewControllerBase",
                             "FController", "CmObject", "FObject"})
        EXPECT_TRUE(audio_->isTypeOf(name, true)) << name;
    EXPECT_FALSE(audio_->isTypeOf("PTimeScalePreviewControllerBase", false));
    void* face = nullptr;
    ASSERT_EQ(audio_->queryInterface(IAudioPreviewerUser::iid().data(), &face), kResultOk);
    EXPECT_TRUE(static_cast<IAudioPreviewerUser*>(face)->canPlayWithProject());
    static_cast<IAudioPreviewerUser*>(face)->release();
    EXPECT_TRUE(audio_->hasTimeScale());
    EXPECT_NE(audio_->getPreviewer(), nullptr) << "the engine's previewer is taken at construction";
    EXPECT_FALSE(PPreviewerControllerRegistry::add(&PAudioPreviewController::create)) << "registered once";
}

TEST_F(AudioPreviewTest, TheSmallFlagBuildsTheSmallPanelAndBothOfferTheRuler)
{
    for (bool small : {false, true}) {
        IPtr<UView> panel = IPtr<UView>::adopt(audio_->createView(URect(0, 0, 300, 80), small, 1));
        ASSERT_NE(panel.get(), nullptr);
        EXPECT_EQ(panel->countSubViews(), small ? 5 : 7) << small;
        EXPECT_EQ(panel->getHeight(), 80);
        APCTimeScaleView* ruler = audio_->getTimeScaleView();
        ASSERT_NE(ruler, nullptr);
        EXPECT_EQ(ruler->getHook(), static_cast<ITimeScaleHook*>(audio_));
        panel->removeAllViews();
        EXPECT_EQ(audio_->getTimeScaleView(), nullptr) << "a destroyed ruler is let go";
    }
}

TEST_F(AudioPreviewTest, ASelectionWithoutAudioFileGivesNoClipAndStartPlaysNothing)
{
    auto list = IPtr<UHostList>::adopt(new UHostList);
    auto notAudio = IPtr<FNPath>::adopt(new FNPath(folder_.path("nothing.txt")));
    list->add(static_cast<CmObject*>(notAudio.get()));
    audio_->setMedia(list.get(), false);
    EXPECT_EQ(audio_->countMedia(), 0);
    EXPECT_EQ(audio_->getClip(), nullptr);
    values().editInt(IPreviewContainer::kStart, 1);
    EXPECT_FALSE(audio_->isPlaying());
    EXPECT_FALSE(mixer->isPreviewActive());
    EXPECT_EQ(values().getInt(IPreviewContainer::kStop), 1);
}

TEST_F(AudioPreviewTest, OfSeveralFilesOnlyTheFirstIsPreviewed)
{
    auto first = makeFile("first.wav", 1000);
    auto second = makeFile("second.wav", 2000);
    auto list = IPtr<UHostList>::adopt(new UHostList);
    list->add(static_cast<CmObject*>(first.get()));
    list->add(static_cast<CmObject*>(second.get()));
    container_->setMediaSelection(list.get(), false);
    EXPECT_EQ(container_->getCurrent(), static_cast<IPreviewController*>(audio_));
    EXPECT_EQ(audio_->countMedia(), 2);
    ASSERT_NE(audio_->getClip(), nullptr);
    EXPECT_EQ(audio_->getClip()->getFrameCount(), 1000);
    EXPECT_TRUE(audio_->getClip()->getPath().isEqual(&first->getPath()));
}

TEST_F(AudioPreviewTest, TheRulerCountsSecondsWithoutATempoAndTheFilesBarsWithOne)
{
    auto file = makeFile("tempo.wav", 1000);
    container_->setMedium(static_cast<CmObject*>(file.get()), false);
    PAudioClip* clip = audio_->getClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(audio_->getTimeDomain(), &TTimeDomain::secondsDomain());

    clip->setTempo(90.0);
    const TTimeDomain* domain = audio_->getTimeDomain();
    ASSERT_NE(domain, nullptr);
    ASSERT_TRUE(domain->isMusical());
    EXPECT_NEAR(domain->getTempoTrack()->getTempoAt(0.0), 90.0, 1e-6);
    // One 4/4 bar of 1920 ticks at 90 quarter notes per minute lasts 8/3 s.
    EXPECT_NEAR(TTime(*domain, 1920.0).getSeconds(), 8.0 / 3.0, 1e-9);
    clip->setSignature(6, 8);
    domain = audio_->getTimeDomain();
    EXPECT_NEAR(TTime(*domain, 1440.0).getSeconds(), 2.0, 1e-9) << "a 6/8 bar at 90";
}

TEST_F(AudioPreviewTest, TheRulerCountsSecondsWhenTheFilesTempoIsDamaged)
{
    auto file = makeFile("tempo.wav", 1000);
    container_->setMedium(static_cast<CmObject*>(file.get()), false);
    PAudioClip* clip = audio_->getClip();
    ASSERT_NE(clip, nullptr);
    for (double tempo : {-120.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        clip->setTempo(tempo);
        EXPECT_EQ(audio_->getTimeDomain(), &TTimeDomain::secondsDomain()) << tempo;
    }
}

// The browser's common preview volume (0 to 1) is the share of the preview fader's travel: a
// start plays at it, an edit of either moves the other, and neither silences the preview.
TEST_F(AudioPreviewTest, TheCommonPreviewVolumeIsTheTravelOfThePreviewFader)
{
    auto file = makeFile("level.wav", 200000);
    container_->setMedium(static_cast<CmObject*>(file.get()), false);
    UValue* common = values().findValue(IPreviewContainer::kCommonPreviewVolume);
    ASSERT_NE(common, nullptr);
    values().editInt(IPreviewContainer::kStart, 1);
    ASSERT_TRUE(audio_->isPlaying());
    VSTVolumeValue* fader = mixer->getPreviewChannel()->getVolumeValue();
    EXPECT_NEAR(fader->getNormalized(), 0.75f, 1e-6f) << "started at the common level";
    common->setFloat(0.5f, true);
    EXPECT_NEAR(fader->getNormalized(), 0.5f, 1e-6f) << "the common level moves the fader";
    EXPECT_GT(fader->getGain(), 0.1f);
    fader->setNormalized(0.6f, true);
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_NEAR(common->getFloat(), 0.6f, 1e-6f) << "the fader moves the common level";
    values().editInt(IPreviewContainer::kStop, 1);
}

TEST_F(AudioPreviewTest, StartPlaysTheFileThroughTheEngineAndStopEndsIt)
{
    auto file = makeFile("take.wav", 200000);
    container_->setMedium(static_cast<CmObject*>(file.get()), false);
    EXPECT_FALSE(audio_->isPlaying()) << "no autoplay without its permission";
    values().editInt(IPreviewContainer::kStart, 1);
    ASSERT_TRUE(audio_->isPlaying());
    EXPECT_EQ(values().getInt(IPreviewContainer::kStart), 1);
    EXPECT_EQ(values().getInt(IPreviewContainer::kStop), 0);
    EXPECT_DOUBLE_EQ(audio_->getPlayLength(), 200000.0);

    // At the browser's common preview level, 0.75 of the fader's travel.
    const float gain = mixer->getPreviewChannel()->getVolumeValue()->getGain();
    EXPECT_GT(gain, 0.9f);
    EXPECT_LT(gain, 1.0f);
    constexpr int64_t kFrames = 4096;
    std::vector<float> played(size_t(kFrames) * 2, 9.0f);
    ASSERT_NO_FATAL_FAILURE(capture(played.data(), kFrames));
    ASSERT_NO_FATAL_FAILURE(previewtest::expectRampPlayed(played, gain));
    EXPECT_GT(audio_->getPlayPosition(), 0.0);

    values().editInt(IPreviewContainer::kStop, 1);
    EXPECT_FALSE(audio_->isPlaying());
    EXPECT_FALSE(mixer->isPreviewActive());
    EXPECT_EQ(values().getInt(IPreviewContainer::kStart), 0);
    EXPECT_EQ(values().getInt(IPreviewContainer::kStop), 1);
}

TEST_F(AudioPreviewTest, ANewSelectionPlaysByItselfWhenAllowedAndAutoplayIsOn)
{
    auto file = makeFile("auto.wav", 100000);
    container_->setMedium(static_cast<CmObject*>(file.get()), true);
    EXPECT_TRUE(audio_->isPlaying());
    values().setInt(IPreviewContainer::kAutoplay, 0);
    container_->setMedium(nullptr, true);
    EXPECT_FALSE(audio_->isPlaying());
    container_->setMedium(static_cast<CmObject*>(file.get()), true);
    EXPECT_FALSE(audio_->isPlaying()) << "autoplay is off";
}

TEST_F(AudioPreviewTest, PauseKeepsThePositionAndAContextSwitchWhilePlayingRestartsThere)
{
    auto file = makeFile("context.wav", 400000);
    container_->setMedium(static_cast<CmObject*>(file.get()), false);
    values().editInt(IPreviewContainer::kStart, 1);
    ASSERT_TRUE(runUntil([&] { return audio_->getPlayPosition() > 2000.0; }));
    values().editInt(IPreviewContainer::kPause, 1);
    EXPECT_TRUE(audio_->isPaused());
    EXPECT_EQ(values().getInt(IPreviewContainer::kPause), 1);
    const int64_t kept = audio_->getStartPosition();
    EXPECT_GT(kept, 2000);
    values().editInt(IPreviewContainer::kPause, 0);
    ASSERT_TRUE(audio_->isPlaying()) << "pause again resumes";
    const int64_t resumedAt = audio_->getStartPosition();
    EXPECT_GE(resumedAt, kept);

    values().editInt(IPreviewContainer::kContextMode, 1);
    ASSERT_TRUE(audio_->isPlaying());
    const double position = audio_->getPlayPosition();
    EXPECT_GE(position, double(resumedAt));
    EXPECT_LT(position, double(resumedAt) + rate()) << "restarted at the remembered position";
}

TEST_F(AudioPreviewTest, AClickOnTheStoppedRulerStartsPlaybackAtTheClickedFraction)
{
    auto file = makeFile("click.wav", 300000);
    container_->setMedium(static_cast<CmObject*>(file.get()), false);
    UView* panel = showPanel(false);
    ASSERT_NE(panel, nullptr);
    APCTimeScaleView* ruler = audio_->getTimeScaleView();
    ASSERT_NE(ruler, nullptr);
    ASSERT_TRUE(ruler->isCursorShown());
    const int32_t x = ruler->getWidth() / 2 - 1;
    press(ruler, UPoint(x, 5));
    ASSERT_TRUE(audio_->isPlaying());
    const double expected = 300000.0 * double(x + 1) / ruler->getWidth();
    EXPECT_GE(audio_->getPlayPosition(), expected - 1.0);
    EXPECT_LT(audio_->getPlayPosition(), expected + rate());
    values().editInt(IPreviewContainer::kStop, 1);
}

TEST_F(AudioPreviewTest, TheEndOfTheFileStopsThePreviewAndTheValuesFollowAtIdle)
{
    auto file = makeFile("end.wav", 600);
    container_->setMedium(static_cast<CmObject*>(file.get()), false);
    audio_->setActive(true);
    values().editInt(IPreviewContainer::kStart, 1);
    ASSERT_TRUE(audio_->isPlaying());
    ASSERT_TRUE(runUntil([&] {
        controller().idle(false);
        return values().getInt(IPreviewContainer::kStop) == 1;
    }));
    EXPECT_FALSE(audio_->isPlaying());
    EXPECT_EQ(values().getInt(IPreviewContainer::kStart), 0);
    EXPECT_FALSE(mixer->isPreviewActive());
}

TEST_F(AudioPreviewTest, TheRulerShowsTheWaveformWhoseImageIsKeptWithTheFile)
{
    const int64_t frames = kWaveFrames;
    IPtr<AudioFile> file;
    APCTimeScaleView* ruler = nullptr;
    ASSERT_NO_FATAL_FAILURE(showHalfLoudFile("wave.wav", file, ruler));
    ASSERT_NE(ruler->getTimeScale(), nullptr);
    EXPECT_NEAR(ruler->getTimeScale()->getLength().getSeconds(), double(frames) / rate(), 1e-9);
    const int32_t middle = ruler->getHeight() / 3;

    FAttributes* attributes = file->getMediaAttributes();
    IPtr<CmObject> kept = IPtr<CmObject>::adopt(attributes->getObject("AudioImage", "PAudioImage"));
    ASSERT_NE(kept.get(), nullptr);
    EXPECT_EQ(kept.get(), audio_->getClip()->getImage());
    EXPECT_NE(static_cast<PAudioImage*>(kept.get())->getFlags() & PAudioImage::kKept, 0);

    // The next drawing takes the kept image: a loud one put in its place shows everywhere.
    auto loud = makeFile("loud.wav", frames, loudSample);
    attributes->setObject("AudioImage", PAudioImage::create(loud.get()), true);
    ruler->invalidate();
    EXPECT_EQ(pixelAt(ruler, ruler->getWidth() / 4, middle), kWaveColor);
}

TEST_F(AudioPreviewTest, ARewrittenOrMovedFileIsShownAndPlayedAsItIsNow)
{
    const int64_t frames = kWaveFrames;
    IPtr<AudioFile> file;
    APCTimeScaleView* ruler = nullptr;
    ASSERT_NO_FATAL_FAILURE(showHalfLoudFile("rewritten.wav", file, ruler));
    const int32_t middle = ruler->getHeight() / 3;
    const int32_t quarter = ruler->getWidth() / 4;
    FAttributes* attributes = file->getMediaAttributes();
    IPtr<CmObject> before = IPtr<CmObject>::adopt(attributes->getObject("AudioImage", "PAudioImage"));
    ASSERT_NE(before.get(), nullptr);

    // Written over, loud from its first frame: the ruler draws the new frames by itself.
    AudioAccessStream* writer = file->openWriteAccess(AudioStream::kWriteMode);
    ASSERT_NE(writer, nullptr);
    std::vector<float> loud(size_t(frames) * 2);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = loudSample(int64_t(i / 2), int(i % 2));
    EXPECT_EQ(writer->write(int32_t(frames), loud.data()), frames);
    EXPECT_TRUE(writer->close());
    writer->dispose();
    EXPECT_TRUE(vorn::testing::deliverUntil([&] { return pixelAt(ruler, quarter, middle) == kWaveColor; }));
    IPtr<CmObject> after = IPtr<CmObject>::adopt(attributes->getObject("AudioImage", "PAudioImage"));
    ASSERT_NE(after.get(), nullptr);
    EXPECT_NE(after.get(), before.get());
    EXPECT_EQ(after.get(), audio_->getClip()->getImage());

    // Moved: after one repaint the ruler spans the file at the new path, which is what plays.
    ASSERT_TRUE(writeWave(folder_.file("moved.wav"), 2, int(rate()), 20000, rampSample));
    const FNPath movedPath = folder_.path("moved.wav");
    file->setPath(movedPath);
    pixelAt(ruler, quarter, middle);
    ASSERT_NE(ruler->getTimeScale(), nullptr);
    EXPECT_NEAR(ruler->getTimeScale()->getLength().getSeconds(), 20000.0 / rate(), 1e-9);
    PAudioClip* clip = audio_->getClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->getPath().isEqual(&movedPath));
    EXPECT_EQ(clip->getFrameCount(), 20000);
    EXPECT_EQ(audio_->getClip(), clip) << "made once for the file as it is";
    values().editInt(IPreviewContainer::kStart, 1);
    ASSERT_TRUE(audio_->isPlaying());
    EXPECT_DOUBLE_EQ(audio_->getPlayLength(), 20000.0);
    values().editInt(IPreviewContainer::kStop, 1);
}

// The ruler finds its file moved while it paints, before the file's announcement arrives: it
// refits to the clip made again without painting inside that paint, and the next paint paints
// the refitted ruler.
TEST_F(AudioPreviewTest, ARulerRefittedWhileItPaintsIsPaintedAfterThatPaint)
{
    IPtr<AudioFile> file;
    APCTimeScaleView* ruler = nullptr;
    ASSERT_NO_FATAL_FAILURE(showHalfLoudFile("painted.wav", file, ruler));
    ASSERT_TRUE(writeWave(folder_.file("moved.wav"), 2, int(rate()), 20000, loudSample));
    file->setPath(folder_.path("moved.wav"));
    host_->drawings = 0;
    ruler->invalidate();
    window_->redraw();
    EXPECT_EQ(host_->drawings, 1) << "no paint inside the paint";
    ASSERT_NE(ruler->getTimeScale(), nullptr);
    EXPECT_NEAR(ruler->getTimeScale()->getLength().getSeconds(), 20000.0 / rate(), 1e-9) << "refitted in the paint";
    window_->redraw();
    EXPECT_EQ(host_->drawings, 2) << "the refitted ruler is painted after";
    // The moved file is loud from its start, where the old one was silent.
    const int32_t middle = ruler->getHeight() / 3;
    EXPECT_TRUE(vorn::testing::deliverUntil([&] { return pixelAt(ruler, ruler->getWidth() / 4, middle) == kWaveColor; }));
}

// The first drawing of a long file waits for its peaks; the file moves before they arrive. When
// they do, the ruler drops the clip and with it the old waveform, whose announcement of its peaks
// is still running: the ruler then draws the moved file.
TEST_F(AudioPreviewTest, AFileMovedWhileItsPeaksAreComputedShowsTheMovedFile)
{
    auto file = makeFile("long.wav", 4000000);
    container_->setMedium(static_cast<CmObject*>(file.get()), false);
    ASSERT_NE(showPanel(false), nullptr);
    APCTimeScaleView* ruler = audio_->getTimeScaleView();
    ASSERT_NE(ruler, nullptr);
    const int32_t middle = ruler->getHeight() / 3;
    const int32_t quarter = ruler->getWidth() / 4;
    // The ramp is at full scale there: drawn without it, the ruler waits for the peaks.
    ASSERT_EQ(pixelAt(ruler, quarter, middle), kBackColor);
    ASSERT_TRUE(file->getMediaAttributes()->hasAttribute("AudioImage"));

    ASSERT_TRUE(writeWave(folder_.file("moved.wav"), 2, int(rate()), 20000, loudSample));
    file->setPath(folder_.path("moved.wav"));
    EXPECT_TRUE(vorn::testing::deliverUntil([&] { return pixelAt(ruler, quarter, middle) == kWaveColor; },
                                            std::chrono::milliseconds(30000)));
    ASSERT_NE(audio_->getClip(), nullptr);
    EXPECT_EQ(audio_->getClip()->getFrameCount(), 20000);
}

// Another program rewrote the file after its object was made: the object's media set still
// counts the frames it read, the clip the frames on disk. The clip is made once, and the ruler,
// which asks for the clip while it fits itself in context mode, fits once.
TEST_F(AudioPreviewTest, AFileRewrittenBehindItsObjectsBackGetsOneClip)
{
    auto file = makeFile("behind.wav", 30000);
    ASSERT_TRUE(writeWave(folder_.file("behind.wav"), 2, int(rate()), 20000, rampSample));
    values().editInt(IPreviewContainer::kContextMode, 1);
    container_->setMedium(static_cast<CmObject*>(file.get()), false);
    ASSERT_NE(showPanel(false), nullptr);
    PAudioClip* clip = audio_->getClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getFrameCount(), 20000);
    // Held, so that a clip made again cannot take the same address.
    auto held = IPtr<CmObject>(static_cast<CmObject*>(clip));
    EXPECT_EQ(audio_->getClip(), clip) << "made once for the file as it is";
    EXPECT_EQ(audio_->getTimeDomain(), &TTimeDomain::secondsDomain());
    EXPECT_EQ(audio_->getClip(), clip);
}

TEST_F(AudioPreviewTest, AClipMadeBeforeTheFileWasWrittenOverPlaysItsNewLength)
{
    auto file = makeFile("shorter.wav", 30000);
    container_->setMedium(static_cast<CmObject*>(file.get()), false);
    ASSERT_NE(audio_->getClip(), nullptr);
    ASSERT_EQ(audio_->getClip()->getFrameCount(), 30000);
    AudioAccessStream* writer = file->openWriteAccess(AudioStream::kWriteMode);
    ASSERT_NE(writer, nullptr);
    const std::vector<float> samples(2000, 0.5f);
    EXPECT_EQ(writer->write(1000, samples.data()), 1000);
    EXPECT_TRUE(writer->close());
    writer->dispose();
    values().editInt(IPreviewContainer::kStart, 1);
    ASSERT_TRUE(audio_->isPlaying());
    EXPECT_DOUBLE_EQ(audio_->getPlayLength(), 1000.0);
    values().editInt(IPreviewContainer::kStop, 1);
}

} // namespace
} // namespace vorn::QvMedia
