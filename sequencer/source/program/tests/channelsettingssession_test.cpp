// Tests of a user's session with one channel's settings through the program's own paths: the
// settings saved to a file or copied, loaded onto another channel and into another project, kept
// by the project's Save and Open; the channel's equaliser stored as a preset and chosen
// elsewhere; and the files and places a user meets that cannot be read or written.
#include "sessiontesting.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "audio/eq/meqbandfilter.h"
#include "base/updatehandler.h"
#include "gui/values/upresetlistvalue.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"
#include "vstmixer/tests/fixedpresetname.h"
#include "vstmixer/tests/insertslottesting.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstctrleq.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstmixer/vsteqvalues.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstopeq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using testing::Rows;
using testing::differences;
using testing::number;

// What a channel's settings carry, one row each: fader, mute, pan, input gain and phase, the
// equaliser's bands, every insert with its plug-in and the plug-in's gain, and the sends.
Rows settingsOf(VSTChannel& channel)
{
    Rows rows;
    rows["volume"] = number(channel.getVolumeValue()->getGain());
    rows["mute"] = std::to_string(channel.getMuteValue()->getInt());
    rows["pan"] = number(channel.getPanner()->getPanXValue()->getFloat());
    rows["input gain"] = number(channel.getInputGainValue()->getFloat());
    rows["input phase"] = std::to_string(channel.getInputPhaseValue()->getInt());
    VstCtrlEQ* eq = channel.getEqualiserDevice();
    rows["eq bypass"] = std::to_string(eq->getBypassValue()->getInt());
    for (int32_t band = 0; band < VstCtrlEQ::kBandCount; ++band)
        rows["eq band " + std::to_string(band)] =
            std::to_string(eq->getOnValue(band)->getInt()) + " type " + std::to_string(eq->getTypeValue(band)->getInt())
            + " gain " + std::to_string(eq->getGainValue(band)->getInt()) + " freq "
            + number(eq->getFrequencyValue(band)->getHz()) + " q " + std::to_string(eq->getQValue(band)->getInt());
    rows["bypass all"] = std::to_string(channel.getBypassAllValue()->getInt());
    ASlotFolder* inserts = channel.getInserts();
    for (int32_t n = 0; n < inserts->countSlots(); ++n) {
        auto* slot = static_cast<APluginSlot*>(inserts->getSlot(n));
        VstPlugGain* gain = testing::gainOf(slot);
        rows["insert " + std::to_string(n)] = std::string(slot->isOn() ? "on" : "off")
                                              + (slot->getPluginOperator() ? " plug-in" : "")
                                              + (gain ? " gain " + number(gain->getGain()) : "");
    }
    ASlotFolder* sends = channel.getSends();
    for (int32_t n = 0; sends && n < sends->countSlots(); ++n) {
        auto* send = static_cast<ASendSlot*>(sends->getSlot(n));
        rows["send " + std::to_string(n)] = std::string(send->isOn() ? "on " : "off ") + number(send->getLevel())
                                            + (send->isPreFader() ? " pre" : " post");
    }
    return rows;
}

// The equaliser's rows of a channel's settings.
Rows equaliserOf(VSTChannel& channel)
{
    Rows rows;
    for (const auto& [row, value] : settingsOf(channel))
        if (row.compare(0, 3, "eq ") == 0)
            rows[row] = value;
    return rows;
}

FPresetList* equaliserPresets()
{
    FPresetPool* pool = FPresetPool::instance();
    return pool ? pool->getPresetList(u"VstEqPreset", kPresetListOwnFile, nullptr) : nullptr;
}

class ChannelSettingsSession : public testing::SessionTest
{
protected:
    ~ChannelSettingsSession() override
    {
        if (FPresetList* presets = equaliserPresets())
            presets->clear();
        if (VSTMixerDevice* device = mixer())
            device->removeAllChannels();
    }

    static VSTMixerDevice* mixer() { return VSTMixerDevice::getMixerDevice(); }
    static VSTChannel* channel(int32_t kind, int32_t index)
    {
        return static_cast<VSTChannel*>(mixer()->getChannelOfKind(kind, index));
    }

    // A new project with two audio channels, an effect return and two output busses besides the
    // engine's own, all at their defaults.
    void newProject()
    {
        project_ = IPtr<GDocument>::adopt(application->newDocument(nullptr));
        ASSERT_TRUE(project_ && project_->isTypeOf("PArrangement"));
        for (int32_t kind : {kChannelAudio, kChannelAudio, kChannelFx})
            ASSERT_NE(mixer()->createChannel(nullptr, kind), nullptr);
        for (const char* name : {"Salle", "Casque"})
            ASSERT_NE(mixer()->addOutputBusOfType(name, ASpeakerArrangement::kStereo, false), nullptr);
        outputs_ = mixer()->countChannelsOfKind(kChannelOutput);
    }
    // The user's output bus and the fresh one, the last two.
    VSTChannel* output(int32_t index) const { return channel(kChannelOutput, outputs_ - 2 + index); }
    // The user's channel: fader, pan, input, an equaliser band, a gain plug-in in the third
    // insert, and a send to the effect return.
    static void setUpUsersChannel(VSTChannel& channel)
    {
        channel.getVolumeValue()->editGain(0.375f);
        channel.getMuteValue()->editInt(1);
        channel.getPanner()->getPanXValue()->setFloat(0.8125f, true);
        channel.getInputGainValue()->setFloat(1.25f, true);
        channel.getInputPhaseValue()->editInt(1);
        VstCtrlEQ* eq = channel.getEqualiserDevice();
        eq->getOnValue(1)->editInt(1);
        eq->getGainValue(1)->editInt(7000);
        eq->getFrequencyValue(1)->setHz(1234.0f, true);
        eq->getTypeValue(1)->editInt(2);
        IPtr<VstOpEffect> gain = testing::newPlugin(VstPlugGain::classId(), "Gain");
        ASSERT_TRUE(gain);
        auto* slot = static_cast<APluginSlot*>(channel.getInserts()->getSlot(2));
        slot->setPluginOperator(gain);
        testing::gainOf(slot)->setGain(0.3125f);
        if (ASlotFolder* sends = channel.getSends(); sends && sends->countSlots() > 1) {
            auto* send = static_cast<ASendSlot*>(sends->getSlot(1));
            send->setDestination(ChannelSettingsSession::channel(kChannelFx, 0)->getOwnBus());
            send->setLevel(0.6875f);
            send->setPreFader(true);
            send->setOn(true);
        }
        UpdateHandler::instance(true)->triggerDeferedUpdates();
    }
    bool runMixerCommand(int32_t code, const std::string& name)
    {
        typePath(name);
        return mixer()->runMixerSettingsCommand(code);
    }
    // The channel's equaliser stored as a preset under the name, through its store command.
    static void storeEqualiserPreset(VSTChannel& channel, const char16_t* name)
    {
        UPresetListValue* presets = channel.getEqualiserDevice()->getPresetValue();
        ASSERT_NE(presets, nullptr);
        testing::FixedPresetName typed(name);
        presets->setNameCallback(&typed);
        channel.getEqualiserDevice()->getValueByTag(VstCtrlEQ::kTagStorePreset)->editInt(1);
        presets->setNameCallback(nullptr);
    }
    // Closes the active project, answering its question to save the changes with Don't Save.
    void closeWithoutSaving()
    {
        then([this] { display().typeKey('D', U'd'); });
        EXPECT_EQ(run("Close"), 1);
        EXPECT_EQ(active(), nullptr) << "the project is closed";
        project_ = {};
    }

    IPtr<GDocument> project_;
    int32_t outputs_ = 0;
};

// The user's channel saved alone and loaded onto another channel of its kind, one with a plug-in
// in its first insert: the channel has every setting of the user's channel, its plug-in with the
// plug-in's gain and its sends included, and its own plug-in is gone.
TEST_F(ChannelSettingsSession, AChannelsSettingsGoOntoAnotherChannelOfItsKind)
{
    ASSERT_NO_FATAL_FAILURE(newProject());
    for (int32_t kind : {kChannelAudio, kChannelOutput}) {
        VSTChannel* source = kind == kChannelOutput ? output(0) : channel(kind, 0);
        VSTChannel* target = kind == kChannelOutput ? output(1) : channel(kind, 1);
        ASSERT_NO_FATAL_FAILURE(setUpUsersChannel(*source));
        IPtr<VstOpEffect> own = testing::newPlugin(VstPlugGain::classId(), "Own");
        ASSERT_TRUE(own);
        static_cast<APluginSlot*>(target->getInserts()->getSlot(0))->setPluginOperator(own);
        const Rows wanted = settingsOf(*source);
        ASSERT_NE(differences(settingsOf(*target), wanted), std::vector<std::string>()) << "a fresh channel differs";
        mixer()->selectOnlyChannel(source);
        ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kSaveSelectedChannels, "Channel.vmx"));
        mixer()->selectOnlyChannel(target);
        ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kLoadSelectedChannels, "Channel.vmx"));
        EXPECT_EQ(differences(wanted, settingsOf(*target)), std::vector<std::string>()) << VSTChannel::getKindName(kind);
        std::filesystem::remove(temp_.native("Channel.vmx"));
    }
}

// The user's output bus saved alone and loaded into a fresh bus of another project, which is
// saved, closed and opened: the bus has every setting of the user's, its plug-in's gain included.
TEST_F(ChannelSettingsSession, AChannelsSettingsGoIntoAnotherProjectAndStayThroughItsSaveAndOpen)
{
    ASSERT_NO_FATAL_FAILURE(newProject());
    ASSERT_NO_FATAL_FAILURE(setUpUsersChannel(*output(0)));
    const Rows wanted = settingsOf(*output(0));
    mixer()->selectOnlyChannel(output(0));
    ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kSaveSelectedChannels, "Channel.vmx"));
    closeWithoutSaving();

    ASSERT_NO_FATAL_FAILURE(newProject());
    ASSERT_NE(differences(settingsOf(*output(1)), wanted), std::vector<std::string>()) << "a fresh channel differs";
    mixer()->selectOnlyChannel(output(1));
    ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kLoadSelectedChannels, "Channel.vmx"));
    EXPECT_EQ(differences(wanted, settingsOf(*output(1))), std::vector<std::string>()) << "another project";
    ASSERT_EQ(runWithFile("Save As", "Other.vpr"), 1);
    ASSERT_EQ(run("Close"), 1);
    project_ = {};

    ASSERT_EQ(runWithFile("Open", "Other.vpr"), 1);
    ASSERT_NE(active(), nullptr);
    outputs_ = mixer()->countChannelsOfKind(kChannelOutput);
    ASSERT_GE(outputs_, 2);
    EXPECT_EQ(differences(wanted, settingsOf(*output(1))), std::vector<std::string>()) << "the project opened";
    EXPECT_EQ(run("Close"), 1);
}

// The user's output bus copied, its project closed, and the copy pasted into a fresh bus of a new
// project: the bus has every setting of the user's, its plug-in's gain included.
TEST_F(ChannelSettingsSession, ACopiedChannelPastesIntoAnotherProjectAfterItsOwnIsClosed)
{
    ASSERT_NO_FATAL_FAILURE(newProject());
    ASSERT_NO_FATAL_FAILURE(setUpUsersChannel(*output(0)));
    const Rows wanted = settingsOf(*output(0));
    mixer()->selectOnlyChannel(output(0));
    ASSERT_TRUE(mixer()->copyChannelSettings());
    closeWithoutSaving();

    ASSERT_NO_FATAL_FAILURE(newProject());
    ASSERT_NE(differences(settingsOf(*output(1)), wanted), std::vector<std::string>()) << "a fresh channel differs";
    mixer()->selectOnlyChannel(output(1));
    ASSERT_TRUE(mixer()->pasteChannelSettings());
    UpdateHandler::instance(true)->triggerDeferedUpdates();
    EXPECT_EQ(differences(wanted, settingsOf(*output(1))), std::vector<std::string>());
}

// The user's equaliser stored as a preset, chosen on a fresh channel of another project, and the
// presets saved to their folder and read back as at the next start: each time the chosen preset
// gives the channel the user's bands. A damaged preset file beside it is kept aside and the
// preset is read all the same.
TEST_F(ChannelSettingsSession, AnEqualiserPresetGoesOntoAChannelOfAnotherProjectAndThroughTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(newProject());
    ASSERT_NE(equaliserPresets(), nullptr);
    ASSERT_NO_FATAL_FAILURE(setUpUsersChannel(*output(0)));
    const Rows wanted = equaliserOf(*output(0));
    ASSERT_NO_FATAL_FAILURE(storeEqualiserPreset(*output(0), u"Éclat ♪"));
    ASSERT_EQ(equaliserPresets()->countPresets(), 1);
    closeWithoutSaving();

    ASSERT_NO_FATAL_FAILURE(newProject());
    ASSERT_NE(differences(equaliserOf(*output(1)), wanted), std::vector<std::string>()) << "a fresh channel differs";
    UPresetListValue* chosen = output(1)->getEqualiserDevice()->getPresetValue();
    ASSERT_NE(chosen, nullptr);
    chosen->setInt(0);
    EXPECT_EQ(differences(wanted, equaliserOf(*output(1))), std::vector<std::string>()) << "another project";

    temp_.makeFolder("Presets");
    ASSERT_TRUE(FPresetPool::instance()->save(*temp_.folder("Presets")));
    const std::string damaged = "<Presets><PresetList name=\"Other\"";
    temp_.write("Presets/Other.pxml", damaged);
    equaliserPresets()->clear();
    output(1)->getEqualiserDevice()->resetToDefaults();
    ASSERT_NE(differences(equaliserOf(*output(1)), wanted), std::vector<std::string>());
    ASSERT_TRUE(FPresetPool::instance()->load(*temp_.folder("Presets")));
    ASSERT_EQ(equaliserPresets()->countPresets(), 1);
    EXPECT_EQ(testing::text(equaliserPresets()->getPresetName(0)), "Éclat ♪");
    std::vector<std::string> keeping;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.native("Presets")))
        if (testing::contentOf(entry.path()) == damaged)
            keeping.push_back(entry.path().filename().string());
    EXPECT_EQ(keeping.size(), 1u) << "the damaged file's bytes are kept";
    EXPECT_EQ(std::count(keeping.begin(), keeping.end(), "Other.pxml"), 0) << "under another name";
    chosen->setInt(-1);
    chosen->setInt(0);
    EXPECT_EQ(differences(wanted, equaliserOf(*output(1))), std::vector<std::string>()) << "after the next start";
}

// Preset files whose preset holds a band value no equaliser can take: a gain or frequency that
// is no number or is infinite, a type no menu has, an "on" of neither 0 nor 1.
// Choosing the preset changes nothing of the channel's bands, its engine keeps finite values,
// the user is told the preset is invalid, and the preset menu shows no preset chosen.
TEST_F(ChannelSettingsSession, AnEqualiserPresetWithABandValueNoEqualiserTakesChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(newProject());
    ASSERT_NO_FATAL_FAILURE(setUpUsersChannel(*output(0)));
    ASSERT_NO_FATAL_FAILURE(storeEqualiserPreset(*output(0), u"Large"));
    temp_.makeFolder("Presets");
    ASSERT_TRUE(FPresetPool::instance()->save(*temp_.folder("Presets")));
    const std::string good = temp_.read("Presets/VstEqPreset.pxml");
    // The user's band, the one switched on, as the file holds it, and each damage of one of its
    // values: the number the file holds under the key, whatever its digits, replaced.
    const size_t onAt = good.find("\"Enable\" value=\"1\"");
    ASSERT_NE(onAt, std::string::npos) << good;
    const size_t bandAt = good.rfind("<item>", onAt);
    ASSERT_NE(bandAt, std::string::npos);
    const std::string band = good.substr(bandAt, good.find("</item>", onAt) - bandAt);
    const auto damaged = [&band](const std::string& key, const std::string& damage) {
        const std::string name = "\"" + key + "\" value=\"";
        const size_t at = band.find(name);
        if (at == std::string::npos)
            return std::string();
        const size_t from = at + name.size();
        return std::string(band).replace(from, band.find('"', from) - from, damage);
    };
    const std::pair<std::string, std::string> damages[] = {
        {"Gain", "nan"}, {"Gain", "inf"}, {"Freq", "nan"}, {"Freq", "-inf"}, {"Type", "99"}, {"Enable", "-5"},
    };
    VstCtrlEQ* eq = output(1)->getEqualiserDevice();
    UPresetListValue* chosen = eq->getPresetValue();
    ASSERT_NE(chosen, nullptr);
    for (const auto& [key, value] : damages) {
        const std::string damage = key + " " + value;
        const std::string damagedBand = damaged(key, value);
        ASSERT_NE(damagedBand, "") << damage << " in " << band;
        std::string bytes = good;
        bytes.replace(bytes.find(band), band.size(), damagedBand);
        temp_.write("Presets/VstEqPreset.pxml", bytes);
        equaliserPresets()->clear();
        ASSERT_TRUE(FPresetPool::instance()->load(*temp_.folder("Presets"))) << damage;
        ASSERT_EQ(equaliserPresets()->countPresets(), 1) << damage;
        eq->resetToDefaults();
        const Rows before = equaliserOf(*output(1));
        chosen->setInt(-1);
        std::string told;
        then([this, &told] { dialogtest::answerAlertWhenShown(display(), told); });
        chosen->setInt(0);
        EXPECT_EQ(told, "Preset is invalid!") << damage;
        EXPECT_FALSE(display().exhausted) << damage << ": no alert was left unanswered";
        display().steps.clear();
        EXPECT_EQ(differences(before, equaliserOf(*output(1))), std::vector<std::string>()) << damage;
        EXPECT_EQ(chosen->getInt(), -1) << damage << ": the menu shows no preset taken";
        for (int32_t b = 0; b < VstCtrlEQ::kBandCount; ++b) {
            const MEqBandFilter* engine = eq->getOperator()->getBand(b);
            EXPECT_TRUE(std::isfinite(engine->getGain()) && std::isfinite(engine->getFrequency()) &&
                        std::isfinite(engine->getQ()))
                << damage << " band " << b;
        }
    }
}

// Files a user may choose to load that hold no settings, or none of the form: each is refused
// with a message and the selected channel keeps every setting it had.
TEST_F(ChannelSettingsSession, AFileThatHoldsNoSettingsIsRefusedWithAMessageAndTheChannelStays)
{
    ASSERT_NO_FATAL_FAILURE(newProject());
    ASSERT_NO_FATAL_FAILURE(setUpUsersChannel(*output(0)));
    mixer()->selectOnlyChannel(output(0));
    ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kSaveSelectedChannels, "Good.vmx"));
    const std::string good = temp_.read("Good.vmx");
    ASSERT_NO_FATAL_FAILURE(testing::writeProjectFileBy(temp_.native("Project.vmx"), "1.0"));
    std::string wave = good;
    wave.replace(8, 4, "WAVE");
    // The header alone, with the length a complete file of no chunk would give.
    std::string headerOnly = good.substr(0, 12);
    headerOnly[7] = 0;
    std::string halves = good.substr(0, 12 + (good.size() - 12) / 2);
    struct Case
    {
        const char* name;
        const char* content;
    };
    temp_.write("Wave.vmx", wave);
    temp_.write("Empty.vmx", "");
    temp_.write("Header.vmx", headerOnly);
    temp_.write("Half.vmx", halves);
    temp_.write("Text.vmx", "RIFF is where this text starts, and it says nothing more.");
    std::filesystem::create_directory(temp_.native("Folder.vmx"));
    const char* const files[] = {"Project.vmx", "Wave.vmx", "Empty.vmx", "Header.vmx",
                                 "Half.vmx",    "Text.vmx", "Folder.vmx", "Missing.vmx"};
    const Rows before = settingsOf(*output(1));
    mixer()->selectOnlyChannel(output(1));
    for (const char* name : files) {
        String message;
        EXPECT_FALSE(mixer()->loadMixerSettings(ConstString(temp_.native(name).c_str()), true, message)) << name;
        EXPECT_FALSE(message.isEmpty()) << name;
        EXPECT_EQ(differences(before, settingsOf(*output(1))), std::vector<std::string>()) << name;
    }
}

// Places a settings file cannot be written to: a file standing where a folder should, and a
// folder of the file's name. Each save answers false with a message
// and leaves nothing new there.
TEST_F(ChannelSettingsSession, ASaveWhereNoFileCanBeWrittenAnswersFalseWithAMessageAndLeavesNothing)
{
    ASSERT_NO_FATAL_FAILURE(newProject());
    ASSERT_NO_FATAL_FAILURE(setUpUsersChannel(*output(0)));
    mixer()->selectOnlyChannel(output(0));
    temp_.write("Plain", "a file, not a folder");
    std::filesystem::create_directory(temp_.native("Taken.vmx"));
    for (const char* name : {"Plain/Channel.vmx", "Taken.vmx"}) {
        String message;
        EXPECT_FALSE(mixer()->saveMixerSettings(ConstString(temp_.native(name).c_str()), true, message)) << name;
        EXPECT_FALSE(message.isEmpty()) << name;
    }
    EXPECT_EQ(temp_.read("Plain"), "a file, not a folder");
    EXPECT_TRUE(std::filesystem::is_directory(temp_.native("Taken.vmx")));
    EXPECT_TRUE(std::filesystem::is_empty(temp_.native("Taken.vmx")));
}

// Saving under the name of a settings file that exists: the user is asked whether to replace it.
// Answered no, the file keeps its settings; answered yes, it holds the new ones whole.
TEST_F(ChannelSettingsSession, SavingOverAnExistingFileAsksAndKeepsItOrReplacesItWhole)
{
    ASSERT_NO_FATAL_FAILURE(newProject());
    mixer()->selectOnlyChannel(output(1));
    ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kSaveSelectedChannels, "Channel.vmx"));
    const std::string fresh = temp_.read("Channel.vmx");
    const Rows freshRows = settingsOf(*output(1));
    ASSERT_NO_FATAL_FAILURE(setUpUsersChannel(*output(0)));
    const Rows wanted = settingsOf(*output(0));
    mixer()->selectOnlyChannel(output(0));

    std::string asked;
    typePath("Channel.vmx");
    then([this, &asked] { asked = testing::answerAlertWith(display(), dialogtest::key::kEscape, 0); });
    EXPECT_FALSE(mixer()->runMixerSettingsCommand(VSTMixerDevice::kSaveSelectedChannels));
    EXPECT_EQ(asked, "Do you want to replace Channel.vmx?");
    EXPECT_EQ(temp_.read("Channel.vmx"), fresh);

    asked.clear();
    typePath("Channel.vmx");
    then([this, &asked] { asked = dialogtest::answerAlert(display()); });
    EXPECT_TRUE(mixer()->runMixerSettingsCommand(VSTMixerDevice::kSaveSelectedChannels));
    EXPECT_EQ(asked, "Do you want to replace Channel.vmx?");
    EXPECT_FALSE(display().exhausted);
    mixer()->selectOnlyChannel(output(1));
    ASSERT_TRUE(runMixerCommand(VSTMixerDevice::kLoadSelectedChannels, "Channel.vmx"));
    EXPECT_NE(differences(freshRows, wanted), std::vector<std::string>());
    EXPECT_EQ(differences(wanted, settingsOf(*output(1))), std::vector<std::string>());
}

// Saving over a settings file the user may only read: the user is asked whether to replace it,
// then told that the settings could not be saved and why; the file keeps what it held.
TEST_F(ChannelSettingsSession, SavingOverAReadOnlyFileTellsWhyAndKeepsTheFile)
{
    ASSERT_NO_FATAL_FAILURE(newProject());
    ASSERT_NO_FATAL_FAILURE(setUpUsersChannel(*output(0)));
    mixer()->selectOnlyChannel(output(0));
    std::string asked;
    std::string told;
    ASSERT_NO_FATAL_FAILURE(thenSaveOverReadOnlyFile("Kept.vmx", "earlier settings", asked, told));
    EXPECT_FALSE(mixer()->runMixerSettingsCommand(VSTMixerDevice::kSaveSelectedChannels));
    expectReadOnlyFileKept("Kept.vmx", "earlier settings", asked, told, "The mixer settings could not be saved.");
}

}  // namespace
}  // namespace vorn
