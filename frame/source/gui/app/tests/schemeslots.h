// SchemeSlotsKeeper: puts the process-wide scheme slots back after a test that installs its own.
#pragma once

#include "base/fobject.h"
#include "gui/skin/udelegatingscheme.h"

namespace vorn {

// Holds the schemes of the slots while it lives and installs them again when it goes.
class SchemeSlotsKeeper
{
public:
    SchemeSlotsKeeper()
        : default_(UDelegatingScheme::getDefaultScheme()), dialog_(UDelegatingScheme::getDialogScheme()),
          panel_(UDelegatingScheme::getPanelScheme()), system_(UDelegatingScheme::getSystemScheme())
    {
    }
    ~SchemeSlotsKeeper() { UDelegatingScheme::installSchemes(default_.get(), dialog_.get(), panel_.get(), system_.get()); }
    SchemeSlotsKeeper(const SchemeSlotsKeeper&) = delete;
    SchemeSlotsKeeper& operator=(const SchemeSlotsKeeper&) = delete;

private:
    IPtr<UScheme> default_;
    IPtr<UScheme> dialog_;
    IPtr<UScheme> panel_;
    IPtr<UScheme> system_;
};

} // namespace vorn
