// Two MIDI tracks for the tests that fill a project: "Piano" with a part of two notes, and the
// folder "Strings" holding "Violin", muted, with a part of its own.
#pragma once

#include "engine/mfoldertrack.h"
#include "engine/mroot.h"
#include "midi/mmidievents.h"

#include <gtest/gtest.h>

namespace vorn::test {

struct TwoMidiTracks
{
    MMidiTrackEvent* piano = nullptr;
    MMidiPartEvent* part = nullptr;
    // The first of the piano part's notes.
    MMidiNote* note = nullptr;
    MMidiTrackEvent* violin = nullptr;
    MMidiPartEvent* violinPart = nullptr;
};

// Adds the tracks to the root's track list.
inline void addTwoMidiTracks(MRoot& root, TwoMidiTracks& tracks)
{
    tracks.piano = new MMidiTrackEvent(ConstString("Piano"));
    ASSERT_TRUE(root.getListNode()->addEvent(tracks.piano));
    tracks.part = new MMidiPartEvent(2.0, 8.0);
    ASSERT_TRUE(tracks.piano->getListNode()->addEvent(tracks.part));
    tracks.note = new MMidiNote(1.0, 0.5, 60);
    ASSERT_TRUE(tracks.part->getListNode()->addEvent(tracks.note));
    ASSERT_TRUE(tracks.part->getListNode()->addEvent(new MMidiNote(3.0, 0.25, 64)));
    auto* folder = new MFolderTrack(nullptr, ConstString("Strings"));
    ASSERT_TRUE(root.getListNode()->addEvent(folder));
    tracks.violin = new MMidiTrackEvent(ConstString("Violin"));
    ASSERT_TRUE(folder->getListNode()->addEvent(tracks.violin));
    tracks.violin->setMuted(true);
    tracks.violinPart = new MMidiPartEvent(4.0, 2.0);
    ASSERT_TRUE(tracks.violin->getListNode()->addEvent(tracks.violinPart));
}

} // namespace vorn::test
