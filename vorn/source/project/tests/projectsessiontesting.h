// Helpers of the tests of whole project sessions: paths of the test's folders, a project saved
// and opened as the application saves and opens it, the folder it names for its freeze files,
// and the mix a user sets in a project.
#pragma once

#include "collect/fmessage.h"
#include "engine/mdatanode.h"
#include "engine/mtrackevent.h"
#include "engine/mroot.h"
#include "midi/mmiditrack.h"
#include "project/parrange.h"
#include "project/pappversion.h"
#include "project/pprojectfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace vorn::test {

inline IPtr<FNPath> nativePath(const std::filesystem::path& path, uint16_t kind)
{
    String text;
    FNFileSystem::nativeToText(path.c_str(), text);
    return IPtr<FNPath>::adopt(new FNPath(text, kind));
}

// Saves the project as the application's Save As does: the document takes the path, then is
// written to it through a stream that replaces the file only when written whole.
inline void saveProjectAs(PArrangement& project, const std::filesystem::path& file, const PAppVersion& writer)
{
    IPtr<FNPath> path = nativePath(file, kFile);
    project.setPath(path.get());
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.createStream(path.get(), kStreamRead | kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    String error;
    const bool written = PProjectFile::write(*stream, writer, project, error);
    const bool closed = files.closeStream(stream);
    ASSERT_TRUE(written && closed) << error.text8();
    project.onSaved();
}

// Opens the file as the application does: read, given its path, made the active project; the
// projects open already stay open. The document in opened.
inline void openProject(const std::filesystem::path& file, IPtr<PArrangement>& opened)
{
    IPtr<FNPath> path = nativePath(file, kFile);
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(path.get(), kStreamRead, nullptr);
    ASSERT_NE(stream, nullptr);
    PProjectFileContents contents;
    String error;
    const bool read = PProjectFile::read(*stream, ConstString("Vorn"), contents, error);
    files.closeStream(stream);
    ASSERT_TRUE(read) << error.text8();
    contents.document->setPath(path.get());
    ASSERT_TRUE(PProjectFile::open(contents));
    opened = contents.document;
}

// The folder the project names for its freeze files (the answer to "GetFreezeParams"). Call
// through ASSERT_NO_FATAL_FAILURE.
inline void freezeFolderOf(PArrangement& project, std::filesystem::path& folder)
{
    FMessage request("GetFreezeParams");
    ASSERT_EQ(project.notify(&request), 1);
    CmObject* path = request.getObject("Path");
    ASSERT_TRUE(path && path->isTypeOf("FNPath"));
    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(*static_cast<FNPath*>(path), native));
    folder = native;
}

// What a user sets in a project: its MIDI track with the channel's volume and mute in the MIDI
// mixer, an output bus with its fader and mute in the audio mixer, and the bus fader's
// automation (this value at 1 s, its double at 3 s).
struct Mix
{
    const char* track;
    int32_t midiVolume;
    int32_t midiMute;
    const char* bus;
    float fader;
    int32_t mute;
    float automated;
};

inline constexpr Mix kMixA{"Lead A", 90, 1, "Out A", 0.5f, 1, 0.125f};
inline constexpr Mix kMixB{"Bass B", 40, 0, "Out B", 0.25f, 0, 0.375f};

// The channel of the project's first track when that is a MIDI track; null otherwise.
inline PMidiChannel* midiChannelOf(MRoot& root)
{
    MEvent* event = root.getListNode()->eventAt(0);
    auto* track =
        event && event->isTypeOf("MMidiTrackEvent", true) ? static_cast<MTrackEvent*>(event)->getTrack() : nullptr;
    return track && track->isTypeOf("MMidiTrack", true) ? static_cast<MMidiTrack*>(track)->getChannel() : nullptr;
}

} // namespace vorn::test
