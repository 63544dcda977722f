// Tests of a whole mixer session through the program's own paths: the mixer settings file saved
// and loaded back, a channel's settings copied and pasted, the project saved and opened, and the
// project played offline to a WAV file, compared setting by setting in one table; a project moved
// with its folder and opened in the new place.
#include "sessiontesting.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "automation/mautomationnode.h"
#include "automation/mautomationtrack.h"
#include "automation/mparamevent.h"
#include "collect/fattributes.h"
#include "base/updatehandler.h"
#include "devices/pport.h"
#include "engine/mdatanode.h"
#include "engine/mdevicetrackevent.h"
#include "engine/mroot.h"
#include "gui/app/uloadreport.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "transport/ttime.h"
#include "vstmixer/tests/insertslottesting.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstctrleq.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstmixer/vsteqvalues.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/tests/clicksoundtesting.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstexport.h"
#include "vstprocessor/vstexportfilewriter.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::Rows;
using testing::differences;
using testing::number;
using testing::text;
using testing::writeWave;

std::string busName(const VstOpBus* bus) { return bus ? text(bus->getName()) : "(none)"; }

std::string sendText(const ASendSlot& send)
{
    return std::string(send.isOn() ? "on " : "off ") + number(send.getLevel()) + (send.isPreFader() ? " pre" : " post");
}

// Every setting of one channel, under its place in the mixer.
void describeChannel(VSTChannel& channel, const std::string& at, Rows& rows)
{
    rows[at + " name"] = text(channel.getNameValue()->getString());
    rows[at + " volume"] = number(channel.getVolumeValue()->getGain());
    rows[at + " mute"] = std::to_string(channel.getMuteValue()->getInt());
    rows[at + " solo"] = std::to_string(channel.getSoloValue()->getInt());
    rows[at + " solo defeat"] = std::to_string(channel.getSoloDefeatValue()->getInt());
    rows[at + " input gain"] = number(channel.getInputGainValue()->getFloat());
    rows[at + " input phase"] = std::to_string(channel.getInputPhaseValue()->getInt());
    rows[at + " meter"] = std::to_string(channel.getMeterSelectValue()->getInt()) + " range "
                          + std::to_string(channel.getMeterRangeValue()->getInt());
    rows[at + " tag"] = channel.getTagText();
    rows[at + " listen"] = std::to_string(channel.getListenValue()->getInt());
    if (channel.getClickValue()->isEnabled())
        rows[at + " click"] = std::to_string(channel.getClickValue()->getInt()) + " volume "
                              + number(channel.getClickVolumeValue()->getGain()) + " pan "
                              + number(channel.getClickPanValue()->getFloat());
    if (ASlotFolder* foldbacks = channel.getFoldbacks())
        for (int32_t n = 0; n < foldbacks->countSlots(); ++n) {
            rows[at + " foldback " + std::to_string(n)] = sendText(*static_cast<ASendSlot*>(foldbacks->getSlot(n)));
        }
    rows[at + " input"] = busName(channel.getInputBusValue()->getChosenBus());
    rows[at + " output"] = busName(channel.getOutputBusValue()->getChosenBus());
    VstCtrlPanner* panner = channel.getPanner();
    rows[at + " pan"] = number(panner->getPanXValue()->getFloat());
    VstCtrlEQ* eq = channel.getEqualiserDevice();
    rows[at + " eq bypass"] = std::to_string(eq->getBypassValue()->getInt());
    for (int32_t band = 0; band < VstCtrlEQ::kBandCount; ++band)
        rows[at + " eq band " + std::to_string(band)] =
            std::to_string(eq->getOnValue(band)->getInt()) + " type " + std::to_string(eq->getTypeValue(band)->getInt())
            + " gain " + std::to_string(eq->getGainValue(band)->getInt()) + " freq "
            + number(eq->getFrequencyValue(band)->getHz()) + " q " + std::to_string(eq->getQValue(band)->getInt());
    if (ASlotFolder* inserts = channel.getInserts()) {
        rows[at + " bypass all"] = std::to_string(channel.getBypassAllValue()->getInt());
        for (int32_t n = 0; n < inserts->countSlots(); ++n) {
            auto* slot = static_cast<APluginSlot*>(inserts->getSlot(n));
            VstPlugGain* gain = testing::gainOf(slot);
            rows[at + " insert " + std::to_string(n)] = std::string(slot->isOn() ? "on" : "off")
                                                        + (slot->getPluginOperator() ? " plug-in" : "")
                                                        + (gain ? " gain " + number(gain->getGain()) : "");
        }
    }
    if (VstOpVelkorBus* driver = channel.getDriverSideBus()) {
        std::string pins;
        for (int32_t n = 0; n < driver->countPins(); ++n) {
            VstVelkorBusPin* pin = driver->getPin(n);
            pins += std::to_string(n) + ":";
            for (int32_t c = 0; c < pin->countConnections(); ++c)
                pins += std::string(" ") + pin->getConnection(c)->getName();
            pins += ";";
        }
        rows[at + " ports"] = pins;
        rows[at + " arrangement"] = std::to_string(channel.getBusArrangement()->getArrangementType());
    }
    if (VstOpBus* routing = channel.getRoutingBus()) {
        std::string children;
        for (int32_t n = 0; n < routing->countChildBusses(); ++n)
            children += busName(routing->getChildBus(n)) + ";";
        rows[at + " child busses"] = children;
    }
    if (ASlotFolder* sends = channel.getSends())
        for (int32_t n = 0; n < sends->countSlots(); ++n) {
            auto* send = static_cast<ASendSlot*>(sends->getSlot(n));
            rows[at + " send " + std::to_string(n)] = sendText(*send);
            rows[at + " send target " + std::to_string(n)] = busName(send->getDestination());
        }
}

// The device tracks of the track list, in folders too.
void collectDeviceTracks(MDataNode* node, std::vector<MDeviceTrackEvent*>& tracks)
{
    auto* list = node && node->isTypeOf("MListNode", true) ? static_cast<MListNode*>(node) : nullptr;
    for (int32_t i = 0; list && i < list->countEvents(); ++i) {
        MEvent* event = list->eventAt(i);
        if (event && event->isTypeOf("MDeviceTrackEvent", true))
            tracks.push_back(static_cast<MDeviceTrackEvent*>(event));
        else if (event && event->isTypeOf("MTrackEvent", true))
            collectDeviceTracks(event->getListNode(), tracks);
    }
}

// The device tracks and the points of their automation lanes.
void describeDeviceTracks(MRoot& root, Rows& rows)
{
    std::vector<MDeviceTrackEvent*> tracks;
    collectDeviceTracks(root.getListNode(), tracks);
    for (MDeviceTrackEvent* track : tracks) {
        const std::string at = "track " + text(track->getName());
        int32_t colour = 0;
        rows[at + " colour"] = track->getColorIndex(colour) ? std::to_string(colour) : "none";
        MAutomationNode* node = track->getAutomationNode();
        rows[at + " lanes"] = std::to_string(node ? node->countEvents() : 0);
        for (int32_t n = 0; node && n < node->countEvents(); ++n) {
            auto* lane = static_cast<MAutomationTrackEvent*>(node->eventAt(n));
            std::string points = "parameter " + std::to_string(lane->getParameter());
            MListNode* events = lane->getListNode();
            for (int32_t p = 0; p < events->countEvents(); ++p) {
                auto* point = static_cast<MParamEvent*>(events->eventAt(p));
                points += " " + number(point->getStart()) + "=" + number(point->getValue());
            }
            rows[at + " lane " + std::to_string(n)] = points;
        }
    }
}

Rows describeMixer(VSTMixerDevice& mixer)
{
    Rows rows;
    rows["default output"] = busName(mixer.getDefaultOutputBus());
    rows["default input"] = busName(mixer.getDefaultInput());
    for (int32_t kind :
         {kChannelInput, kChannelInstrument, kChannelAudio, kChannelGroup, kChannelFx, kChannelOutput}) {
        const std::string name = VSTChannel::getKindName(kind);
        rows[name + " count"] = std::to_string(mixer.countChannelsOfKind(kind));
        for (int32_t i = 0; i < mixer.countChannelsOfKind(kind); ++i)
            describeChannel(*static_cast<VSTChannel*>(mixer.getChannelOfKind(kind, i)), name + "/" + std::to_string(i),
                            rows);
    }
    return rows;
}

// The settings a channel's values hold, set through their edits as the mixer's controls make
// them; the second set changes every one of them, to change the mixer with.
struct Settings
{
    bool first;
    const char* suffix;
    float volume;
    float pan;
    float inputGain;
    int32_t eqGain;
    float eqFrequency;
    float insertGain;
    float sendLevel;
};

constexpr Settings kFirst{true, "", 0.5f, 0.25f, 0.75f, 9000, 440.0f, 0.625f, 0.375f};
constexpr Settings kSecond{false, " bis", 0.125f, 0.875f, 1.5f, 2000, 2500.0f, 0.25f, 0.75f};

bool endsWith(const std::string& row, const char* field)
{
    const size_t length = std::strlen(field);
    return row.size() > length && row.compare(row.size() - length, std::string::npos, field) == 0;
}

// The fields of a channel's row that the settings of a settings file or of the clipboard do
// not bring: its name, tag, solo and solo defeat, its routing, and a bus channel's bus (its
// ports, child busses and arrangement).
bool isCarriedBySettings(const std::string& row)
{
    for (const char* field : {" name", " tag", " solo", " solo defeat", " input", " output", " ports", " child busses",
                              " arrangement"})
        if (endsWith(row, field))
            return false;
    return row.find(" send target ") == std::string::npos;
}

constexpr int32_t kRenderFrames = 512;
constexpr double kRenderRate = 44100.0;

// The export run's settling pauses are skipped; its short pacing waits are kept.
void shortPause(int32_t milliseconds)
{
    if (milliseconds <= 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The samples of a WAV file of 32-bit floats, interleaved; empty when it is no such file.
std::vector<float> waveSamples(const std::string& bytes)
{
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        for (int32_t i = 3; i >= 0; --i)
            size = size << 8 | uint8_t(bytes[at + 4 + size_t(i)]);
        if (bytes.compare(at, 4, "data") == 0 && at + 8 + size <= bytes.size()) {
            std::vector<float> samples(size / sizeof(float));
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * sizeof(float));
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

class MixerSession : public testing::SessionTest
{
protected:
    MixerSession()
    {
        for (const char* name : {"Entrée ♫ 1", "Sortie ♫ 1", "Sortie ♫ 2"})
            interface->addOutput(new PPort(interface.get(), name), true);
    }
    // The pins let go of the interface's ports before it goes.
    ~MixerSession() override
    {
        if (VSTMixerDevice* device = mixer())
            device->removeAllChannels();
    }

    bool runMixerCommand(int32_t code, const std::string& name)
    {
        typePath(name);
        return mixer()->runMixerSettingsCommand(code);
    }
    static VSTMixerDevice* mixer() { return VSTMixerDevice::getMixerDevice(); }
    static VSTChannel* channel(int32_t kind, int32_t index)
    {
        return static_cast<VSTChannel*>(mixer()->getChannelOfKind(kind, index));
    }

    // Channels of every kind the mixer makes: an input bus, two output busses, an instrument
    // track's channel, two audio channels, a group and an effect return, each with a gain
    // plug-in in its second insert.
    void build()
    {
        VSTMixerDevice* device = mixer();
        ASSERT_NE(device, nullptr);
        device->removeAllChannels();
        ASSERT_NE(device->addInputBusOfType("Entrée ①", ASpeakerArrangement::kStereo, false), nullptr);
        for (const char* name : {"Main", "Côté salle"})
            ASSERT_NE(device->addOutputBusOfType(name, ASpeakerArrangement::kStereo, false), nullptr);
        for (int32_t kind : {kChannelInstrument, kChannelAudio, kChannelAudio, kChannelGroup, kChannelFx})
            ASSERT_NE(device->createChannel(nullptr, kind), nullptr);
        // The busses' pins on ports of the interface, the second output the default, and a
        // child bus of two speakers on the first output.
        channel(kChannelInput, 0)->getDriverSideBus()->getPin(1)->connect(interface->getOutput(0));
        for (int32_t n : {0, 1})
            channel(kChannelOutput, 1)->getDriverSideBus()->getPin(n)->connect(interface->getOutput(n + 1));
        device->setDefaultOutput(static_cast<VSTOutputChannel*>(channel(kChannelOutput, 1))->getDriverBus());
        const ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        ASSERT_NE(device->addChildBus(channel(kChannelOutput, 0), "Écoute", stereo), nullptr);
        for (int32_t i = 0; VSTChannel* each = device->getChannelAt(i); ++i) {
            IPtr<VstOpEffect> gain = testing::newPlugin(VstPlugGain::classId(), "Gain");
            ASSERT_TRUE(gain);
            static_cast<APluginSlot*>(each->getInserts()->getSlot(1))->setPluginOperator(gain);
        }
    }
    // Every channel takes the settings, each channel a little apart from the others.
    void apply(const Settings& settings)
    {
        static const char16_t* const kNames[] = {u"Entrée ①", u"Instrument ♬", u"Piste ä", u"Piste ö",
                                                 u"Groupe ß", u"Réverb ✓",     u"Main",    u"Côté salle"};
        for (int32_t i = 0; VSTChannel* each = mixer()->getChannelAt(i); ++i) {
            const float apart = 1.0f - 0.0625f * float(i);
            String name(kNames[i]);
            name.append(settings.suffix);
            each->getNameValue()->setStringAndEdit(name);
            each->setTagText(settings.first ? "" : "étiquette");
            each->getVolumeValue()->editGain(settings.volume * apart);
            each->getPanner()->getPanXValue()->setFloat(settings.pan * apart, true);
            each->getInputGainValue()->setFloat(settings.inputGain * apart, true);
            each->getInputPhaseValue()->editInt(settings.first ? 1 : 0);
            each->getMuteValue()->editInt(settings.first == (i % 2 == 0) ? 1 : 0);
            each->getSoloDefeatValue()->editInt(settings.first == (i % 3 == 0) ? 1 : 0);
            VstCtrlEQ* eq = each->getEqualiserDevice();
            eq->getOnValue(2)->editInt(settings.first ? 1 : 0);
            eq->getOnValue(3)->editInt(settings.first ? 0 : 1);
            eq->getGainValue(2)->editInt(settings.eqGain + i);
            eq->getFrequencyValue(2)->setHz(settings.eqFrequency * apart, true);
            eq->getTypeValue(3)->editInt(settings.first ? 2 : 5);
            eq->getBypassValue()->editInt(!settings.first && i == 2 ? 1 : 0);
            testing::gainOf(each->getInserts()->getSlot(1))->setGain(settings.insertGain * apart);
            each->setBypassAll(false);
            static_cast<APluginSlot*>(each->getInserts()->getSlot(1))->setOn(settings.first || i != 1);
            each->setBypassAll(!settings.first && i == 3);
            each->getMeterSelectValue()->editInt(settings.first ? 2 : 1);
            each->getMeterRangeValue()->editInt(settings.first ? 3 : 1);
            each->setListening(settings.first == (i % 2 == 1));
            if (each->getClickValue()->isEnabled()) {
                each->getClickValue()->editInt(settings.first ? 1 : 0);
                each->getClickVolumeValue()->editGain(settings.volume);
                each->getClickPanValue()->setFloat(settings.pan, true);
            }
            if (ASlotFolder* foldbacks = each->getFoldbacks())
                if (foldbacks->countSlots() > 0) {
                    auto* send = static_cast<ASendSlot*>(foldbacks->getSlot(0));
                    send->setLevel(settings.sendLevel);
                    send->setPreFader(settings.first);
                    send->setOn(settings.first);
                }
            if (ASlotFolder* sends = each->getSends())
                if (sends->countSlots() > 1) {
                    auto* send = static_cast<ASendSlot*>(sends->getSlot(1));
                    send->setLevel(settings.sendLevel * apart);
                    send->setPreFader(settings.first);
                    send->setOn(settings.first);
                }
        }
        // Routing: the audio channel plays into the group, the group into the second output, and
        // the audio channel sends to the effect return.
        VSTChannel* audio = channel(kChannelAudio, 0);
        VSTChannel* group = channel(kChannelGroup, 0);
        VstOpBus* side = static_cast<VSTOutputChannel*>(channel(kChannelOutput, 1))->getMainBus();
        audio->getOutputBusValue()->setInt(settings.first ? group->getOwnBus()->getBusUid() : 0);
        group->getOutputBusValue()->setInt(settings.first ? side->getBusUid() : 0);
        static_cast<ASendSlot*>(audio->getSends()->getSlot(1))
            ->setDestination(settings.first ? channel(kChannelFx, 0)->getOwnBus() : nullptr);
        UpdateHandler::instance(true)->triggerDeferedUpdates();
    }

    // The channel played offline through the export, over a known signal in place of its
    // input, into the WAV file of the name: its samples. The channel's graph runs under a
    // processing root of its own for the run and has its input back afterwards.
    std::vector<float> render(VSTChannel& channel, const std::string& name)
    {
        VstExporter::setPause(&shortPause);
        EXPECT_TRUE(VstProcessRoot::allocateSharedBuffers(kRenderFrames));
        installOptAudioprimitives();
        installOptChannelSplitter();
        auto root = IPtr<testing::TestRoot>::adopt(new testing::TestRoot());
        root->setSampleRate(kRenderRate);
        root->setBlockSize(kRenderFrames, VstProcessRoot::computeRampFrames(kRenderFrames, kRenderRate));
        VstProcessUnit* unit = channel.getProcessingUnit();
        VstProcessNode* parent = unit->getParent();
        if (parent)
            parent->removeChild(unit);
        root->addChild(unit);
        IPtr<VstOpBus> input(channel.getProcessUnit()->getSource());
        auto source = IPtr<testing::SampleSource>::adopt(new testing::SampleSource(
            [](int64_t frame, int32_t c) { return float(frame % 211 - 105) * (c == 0 ? 4e-3f : -3e-3f); }));
        channel.getProcessUnit()->setSource(source);
        root->requestRestart();
        root->processPendingRestarts();
        VstExportFileWriter writer;
        EXPECT_TRUE(writer.addFile(channel.getDeviceNodeName(), temp_.native(name).c_str(), 2, kRenderRate));
        auto exporter = IPtr<VstChannelExporter>::adopt(new VstChannelExporter(
            &writer, {&channel}, nullptr, TTime(TTimeDomain::secondsDomain(), 0.5),
            TTime(TTimeDomain::secondsDomain(), 1.5), false, false));
        EXPECT_TRUE(exporter->exportChannels());
        exporter = {};
        root->stopProcessing();
        channel.getProcessUnit()->setSource(input);
        root->removeChild(unit);
        if (parent)
            parent->addChild(unit);
        root = {};
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
        VstExporter::setPause(nullptr);
        return waveSamples(temp_.read(name));
    }

    IPtr<PDevice> interface = IPtr<PDevice>::adopt(new PDevice("Carte ♫"));
};

TEST_F(MixerSession, TheSettingsFileGivesEveryChannelItsSettingsBack)
{
    IPtr<GDocument> made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("PArrangement"));
    ASSERT_NO_FATAL_FAILURE(build());
    apply(kFirst);
    const Rows saved = describeMixer(*mixer());
    // A few rows of what was built, so that a description that lost a kind of setting fails too.
    for (const auto& [row, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Audio count", "2"},
             {"Instrument count", "1"},
             {"Instrument/0 name", "Instrument ♬"},
             {"Group count", "1"},
             {"FX count", "1"},
             {"Audio/0 name", "Piste ä"},
             {"Audio/0 output", "Groupe ß"},
             {"Audio/0 send 1", "on 0.328125 pre"},
             {"Audio/1 name", "Piste ö"},
             {"Audio/0 send target 1", "Réverb ✓"},
             {"Input/0 mute", "1"},
             {"Output/1 name", "Côté salle"},
             {"Output/1 insert 1", "on plug-in gain 0.3515625"}})
        EXPECT_EQ(saved.count(row) ? saved.at(row) : "", value) << row;
    ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kSaveAllChannels, "All.vmx"));

    apply(kSecond);
    const Rows changed = describeMixer(*mixer());
    for (const auto& [row, value] : saved)
        for (const char* field : {" name", " tag", " volume", " mute", " solo defeat", " pan", " input gain",
                                  " input phase", " meter", " eq band 2", " eq band 3", " insert 1", " send 1",
                                  " listen"})
            if (endsWith(row, field)) {
                EXPECT_NE(changed.at(row), value) << row << " changed";
            }
    ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kLoadAllChannels, "All.vmx"));
    Rows expected;
    for (const auto& [row, value] : saved)
        expected[row] = isCarriedBySettings(row) ? value : changed.at(row);
    EXPECT_EQ(differences(expected, describeMixer(*mixer())), std::vector<std::string>());
}

// Saving and loading the selected channels: the channels selected when loading take the saved
// ones' settings in turn, and every other channel keeps what it has.
TEST_F(MixerSession, TheSelectedChannelsTakeTheSettingsOfTheSelectedOnesSaved)
{
    IPtr<GDocument> made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("PArrangement"));
    ASSERT_NO_FATAL_FAILURE(build());
    apply(kFirst);
    const Rows saved = describeMixer(*mixer());
    mixer()->selectOnlyChannel(channel(kChannelAudio, 0));
    channel(kChannelOutput, 1)->setSelected(true);
    ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kSaveSelectedChannels, "Selected.vmx"));

    apply(kSecond);
    const Rows changed = describeMixer(*mixer());
    mixer()->selectOnlyChannel(channel(kChannelAudio, 1));
    channel(kChannelOutput, 0)->setSelected(true);
    ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kLoadSelectedChannels, "Selected.vmx"));
    Rows expected = changed;
    for (const auto& [from, to] : {std::pair{"Audio/0", "Audio/1"}, std::pair{"Output/1", "Output/0"}})
        for (const auto& [row, value] : saved)
            if (row.compare(0, std::strlen(from) + 1, std::string(from) + " ") == 0 && isCarriedBySettings(row))
                expected[to + row.substr(std::strlen(from))] = value;
    EXPECT_GT(differences(changed, expected).size(), 10u) << "the selected channels take other settings";
    EXPECT_EQ(differences(expected, describeMixer(*mixer())), std::vector<std::string>());
}

// The project played offline before it is saved and again once it is opened: its second output,
// with its fader, pan, equaliser and plug-in, renders the same samples.
TEST_F(MixerSession, TheProjectRendersTheSameSamplesAfterSaveAndOpen)
{
    IPtr<GDocument> made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("PArrangement"));
    ASSERT_NO_FATAL_FAILURE(build());
    apply(kFirst);
    channel(kChannelOutput, 1)->getMuteValue()->editInt(0);
    UpdateHandler::instance(true)->triggerDeferedUpdates();
    const std::vector<float> before = render(*channel(kChannelOutput, 1), "Before.wav");
    ASSERT_EQ(before.size(), size_t(2 * kRenderRate));
    size_t sounding = 0;
    for (float sample : before)
        sounding += sample != 0.0f ? 1 : 0;
    EXPECT_GT(sounding, before.size() / 2) << "the output plays";
    ASSERT_EQ(runWithFile("Save As", "Mixer.vpr"), 1);
    ASSERT_EQ(run("Close"), 1);
    made = {};

    ASSERT_EQ(runWithFile("Open", "Mixer.vpr"), 1);
    ASSERT_NE(active(), nullptr);
    const std::vector<float> after = render(*channel(kChannelOutput, 1), "After.wav");
    ASSERT_EQ(after.size(), before.size());
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i)
        differing += before[i] != after[i] ? 1 : 0;
    const auto first = std::mismatch(before.begin(), before.end(), after.begin()).first;
    EXPECT_EQ(differing, 0u) << "first differing sample at " << std::distance(before.begin(), first);
    EXPECT_EQ(run("Close"), 1);
}

uint32_t bigEndianAt(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

// The saved file cut short or with a byte of its structure flipped: each is refused with a
// message, and every channel keeps every setting it had.
TEST_F(MixerSession, ADamagedSettingsFileIsRefusedAndTheMixerStaysAsItWas)
{
    IPtr<GDocument> made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("PArrangement"));
    ASSERT_NO_FATAL_FAILURE(build());
    apply(kFirst);
    ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kSaveAllChannels, "All.vmx"));
    const std::string good = temp_.read("All.vmx");
    std::vector<size_t> chunks;
    for (size_t at = 12; at + 12 <= good.size(); at += 8 + bigEndianAt(good, at + 4))
        chunks.push_back(at);
    ASSERT_EQ(chunks.size(), 8u);
    apply(kSecond);
    const Rows changed = describeMixer(*mixer());

    struct Damage
    {
        const char* what;
        std::string bytes;
    };
    std::vector<Damage> damaged;
    for (size_t cut : {size_t(0), size_t(7), size_t(12), chunks[1], chunks[3] + 6, chunks[4] + 40,
                       (chunks[5] + chunks[6]) / 2, good.size() - 1})
        damaged.push_back({"cut", good.substr(0, cut)});
    // The header's tag, length and form, a chunk's identifier, length and kind code, and a byte
    // of a tree.
    for (size_t at : {size_t(1), size_t(5), size_t(9), chunks[0] + 2, chunks[2] + 5, chunks[3] + 11, chunks[6] + 4,
                      chunks[4] + 14}) {
        std::string flipped = good;
        flipped[at] = char(flipped[at] ^ 0x40);
        damaged.push_back({"flip", flipped});
    }
    for (size_t k = 0; k < damaged.size(); ++k) {
        temp_.write("Damaged.vmx", damaged[k].bytes);
        String message;
        EXPECT_FALSE(mixer()->loadMixerSettings(ConstString(temp_.native("Damaged.vmx").c_str()), false, message))
            << damaged[k].what << " " << k;
        EXPECT_FALSE(message.isEmpty()) << damaged[k].what << " " << k;
        EXPECT_EQ(differences(changed, describeMixer(*mixer())), std::vector<std::string>())
            << damaged[k].what << " " << k;
        // Each case starts from the same mixer, whatever the one before did to it.
        apply(kSecond);
    }
}

// A channel's settings pasted into a channel of its own kind and one of another: each takes
// what the settings carry where it has such a setting, keeps its name, tag, solo and routing,
// and no other channel changes.
TEST_F(MixerSession, PastedSettingsAreTheCopiedChannelsAndNothingElseChanges)
{
    IPtr<GDocument> made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("PArrangement"));
    struct Place
    {
        int32_t kind;
        int32_t index;
    };
    struct Paste
    {
        Place source;
        std::vector<Place> targets;
    };
    const Paste pastes[] = {
        {{kChannelAudio, 0}, {{kChannelAudio, 1}, {kChannelGroup, 0}}},
        {{kChannelOutput, 1}, {{kChannelOutput, 0}, {kChannelFx, 0}}},
        {{kChannelInput, 0}, {{kChannelAudio, 0}}},
        {{kChannelInstrument, 0}, {{kChannelAudio, 1}}},
    };
    const auto placeName = [](const Place& place) {
        return std::string(VSTChannel::getKindName(place.kind)) + "/" + std::to_string(place.index);
    };
    for (const Paste& paste : pastes) {
        ASSERT_NO_FATAL_FAILURE(build());
        apply(kFirst);
        const Rows before = describeMixer(*mixer());
        mixer()->selectOnlyChannel(channel(paste.source.kind, paste.source.index));
        ASSERT_TRUE(mixer()->copyChannelSettings());
        mixer()->selectOnlyChannel(nullptr);
        for (const Place& target : paste.targets)
            channel(target.kind, target.index)->setSelected(true);
        ASSERT_TRUE(mixer()->pasteChannelSettings());
        UpdateHandler::instance(true)->triggerDeferedUpdates();

        Rows expected = before;
        const std::string source = placeName(paste.source);
        for (const Place& place : paste.targets)
            for (const auto& [row, value] : before)
                if (row.compare(0, source.size() + 1, source + " ") == 0 && isCarriedBySettings(row)) {
                    const std::string field = row.substr(source.size());
                    if (expected.count(placeName(place) + field))
                        expected[placeName(place) + field] = value;
                }
        EXPECT_GT(differences(before, expected).size(), 4u) << source << ": the targets had settings of their own";
        EXPECT_EQ(differences(expected, describeMixer(*mixer())), std::vector<std::string>()) << source;
    }
}

// The project's mixer through Save and Open: its bus channels come back setting by setting
// with the automation of their values, and a second save of the unchanged project gives the
// same file.
TEST_F(MixerSession, TheProjectGivesItsBusChannelsBackAndSavesAgainToTheSameFile)
{
    IPtr<GDocument> made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("PArrangement"));
    auto* project = static_cast<PArrangement*>(made.get());
    ASSERT_NO_FATAL_FAILURE(build());
    apply(kFirst);
    VSTChannel* side = channel(kChannelOutput, 1);
    side->getSoloValue()->editInt(1);
    side->setTagText("Étiquette ♪");
    FMessage automate("CreateAutomation");
    automate.setObject("DeviceNode", side, false);
    ASSERT_EQ(project->notify(&automate), 1);
    MRoot* root = project->getRoot();
    std::vector<MDeviceTrackEvent*> tracks;
    collectDeviceTracks(root->getListNode(), tracks);
    ASSERT_EQ(tracks.size(), 1u);
    MDeviceTrackEvent* track = tracks[0];
    track->setColorIndex(6);
    for (int32_t tag : {VSTChannel::kVolumeTag, VSTChannel::kMuteTag}) {
        MAutomationTrackEvent* lane = track->getAutomationNode()->createTrackEvent(tag);
        ASSERT_NE(lane, nullptr);
        for (const auto& [start, value] : {std::pair{1.0, 0.25f}, std::pair{3.0, 0.75f}})
            ASSERT_TRUE(lane->getListNode()->addEvent(new MParamEvent(start, value, false)));
    }
    UpdateHandler::instance(true)->triggerDeferedUpdates();
    ASSERT_EQ(runWithFile("Save As", "Mixer.vpr"), 1);
    Rows saved = describeMixer(*mixer());
    describeDeviceTracks(*root, saved);
    for (const auto& [row, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Output/1 solo", "1"},
             {"Output/0 solo defeat", "1"},
             {"Instrument/0 solo defeat", "0"},
             {"track Côté salle colour", "6"},
             {"Output/1 ports", "0: Sortie ♫ 1;1: Sortie ♫ 2;"},
             {"Input/0 ports", "0:;1: Entrée ♫ 1;"},
             {"Output/0 child busses", "Left;Right;Écoute;"},
             {"default output", "Côté salle"},
             {"Output/1 tag", "Étiquette ♪"},
             {"track Côté salle lane 1", "parameter 1027 1=0.25 3=0.75"}})
        EXPECT_EQ(saved.count(row) ? saved.at(row) : "", value) << row;
    ASSERT_EQ(run("Close"), 1);
    made = {};

    ASSERT_EQ(runWithFile("Open", "Mixer.vpr"), 1);
    PArrangement* reopened = active();
    ASSERT_NE(reopened, nullptr);
    Rows read = describeMixer(*mixer());
    describeDeviceTracks(*reopened->getRoot(), read);
    // A project stores the mixer's bus channels; the channels of tracks come with their tracks.
    Rows expected;
    for (const auto& [row, value] : saved)
        if (row.compare(0, 5, "Input") == 0 || row.compare(0, 6, "Output") == 0 || row.compare(0, 6, "track ") == 0 ||
            row.compare(0, 8, "default ") == 0)
            expected[row] = value;
        else if (endsWith(row, " count"))
            expected[row] = "0";
    EXPECT_EQ(differences(expected, read), std::vector<std::string>());
    EXPECT_FALSE(reopened->isModified()) << "nothing changed since it was opened";

    ASSERT_EQ(runWithFile("Save As", "Again.vpr"), 1);
    EXPECT_TRUE(temp_.read("Again.vpr") == temp_.read("Mixer.vpr")) << "a second save of the unchanged project";
    EXPECT_EQ(run("Close"), 1);
}


// The blocks the channel's freeze player loads from the song's start, both channels one after
// the other; empty when the channel plays live.
std::vector<float> frozenBlocks(VSTChannel& channel)
{
    VstOpFreezePlayer* player = channel.getProcessUnit()->getFreezePlayer();
    if (!player)
        return {};
    std::vector<float> heard;
    std::vector<float> left(kRenderFrames);
    std::vector<float> right(kRenderFrames);
    for (int64_t at = 0; at < 8 * kRenderFrames; at += kRenderFrames) {
        float* buffers[] = {left.data(), right.data()};
        EXPECT_EQ(player->load(at, kRenderFrames, 2, buffers), 0) << at;
        heard.insert(heard.end(), left.begin(), left.end());
        heard.insert(heard.end(), right.begin(), right.end());
    }
    return heard;
}

// The project folder moved with its "Freeze" folder to another place and opened there: the
// frozen channel's record, restored as the project's track gives it back to its channel, freezes
// the channel on the file in the new place, sounding as before. A file gone from the new place
// too, or one there that is no sound file, thaws the channel with the load's line.
TEST_F(MixerSession, AProjectMovedWithItsFreezeFolderOpensFrozenOnTheFilesInTheNewPlace)
{
    std::vector<float> frames(size_t(16 * kRenderFrames));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = float(int32_t(i % 173) - 86) * (i % 2 == 0 ? 5e-3f : -2e-3f);
    std::filesystem::create_directories(temp_.native("Song/Freeze"));
    // 32-bit float stereo frames, as the freeze writes them.
    ASSERT_TRUE(writeWave(temp_.native("Song/Freeze/Piste.wav"), SF_FORMAT_FLOAT, int32_t(kRenderRate), 2, frames));
    IPtr<GDocument> made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("PArrangement"));
    active()->getRoot()->setWorkingDirectory(temp_.path("Song", kFolder));
    auto* audio = static_cast<VSTAudioChannel*>(mixer()->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    audio->setChannelName("Piste");
    audio->setFrozenStream(temp_.native("Song/Freeze/Piste.wav"));
    const std::vector<float> before = frozenBlocks(*audio);
    ASSERT_EQ(before.size(), size_t(16 * kRenderFrames));
    EXPECT_NE(std::count(before.begin(), before.end(), 0.0f), std::ptrdiff_t(before.size())) << "the file sounds";
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(audio->store(*stored));
    ASSERT_EQ(runWithFile("Save As", "Song/Song.vpr"), 1);
    ASSERT_EQ(run("Close"), 1);
    made = {};
    std::filesystem::rename(temp_.native("Song"), temp_.native("Moved"));

    // The channel takes its record in the project opened from the new place; the lines its
    // load adds to the report.
    auto reopen = [this, &stored](std::vector<String>& lines) -> VSTAudioChannel* {
        EXPECT_EQ(runWithFile("Open", "Moved/Song.vpr"), 1);
        EXPECT_NE(active(), nullptr);
        auto* channel = static_cast<VSTAudioChannel*>(mixer()->createChannel(nullptr, kChannelAudio));
        ULoadCollecting collecting;
        EXPECT_TRUE(channel->restoreState(*stored, VSTChannel::kRestoreProject));
        lines = ULoadReport::instance().getLines();
        // What the project gave back is no change of it, as after its own open.
        active()->resetModified();
        return channel;
    };
    std::vector<String> lines;
    VSTAudioChannel* opened = reopen(lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(opened->getFrozenStream(), temp_.native("Moved/Freeze/Piste.wav"));
    const std::vector<float> after = frozenBlocks(*opened);
    ASSERT_EQ(after.size(), before.size());
    const auto first = std::mismatch(before.begin(), before.end(), after.begin()).first;
    EXPECT_EQ(first, before.end()) << "first differing sample at " << std::distance(before.begin(), first);
    ASSERT_EQ(run("Close"), 1);

    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "damaged");
        if (removed)
            std::filesystem::remove(temp_.native("Moved/Freeze/Piste.wav"));
        else
            temp_.write("Moved/Freeze/Piste.wav", std::string("RIFF\x10\x00\x00\x00WAVEno sound here", 20));
        VSTAudioChannel* thawed = reopen(lines);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_STREQ(lines[0].text8(),
                     "The cache file for frozen channel \"Piste\" could not be found. The channel will be unfrozen.");
        EXPECT_EQ(thawed->getFrozenStream(), "");
        EXPECT_EQ(thawed->getProcessUnit()->getFreezePlayer(), nullptr);
        ASSERT_EQ(run("Close"), 1);
    }
}


// The project folder moved to another place and the project opened there: the engine records
// into the "Audio" folder beside the project file, and makes no folder again at the old place.
TEST_F(MixerSession, AProjectMovedWithItsFolderRecordsIntoTheAudioFolderBesideItsFile)
{
    std::filesystem::create_directories(temp_.native("Song"));
    IPtr<GDocument> made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("PArrangement"));
    active()->getRoot()->setWorkingDirectory(temp_.path("Song", kFolder));
    ASSERT_EQ(runWithFile("Save As", "Song/Song.vpr"), 1);
    ASSERT_EQ(run("Close"), 1);
    made = {};
    std::filesystem::rename(temp_.native("Song"), temp_.native("Moved"));

    auto engine = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    ASSERT_TRUE(engine->activate());
    ASSERT_EQ(runWithFile("Open", "Moved/Song.vpr"), 1);
    ASSERT_NE(active(), nullptr);
    FNPath* folder = engine->getRecordFolder();
    ASSERT_NE(folder, nullptr);
    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(*folder, native));
    EXPECT_EQ(std::filesystem::path(native), std::filesystem::path(temp_.native("Moved/Audio")));
    EXPECT_TRUE(std::filesystem::is_directory(temp_.native("Moved/Audio")));
    EXPECT_FALSE(std::filesystem::exists(temp_.native("Song"))) << "nothing is made at the old place";
    ASSERT_EQ(run("Close"), 1);
    EXPECT_TRUE(engine->deactivate());
}

} // namespace
} // namespace vorn
