// Tests of the "Metronome Setup" dialog's controller: values from the stored settings, the test
// notes through the loopback, the audio click's levels, the enabled state, the port choice, the
// store on OK, and the dialog driven from its skin template as a user does.
#include "transport/tmetronomecontroller.h"

#include "collect/fmessage.h"
#include "collect/tests/testlanguage.h"
#include "devices/pdevicenode.h"
#include "devices/pmididevice.h"
#include "devices/pportvalue.h"
#include "devices/pstudio.h"
#include "devices/tests/systemportnames.h"
#include "engine/tests/testcommands.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "gui/values/urationalvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/uview.h"
#include "midi/palsamidiport.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "midi/pmidiport.h"
#include "midi/tests/recordingsink.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"
#include "transport/tests/transportfixture.h"
#include "transport/tmetronome.h"
#include "vstprocessor/tests/clicksoundtesting.h"
#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstprocesstimer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Puts a real controller and metronome between settings written by the test and two outputs it can
// read: a loopback that stands in for a synthesizer's input, and an audio click asked for its
// levels. The controller is built late, on first use, because it takes its start values from the
// stored settings and a test must be able to write those first.
struct MetronomeSetup : testing::TransportFixtureOn<shelltest::ShellTest>
{
    // Declared before the synth so that it is destroyed after it: members go in reverse order, and
    // the synth's input was given a pointer to this loopback.
    PMidiLoopback loopback;
    IPtr<PMidiDevice> synth = IPtr<PMidiDevice>::adopt(new PMidiDevice("Synth"));
    // A plain pointer for comparing and connecting. The input is handed to synth in SetUp and is
    // not released by the fixture.
    PMidiInput* synthIn = nullptr;
    IPtr<VstAudioClick> audio = IPtr<VstAudioClick>::adopt(new VstAudioClick);
    IPtr<TMetronome> metronome;
    // Null until controller() is first called. Tests set it back to null to get a fresh controller
    // that reads the stored settings again, as a new session would.
    IPtr<TMetronomeController> setup;

    void SetUp() override
    {
        testing::TransportFixtureOn<shelltest::ShellTest>::SetUp();
        // The settings live in one pool shared by the whole test program, so anything left by an
        // earlier test would replace the defaults expected here.
        FDefaultPool::instance().removeSection("Metronome", 0);
        synthIn = new PMidiInput(synth.get(), "Synth In", &loopback);
        synthIn->setSubType("system");
        ASSERT_TRUE(synth->addInput(synthIn, true));
        metronome = IPtr<TMetronome>::adopt(new TMetronome(transport.get(), audio.get()));
    }
    void TearDown() override
    {
        // The order matters: the controller goes before the metronome it was made over, and the
        // metronome is deactivated before it is released. The settings are removed after both are
        // gone, so whatever they stored on the way is dropped too.
        setup = nullptr;
        metronome->deactivate();
        metronome = nullptr;
        synthIn->setReceiver(nullptr);
        FDefaultPool::instance().removeSection("Metronome", 0);
        testing::TransportFixtureOn<shelltest::ShellTest>::TearDown();
    }
    // Passing true gives a section to write to even straight after SetUp has removed it.
    FDefaults* stored() { return PStudio::getDeviceSettings("Metronome", true); }
    // Closes the dialog as its window does: the close request, then the window goes.
    void closeDialog(UWindow* window)
    {
        // Both messages are needed and in this order. A close request alone is only a question,
        // which a window may still answer with no; "Before Close" says that the window really
        // goes.
        for (const char* id : {"MsgCloseRequest", "Before Close"}) {
            FMessage message(id);
            message.setObject("Window", window, false);
            controller()->notify(&message);
        }
    }
    // The controller over the test's metronome, made after the stored settings are in place.
    TMetronomeController* controller()
    {
        // Settings stored after this point do not pass through the constructor any more, so tests
        // either write them before the first call or set setup to null afterwards.
        if (!setup)
            setup = IPtr<TMetronomeController>::adopt(new TMetronomeController(metronome.get()));
        return setup.get();
    }
    UValue* value(const char* name) { return controller()->getValue(name); }
    std::vector<IPtr<PMidiEvent>> notes()
    {
        // Takes the events out of the loopback, so each call gives just those that arrived since
        // the last one. The tests count on this when they expect exactly two events per edit.
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        return events;
    }
    int32_t storedInt(const char* key)
    {
        // A marker no setting uses. It comes back unchanged when the key is not stored, which lets
        // a test tell "not stored" from a stored 0.
        int32_t result = -12345;
        stored()->getIntChecked(key, result);
        return result;
    }
};

TEST_F(MetronomeSetup, ValuesStartFromTheStoredSettingsOrTheirDefaults)
{
    // Channels are stored from 0 and shown from 1, so the stored 3 is expected as 4 in the table
    // below.
    stored()->setInt("Channel", 3);
    stored()->setInt("HighNote", 72);
    stored()->setInt("SignatureN", 3);
    stored()->setInt("SignatureD", 8);
    stored()->setInt("useHighBeep", 2);
    stored()->setString("LowSound", u"/sounds/wood block.wav");
    const struct
    {
        const char* name;
        // Only channel, highNote and useHighBeep come from settings stored above; the other rows
        // are the defaults used when a key is absent.
        int32_t expected;
    } cases[] = {{"channel", 4},       {"highNote", 72},   {"highVel", 100},      {"lowVel", 80},
                 {"midiClick", 1},     {"custom", 0},      {"beepVolume", 16383}, {"precountBars", 2},
                 {"prerollClicks", 3}, {"useHighBeep", 2}, {"inRecord", 1},       {"prerollClickMode", 0}};
    for (const auto& c : cases) {
        UValue* made = value(c.name);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(made->getInt(), c.expected) << c.name;
        // A second request must give the same object. Were a new one made each time, an edit made
        // through one pointer would be lost to everyone who asks later.
        EXPECT_EQ(value(c.name), made) << c.name;
    }
    String text;
    // The two stored integers, SignatureN 3 and SignatureD 8, are shown as one fraction.
    value("signature")->toString(text);
    EXPECT_EQ(std::string(text.text8()), "3/8");
    // The display value shows the file's name without folder and extension: "/sounds/wood
    // block.wav" becomes "wood block".
    value("lowSoundDisp")->toString(text);
    EXPECT_EQ(std::string(text.text8()), "wood block");
    // The test has asked only for the display text so far, yet the value holding the path must be
    // found by name as well.
    EXPECT_NE(controller()->getValueByName("lowSound"), nullptr);
    EXPECT_FLOAT_EQ(value("prerollInterval")->getFloat(), 1.0f);
    // A name the controller has no value for gives null instead of a new empty value.
    EXPECT_EQ(value("metronome"), nullptr);
    EXPECT_FALSE(controller()->testCondition("anything"));
    // With no device stored the name is this fixed text, the same one that is written when the
    // user picks no port.
    EXPECT_EQ(std::string(controller()->getOutputDeviceName().text8()), "Not Connected");
}

TEST_F(MetronomeSetup, TheHighBeepChoicesShowTheirTranslatedTexts)
{
    // Set up before value() makes the controller, so the choice texts are built with the
    // translations already in place.
    const TestLanguage language({{u"Off", u"Aus"},
                                 {u"First Click", u"Erster Klick"},
                                 {u"Last Click", u"Letzter Klick"},
                                 {u"First and Last Click", u"Erster und letzter Klick"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    UValue* choices = value("useHighBeep");
    ASSERT_NE(choices, nullptr);
    std::vector<std::string> shown;
    // The position in the list is the number that is stored, so the order is fixed: 0 is off, 1
    // the first click, 2 the last, 3 both.
    for (int32_t i = 0; i < 4; ++i) {
        choices->setInt(i);
        String text;
        choices->toString(text);
        shown.push_back(text.text8());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Aus", "Erster Klick", "Letzter Klick", "Erster und letzter Klick"}));
}

// Finite numbers are clamped to 0.1 to 4.0, so 0.01 becomes 0.1 and 10 becomes 4. Infinity is not
// clamped to the nearer end: like NaN it counts as no number and gives the default 1.0.
TEST_F(MetronomeSetup, TheStoredPrerollIntervalIsHeldInTheBoxsRangeAndOneThatIsNoNumberIsTheDefault)
{
    const struct
    {
        double stored;
        float expected;
    } cases[] = {{0.5, 0.5f},
                 {0.01, 0.1f},
                 {10.0, 4.0f},
                 {std::numeric_limits<double>::quiet_NaN(), 1.0f},
                 {std::numeric_limits<double>::infinity(), 1.0f},
                 {-std::numeric_limits<double>::infinity(), 1.0f}};
    for (const auto& c : cases) {
        // Without a fresh controller the value made for the previous row would be returned again
        // and the newly stored number never read.
        setup = nullptr;
        stored()->setFloat("prerollInterval", c.stored);
        EXPECT_FLOAT_EQ(value("prerollInterval")->getFloat(), c.expected) << c.stored;
    }
}

TEST_F(MetronomeSetup, ChangingNoteVelocityOrChannelPlaysATestNote)
{
    stored()->setInt("HighNote", 67);
    stored()->setInt("LowNote", 50);
    ASSERT_TRUE(metronome->getOutput(0)->connect(synthIn));
    // The rows run in order on one controller and build on each other. The high velocity 90 set in
    // the second row is still expected in the last, and the lowNote row plays with the velocity 70
    // set just before it. A channel change plays the high note.
    const struct
    {
        const char* name;
        int32_t set;
        uint8_t status;
        uint8_t note;
        uint8_t velocity;
    } cases[] = {
        {"channel", 1, 0x90, 67, 100},
        {"highVel", 90, 0x90, 67, 90},
        {"lowVel", 70, 0x90, 50, 70},
        {"lowNote", 52, 0x90, 52, 70},
        {"channel", 16, 0x9F, 67, 90},
    };
    for (const auto& c : cases) {
        // editInt changes the value the way a user's edit does, which is what makes the controller
        // answer with a test note.
        value(c.name)->editInt(c.set);
        const auto events = notes();
        // One note-on and one note-off, both sent by the time editInt returns; no timer has to
        // run.
        ASSERT_EQ(events.size(), size_t(2)) << c.name;
        EXPECT_EQ(events[0]->getStatus(), c.status) << c.name;
        // The note-off keeps the channel in the low four bits: for channel 16 the pair is 0x9F and
        // 0x8F.
        EXPECT_EQ(events[1]->getStatus(), uint8_t(0x80 | (c.status & 0x0F))) << c.name;
        for (const auto& event : events) {
            EXPECT_EQ(event->getData1(), c.note) << c.name;
            EXPECT_EQ(event->getData2(), c.velocity) << c.name;
        }
    }
    // The edited velocities are in force in the metronome at once, before anything is confirmed
    // with OK.
    EXPECT_EQ(metronome->getSettings().highVelocity, 90);
    EXPECT_EQ(metronome->getSettings().lowVelocity, 70);
    // The click level scales the test velocity.
    metronome->getDeviceValue("clickLevel")->setInt(64);
    value("highNote")->editInt(60);
    const auto events = notes();
    ASSERT_EQ(events.size(), size_t(2));
    // The high velocity is still 90 from the table, and the division is on integers: 90 × 64 =
    // 5760, and 5760 / 127 gives 45.
    EXPECT_EQ(events[0]->getData2(), 90 * 64 / 127);
    // Without a connection the notes go nowhere; nothing else happens.
    metronome->getOutput(0)->disconnectAll();
    value("highNote")->editInt(61);
    EXPECT_TRUE(notes().empty());
}

// A clock that stands still, so no event can become due merely because time passes during the
// test.
double clockAtZero() { return 0.0; }

// The test note is sent at once with its own note-off: a sequencer port adds none.
TEST_F(MetronomeSetup, ATestNoteReachesASequencerPortAsOneNoteOnAndItsNoteOff)
{
    stored()->setInt("HighNote", 67);
    // The sink is declared before the destination that refers to it, so it is destroyed later.
    test::RecordingSink sink;
    PAlsaMidiDestination destination{sink, &clockAtZero};
    IPtr<PMidiInput> sequencerPort = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Sequencer", &destination));
    ASSERT_TRUE(metronome->getOutput(0)->connect(sequencerPort.get()));
    value("highVel")->editInt(90);
    // Moves what the destination has taken in on to the sink, where the test can look at it.
    destination.drain();
    EXPECT_EQ(sink.sent,
              (std::vector<test::Seen>{{SND_SEQ_EVENT_NOTEON, 0, 67, 90}, {SND_SEQ_EVENT_NOTEOFF, 0, 67, 90}}));
    // Nothing may wait for a later time: a note-off still held here would leave the note sounding.
    EXPECT_EQ(destination.countHeld(), 0);
    // The metronome belongs to the fixture and outlives this test's port, destination and sink, so
    // the connection has to be cut before they go out of scope.
    metronome->getOutput(0)->disconnectAll();
}

TEST_F(MetronomeSetup, BeepAndSoundChangesReachTheAudioClickScaledByTheClickLevel)
{
    // Set before the edits below, because each expected level already includes the factor 64/127,
    // about 0.504.
    metronome->getDeviceValue("clickLevel")->setInt(64);
    const double level = 64.0 / 127.0;
    value("beepVolume")->editInt(32767);
    // The beeps sound at the fader positions 32767 × 64/127 = 16512.25 and 16384 × 64/127 = 8256.5,
    // both below the curve's half-gain point.
    EXPECT_NEAR(audio->getNormalLevel(), 16512.0 * 16512.0 * 1.43167471e-9, 1e-6);
    value("beepVolumeHi")->editInt(16384);
    // The same with 8256 for 8256.5, about 0.0976. beepVolumeHi belongs to the accented click,
    // beepVolume to the normal one.
    EXPECT_NEAR(audio->getAccentLevel(), 8256.0 * 8256.0 * 1.43167471e-9, 1e-6);
    value("highSoundVol")->editInt(32767);
    // Sample volumes follow no curve: a full fader gives the click level itself, 0.504, as the
    // gain.
    EXPECT_NEAR(audio->getAccentSampleGain(), level, 1e-6);
    value("lowSoundVol")->editInt(0);
    EXPECT_FLOAT_EQ(audio->getNormalSampleGain(), 0.0f);
    // Pitches are not scaled by the level.
    value("beepPitchLo")->editInt(32767);
    // The top of the low pitch fader is 1000 Hz for the normal click; the bottom of the high pitch
    // fader, tested next, is 500 Hz for the accent.
    EXPECT_NEAR(audio->getNormalFrequency(), 1000.0, 1e-3);
    value("beepPitchHi")->editInt(0);
    EXPECT_NEAR(audio->getAccentFrequency(), 500.0, 1e-3);
    value("custom")->editInt(1);
    EXPECT_TRUE(audio->getUseSamples());
    // "beep" and "custom" are two sides of one choice, so switching the beep on must switch the
    // samples off without an edit of "custom".
    value("beep")->editInt(1);
    EXPECT_FALSE(audio->getUseSamples());
}

TEST_F(MetronomeSetup, PrerollClickModeDisablesTheFivePrecountValues)
{
    const char* const precount[] = {"precount", "precountBars", "useSignatureOption", "useFixedSignature",
                                    "useCountBase"};
    // Brings the enabled flags in line with the values as they start, with prerollClickMode 0; the
    // edits below have to update them without such a call.
    controller()->updateEnabledState();
    for (const char* name : precount)
        EXPECT_TRUE(value(name)->isEnabled()) << name;
    value("prerollClickMode")->editInt(1);
    for (const char* name : precount)
        EXPECT_FALSE(value(name)->isEnabled()) << name;
    // The pre-roll's own count stays usable, since it is the one that applies in this mode.
    EXPECT_TRUE(value("prerollClicks")->isEnabled());
    // Going back must enable all five again, so the rule has to work in both directions.
    value("prerollClickMode")->editInt(0);
    for (const char* name : precount)
        EXPECT_TRUE(value(name)->isEnabled()) << name;
}

TEST_F(MetronomeSetup, ApplyStoresEveryValueMadeAndTheMetronomeTakesThem)
{
    // setInt fills the values without playing the user, so what is stored below comes from apply()
    // reading the values and not from answers to edits.
    value("channel")->setInt(5);
    value("highNote")->setInt(80);
    value("precountBars")->setInt(4);
    value("useHighBeep")->setInt(3);
    value("inPlay")->setInt(0);
    static_cast<URationalValue*>(value("countBase"))->setRational(1, 8);
    value("prerollInterval")->setFloat(0.5f, false);
    controller()->apply();
    // Converted back to counting from 0: the 5 shown is stored as 4.
    EXPECT_EQ(storedInt("Channel"), 4);
    EXPECT_EQ(storedInt("HighNote"), 80);
    EXPECT_EQ(storedInt("PrecountBars"), 4);
    EXPECT_EQ(storedInt("useHighBeep"), 3);
    EXPECT_EQ(storedInt("InPlay"), 0);
    EXPECT_EQ(storedInt("CountBaseN"), 1);
    EXPECT_EQ(storedInt("CountBaseD"), 8);
    EXPECT_DOUBLE_EQ(stored()->getFloat("prerollInterval"), 0.5);
    // Never made: stored as 0. Not made and without that rule: not stored.
    EXPECT_EQ(storedInt("UseSignatureOption"), 0);
    EXPECT_EQ(storedInt("prerollClickMode"), 0);
    // The marker from storedInt shows that the key is absent. A value nobody asked for must not
    // write a number over the setting.
    EXPECT_EQ(storedInt("LowNote"), -12345);
    // The metronome reads them at once.
    EXPECT_EQ(metronome->getSettings().channel, 4);
    EXPECT_EQ(metronome->getSettings().precountBars, 4);
    EXPECT_FALSE(metronome->getSettings().inPlay);
}

TEST_F(MetronomeSetup, ChoosingThePortConnectsTheMetronomeOutputThroughItsSettings)
{
    ASSERT_TRUE(metronome->activate());
    auto* port = static_cast<PPortValue*>(value("midiOutput"));
    ASSERT_NE(port, nullptr);
    // Nothing is stored yet, so the list starts at "no port".
    ASSERT_EQ(port->getPort(), nullptr);
    int32_t entry = -1;
    // The search starts at 1 because entry 0 stands for no port. If the name is missing, entry
    // stays -1 and the assertion after the loop stops the test.
    for (int32_t i = 1; i < port->count(); ++i)
        if (String(port->getString(i)).text8() == std::string("Synth In"))
            entry = i;
    ASSERT_GT(entry, 0);
    // This one edit writes both names to the settings, connects the controller's own port and lets
    // the metronome connect its output. None of it waits for OK, which is why a cancelled dialog
    // has to undo it.
    port->editInt(entry);
    EXPECT_EQ(port->getPort(), synthIn);
    // The controller keeps a port of its own that follows the choice, separate from the
    // metronome's output checked below.
    EXPECT_TRUE(controller()->getAuxiliaryPort()->isConnectedTo(synthIn));
    EXPECT_EQ(std::string(stored()->getString8("OutputDevice")), "Synth");
    EXPECT_EQ(std::string(stored()->getString8("OutputPort")), "Synth In");
    EXPECT_TRUE(metronome->getOutput(0)->isConnectedTo(synthIn));
    // Entry 0 is no port: both names "Not Connected", the output disconnected.
    port->editInt(0);
    EXPECT_EQ(std::string(stored()->getString8("OutputPort")), "Not Connected");
    EXPECT_FALSE(metronome->getOutput(0)->isConnectedTo(synthIn));
    EXPECT_EQ(controller()->getAuxiliaryPort()->countConnections(), 0);
}

TEST_F(MetronomeSetup, PortNamesBeyondAsciiAreStoredInTheSystemsFormAndReadBack)
{
    // Device and port names are the system's UTF-8 texts; the stored names are the ones the
    // metronome's own connection and the next dialog read.
    ASSERT_TRUE(metronome->activate());
    for (const test::SystemPortName& c : test::kPortNamesBeyondAscii) {
        auto device = IPtr<PMidiDevice>::adopt(new PMidiDevice(c.device));
        auto* input = new PMidiInput(device.get(), c.port, &loopback);
        input->setSubType("system");
        ASSERT_TRUE(device->addInput(input, true));
        // Each name starts with a controller that holds nothing from the choice made for the
        // previous one.
        setup = nullptr;
        auto* port = static_cast<PPortValue*>(value("midiOutput"));
        ASSERT_NE(port, nullptr);
        int32_t entry = -1;
        // The list gives its texts as UTF-16 while the expected name is UTF-8, so the text is
        // converted before the two are compared.
        for (int32_t i = 1; i < port->count(); ++i)
            if (deviceNameUtf8(String(port->getString(i))) == c.port)
                entry = i;
        ASSERT_GT(entry, 0) << c.port;
        port->editInt(entry);
        ASSERT_EQ(port->getPort(), input);
        EXPECT_EQ(std::string(stored()->getString8("OutputDevice")), c.device);
        EXPECT_EQ(std::string(stored()->getString8("OutputPort")), c.port);
        EXPECT_TRUE(metronome->getOutput(0)->isConnectedTo(input)) << c.port;
        // OK writes the names a second time, from what the controller holds. They must come out
        // byte for byte the same, not converted once more.
        FMessage apply("modal apply");
        controller()->notify(&apply);
        EXPECT_EQ(std::string(stored()->getString8("OutputDevice")), c.device);
        EXPECT_EQ(std::string(stored()->getString8("OutputPort")), c.port);
        // The next session reads the names from the defaults file.
        IPtr<FAttributes> file = test::storedAndReadBack(*stored());
        ASSERT_TRUE(file);
        ASSERT_TRUE(stored()->restore(*file));
        setup = nullptr;
        String name;
        name.assignUtf8(c.device);
        // Compared as UTF-16, so that a wrong conversion cannot hide behind a second one that
        // undoes it.
        EXPECT_EQ(std::u16string(controller()->getOutputDeviceName().text16()), std::u16string(name.text16()));
        // Deactivating and activating makes the metronome find the port again from the stored
        // names, as it does at a program start.
        metronome->deactivate();
        ASSERT_TRUE(metronome->activate());
        EXPECT_TRUE(metronome->getOutput(0)->isConnectedTo(input)) << c.port;
        port = static_cast<PPortValue*>(value("midiOutput"));
        // The device lives only for this round of the loop. Choosing no port, clearing the
        // receiver and dropping the controller let go of its input before it is destroyed.
        port->editInt(0);
        input->setReceiver(nullptr);
        setup = nullptr;
    }
}

// A device naming itself in Latin-1 gives names that are not UTF-8: the dialog shows their
// characters, and the metronome finds the port again after the settings went through their file.
TEST_F(MetronomeSetup, APortNameThatIsNotUtf8IsShownStoredAndFoundAgainAfterTheFile)
{
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the "a" of "ation" would be read as part of \xE9.
    const std::string deviceBytes = "Cr\xE9" "ation";
    const std::string portBytes = "Sortie \xC9\xFF";
    ASSERT_TRUE(metronome->activate());
    auto device = IPtr<PMidiDevice>::adopt(new PMidiDevice(deviceBytes.c_str()));
    auto* input = new PMidiInput(device.get(), portBytes.c_str(), &loopback);
    input->setSubType("system");
    ASSERT_TRUE(device->addInput(input, true));
    auto* port = static_cast<PPortValue*>(value("midiOutput"));
    ASSERT_NE(port, nullptr);
    // Selecting by pointer gives the entry number without comparing texts, which are the very
    // thing under test here.
    port->selectPort(input);
    const int32_t entry = port->getInt();
    ASSERT_GT(entry, 0);
    // Back to no port first, so that the edit that follows is a real change and goes the way of a
    // user's choice.
    port->setInt(0);
    port->editInt(entry);
    ASSERT_EQ(port->getPort(), input);
    EXPECT_EQ(std::u16string(String(controller()->getOutputPortName()).text16()), u"Sortie \u00C9\u00FF");
    FMessage apply("modal apply");
    controller()->notify(&apply);
    // The settings keep the bytes the device gave, E9 and not its two-byte UTF-8 form. The
    // metronome has to match these bytes against the port later, while the dialog shows the
    // characters.
    EXPECT_EQ(std::string(stored()->getString8("OutputDevice")), deviceBytes);
    EXPECT_EQ(std::string(stored()->getString8("OutputPort")), portBytes);
    IPtr<FAttributes> file = test::storedAndReadBack(*stored());
    ASSERT_TRUE(file);
    ASSERT_TRUE(stored()->restore(*file));
    setup = nullptr;
    EXPECT_EQ(std::u16string(String(controller()->getOutputDeviceName()).text16()), u"Cr\u00E9ation");
    EXPECT_EQ(std::u16string(String(controller()->getOutputPortName()).text16()), u"Sortie \u00C9\u00FF");
    metronome->deactivate();
    ASSERT_TRUE(metronome->activate());
    EXPECT_TRUE(metronome->getOutput(0)->isConnectedTo(input));
    port = static_cast<PPortValue*>(value("midiOutput"));
    // A new controller finds the port from the restored names too, not only the metronome.
    EXPECT_EQ(port->getPort(), input);
    port->editInt(0);
    input->setReceiver(nullptr);
    setup = nullptr;
}

TEST_F(MetronomeSetup, ClosingPutsThePortBackButKeepsAConfirmedChoice)
{
    ASSERT_TRUE(metronome->activate());
    auto* port = static_cast<PPortValue*>(value("midiOutput"));
    IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 100, 100), ConstString("Metronome Setup")));
    // Any real port will do here, and the last entry is one as long as it is not entry 0.
    const int32_t last = port->count() - 1;
    ASSERT_GT(last, 0);
    port->editInt(last);
    // No "modal apply" came before this close, so it counts as cancelled: stored name and
    // connection both return to no port.
    closeDialog(window.get());
    EXPECT_EQ(std::string(stored()->getString8("OutputDevice")), "Not Connected");
    EXPECT_EQ(metronome->getOutput(0)->countConnections(), 0);
    // OK stores the choice; a close after it keeps it.
    port->editInt(last);
    FMessage apply("modal apply");
    // This message is what OK sends. From here on the chosen port is the one in force, and the
    // close that follows must leave it alone.
    controller()->notify(&apply);
    closeDialog(window.get());
    EXPECT_NE(std::string(stored()->getString8("OutputDevice")), "Not Connected");
    EXPECT_EQ(metronome->getOutput(0)->countConnections(), 1);
}

TEST_F(MetronomeSetup, ClosingWithoutOkPutsTheVelocitiesTheMetronomeHadBack)
{
    // Both cases are needed: with nothing stored there is no setting to read back, so the
    // velocities must return to the defaults the metronome was using.
    const struct
    {
        const char* how;
        bool stored;
    } cases[] = {{"settings never stored", false}, {"settings stored before", true}};
    for (const auto& c : cases) {
        FDefaultPool::instance().removeSection("Metronome", 0);
        setup = nullptr;
        if (c.stored) {
            stored()->setInt("HighVelocity", 110);
            stored()->setInt("LowVelocity", 70);
        }
        // The metronome may still hold the previous row's velocities; activating it again makes it
        // read the settings prepared above.
        metronome->deactivate();
        ASSERT_TRUE(metronome->activate()) << c.how;
        const int32_t high = metronome->getSettings().highVelocity;
        const int32_t low = metronome->getSettings().lowVelocity;
        IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 100, 100), ConstString("Metronome Setup")));
        FMessage open("Before Open");
        open.setObject("Window", window.get(), false);
        controller()->notify(&open);
        // Picks a number that differs from the one in force, whatever that is, so that the edit is
        // always a change: 110 becomes 90, and 90 would become 91.
        value("highVel")->editInt(high == 90 ? 91 : 90);
        value("lowVel")->editInt(low == 60 ? 61 : 60);
        ASSERT_NE(metronome->getSettings().highVelocity, high) << c.how << ": heard at once";
        closeDialog(window.get());
        EXPECT_EQ(metronome->getSettings().highVelocity, high) << c.how;
        EXPECT_EQ(metronome->getSettings().lowVelocity, low) << c.how;
    }
}

TEST_F(MetronomeSetup, ClosingAfterOkKeepsTheVelocitiesConfirmed)
{
    ASSERT_TRUE(metronome->activate());
    IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 100, 100), ConstString("Metronome Setup")));
    FMessage open("Before Open");
    open.setObject("Window", window.get(), false);
    controller()->notify(&open);
    value("highVel")->editInt(93);
    FMessage apply("modal apply");
    controller()->notify(&apply);
    closeDialog(window.get());
    EXPECT_EQ(metronome->getSettings().highVelocity, 93);
    // OK has stored the velocity as well, so it is not just left over in the metronome.
    EXPECT_EQ(storedInt("HighVelocity"), 93);
}

TEST_F(MetronomeSetup, ClosingWithoutOkShowsTheSettingsInForceAtTheNextOpening)
{
    ASSERT_TRUE(metronome->activate());
    stored()->setInt("Channel", 2);
    stored()->setString("HighSound", u"/sounds/cowbell.wav");
    // The last number is what the dialog must show after cancelling: the stored channel 2 shows as
    // 3, the other rows are defaults.
    const struct
    {
        const char* name;
        int32_t edited;
        int32_t inForce;
    } cases[] = {{"channel", 7, 3},       {"beepVolume", 100, 16383}, {"custom", 1, 0},
                 {"useHighBeep", 3, 0},   {"precountBars", 9, 2},     {"highVel", 33, 100}};
    // The pointers are fetched once and used on both sides of the close, so the test shows that
    // the existing values are set back, not that new ones start out right.
    auto* interval = static_cast<UFloatValue*>(value("prerollInterval"));
    auto* signature = static_cast<URationalValue*>(value("signature"));
    auto* sound = static_cast<UStringValue*>(value("highSound"));
    auto* port = static_cast<PPortValue*>(value("midiOutput"));
    const int32_t last = port->count() - 1;
    ASSERT_GT(last, 0);
    IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 100, 100), ConstString("Metronome Setup")));
    FMessage open("Before Open");
    open.setObject("Window", window.get(), false);
    controller()->notify(&open);
    for (const auto& c : cases)
        value(c.name)->editInt(c.edited);
    // Position 100 on the beep fader is nearly silent, about 1.4e-5 on the curve, which is why a
    // limit of 1e-3 is enough below.
    const float previewed = audio->getNormalLevel();
    interval->setFloat(2.5f, true);
    signature->setRational(7, 8);
    sound->setString(u"/sounds/clap.wav", true);
    port->editInt(last);
    closeDialog(window.get());
    for (const auto& c : cases)
        EXPECT_EQ(value(c.name)->getInt(), c.inForce) << c.name;
    // The beep heard in the dialog goes back to the stored level (fader position 16383).
    EXPECT_LT(previewed, 1e-3f);
    // Position 16383 gives about 0.384, far from the level heard during the dialog.
    EXPECT_NEAR(audio->getNormalLevel(), 16383.0 * 16383.0 * 1.43167471e-9, 1e-6);
    EXPECT_FLOAT_EQ(interval->getFloat(), 1.0f);
    int32_t numerator = 0;
    int32_t denominator = 0;
    signature->getRational(numerator, denominator);
    // Checks both parts with one number: the default 4/4 gives 4 × 100 + 4 = 404.
    EXPECT_EQ(numerator * 100 + denominator, 404);
    EXPECT_EQ(std::string(sound->getString().text8()), "/sounds/cowbell.wav");
    String shown;
    // The shown name has to follow the path back; it is a value of its own and could otherwise
    // still say "clap".
    value("highSoundDisp")->toString(shown);
    EXPECT_EQ(std::string(shown.text8()), "cowbell");
    EXPECT_EQ(port->getPort(), nullptr);
    EXPECT_EQ(std::string(controller()->getOutputDeviceName().text8()), "Not Connected");
    // OK at the next opening stores what the dialog showed, not the cancelled choices.
    controller()->notify(&open);
    FMessage apply("modal apply");
    controller()->notify(&apply);
    closeDialog(window.get());
    EXPECT_EQ(storedInt("Channel"), 2);
    EXPECT_EQ(storedInt("CustomClick"), 0);
    EXPECT_EQ(std::string(stored()->getString8("OutputDevice")), "Not Connected");
    EXPECT_EQ(metronome->getOutput(0)->countConnections(), 0);
}

// A window that refuses to close while it is told to.
struct RefusingWindow : UWindow
{
    RefusingWindow() : UWindow(URect(0, 0, 50, 50), ConstString("Refusing")) {}
    bool canClose() override { return !refuses; }
    bool refuses = true;
};

TEST_F(MetronomeSetup, ARefusedCloseKeepsTheDialogsChoicesUntilItReallyClosesWithoutOk)
{
    ASSERT_TRUE(metronome->activate());
    const int32_t high = metronome->getSettings().highVelocity;
    auto* port = static_cast<PPortValue*>(value("midiOutput"));
    const int32_t last = port->count() - 1;
    ASSERT_GT(last, 0);
    // Shown windows keep a reference of their own until they are cancelled.
    IPtr<UWindow> window(new UWindow(URect(0, 0, 100, 100), ConstString("Metronome Setup")));
    // The window sends its messages to the controller itself here, so the real closing is tested
    // and not the two messages of closeDialog.
    window->setController(static_cast<CmObject*>(controller()));
    ASSERT_TRUE(window->show());
    // A child window (one the dialog opened) refuses, so the dialog stays open.
    IPtr<RefusingWindow> child(new RefusingWindow());
    ASSERT_TRUE(child->show());
    window->addChildWindow(child.get());
    value("highVel")->editInt(high == 90 ? 91 : 90);
    const int32_t edited = metronome->getSettings().highVelocity;
    port->editInt(last);
    // Copied into a string of its own, since it is compared with the setting again after the
    // attempt to close.
    const std::string chosen = stored()->getString8("OutputDevice");
    ASSERT_NE(chosen, "Not Connected");
    // The child's refusal makes the whole close fail. Undoing the choices on the mere request
    // would change the sound while the dialog still shows the edited numbers.
    ASSERT_FALSE(window->close(true));
    ASSERT_TRUE(window->isOpen());
    EXPECT_EQ(metronome->getSettings().highVelocity, edited) << "the open dialog's velocity still plays";
    EXPECT_EQ(std::string(stored()->getString8("OutputDevice")), chosen);
    EXPECT_EQ(metronome->getOutput(0)->countConnections(), 1);
    // Edited further, then closed for good without OK: all of it goes back.
    value("highVel")->editInt(high == 95 ? 96 : 95);
    child->refuses = false;
    ASSERT_TRUE(window->close(true));
    // Lets go of the reference that the shown window holds on itself; the child gets the same at
    // the end.
    window->cancel();
    EXPECT_EQ(metronome->getSettings().highVelocity, high);
    EXPECT_EQ(std::string(stored()->getString8("OutputDevice")), "Not Connected");
    EXPECT_EQ(metronome->getOutput(0)->countConnections(), 0);
    child->cancel();
}

TEST_F(MetronomeSetup, TheSkinDialogStoresWhatTheUserConfirms)
{
    // The dialog is built from the program's own skin, so the template must be loaded before it
    // can be run by name.
    const testing::ProgramSkin skin;
    ASSERT_TRUE(skin.loaded()) << skin.message();
    value("channel")->setInt(2);
    // The key is pressed beforehand because runTemplate returns only when the dialog has closed.
    // Return confirms, so the result is true and the shown channel 2 is stored as 1.
    pressKey(shelltest::kVkReturn);
    EXPECT_TRUE(UModalDialog::runTemplate("MetronomeSetupDialog", static_cast<IController*>(controller()), 0, nullptr,
                                          nullptr, nullptr, 0));
    EXPECT_EQ(storedInt("Channel"), 1);
    // Escape cancels: nothing stored.
    value("channel")->setInt(7);
    pressKey(shelltest::kVkEscape);
    EXPECT_FALSE(UModalDialog::runTemplate("MetronomeSetupDialog", static_cast<IController*>(controller()), 0,
                                           nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(storedInt("Channel"), 1);
}

// The file selector answered by a scripted user.
class MetronomeSound : public dialogtest::DialogTest
{
protected:
    ~MetronomeSound() override { FDefaultPool::instance().removeSection("Metronome", 0); }
    IPtr<TMetronome> metronome = IPtr<TMetronome>::adopt(new TMetronome(nullptr, nullptr));
    IPtr<TMetronomeController> setup = IPtr<TMetronomeController>::adopt(new TMetronomeController(metronome.get()));
    IPtr<UView> button = IPtr<UView>::adopt(new UView(URect(0, 0, 30, 20), ConstString("highBrowse")));
};

TEST_F(MetronomeSound, BrowsingChoosesTheSoundAndCancellingChangesNothing)
{
    FDefaultPool::instance().removeSection("Metronome", 0);
    temp_.makeFolder("Clicks");
    temp_.write("Clicks/wood block.wav", "x");
    // Gives the controller the button's view, on which the chosen path later appears as a tooltip.
    setup->viewCreated(button.get(), nullptr);
    // The user's steps are queued before the button is pressed, because editInt does not return
    // until the selector has closed.
    then([this] {
        display().typeText(temp_.native("Clicks/wood block.wav"));
        display().typeKey(dialogtest::key::kReturn);
    });
    setup->getValue("highBrowse")->editInt(1);
    String text;
    setup->getValue("highSoundDisp")->toString(text);
    EXPECT_EQ(std::string(text.text8()), "wood block");
    const std::string chosen = String(static_cast<UStringValue*>(setup->getValue("highSound"))->getString()).text8();
    EXPECT_NE(chosen.find("wood block.wav"), std::string::npos);
    // The value holds the path in the framework's own form, without slashes, while the tooltip
    // below must show the system's form. Mixing the two up would show or store the wrong text.
    EXPECT_EQ(chosen.find('/'), std::string::npos) << "the setting keeps the framework's text";
    String tooltip;
    button->getTooltip(tooltip, UPoint(0, 0));
    EXPECT_EQ(std::string(tooltip.text8()), temp_.native("Clicks/wood block.wav")) << "shown as the system writes it";
    // The folder of the chosen file is remembered under this name, for the next time a file is
    // chosen.
    FNPath remembered(kFile);
    EXPECT_TRUE(remembered.loadDefaultPath("Media Path"));
    // Cancelled: the sound stays.
    then([this] { display().typeKey(dialogtest::key::kEscape); });
    setup->getValue("highBrowse")->editInt(1);
    setup->getValue("highSoundDisp")->toString(text);
    EXPECT_EQ(std::string(text.text8()), "wood block");
    // OK stores the path.
    setup->apply();
    // Asked with false, so that the lookup does not create the section: a null here means that
    // apply stored nothing.
    FDefaults* stored = PStudio::getDeviceSettings("Metronome", false);
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->getString("HighSound"), nullptr);
    EXPECT_EQ(std::string(String(stored->getString("HighSound")).text8()), chosen);
}

TEST_F(MetronomeSound, TheFileSelectorIsTitledInTheUsersLanguage)
{
    const TestLanguage language({{u"Choose Metronome Sound", u"Elegir el sonido del metr\u00f3nomo"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    setup->viewCreated(button.get(), nullptr);
    // Stays in place if no selector opens, so that a failure tells this case from a wrong title.
    std::u16string title = u"(no selector)";
    then([this, &title] {
        // The selector adds the folder it shows to the title.
        if (UWindow* selector = dialogtest::ScriptedDisplay::frontModal()) {
            const std::u16string shown(selector->getTitle().text16());
            // If there is no " - " in the title, find gives npos and substr keeps the whole text.
            title = shown.substr(0, shown.find(u" - "));
        }
        display().typeKey(dialogtest::key::kEscape);
    });
    setup->getValue("highBrowse")->editInt(1);
    EXPECT_EQ(title, u"Elegir el sonido del metr\u00f3nomo");
}

// Choosing a sound loads it into the metronome's audio click; one that cannot be loaded is
// refused with a warning.
class MetronomeSoundLoad : public dialogtest::DialogTest
{
protected:
    // The same rate as the wave files the tests write, so their frame counts can be compared
    // directly with the lengths the click reports.
    MetronomeSoundLoad() { VstProcessTimer::getInstance()->setSampleRate(44100.0); }
    ~MetronomeSoundLoad() override
    {
        VstProcessTimer::getInstance()->setSampleRate(oldRate_);
        FDefaultPool::instance().removeSection("Metronome", 0);
    }
    // Chooses the file with the button; true when a modal window opened after the selector.
    bool choose(const char* button, const std::string& file)
    {
        // Two steps are queued: the first answers the selector, the second runs only if another
        // modal window follows, and notes it and closes it with Return.
        bool warned = false;
        then([this, file] {
            display().typeText(temp_.native(file));
            display().typeKey(dialogtest::key::kReturn);
        });
        then([this, &warned] {
            warned = dialogtest::ScriptedDisplay::frontModal() != nullptr;
            display().typeKey(dialogtest::key::kReturn);
        });
        setup->getValue(button)->editInt(1);
        // Without a warning the second step is still waiting.
        display().steps.clear();
        return warned;
    }
    // Chooses the file with the button; the warning shown after the selector, empty for none.
    std::string warningFor(const char* button, const std::string& file)
    {
        // Works like choose(), but the second step reads the alert's text before answering it.
        std::string warning;
        then([this, file] {
            display().typeText(temp_.native(file));
            display().typeKey(dialogtest::key::kReturn);
        });
        then([this, &warning] { warning = dialogtest::answerAlert(display()); });
        setup->getValue(button)->editInt(1);
        display().steps.clear();
        return warning;
    }
    // Set before the constructor's body changes the rate, since members are initialised first; the
    // destructor can therefore put the earlier rate back.
    double oldRate_ = VstProcessTimer::getInstance()->getSampleRate();
    IPtr<VstAudioClick> audio = IPtr<VstAudioClick>::adopt(new VstAudioClick);
    IPtr<TMetronome> metronome = IPtr<TMetronome>::adopt(new TMetronome(nullptr, audio.get()));
    IPtr<TMetronomeController> setup = IPtr<TMetronomeController>::adopt(new TMetronomeController(metronome.get()));
    IPtr<UView> high = IPtr<UView>::adopt(new UView(URect(0, 0, 30, 20), ConstString("highBrowse")));
    IPtr<UView> low = IPtr<UView>::adopt(new UView(URect(0, 0, 30, 20), ConstString("lowBrowse")));
};

TEST_F(MetronomeSoundLoad, AChosenSoundPlaysAndADamagedOneIsRefusedWithAWarning)
{
    FDefaultPool::instance().removeSection("Metronome", 0);
    setup->viewCreated(high.get(), nullptr);
    setup->viewCreated(low.get(), nullptr);
    ASSERT_TRUE(testing::writeWave(temp_.native("wood.wav"), SF_FORMAT_PCM_16, 44100, 1, std::vector<float>(1500, 0.5f)));
    // Just the four letters a wave file begins with and nothing after them, so it cannot be opened
    // as a sound.
    temp_.write("broken.wav", "RIFF");
    EXPECT_FALSE(choose("highBrowse", "wood.wav"));
    EXPECT_EQ(audio->getAccentSampleLength(), 1500);
    EXPECT_FALSE(choose("lowBrowse", "wood.wav"));
    EXPECT_EQ(audio->getNormalSampleLength(), 1500);
    EXPECT_TRUE(choose("lowBrowse", "broken.wav"));
    // The refused file also takes the place of the sound loaded before: the low click drops from
    // 1500 frames to none, while the high click keeps its own.
    EXPECT_EQ(audio->getNormalSampleLength(), 0);
    EXPECT_EQ(audio->getAccentSampleLength(), 1500);
    EXPECT_FALSE(display().exhausted);
}

// Only a file that opened and gave no frames is said to hold no sound; one that is damaged or
// cannot be read is not called silent.
TEST_F(MetronomeSoundLoad, TheWarningTellsAFileThatCannotBeReadFromOneThatHoldsNoSound)
{
    FDefaultPool::instance().removeSection("Metronome", 0);
    setup->viewCreated(low.get(), nullptr);
    // A complete wave file with no frames in it: it opens without trouble, yet there is nothing to
    // play.
    ASSERT_TRUE(testing::writeWave(temp_.native("empty.wav"), SF_FORMAT_PCM_16, 44100, 1, {}));
    temp_.write("broken.wav", "RIFF");
    const struct
    {
        const char* file;
        bool silent;
    } cases[] = {{"empty.wav", true}, {"broken.wav", false}};
    for (const auto& c : cases) {
        const std::string warning = warningFor("lowBrowse", c.file);
        ASSERT_FALSE(warning.empty()) << c.file;
        // Each row checks both phrases, one present and the other absent, so a warning that
        // carried both would fail.
        EXPECT_EQ(warning.find("holds no sound") != std::string::npos, c.silent) << c.file << ": " << warning;
        EXPECT_EQ(warning.find("cannot be read") != std::string::npos, !c.silent) << c.file << ": " << warning;
    }
    EXPECT_FALSE(display().exhausted);
}

TEST_F(MetronomeSoundLoad, ClosingWithoutOkGivesTheClickTheSoundsInForceAgain)
{
    // The two files differ in length, so the frame count alone tells which sound is loaded: 1500
    // for wood, 700 for bell.
    for (const auto& [file, frames] : {std::pair{"wood.wav", 1500}, std::pair{"bell.wav", 700}})
        ASSERT_TRUE(
            testing::writeWave(temp_.native(file), SF_FORMAT_PCM_16, 44100, 1, std::vector<float>(frames, 0.5f)));
    const struct
    {
        const char* how;
        bool stored;
        int64_t inForce;
    } cases[] = {{"no sound stored", false, 0}, {"a sound stored", true, 700}};
    for (const auto& c : cases) {
        FDefaultPool::instance().removeSection("Metronome", 0);
        if (c.stored) {
            const String bell(temp_.native("bell.wav").c_str());
            PStudio::getDeviceSettings("Metronome", true)->setString("HighSound", bell.text16());
        }
        // A new controller is made after the settings are in place, and reconfigure() then has the
        // metronome load the stored sound, so both begin each row in step.
        setup = IPtr<TMetronomeController>::adopt(new TMetronomeController(metronome.get()));
        metronome->reconfigure();
        ASSERT_EQ(audio->getAccentSampleLength(), c.inForce) << c.how;
        IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 100, 100), ConstString("Metronome Setup")));
        FMessage open("Before Open");
        open.setObject("Window", window.get(), false);
        setup->notify(&open);
        setup->viewCreated(high.get(), nullptr);
        EXPECT_FALSE(choose("highBrowse", "wood.wav")) << c.how;
        // The choice reaches the click before OK, which is what gives the close something to undo.
        ASSERT_EQ(audio->getAccentSampleLength(), 1500) << c.how << ": heard at once";
        for (const char* id : {"MsgCloseRequest", "Before Close"}) {
            FMessage message(id);
            message.setObject("Window", window.get(), false);
            setup->notify(&message);
        }
        // With no sound stored, going back means unloading the wood sound, hence 0 frames;
        // otherwise the 700 frames of the bell are loaded again.
        EXPECT_EQ(audio->getAccentSampleLength(), c.inForce) << c.how;
    }
}

} // namespace
} // namespace vorn
