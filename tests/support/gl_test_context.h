#pragma once

#include <gtest/gtest.h>

#include "platform/offscreen_gl.h"

// Base fixture for tests that need a current GL context: a fresh headless
// compatibility context of 512 x 256 per test.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl_.open(512, 256)) << gl_.error();
    }
    void TearDown() override { gl_.close(); }

    OffscreenGl gl_;
};
