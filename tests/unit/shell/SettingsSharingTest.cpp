#include <gtest/gtest.h>
#include "SettingsTestSupport.h"

using namespace mbfx::shell;

// One settings file serves every instance in every host process: a write changes only what
// its instance changed, on top of what the file holds then, and concurrent writes lose nothing.
namespace settings_tests
{
    struct SettingsSharing : SettingsHome
    {};

    // The two writers of the two-process test: each changes its own key many times and checks,
    // before and after each of its writes, that the file holds its last value (so that no write
    // of the other process put an older one back in between).
    constexpr const char* writerRoleVariable = "MBFX_SETTINGS_WRITER_ROLE";
    constexpr const char* writerHomeVariable = "MBFX_SETTINGS_WRITER_HOME";
    constexpr int writesPerWriter = 100;

    juce::String writerValue (const juce::String& role, int i)
    {
        return role == "folder" ? "/writer/folder/" + juce::String (i) : juce::String (1000 + i);
    }

    const char* writerKey (const juce::String& role)
    {
        return role == "folder" ? "presetLocation" : "window_width";
    }

    juce::String storedValue (const char* key)
    {
        return SharedSettingsFile::read (SettingsHome::settingsFile()).values[key];
    }
}

using settings_tests::SettingsSharing;

TEST_F (SettingsSharing, EachInstanceWritesOnlyWhatItChanged)
{
    UserSettings a, b;
    a.loadSettings();
    b.loadSettings();

    a.presetFolderChosen (juce::File ("/tmp/folder-of-a"));
    b.setScaleFactor (1.7f);
    a.setResizeRightCorner (false);
    b.fxUnitPresetLocation = "/tmp/units-of-b";
    b.saveSettings();

    const auto stored = onDisk();
    EXPECT_EQ (stored["presetLocation"], "/tmp/folder-of-a");
    EXPECT_EQ (stored["window_scalefactor"], juce::var ((double) 1.7f).toString());
    EXPECT_EQ (stored["resize_rightcorner"], "0");
    EXPECT_EQ (stored["presetLocation_fxunit"], "/tmp/units-of-b");

    UserSettings fresh;
    fresh.loadSettings();
    EXPECT_EQ (fresh.presetLocation.toString(), "/tmp/folder-of-a");
    EXPECT_EQ (fresh.scaleFactor, 1.7f);
    EXPECT_FALSE (fresh.resizeRightCorner);
    EXPECT_EQ (fresh.fxUnitPresetLocation, "/tmp/units-of-b");

    // An instance that changes a key back to the value it started with still writes it.
    a.presetFolderChosen (juce::File (UserSettings::defaultPresetFolder()));
    EXPECT_EQ (onDisk()["presetLocation"], UserSettings::defaultPresetFolder());
    EXPECT_EQ (onDisk()["window_scalefactor"], juce::var ((double) 1.7f).toString());
}

TEST_F (SettingsSharing, AnotherVersionsChangeMeanwhileStays)
{
    writeSettings ({ { "presetLocation", "/old" }, { "window_scalefactor", 1.0 } });
    UserSettings s;
    s.loadSettings();

    // Written meanwhile by an instance of another version, straight through the framework.
    writeSettings ({ { "presetLocation", "/changed-elsewhere" } });

    s.setScaleFactor (2.0f);
    EXPECT_EQ (onDisk()["presetLocation"], "/changed-elsewhere");
    EXPECT_EQ (onDisk()["window_scalefactor"], "2.0");
}

TEST_F (SettingsSharing, TwoProcessesWritingAtOnceLoseNoWrite)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    setenv (settings_tests::writerHomeVariable, home.getFullPathName().toRawUTF8(), 1);

    juce::ChildProcess writers[2];
    const char* roles[2] = { "folder", "width" };
    for (int i = 0; i < 2; ++i)
    {
        setenv (settings_tests::writerRoleVariable, roles[i], 1);
        ASSERT_TRUE (writers[i].start (juce::StringArray { self.getFullPathName(), "--gtest_filter=SettingsWriterChild.*" }));
    }
    unsetenv (settings_tests::writerRoleVariable);
    unsetenv (settings_tests::writerHomeVariable);

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (roles[i]);
        const auto output = writers[i].readAllProcessOutput();
        ASSERT_TRUE (writers[i].waitForProcessToFinish (testing_support::kHungTestMs * 4));
        EXPECT_EQ (writers[i].getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }

    const auto stored = onDisk();
    EXPECT_EQ (stored["presetLocation"], settings_tests::writerValue ("folder", settings_tests::writesPerWriter - 1));
    EXPECT_EQ (stored["window_width"], settings_tests::writerValue ("width", settings_tests::writesPerWriter - 1));
}

// The body of each writer process of the test above; does nothing in a test run of its own.
TEST (SettingsWriterChild, WritesItsKeyWithoutLosingTheOthers)
{
    const auto role = juce::SystemStats::getEnvironmentVariable (settings_tests::writerRoleVariable, {});
    if (role.isEmpty())
        GTEST_SKIP() << "runs only as a writer process of SettingsSharing.TwoProcessesWritingAtOnceLoseNoWrite";

    setenv ("HOME", juce::SystemStats::getEnvironmentVariable (settings_tests::writerHomeVariable, {}).toRawUTF8(), 1);
    const auto* key = settings_tests::writerKey (role);

    UserSettings s;
    s.loadSettings();
    for (int i = 0; i < settings_tests::writesPerWriter; ++i)
    {
        if (i > 0)
        {
            ASSERT_EQ (settings_tests::storedValue (key), settings_tests::writerValue (role, i - 1)) << "before write " << i;
        }

        if (role == "folder")
            s.presetFolderChosen (juce::File (settings_tests::writerValue (role, i)));
        else
        {
            s.setWindowSize (1000 + i, 600);
            s.saveSettings();
        }

        ASSERT_EQ (settings_tests::storedValue (key), settings_tests::writerValue (role, i)) << "after write " << i;
    }
}
