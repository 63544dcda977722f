// Test help for the port registry's settings: the registry left with none between tests.
#pragma once

#include "collect/fattributes.h"
#include "devices/pportregistry.h"

#include <gtest/gtest.h>

namespace vorn::test {

// Empties the registry's settings and mappings through a settings file that holds none. Call
// through ASSERT_NO_FATAL_FAILURE.
inline void clearPortSetup()
{
    auto empty = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(FAttributes::saveToXmlFile(ConstString("Port Setup"), "PortSetup", *empty, false));
    ASSERT_TRUE(PPortRegistry::instance().loadSetup());
}

} // namespace vorn::test
