// A small project for the folder tests: a root holding folder "F" with the MIDI tracks "A" and
// "B", while folders show their data always.
#pragma once

#include "engine/mdatanode.h"
#include "engine/mfolderdatatrack.h"
#include "engine/mfoldertrack.h"
#include "engine/mroot.h"
#include "engine/tests/testroots.h"
#include "midi/mmidievents.h"

#include <vector>

namespace vorn::test {

struct FolderProject
{
    FolderProject()
    {
        folder = new MFolderTrack(root.get(), ConstString("F"));
        root->getListNode()->addEvent(folder);
        for (const char* name : {"A", "B"}) {
            auto* track = new MMidiTrackEvent(ConstString(name));
            folder->getListNode()->addEvent(track);
            tracks.push_back(track);
        }
        MFolderDataTrack::setFolderDataMode(MFolderDataTrack::kAlwaysShowData);
    }
    ~FolderProject() { MFolderDataTrack::setFolderDataMode(MFolderDataTrack::kAlwaysShowData); }

    IPtr<MRoot> root = IPtr<MRoot>::adopt(newProjectRoot());
    MFolderTrack* folder;
    std::vector<MTrackEvent*> tracks;
};

} // namespace vorn::test
