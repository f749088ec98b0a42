#include <gtest/gtest.h>
#include "shell/UserSettings.h"
#include <cstdlib>

using namespace mbfx::shell;

// Each test gets an empty home folder, so the settings file starts absent.
struct SettingsFile : ::testing::Test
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

    juce::File settingsFile() const { return UserSettings::settingsOptions().getDefaultFile(); }

    void writeSettings (std::initializer_list<std::pair<const char*, juce::var>> values)
    {
        juce::PropertiesFile file (UserSettings::settingsOptions());
        for (auto& [k, v] : values)
            file.setValue (k, v);
        ASSERT_TRUE (file.save());
    }
};

TEST_F (SettingsFile, LivesInTheUsersVendorFolder)
{
    EXPECT_EQ (settingsFile(), home.getChildFile ("VI-Razarov/VU-ZODOVA2 deza.ini"));
}

TEST_F (SettingsFile, AbsentFileGivesTheDefaults)
{
    UserSettings s;
    s.loadSettings();
    const auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_TRUE (docs.isAChildOf (home));
    EXPECT_EQ (s.presetLocation.toString(), docs.getChildFile ("VI-Razarov/VU-ZODOVA2_deza").getFullPathName());
    EXPECT_EQ (s.fxUnitPresetLocation, docs.getChildFile ("VI-Razarov/VA-VADERA2_VeVazi").getFullPathName());
    EXPECT_FALSE (s.openGlOn);
    EXPECT_EQ (s.getWindowSize(), std::make_pair (838, 497));
    EXPECT_EQ (s.scaleFactor, 1.0f);
    EXPECT_TRUE (s.resizeRightCorner);
    EXPECT_FALSE (s.resizeWidthMode);
    EXPECT_FALSE (settingsFile().exists()) << "loading alone writes nothing";
}

TEST_F (SettingsFile, FirstSaveWritesAllEightKeys)
{
    UserSettings s;
    s.loadSettings();
    s.saveSettings();
    juce::PropertiesFile file (UserSettings::settingsOptions());
    const auto keys = file.getAllProperties().getAllKeys();
    const juce::StringArray expected { "presetLocation", "presetLocation_fxunit", "openglonoff", "window_width",
                                       "window_height", "window_scalefactor", "resize_rightcorner", "resize_widthmode" };
    EXPECT_EQ (keys.size(), 8);
    for (const auto& k : expected)
        EXPECT_TRUE (keys.contains (k)) << k;
}

TEST_F (SettingsFile, ValuesRoundTripThroughTheFile)
{
    {
        UserSettings s;
        s.loadSettings();
        s.presetLocation = "/tmp/presets";
        s.fxUnitPresetLocation = "/tmp/units";
        s.openGlOn = true;
        s.setWindowSize (1000, 600);
        s.resizeWidthMode = true;
        s.setResizeRightCorner (false);   // saves
        s.setScaleFactor (1.5f);          // saves
    }
    UserSettings s;
    s.loadSettings();
    EXPECT_EQ (s.presetLocation.toString(), "/tmp/presets");
    EXPECT_EQ (s.fxUnitPresetLocation, "/tmp/units");
    EXPECT_TRUE (s.openGlOn);
    EXPECT_EQ (s.getWindowSize(), std::make_pair (1000, 600));
    EXPECT_EQ (s.scaleFactor, 1.5f);
    EXPECT_FALSE (s.resizeRightCorner);
    EXPECT_TRUE (s.resizeWidthMode);
}

TEST_F (SettingsFile, ScaleIsClampedOnLoad)
{
    struct Case { juce::var stored; float expected; };
    const Case cases[] = { { 0.1, 0.4f }, { 12.0, 8.0f }, { 2.5, 2.5f }, { "abc", 0.4f } };
    for (const auto& c : cases)
    {
        writeSettings ({ { "window_scalefactor", c.stored } });
        UserSettings s;
        s.loadSettings();
        EXPECT_EQ (s.scaleFactor, c.expected) << c.stored.toString();
    }
}

TEST_F (SettingsFile, ScaleIsClampedOnSave)
{
    UserSettings s;
    s.loadSettings();
    s.setScaleFactor (20.0f);
    juce::PropertiesFile file (UserSettings::settingsOptions());
    EXPECT_EQ (file.getDoubleValue ("window_scalefactor"), 8.0);
}

TEST_F (SettingsFile, SameWidthKeepsTheStoredHeight)
{
    writeSettings ({ { "window_width", 838 }, { "window_height", 600 } });
    UserSettings s;
    s.loadSettings();
    EXPECT_EQ (s.getWindowSize(), std::make_pair (838, 497));
}

TEST_F (SettingsFile, UnchangedValuesWriteNothing)
{
    UserSettings s;
    s.loadSettings();
    s.setScaleFactor (1.0f);
    s.setResizeRightCorner (true);
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (SettingsFile, DamagedFileLeavesTheDefaults)
{
    settingsFile().getParentDirectory().createDirectory();
    for (const char* junk : { "not xml at all", "<PROPERTIES><VALUE name=\"window_width\"", "\x01\x02\xff\xfe" })
    {
        ASSERT_TRUE (settingsFile().replaceWithData (junk, std::strlen (junk)));
        UserSettings s;
        s.loadSettings();
        EXPECT_EQ (s.getWindowSize(), std::make_pair (838, 497)) << junk;
        EXPECT_EQ (s.scaleFactor, 1.0f);
        EXPECT_TRUE (s.resizeRightCorner);
    }
}

TEST_F (SettingsFile, FolderChooserStartsAboveTheCurrentFolderAndSavesTheChoice)
{
    UserSettings s;
    s.loadSettings();
    s.presetLocation = "/tmp/a/b/presets";
    juce::File started;
    s.folderChooserHook = [&] (const juce::File& start) { started = start; };
    s.choosePresetFolder();
    EXPECT_EQ (started, juce::File ("/tmp/a/b"));

    s.presetFolderChosen (juce::File());
    EXPECT_EQ (s.presetLocation.toString(), "/tmp/a/b/presets") << "a cancel changes nothing";
    EXPECT_FALSE (settingsFile().exists());

    s.presetFolderChosen (juce::File ("/tmp/chosen"));
    EXPECT_EQ (s.presetLocation.toString(), "/tmp/chosen");
    juce::PropertiesFile file (UserSettings::settingsOptions());
    EXPECT_EQ (file.getValue ("presetLocation"), "/tmp/chosen");
}

TEST (PresetModifiedMark, AddsOneStarOnly)
{
    struct Case { const char* before; const char* after; };
    const Case cases[] = { { "Preset", "Preset*" }, { "", "Preset*" }, { "init*", "init*" }, { "a*b", "a*b" } };
    for (const auto& c : cases)
    {
        UserSettings s;
        s.presetName = c.before;
        s.markPresetModified();
        EXPECT_EQ (s.presetName.toString(), c.after);
        s.markPresetModified();
        EXPECT_EQ (s.presetName.toString(), c.after) << "a second mark changes nothing";
    }
}
