/*
 * Writes a set of damaged and hostile settings documents into the settings file and checks each
 * one. Loading ends within a deadline and yields the defaults, both alone and inside a whole
 * PluginProcessor, and the file's bytes and the folder's file count stay as they were. One test
 * puts a named pipe in the file's place: loading leaves it alone, and a write renames it aside
 * without reading it. Another writes over each hostile file and checks that it is kept beside
 * while a sound eight-value file replaces it.
 */
#include <gtest/gtest.h>
#include "SettingsTestSupport.h"
#include "shell/PluginProcessor.h"

#include <sys/stat.h>

using namespace mbfx::shell;

// A damaged or hostile settings file in place when an instance is constructed (by a host's scan,
// by a project that opens): the construction ends, the instance runs with the defaults, and the
// file stays as it was.
namespace settings_tests
{
    // The declaration the plug-in's documents begin with; most cases start with it.
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

    std::string repeated (const std::string& piece, int count)
    {
        std::string s;
        // Reserves the whole size up front, since the largest case is 100,000 copies.
        s.reserve (piece.size() * (size_t) count);
        for (int i = 0; i < count; ++i)
            s += piece;
        return s;
    }

    // A document around `inner`, as the plug-in writes one.
    std::string propertiesWith (const std::string& inner)
    {
        // One ordinary VALUE comes ahead of inner, so a parse that got past it would load /hostile
        // instead of the default preset folder.
        return header + "<PROPERTIES>\n  <VALUE name=\"presetLocation\" val=\"/hostile\"/>\n" + inner + "</PROPERTIES>\n";
    }

    std::string distinctAttributes (size_t bytes)
    {
        std::string s = header + "<PROPERTIES";
        // Adds attributes n0, n1 and so on with empty values until the text reaches bytes, so the
        // result may overrun bytes by one attribute plus the closing />.
        for (int i = 0; s.size() < bytes; ++i)
            s += " n" + std::to_string (i) + "=\"\"";
        return s + "/>";
    }

    struct HostileCase
    {
        const char* name;
        // Built only when called, so the 12 MB document exists only while its case runs.
        std::function<std::string()> bytes;
    };

    // The truncated case keeps 100 bytes: 39 of header, 13 of <PROPERTIES> and 48 of the /hostile
    // VALUE line. It therefore ends just before the scale value and has no closing tag.
    const HostileCase hostileCases[] = {
        { "nesting of 100,000 levels", [] { return header + repeated ("<a>", 100000); } },
        { "nesting of 20,000 levels, under the size bound", [] { return propertiesWith (repeated ("<a>", 20000)); } },
        { "nesting hidden by comments", [] { return propertiesWith (repeated ("<a><!--</-->", 5000)); } },
        { "nesting hidden by CDATA", [] { return propertiesWith (repeated ("<a><![CDATA[</]]>", 3000)); } },
        { "nesting hidden in attribute values", [] { return propertiesWith (repeated ("<a b=\"</\">", 5000)); } },
        { "nesting inside a value", [] { return propertiesWith ("<VALUE name=\"v\">" + repeated ("<a>", 2000) + "</VALUE>"); } },
        { "processing instruction before text, which the framework's parser never leaves",
          [] { return propertiesWith ("  <VALUE name=\"v\"><?p ?>x</VALUE>\n"); } },
        { "document type naming /dev/zero",
          [] { return header + "<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\">\n<PROPERTIES>\n  <VALUE name=\"presetLocation\" val=\"/x\"/>\n</PROPERTIES>\n"; } },
        { "entity reading /dev/zero",
          [] { return header + "<!DOCTYPE PROPERTIES [<!ENTITY z SYSTEM \"/dev/zero\">]>\n<PROPERTIES>\n  <VALUE name=\"presetLocation\" val=\"&z;\"/>\n</PROPERTIES>\n"; } },
        { "12 MB of distinct attribute names", [] { return distinctAttributes (12 * 1024 * 1024); } },
        { "many distinct attribute names under the size bound", [] { return distinctAttributes (60 * 1024); } },
        { "framework binary format with a huge count", [] { return std::string ("PROP\xff\xff\xff\x7f", 8) + repeated ("a", 1000); } },
        { "truncated", [] { return propertiesWith ("  <VALUE name=\"window_scalefactor\" val=\"1.5\"/>\n").substr (0, 100); } },
    };

    struct SettingsFileHostile : SettingsHome
    {
        // Loads the settings alone first (with a deadline for hangs), then constructs a whole
        // processor, which loads them as its last step.
        void constructAndCheck (const std::string& what)
        {
            // A hang fails here under the deadline, ahead of the loads below, which have none.
            settings_tests::runWithinDeadline (what, [] {
                UserSettings s;
                s.loadSettings();
            });

            UserSettings alone;
            alone.loadSettings();
            expectDefaults (alone, what);

            // Constructing a processor loads the settings again as its last step.
            PluginProcessor processor;
            expectDefaults (processor, what);
        }
    };
}

using settings_tests::SettingsFileHostile;

TEST_F (SettingsFileHostile, ConstructionEndsWithTheDefaultsAndLeavesTheFile)
{
    for (const auto& c : settings_tests::hostileCases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = c.bytes();
        writeBytes (settingsFile(), bytes);
        constructAndCheck (c.name);
        EXPECT_TRUE (bytesOf (settingsFile()) == bytes) << "the file is untouched";
        // Exactly one file is left in the folder: loading made nothing beside it, neither a
        // set-aside copy nor a lock file.
        EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    }
}

TEST_F (SettingsFileHostile, ANamedPipeInPlaceOfTheFileIsNeverOpened)
{
    settingsFile().getParentDirectory().createDirectory();
    // mkfifo needs the parent folder (made above) and nothing at the path yet.
    ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);

    constructAndCheck ("named pipe");

    struct stat info = {};
    // After both loads the path must still be a FIFO.
    ASSERT_EQ (::stat (settingsFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));

    // A write sets the pipe aside by renaming it, never by reading it.
    UserSettings s;
    s.loadSettings();
    s.setScaleFactor (2.0f);
    // After the write the pipe sits at the set-aside name, still a FIFO, and a new file holds the
    // written scale.
    ASSERT_EQ (::stat (settingsFile().getSiblingFile ("VU-ZODOVA2 deza.ini.unreadable").getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_EQ (onDisk()["window_scalefactor"], "2.0");
}

TEST_F (SettingsFileHostile, AWriteOverAHostileFileKeepsItBesideAndWritesASoundOne)
{
    for (const auto& c : settings_tests::hostileCases)
    {
        SCOPED_TRACE (c.name);
        // Empties the folder each round, so the set-aside file belongs to this case.
        for (const auto& f : settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false))
            f.deleteFile();
        const auto bytes = c.bytes();
        writeBytes (settingsFile(), bytes);

        settings_tests::runWithinDeadline (c.name, [] {
            UserSettings s;
            s.loadSettings();
            // This change makes a write over the hostile file.
            s.setResizeRightCorner (false);
        });

        // The hostile bytes must survive beside the new file unchanged.
        EXPECT_TRUE (bytesOf (settingsFile().getSiblingFile ("VU-ZODOVA2 deza.ini.unreadable")) == bytes);
        const auto stored = onDisk();
        // The new file holds eight values, including the resizer change, and the default preset
        // folder instead of /hostile.
        EXPECT_EQ (stored.size(), 8);
        EXPECT_EQ (stored["resize_rightcorner"], "0");
        EXPECT_EQ (stored["presetLocation"], UserSettings::defaultPresetFolder());
    }
}
