// A user's session with the click settings: what the set-up stores in the studio's settings is
// written with the preferences, read back into an emptied pool as at the next start, and a new
// metronome activated on it works with every setting as the user left it.
#include "transport/tmetronome.h"

#include "base/textconvert.h"
#include "devices/pstudio.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/filetesting.h"
#include "transport/tests/transportfixture.h"
#include "vstprocessor/vstaudioclick.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Settings live in a process-wide pool, so the fixture clears the "Metronome" section before and
// after each test. Values are written through stored(), restart() sends them through a file and an
// emptied pool, and settingsAfterStart() reads them with a metronome built afterwards. Nothing but
// the file can therefore carry a value from one side to the other.
struct MetronomeSession : testing::TransportFixture
{
    TempFolder folder;
    IPtr<VstAudioClick> audio = IPtr<VstAudioClick>::adopt(new VstAudioClick);

    void SetUp() override
    {
        testing::TransportFixture::SetUp();
        FDefaultPool::instance().removeSection("Metronome", 0);
    }
    // The section goes before the base fixture is torn down, the reverse of SetUp. Without this,
    // the stored values would be the starting settings of whatever test runs next in the same
    // process.
    void TearDown() override
    {
        FDefaultPool::instance().removeSection("Metronome", 0);
        testing::TransportFixture::TearDown();
    }
    // Passing true creates the section when it is gone, which SetUp relies on by removing it
    // first. The pointer is fetched anew at each use, so none is held across the removal in
    // restart().
    static FDefaults* stored() { return PStudio::getDeviceSettings("Metronome", true); }

    // The preferences written to a file and read back into a pool that lost the section, as at
    // a quit and the next start.
    void restart()
    {
        String file;
        file.assignUtf8(folder.native("Defaults.xml").c_str());
        ASSERT_TRUE(FDefaultPool::instance().saveToXml(file.text16(), FDefaultPool::kRootName));
        // Without the removal the values would still be in memory, and the test would pass even if
        // the file held nothing.
        FDefaultPool::instance().removeSection("Metronome", 0);
        // Asked with false, so that the check does not itself create the section it expects to be
        // missing.
        ASSERT_EQ(PStudio::getDeviceSettings("Metronome", false), nullptr);
        ASSERT_TRUE(FDefaultPool::instance().loadFromXml(file.text16(), FDefaultPool::kRootName));
    }
    TMetronomeSettings settingsAfterStart()
    {
        auto metronome = IPtr<TMetronome>::adopt(new TMetronome(transport.get(), audio.get()));
        // A fatal ASSERT needs a function that returns void. This one returns the settings, so a
        // failed activation is only recorded and the reading goes on.
        EXPECT_TRUE(metronome->activate());
        // The settings are copied out while the metronome is active; the copy outlives both
        // deactivate() and the metronome itself.
        TMetronomeSettings read = metronome->getSettings();
        metronome->deactivate();
        return read;
    }
};

TEST_F(MetronomeSession, EveryClickSettingIsFoundAgainAfterARestart)
{
    // Each row ties a key to the member it must end up in, through a pointer to member, so one
    // loop can write all rows and another can check them. Values of related keys differ, such as
    // 76 for "HighNote" and 77 for "LowNote", so a swapped pair shows up. A new integer setting
    // needs only a new row.
    const struct
    {
        const char* key;
        int32_t value;
        int32_t TMetronomeSettings::*member;
    } numbers[] = {
        {"Channel", 3, &TMetronomeSettings::channel},
        {"HighNote", 76, &TMetronomeSettings::highNote},
        {"HighVelocity", 111, &TMetronomeSettings::highVelocity},
        {"LowNote", 77, &TMetronomeSettings::lowNote},
        {"LowVelocity", 55, &TMetronomeSettings::lowVelocity},
        {"BeepVolume", 20000, &TMetronomeSettings::beepVolume},
        {"BeepVolumeHi", 30000, &TMetronomeSettings::beepVolumeHi},
        {"BeepPitchLo", 1000, &TMetronomeSettings::beepPitchLo},
        {"BeepPitchHi", 32000, &TMetronomeSettings::beepPitchHi},
        {"HighSoundVolume", 9000, &TMetronomeSettings::highSoundVolume},
        {"LowSoundVolume", 8000, &TMetronomeSettings::lowSoundVolume},
        {"PrecountBars", 5, &TMetronomeSettings::precountBars},
        {"UseSignatureOption", 2, &TMetronomeSettings::useSignatureOption},
        {"SignatureN", 7, &TMetronomeSettings::signatureN},
        {"SignatureD", 8, &TMetronomeSettings::signatureD},
        {"CountBaseN", 3, &TMetronomeSettings::countBaseN},
        {"CountBaseD", 16, &TMetronomeSettings::countBaseD},
        {"prerollClicks", 6, &TMetronomeSettings::prerollClicks},
        {"useHighBeep", 3, &TMetronomeSettings::useHighBeep},
    };
    // Each switch stored against its default.
    const struct
    {
        const char* key;
        bool value;
        bool TMetronomeSettings::*member;
    } switches[] = {
        {"MidiClick", false, &TMetronomeSettings::midiClick},
        {"AudioClick", false, &TMetronomeSettings::audioClick},
        {"Beep", false, &TMetronomeSettings::beep},
        {"CustomClick", true, &TMetronomeSettings::customClick},
        {"Precount", false, &TMetronomeSettings::precount},
        {"UseCountBase", true, &TMetronomeSettings::useCountBase},
        {"InPlay", false, &TMetronomeSettings::inPlay},
        {"InRecord", false, &TMetronomeSettings::inRecord},
        {"prerollClickMode", true, &TMetronomeSettings::prerollClickMode},
    };
    for (const auto& n : numbers)
        stored()->setInt(n.key, n.value);
    for (const auto& s : switches)
        stored()->setInt(s.key, s.value ? 1 : 0);
    // 2.5 has an exact binary form, so it comes back equal even if it passes through a narrower
    // float or a short decimal text on the way.
    stored()->setFloat("prerollInterval", 2.5);
    // Umlauts, an accent and spaces in the paths make the test fail if any step between the
    // settings, the file and the metronome narrows the text to ASCII or a local code page.
    const std::string high = folder.native("Klänge/hoch é.wav");
    // The three escaped bytes form one UTF-8 character. The space behind them ends the last
    // escape; a hex digit there would be read as part of it.
    const std::string low = folder.native("Klänge/tief \xe2\x80\x94 1.wav");
    String text;
    text.assignUtf8(high.c_str());
    stored()->setString("HighSound", text.text16());
    text.assignUtf8(low.c_str());
    stored()->setString("LowSound", text.text16());

    restart();
    const TMetronomeSettings read = settingsAfterStart();
    for (const auto& n : numbers)
        EXPECT_EQ(read.*n.member, n.value) << n.key;
    for (const auto& s : switches)
        EXPECT_EQ(read.*s.member, s.value) << s.key;
    EXPECT_DOUBLE_EQ(read.prerollInterval, 2.5);
    // The conversion to UTF-8 changes the string it is called on and read is const, so it is done
    // on separate Strings. The comparison is then byte for byte with the paths that were stored.
    String highRead(read.highSound);
    String lowRead(read.lowSound);
    ASSERT_TRUE(highRead.toMultiByte(kCodePageUtf8));
    ASSERT_TRUE(lowRead.toMultiByte(kCodePageUtf8));
    EXPECT_EQ(std::string(highRead.text8()), high);
    EXPECT_EQ(std::string(lowRead.text8()), low);
}

} // namespace
} // namespace vorn
