/*
 * Writes a tone, a tracker module or given bytes into the run's temporary folder and returns the
 * path, noted before writing so that the destructor removes even a half-written file.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/sound_files.h"

// Sound files a test writes for itself, removed when the test ends.
class TempSoundFiles {
public:
    TempSoundFiles() = default;
    ~TempSoundFiles()
    {
        // A name used twice is listed twice; its second removal fails harmlessly.
        for (const std::string& p : paths_) std::remove(p.c_str());
    }
    TempSoundFiles(const TempSoundFiles&) = delete;
    TempSoundFiles& operator=(const TempSoundFiles&) = delete;

    std::string tone(const std::string& name, const soundfiles::Tone& t)
    {
        std::string path = track(name);
        // A failed write fails the test without stopping it, and the path is still returned.
        EXPECT_TRUE(soundfiles::writeTone(path, t)) << name;
        return path;
    }
    std::string module(const std::string& name)
    {
        std::string path = track(name);
        EXPECT_TRUE(soundfiles::writeSquareModule(path)) << name;
        return path;
    }
    std::string bytes(const std::string& name, const std::string& content)
    {
        std::string path = track(name);
        // The iterator range keeps zero bytes inside the content.
        EXPECT_TRUE(soundfiles::writeBytes(path, std::vector<unsigned char>(content.begin(), content.end()))) << name;
        return path;
    }

private:
    std::string track(const std::string& name)
    {
        paths_.push_back(soundfiles::tempPath(name));
        // Returned by value, as a later push_back may move the stored strings.
        return paths_.back();
    }

    std::vector<std::string> paths_;
};
