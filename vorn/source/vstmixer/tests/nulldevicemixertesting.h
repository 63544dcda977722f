// A test rig of the engine as the program starts it over the null device (with the sample,
// splitter and filter primitives the engine's start installs): the driver front end,
// the engine device over a processing root and the activated mixer, with captures of what the
// device plays that are taken again when a busy machine stalled the engine. The driver's callback
// may run under the real-time guard.
#pragma once

#include "vstmixer/vstmixerdevice.h"

#include "audio/primitives/optaudiodsp.h"
#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "storage/fdefaultpool.h"
#include "velkor/pvelkordevice.h"
#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace vorn::testing {

// The driver component, with every callback of the engine's processor run under the real-time
// guard on the driver's thread.
class RealtimeGuardedComponent final : public ForwardingComponent
{
public:
    explicit RealtimeGuardedComponent(IVelkorDeviceManager* inner) : ForwardingComponent(inner) {}
    // The driver may still be calling the one before while it takes the new one: that one is
    // reached through the guarded processor until the driver has let go of it.
    tresult setProcessor(IVelkorProcessor* processor) override
    {
        if (processor)
            guarded_.inner.store(processor);
        const tresult result = ForwardingComponent::setProcessor(processor ? &guarded_ : nullptr);
        if (!processor)
            guarded_.inner.store(nullptr);
        return result;
    }

private:
    struct GuardedProcessor final : IVelkorProcessor
    {
        tresult queryInterface(const uint8_t*, void** obj) override
        {
            *obj = nullptr;
            return kNoInterface;
        }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        int32_t process(int64_t systemTimeNs, int64_t samplePosition) override
        {
            RealtimeAllocationGuard guard;
            IVelkorProcessor* processor = inner.load();
            return processor ? processor->process(systemTimeNs, samplePosition) : 0;
        }
        std::atomic<IVelkorProcessor*> inner{nullptr};
    };
    GuardedProcessor guarded_;
};

class NullDeviceMixer
{
public:
    // Multiprocessing 0 runs the engine on the driver thread, 1 on several threads as the
    // machine allows; -1 leaves the stored setting. Guarded, the driver's callbacks run under the
    // real-time guard.
    explicit NullDeviceMixer(int multiprocessing = -1, bool guarded = false)
        : guardedComponent(guarded ? std::make_unique<RealtimeGuardedComponent>(component.get()) : nullptr)
    {
        installOptAudioprimitives();
        installOptChannelSplitter();
        installOptAudioDSP();
        FDefaultPool::instance().getSection("VELKOR", 0, true)->setString8("DeviceName", kVelkorNullDriverName);
        if (multiprocessing >= 0)
            FDefaultPool::instance().getSection(VstDeck::kName, 0, true)->setInt("MultiProcessing", multiprocessing);
        IVelkorDeviceManager* driver = guardedComponent ? guardedComponent.get() : component.get();
        manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(driver));
        root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
        deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
        manager->activate();
        bindHardware();
        deck->activate();
        mixer = new VSTMixerDevice();
        mixer->activate();
    }
    ~NullDeviceMixer()
    {
        releaseHardware();
        mixer->deactivate();
        mixer->release();
        deck->deactivate();
        manager->deactivate();
        FDefaultPool::instance().removeSection("VELKOR", 0);
        FDefaultPool::instance().removeSection(VstDeck::kName, 0);
        releaseOptAudioDSP();
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
    }
    NullDeviceMixer(const NullDeviceMixer&) = delete;
    NullDeviceMixer& operator=(const NullDeviceMixer&) = delete;

    // The null device open now becomes hardware, in place of the one held before: a driver
    // switch, an unplug or a restart opens another. Null when none is open.
    void bindHardware()
    {
        releaseHardware();
        IVelkorDevice* open = component.get()->getOpenDevice(0);
        void* object = nullptr;
        if (open && open->queryInterface(kIVelkorNullDeviceId.bytes, &object) == kResultOk)
            hardware = static_cast<IVelkorNullDevice*>(object);
    }
    // Lets the null device go, capturing nothing for the rig.
    void releaseHardware()
    {
        if (!hardware)
            return;
        hardware->setCapture(nullptr, 0);
        hardware->release();
        hardware = nullptr;
    }

    // The mixer's idle tick, as the controller gives it.
    void idleMixer()
    {
        FMessage idle("Idle");
        mixer->notify(&idle);
    }

    // Delivers until the condition holds (at most 8 s), with the mixer's idle tick between.
    bool runUntil(const std::function<bool()>& condition)
    {
        return deliverUntil(
            [&] {
                idleMixer();
                return condition();
            },
            std::chrono::milliseconds(8000));
    }

    // Fills the frames (stereo, interleaved) with what the device plays, from when no posted
    // change is left to run. A machine too busy for a moment lets a worker fall a ring behind:
    // the engine stalls and the mixer restarts it at its next idle tick, leaving a gap in the
    // capture; such a capture is taken again. Prepare (may be empty) runs before each attempt
    // starts. Call through ASSERT_NO_FATAL_FAILURE.
    void capture(float* frames, int64_t frameCount, const std::function<void()>& prepare = {})
    {
        // However the test ends, the device lets go of the buffer.
        struct Release
        {
            IVelkorNullDevice* device;
            ~Release() { device->setCapture(nullptr, 0); }
        } release{hardware};
        constexpr int kAttempts = 4;
        for (int attempt = 1;; ++attempt) {
            const int64_t stalls = root->countStalls();
            // A change still posted (a device bus preparing its buffers again after the graph
            // changed) holds the units it changes, which play silence meanwhile: the capture
            // starts once every posted change has run, and what prepare sets off (a click a few
            // blocks ahead) is set off only then, so that it falls inside the capture.
            ASSERT_TRUE(runUntil([] { return !FMessenger::instance()->hasMessages(); }))
                << "posted changes are still pending";
            if (prepare)
                prepare();
            hardware->setCapture(frames, frameCount);
            ASSERT_TRUE(runUntil([&] { return hardware->getCapturedFrames() == frameCount; }));
            hardware->setCapture(nullptr, 0);
            if (root->countStalls() == stalls)
                return;
            ASSERT_LT(attempt, kAttempts) << "the engine stalled in every capture";
            idleMixer();
            ASSERT_FALSE(root->isStalled()) << "the mixer restarts a stalled engine";
        }
    }

    // Every frame the device plays (stereo) over a capture of frameCount frames is left and
    // right within the bound; the capture starts 16 driver buffers after the posted changes ran,
    // so that a change's fade has passed. Call through ASSERT_NO_FATAL_FAILURE.
    void expectSteadyOutput(double left, double right, double bound, int64_t frameCount)
    {
        std::vector<float> frames(size_t(frameCount) * 2);
        ASSERT_NO_FATAL_FAILURE(capture(frames.data(), frameCount, [this] {
            const int64_t from = root->countDriverBuffers();
            ASSERT_TRUE(runUntil([&] { return root->countDriverBuffers() >= from + 16; }));
        }));
        for (int64_t f = 0; f < frameCount; ++f) {
            ASSERT_NEAR(frames[size_t(f) * 2], left, bound) << "left, frame " << f;
            ASSERT_NEAR(frames[size_t(f) * 2 + 1], right, bound) << "right, frame " << f;
        }
    }

    VelkorComponent component;
    std::unique_ptr<RealtimeGuardedComponent> guardedComponent;
    IPtr<PVelkorManager> manager;
    IPtr<VstProcessRoot> root;
    IPtr<VstDeck> deck;
    VSTMixerDevice* mixer = nullptr;
    IVelkorNullDevice* hardware = nullptr;
};

} // namespace vorn::testing
