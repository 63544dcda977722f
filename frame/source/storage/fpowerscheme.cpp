// The power-profile functions: the once-per-process load and the holder count.
#include "storage/fpowerscheme.h"

namespace vorn {

const char* const PowerFunctions::kNames[kFunctionCount] = {
    "GetActivePwrScheme",    "EnumPwrSchemes",         "WritePwrScheme",         "GetCurrentPowerPolicies",
    "WriteProcessorPwrScheme", "ReadProcessorPwrScheme", "SetActivePwrScheme",   "DeletePwrScheme",
    "PowerEnumerate",        "PowerGetActiveScheme",   "PowerSetActiveScheme",   "PowerDuplicateScheme",
    "PowerDeleteScheme",     "PowerReadFriendlyName",  "PowerWriteFriendlyName", "PowerWriteACValueIndex",
    "PowerWriteDCValueIndex",
};

bool PowerFunctions::loadFailed_ = false;
int32_t PowerFunctions::loadAttempts_ = 0;

void PowerFunctions::acquire()
{
    if (loadFailed_)
        return;
    // The power-profile library is a Windows system library; this platform has none.
    ++loadAttempts_;
    loadFailed_ = true;
}

void* PowerFunctions::function(const char* name) { return nullptr; }

} // namespace vorn
