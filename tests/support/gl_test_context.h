#pragma once

#include <gtest/gtest.h>

#include "platform/linux/offscreen_gl.h"
#include "base/gl_defaults.h"
#include "scene/missing_file_box.h"

// Base fixture for tests that need a current GL context: a fresh headless
// compatibility context of 512 x 256 per test.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl_.open(512, 256)) << gl_.error();
    }
    void TearDown() override { gl_.close(); }

    platform::OffscreenGl gl_;
};

// A context set up as the program sets its own up before building the scene:
// its GL defaults and viewport, its report of a missing data file into a
// record of the test's own.
class SceneGlTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        scene::reportMissingFilesTo(missingFiles_);
        base::applyGlDefaults();
        base::setViewport(0, 0, 512, 256);
    }
    void TearDown() override
    {
        scene::stopReportingMissingFiles();
        GlTest::TearDown();
    }

    scene::MissingFileRecord missingFiles_;  // what the box reported while the scene was built
};
