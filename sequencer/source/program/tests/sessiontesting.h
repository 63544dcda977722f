// What the tests of whole sessions share: the program's application with the devices its start
// procedures make, its File commands run as the user runs them, its questions answered, and
// tables of rows that tell what differs between two states.
#pragma once

#include "psequencerapplication.h"

#include "base/textconvert.h"
#include "collect/fmemorystream.h"
#include "collect/fmessage.h"
#include "devices/pstudio.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/menus/gaction.h"
#include "gui/shell/ualertbox.h"
#include "midi/pmidimixerdevice.h"
#include "project/pappversion.h"
#include "project/parrange.h"
#include "project/pprojectfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/vstmixerdevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::testing {

// The text as UTF-8, so that every character of it is compared and shown.
inline std::string text(const ConstString& from)
{
    String utf8(from);
    if (!utf8.toMultiByte(kCodePageUtf8))
        return "(not convertible)";
    return std::string(utf8.text8(), size_t(utf8.length()));
}

inline std::string number(double value)
{
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

// One text per row: what a state holds, under the row's name.
using Rows = std::map<std::string, std::string>;

// Each row that differs: what the first state has and what the second has in its place.
inline std::vector<std::string> differences(const Rows& before, const Rows& after)
{
    std::vector<std::string> out;
    for (const auto& [row, value] : before) {
        const auto found = after.find(row);
        if (found == after.end())
            out.push_back(row + ": was " + value + ", is nothing");
        else if (found->second != value)
            out.push_back(row + ": was " + value + ", is " + found->second);
    }
    for (const auto& [row, value] : after)
        if (!before.count(row))
            out.push_back(row + ": is " + value + ", was nothing");
    return out;
}

// The message of the alert in front ("no question" without one), which is then answered with
// the key.
inline std::string answerAlertWith(dialogtest::ScriptedDisplay& display, uint8_t virtualKey, char32_t character)
{
    UWindow* alert = dialogtest::ScriptedDisplay::frontModal();
    auto* shown = alert ? static_cast<CmObject*>(alert->getController()) : nullptr;
    String text;
    if (shown && shown->isTypeOf("UAlertController", true))
        static_cast<UAlertController*>(shown)->getValue("message")->toString(text);
    display.typeKey(virtualKey, character);
    return text.isEmpty() ? std::string("no question") : std::string(text.text8());
}

// The native path of the object when it is a native path; empty otherwise.
inline std::filesystem::path nativeOf(const CmObject* path)
{
    char native[FNFileSystem::kNativeTextSize];
    return path && path->isTypeOf("FNPath") && FNFileSystem::getNativeText(*static_cast<const FNPath*>(path), native)
               ? std::filesystem::path(native)
               : std::filesystem::path();
}

// The bytes of the file, empty when there is none.
inline std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a project file at the native path as the version of the program would.
inline void writeProjectFileBy(const std::string& file, const char* version)
{
    IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    IPtr<PAppVersion> writer =
        IPtr<PAppVersion>::adopt(new PAppVersion(ConstString("Vorn"), ConstString(version), 250));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    String error;
    ASSERT_TRUE(PProjectFile::write(*stream, *writer, *project, error)) << error.text8();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(stream->getData()), stream->getSize());
}

class SessionTest : public dialogtest::DialogTest
{
protected:
    SessionTest()
    {
        // What the start procedures of the MIDI mixer, the audio mixer and the built-in plug-ins do.
        PMidiMixerDevice::addToStudio();
        EXPECT_TRUE(registerBuiltInPlugins());
        EXPECT_TRUE(PStudio::instance()->addDevice(new VSTMixerDevice(), PDeviceNode::kStoredWithProject));
    }

    int32_t run(const char* name)
    {
        IPtr<GAction> request = IPtr<GAction>::adopt(new GAction("File", name));
        FMessage message("Interpret");
        message.setObject("Action", request, false);
        return int32_t(application->notify(&message));
    }
    // The user types the path into the file dialog the next command opens and confirms it.
    void typePath(const std::string& name)
    {
        then([this, name] {
            EXPECT_NE(dialogtest::ScriptedDisplay::frontModal(), nullptr) << "the file dialog";
            display().typeText(temp_.native(name));
        });
        then([this] { display().typeKey(dialogtest::key::kReturn); });
    }
    int32_t runWithFile(const char* command, const std::string& name)
    {
        typePath(name);
        return run(command);
    }
    PArrangement* active()
    {
        GDocument* document = application->getActiveDocument();
        return document && document->isTypeOf("PArrangement") ? static_cast<PArrangement*>(document) : nullptr;
    }

    IPtr<PSequencerApplication> application =
        IPtr<PSequencerApplication>::adopt(new PSequencerApplication(temp_.native("start.png")));
};

} // namespace vorn::testing
