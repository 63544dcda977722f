// A test helper: the program's default skin pack loaded into the global skin wizard for one
// scope, for the test binaries that define VORN_SKIN_PACK_PATH (the pack's folder).
#pragma once

#include "gui/skin/uiwizard.h"
#include "storage/fnpath.h"

#include <string>

namespace vorn::testing {

// Loads the pack at construction; the destruction puts the wizard's description before it back.
// GUI thread.
class ProgramSkin
{
public:
    ProgramSkin()
        : wizard_(*UIWizard::getGlobal()),
          previous_(wizard_.getDescription()),
          loaded_(wizard_.loadSkin(FNPath(String().assignUtf8(VORN_SKIN_PACK_PATH "/skin.xml"), kFile)))
    {
    }
    ~ProgramSkin() { wizard_.setDescription(previous_.get()); }
    ProgramSkin(const ProgramSkin&) = delete;
    ProgramSkin& operator=(const ProgramSkin&) = delete;

    // Whether the pack loaded; when not, the message says why.
    bool loaded() const { return loaded_; }
    std::string message() const { return wizard_.getValidationMessage().text8(); }

private:
    UIWizard& wizard_;
    IPtr<UIDescription> previous_;
    bool loaded_;
};

} // namespace vorn::testing
