#pragma once

#include <gtest/gtest.h>
#include "shell/UserSettings.h"
#include "TestHelpers.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace settings_tests
{
    // Each test gets an empty home folder, so the settings file starts absent.
    struct SettingsHome : ::testing::Test
    {
        juce::File home = juce::File::createTempFile ("vo-settings-home");
        juce::String previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});

        void SetUp() override
        {
            home.createDirectory();
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }

        void TearDown() override
        {
            setenv ("HOME", previousHome.toRawUTF8(), 1);
            home.deleteRecursively();
        }

        static juce::File settingsFile() { return mbfx::shell::UserSettings::settingsOptions().getDefaultFile(); }

        // Written by the framework's own properties file, as another version of the plug-in does.
        static void writeSettings (std::initializer_list<std::pair<const char*, juce::var>> values)
        {
            juce::PropertiesFile file (mbfx::shell::UserSettings::settingsOptions());
            for (auto& [k, v] : values)
                file.setValue (k, v);
            ASSERT_TRUE (file.save());
        }

        static void writeBytes (const juce::File& file, const std::string& bytes)
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        }

        static std::string bytesOf (const juce::File& file)
        {
            juce::MemoryBlock data;
            if (! file.loadFileAsData (data))
                return {};
            return std::string (static_cast<const char*> (data.getData()), data.getSize());
        }

        // The file as the framework's properties file reads it (another version of the plug-in).
        static juce::StringPairArray onDisk()
        {
            juce::PropertiesFile file (mbfx::shell::UserSettings::settingsOptions());
            return file.getAllProperties();
        }
    };

    // Every value a settings load sets, at its default.
    inline void expectDefaults (const mbfx::shell::UserSettings& s, const std::string& what)
    {
        using mbfx::shell::UserSettings;
        EXPECT_EQ (s.presetLocation.toString(), UserSettings::defaultPresetFolder()) << what;
        EXPECT_EQ (s.fxUnitPresetLocation, UserSettings::defaultFxUnitPresetFolder()) << what;
        EXPECT_FALSE (s.openGlOn) << what;
        EXPECT_EQ (s.getWindowSize(), std::make_pair (838, 497)) << what;
        EXPECT_EQ (s.scaleFactor, 1.0f) << what;
        EXPECT_TRUE (s.resizeRightCorner) << what;
        EXPECT_FALSE (s.resizeWidthMode) << what;
    }

    // Runs work on a thread of its own and waits for it; a wait that reaches the deadline (far
    // beyond any real run) only ends a test that would otherwise hang for ever.
    inline void runWithinDeadline (const std::string& what, std::function<void()> work)
    {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        std::thread ([done, work = std::move (work)] { work(); done->set_value(); }).detach();
        if (finished.wait_for (std::chrono::milliseconds (testing_support::kHungTestMs)) != std::future_status::ready)
        {
            std::fprintf (stderr, "%s: hung\n", what.c_str());
            std::fflush (stderr);
            std::_Exit (1); // the hung thread still uses this test's objects
        }
    }
}
