// The project root of the model's tests, made as a document makes a new project, and the
// keeper of the process-wide undo settings a test changes.
#pragma once

#include "engine/mroot.h"
#include "graphed/gactionprocessor.h"

namespace vorn::test {

// An hour long, as a new project is: an edit inside it leaves the length alone (after every
// action the project grows to cover its content). The caller owns the root.
inline MRoot* newProjectRoot()
{
    auto* root = new MRoot;
    root->setLength(3600.0);
    return root;
}

// The process-wide undo settings, given back as it goes, whatever the test's end.
struct KeptUndoSettings
{
    ~KeptUndoSettings()
    {
        setMaximumUndoCount(undoCount);
        setUndoMergeWindow(mergeWindow);
    }
    const int32_t mergeWindow = getUndoMergeWindow();
    const int32_t undoCount = getMaximumUndoCount();
};

} // namespace vorn::test
