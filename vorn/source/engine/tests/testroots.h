// The project root of the model's tests, made as a document makes a new project.
#pragma once

#include "engine/mroot.h"

namespace vorn::test {

// An hour long, as a new project is: an edit inside it leaves the length alone (after every
// action the project grows to cover its content). The caller owns the root.
inline MRoot* newProjectRoot()
{
    auto* root = new MRoot;
    root->setLength(3600.0);
    return root;
}

} // namespace vorn::test
