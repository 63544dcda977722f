// A test helper: a headless display of one known monitor and a shared offscreen surface of its
// size for each test.
#pragma once

#include "gui/graphics/uoffscreen.h"
#include "gui/os/headlessbackend.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {

// Puts in a headless display of one known monitor and a shared surface of its size.
class OffscreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous_ = OsDisplay::install(std::make_unique<HeadlessDisplay>());
        UOffscreen::recreateSharedScreenBitmap();
        ASSERT_NE(UOffscreen::getSharedScreenBitmap(), nullptr);
    }
    void TearDown() override
    {
        UOffscreen::deleteSharedScreenBitmap();
        OsDisplay::install(std::move(previous_));
    }

    std::unique_ptr<OsDisplay> previous_;
};

} // namespace vorn
