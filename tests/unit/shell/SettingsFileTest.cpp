/*
 * Tests the user settings store: UserSettings reads its properties file under the fixture's home
 * folder, falls back on defaults when the file is absent or damaged, clamps what it reads and
 * writes, and writes only values that changed. Call loadSettings first; the setters that save
 * write at once, fields assigned directly reach the file with the next write, and a write that
 * fails is tried again when the instance ends. Damaged files are kept beside as ".unreadable"
 * copies, symbolic links are written through, and read-only files are left untouched.
 * SharedSettingsFile and settings_format are also tested directly: raw read and write, parse and
 * print, and per-key revisions.
 */
#include <gtest/gtest.h>
#include "SettingsTestSupport.h"
#include "shell/SettingsFileFormat.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace mbfx::shell;

// Adds nothing to settings_tests::SettingsHome; the tests use its home folder and its helpers
// settingsFile, writeSettings, writeBytes, bytesOf and onDisk.
struct SettingsFile : settings_tests::SettingsHome
{};

TEST_F (SettingsFile, LivesInTheUsersVendorFolder)
{
    // Every other test reads and writes this path, so it has to lie under the fixture's home.
    EXPECT_EQ (settingsFile(), home.getChildFile ("VI-Razarov/VU-ZODOVA2 deza.ini"));
}

TEST_F (SettingsFile, AbsentFileGivesTheDefaults)
{
    UserSettings s;
    s.loadSettings();
    const auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The default folders below come from the documents folder, which must lie under home for them
    // to be in the test's folder.
    EXPECT_TRUE (docs.isAChildOf (home));
    EXPECT_EQ (s.presetLocation.toString(), docs.getChildFile ("VI-Razarov/VU-ZODOVA2_deza").getFullPathName());
    EXPECT_EQ (s.fxUnitPresetLocation, docs.getChildFile ("VI-Razarov/VA-VADERA2_VeVazi").getFullPathName());
    EXPECT_FALSE (s.openGlOn);
    EXPECT_EQ (s.getWindowSize(), std::make_pair (838, 497));
    EXPECT_EQ (s.scaleFactor, 1.0f);
    EXPECT_TRUE (s.resizeRightCorner);
    EXPECT_FALSE (s.resizeWidthMode);
    // The defaults are held in memory only; nothing creates the file until a write.
    EXPECT_FALSE (settingsFile().exists()) << "loading alone writes nothing";
}

TEST_F (SettingsFile, FirstSaveWritesAllEightKeys)
{
    UserSettings s;
    s.loadSettings();
    // With no file present, a save writes every key, even when all the values are still the
    // defaults.
    s.saveSettings();
    // The file is read back through juce::PropertiesFile with the same options, so the framework
    // must accept what was written.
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
        // The two setters write at once, and the plain assignments above reach the file with them,
        // as the second instance shows.
        s.setResizeRightCorner (false); // saves
        s.setScaleFactor (1.5f);        // saves
    }
    // A new instance can only get these values from the file, not from the first instance's
    // memory.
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
    struct Case
    {
        juce::var stored;
        float expected;
    };
    // Worked cases: 0.1 rises to the lower bound 0.4, 12 falls to the upper bound 8, 2.5 stays,
    // and "abc" reads as 0 and then rises to 0.4.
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
    // 20 is clamped to 8 before it is written, so the file never holds a value that a load would
    // have to clamp.
    s.setScaleFactor (20.0f);
    juce::PropertiesFile file (UserSettings::settingsOptions());
    EXPECT_EQ (file.getDoubleValue ("window_scalefactor"), 8.0);
}

TEST_F (SettingsFile, SameWidthKeepsTheStoredHeight)
{
    // Here the stored width equals the default 838, and the loaded size is still 838 by 497, not
    // 838 by 600.
    writeSettings ({ { "window_width", 838 }, { "window_height", 600 } });
    UserSettings s;
    s.loadSettings();
    EXPECT_EQ (s.getWindowSize(), std::make_pair (838, 497));
}

TEST_F (SettingsFile, UnchangedValuesWriteNothing)
{
    UserSettings s;
    s.loadSettings();
    // Both values equal what was loaded, so no write happens and the file is never created.
    s.setScaleFactor (1.0f);
    s.setResizeRightCorner (true);
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (SettingsFile, DamagedFileLeavesTheDefaultsAndIsKeptBesideOnTheFirstWrite)
{
    settingsFile().getParentDirectory().createDirectory();
    // Four kinds of damage: text that is no XML, XML cut short, bytes that are no text, and
    // well-formed XML with another root element.
    for (const char* junk : { "not xml at all", "<PROPERTIES><VALUE name=\"window_width\"", "\x01\x02\xff\xfe", "<OTHER/>" })
    {
        SCOPED_TRACE (junk);
        // The folder is emptied for each case, so a copy left by the previous case cannot satisfy
        // this case's checks.
        for (const auto& f : settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false))
            f.deleteFile();
        writeBytes (settingsFile(), junk);

        UserSettings s;
        s.loadSettings();
        settings_tests::expectDefaults (s, junk);
        EXPECT_EQ (bytesOf (settingsFile()), junk) << "loading alone changes nothing";

        // The first write after a damaged load first copies the damaged bytes to the ".unreadable"
        // sibling, then writes a fresh file.
        s.setScaleFactor (1.5f);
        const auto copy = settingsFile().getSiblingFile ("VU-ZODOVA2 deza.ini.unreadable");
        EXPECT_EQ (bytesOf (copy), junk) << "the damaged file is kept beside, byte for byte";
        const auto stored = onDisk();
        EXPECT_EQ (stored["window_scalefactor"], "1.5");
        // The fresh file holds all eight keys, not only the scale that changed, because nothing
        // usable could be read from the old one.
        EXPECT_EQ (stored.size(), 8) << "a file that replaces an unreadable one holds every key";
    }
}

TEST_F (SettingsFile, ATruncatedFileKeepsTheUsersFolderBesideAndEachDamagedFileGetsItsOwnCopy)
{
    writeSettings ({ { "presetLocation", "/home/someone/My Presets" }, { "window_scalefactor", 1.3 } });
    const auto whole = bytesOf (settingsFile());
    // Cutting the last 20 bytes makes the file unreadable while the cut text still holds the
    // user's preset folder, which survives only in the copy.
    const auto cut = whole.substr (0, whole.size() - 20);

    // Each round writes the same cut file again and makes a change, so each round triggers its own
    // damaged-file write.
    for (int round = 0; round < 2; ++round)
    {
        writeBytes (settingsFile(), cut);
        UserSettings s;
        s.loadSettings();
        s.setResizeRightCorner (false);
    }

    const auto first = settingsFile().getSiblingFile ("VU-ZODOVA2 deza.ini.unreadable");
    EXPECT_EQ (bytesOf (first), cut);
    const auto copies = settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable");
    // The first copy takes the plain ".unreadable" name; the second takes another name ending the
    // same way instead of overwriting it.
    EXPECT_EQ (copies.size(), 2) << "a second damaged file does not replace the first copy";
    for (const auto& c : copies)
        EXPECT_EQ (bytesOf (c), cut) << c.getFullPathName();
    // The last write stores false as "0".
    EXPECT_EQ (onDisk()["resize_rightcorner"], "0");
}

TEST_F (SettingsFile, NumbersReadThroughTheOneNumberReader)
{
    // Text that is no number reads as 0 (the framework's rule); a number that is not finite, or
    // whose exponent is too long to read, counts as missing.
    struct Case
    {
        const char* key;
        const char* stored;
        float scale;
        int width;
        bool openGl;
    };
    // Rows that should read as missing expect the defaults 1.0, 838 and false. Worked cases: "abc"
    // reads as 0 and is clamped to 0.4; a width of 99999999999 saturates at INT_MAX; a negative
    // width is below 1 and so unset; 1200.9 is cut to 1200; 4294967296 for the OpenGL flag reads
    // as on, not as 0; a leading space before 2.25 is accepted.
    const Case cases[] = {
        { "window_scalefactor", "1e4294967296", 1.0f, 838, false },
        { "window_scalefactor", "1e-4294967296", 1.0f, 838, false },
        { "window_scalefactor", "1e400", 1.0f, 838, false },
        { "window_scalefactor", "nan", 1.0f, 838, false },
        { "window_scalefactor", "nan(123)", 1.0f, 838, false },
        { "window_scalefactor", "\xc2\xa0-inf", 1.0f, 838, false },
        { "window_scalefactor", "abc", 0.4f, 838, false },
        { "window_scalefactor", " 2.25", 2.25f, 838, false },
        { "window_width", "1e4294967296", 1.0f, 838, false },
        { "window_width", "99999999999", 1.0f, INT_MAX, false },
        { "window_width", "-99999999999", 1.0f, 838, false }, // below 1: unset
        { "window_width", "1200.9", 1.0f, 1200, false },
        { "window_width", "inf", 1.0f, 838, false },
        { "openglonoff", "4294967296", 1.0f, 838, true },
        { "openglonoff", "nan", 1.0f, 838, false },
        { "openglonoff", "1e99999999999", 1.0f, 838, false },
        { "openglonoff", "1", 1.0f, 838, true },
    };
    for (const auto& c : cases)
    {
        // Converting from UTF-8 keeps non-ASCII bytes as the same characters both in the trace and
        // in the stored text.
        const auto what = juce::String (c.key) + " = " + juce::String (juce::CharPointer_UTF8 (c.stored));
        SCOPED_TRACE (what);
        writeSettings ({ { c.key, juce::String (juce::CharPointer_UTF8 (c.stored)) } });
        UserSettings s;
        s.loadSettings();
        EXPECT_EQ (s.scaleFactor, c.scale);
        EXPECT_EQ (s.getWindowSize().first, c.width);
        EXPECT_EQ (s.openGlOn, c.openGl);
        // The file is removed after each case so that a key from one case cannot stay in place for
        // the next.
        settingsFile().deleteFile();
    }
}

TEST_F (SettingsFile, AWriteKeepsKeysItDoesNotKnowAndTheFileFormat)
{
    // A key that UserSettings does not use, and a value holding XML markup, both of which a write
    // must leave as they are.
    writeSettings ({ { "someOtherKey", "kept" }, { "window_scalefactor", 2.0 }, { "xmlValue", "<a b=\"1\"/>" } });
    const auto before = onDisk();

    UserSettings s;
    s.loadSettings();
    s.setScaleFactor (1.5f);

    const auto after = onDisk();
    EXPECT_EQ (after["someOtherKey"], "kept");
    EXPECT_EQ (after["xmlValue"], before["xmlValue"]);
    // Keys keep their order: a write does not move an unknown key behind the known ones.
    EXPECT_EQ (after.getAllKeys()[0], "someOtherKey") << "keys keep their place";
    EXPECT_EQ (after["window_scalefactor"], "1.5");

    // The same document the framework's properties file writes for these values, but for the
    // revision of the one key this instance changed, which the framework's reader passes over.
    juce::PropertiesFile framework (settingsFile().getSiblingFile ("framework.ini"), UserSettings::settingsOptions());
    // Gives the framework's writer exactly the values now on disk, to obtain the bytes it would
    // write for them.
    framework.getAllProperties() = after;
    ASSERT_TRUE (framework.save());
    auto expected = bytesOf (framework.getFile());
    const std::string changedValue = "<VALUE name=\"window_scalefactor\" val=\"1.5\"";
    const auto at = expected.find (changedValue);
    ASSERT_NE (at, std::string::npos);
    // The only difference allowed is rev="1" on the one changed key, since the first revision
    // after none is 1.
    expected.insert (at + changedValue.size(), " rev=\"1\"");
    EXPECT_EQ (bytesOf (settingsFile()), expected);
}

TEST_F (SettingsFile, ValuesThatLookLikeMarkupReadBackUnchanged)
{
    // Text the XML parser takes although it is not the markup it reads back as; such a value is
    // kept, as any value, both by this reader and the framework's.
    const char* const values[] = {
        "<97",
        "<a  b='1'/>",
        " <a b=\"1\"/>",
        "<a>text</a> and more",
        "<a/><b/>",
        "<a b=\"1\"/>",
        "<",
        "<<",
    };
    for (const auto* value : values)
    {
        SCOPED_TRACE (value);
        settingsFile().deleteFile();
        // SharedSettingsFile is tested on its own here: opened on the path, then written with a
        // single change and an empty second argument.
        SharedSettingsFile file;
        file.open (settingsFile());
        juce::StringPairArray changes (false);
        changes.set ("someKey", value);
        ASSERT_TRUE (file.write (changes, {}));
        // Each value has to read back unchanged through both readers, even when the XML parser
        // would accept it as markup.
        EXPECT_EQ (SharedSettingsFile::read (settingsFile()).values["someKey"], juce::String (value));
        EXPECT_EQ (onDisk()["someKey"], juce::String (value));
    }
}

TEST_F (SettingsFile, AnUnchangedSaveLeavesTheFileAlone)
{
    writeSettings ({ { "presetLocation", "/p" } });
    UserSettings s;
    s.loadSettings();
    s.saveSettings();
    const auto bytes = bytesOf (settingsFile());
    // The save adds the seven missing keys beside the one stored.
    EXPECT_EQ (onDisk().size(), 8) << "the missing keys were added";

    // A file older than any write: a second save with nothing changed writes nothing.
    const juce::Time old (2001, 1, 1, 0, 0);
    // The file's time is set to the past: a second save that rewrote the file, even with the same
    // bytes, would change it.
    ASSERT_TRUE (settingsFile().setLastModificationTime (old));
    s.saveSettings();
    EXPECT_EQ (settingsFile().getLastModificationTime(), old);
    EXPECT_EQ (bytesOf (settingsFile()), bytes);
}

TEST_F (SettingsFile, AFailedWriteIsTriedAgainOnClose)
{
    writeSettings ({ { "presetLocation", "/p" } });
    {
        UserSettings s;
        s.loadSettings();

        // A folder in the file's place: nothing can be written (also for the super-user).
        ASSERT_TRUE (settingsFile().deleteFile());
        // A folder in the file's place makes every write fail, whoever the user is.
        ASSERT_TRUE (settingsFile().createDirectory());
        // The failed write leaves the folder in place, and the change stays pending in memory.
        s.setScaleFactor (2.0f);
        EXPECT_TRUE (settingsFile().isDirectory());
        // Removing the folder before the instance ends lets the retry on close succeed; the file
        // then holds both the new scale and the earlier preset folder.
        ASSERT_TRUE (settingsFile().deleteRecursively());
    }
    EXPECT_EQ (onDisk()["window_scalefactor"], "2.0");
    EXPECT_EQ (onDisk()["presetLocation"], "/p");
}

TEST_F (SettingsFile, FolderChooserStartsAboveTheCurrentFolderAndSavesTheChoice)
{
    UserSettings s;
    s.loadSettings();
    s.presetLocation = "/tmp/a/b/presets";
    juce::File started;
    // The hook stands in for the folder dialog and records the folder it would start in.
    s.folderChooserHook = [&] (const juce::File& start) { started = start; };
    mbfx::gui::EditorPopups popups;
    s.choosePresetFolder (popups);
    // The dialog starts at the parent of the current preset folder: "/tmp/a/b/presets" gives
    // "/tmp/a/b".
    EXPECT_EQ (started, juce::File ("/tmp/a/b"));

    // An empty juce::File stands for a cancelled dialog: no value changes and no write happens.
    s.presetFolderChosen (juce::File());
    EXPECT_EQ (s.presetLocation.toString(), "/tmp/a/b/presets") << "a cancel changes nothing";
    EXPECT_FALSE (settingsFile().exists());

    s.presetFolderChosen (juce::File ("/tmp/chosen"));
    EXPECT_EQ (s.presetLocation.toString(), "/tmp/chosen");
    juce::PropertiesFile file (UserSettings::settingsOptions());
    // A chosen folder is stored and written at once.
    EXPECT_EQ (file.getValue ("presetLocation"), "/tmp/chosen");
}

namespace settings_tests
{
    // With followLink, stat reports the file a link leads to and lstat reports the link itself; a
    // path that cannot be read gives mode 0, so neither the link test nor a permission comparison
    // can pass by chance.
    struct stat statusOf (const juce::File& f, bool followLink)
    {
        struct stat info = {};
        const auto* path = f.getFullPathName().toRawUTF8();
        if ((followLink ? ::stat (path, &info) : ::lstat (path, &info)) != 0)
            info.st_mode = 0;
        return info;
    }

    juce::String linkText (const juce::File& link)
    {
        char buffer[4096];
        // readlink adds no terminating zero, so the string is built from the returned length n; a
        // failure or empty result gives an empty string.
        const auto n = ::readlink (link.getFullPathName().toRawUTF8(), buffer, sizeof (buffer));
        return n > 0 ? juce::String::fromUTF8 (buffer, (int) n) : juce::String();
    }
}

TEST_F (SettingsFile, ASymbolicLinkStaysALinkAndTheFileItLeadsToGetsTheValues)
{
    // As dotfile managers make them: the settings file is a link into a folder of their own.
    const auto dotfiles = home.getChildFile ("dotfiles");
    const auto target = dotfiles.getChildFile ("zodova.ini");
    const auto nextLink = dotfiles.getChildFile ("current.ini");
    struct Case
    {
        const char* name;
        juce::String linkText;   // what the settings file's link holds
        bool chain;              // linkText names nextLink, which leads to target
        std::string targetBytes; // empty: the target does not exist yet
    };
    // A readable file whose presetLocation is "/from-target", so the test can tell a value read
    // through the link from the default.
    const std::string sound = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"presetLocation\" val=\"/from-target\"/>\n</PROPERTIES>\n";
    const Case cases[] = {
        { "absolute link", target.getFullPathName(), false, sound },
        { "relative link", "../dotfiles/zodova.ini", false, sound },
        { "link through a folder and back", "../dotfiles/../dotfiles/zodova.ini", false, sound },
        { "chain of two links", "../dotfiles/current.ini", true, sound },
        { "link to a file not made yet", target.getFullPathName(), false, {} },
        { "link to a damaged file", target.getFullPathName(), false, "<PROPERTIES><VALUE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settingsFile().getParentDirectory().deleteRecursively();
        dotfiles.deleteRecursively();
        ASSERT_TRUE (dotfiles.createDirectory());
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        if (! c.targetBytes.empty())
        {
            writeBytes (target, c.targetBytes);
            // Giving the target unusual permissions shows whether the write kept them or replaced
            // the file with one made with default permissions.
            ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
        }
        if (c.chain)
        {
            // The relative text "zodova.ini" is resolved from the link's own folder, so nextLink
            // leads to target.
            ASSERT_EQ (::symlink ("zodova.ini", nextLink.getFullPathName().toRawUTF8()), 0);
        }
        ASSERT_EQ (::symlink (c.linkText.toRawUTF8(), settingsFile().getFullPathName().toRawUTF8()), 0);

        {
            UserSettings s;
            s.loadSettings();
            // A readable target gives its value; a missing or damaged target gives the default
            // folder.
            EXPECT_EQ (s.presetLocation.toString(), c.targetBytes == sound ? "/from-target" : UserSettings::defaultPresetFolder());
            s.setScaleFactor (1.5f);
            // No pending changes means the write through the link succeeded.
            EXPECT_FALSE (s.settings.hasPendingChanges());
        }

        EXPECT_TRUE (S_ISLNK (settings_tests::statusOf (settingsFile(), false).st_mode)) << "the settings file is still a link";
        // The link's text, relative form included, stays exactly as it was made: the write went to
        // the file it leads to.
        EXPECT_EQ (settings_tests::linkText (settingsFile()), c.linkText);
        if (c.chain)
        {
            EXPECT_EQ (settings_tests::linkText (nextLink), "zodova.ini");
        }
        const auto written = SharedSettingsFile::read (target);
        ASSERT_EQ (written.status, SharedSettingsFile::Status::readable);
        EXPECT_EQ (written.values["window_scalefactor"], "1.5");
        EXPECT_EQ (written.values["presetLocation"], c.targetBytes == sound ? "/from-target" : UserSettings::defaultPresetFolder());
        // The target gets all eight keys, also when it did not exist or was damaged before.
        EXPECT_EQ (written.values.size(), 8);
        EXPECT_EQ (onDisk()["window_scalefactor"], "1.5") << "read through the link";
        if (c.targetBytes == sound)
        {
            EXPECT_EQ (settings_tests::statusOf (target, true).st_mode & 0777, 0640u) << "the file keeps its permissions";
        }

        // Beside the target: the target, the next link, the damaged file's copy; nothing else.
        auto expectedBeside = 1 + (c.chain ? 1 : 0);
        // Only the damaged case leaves a copy, named after the target and not after the link.
        if (c.targetBytes == "<PROPERTIES><VALUE")
        {
            EXPECT_EQ (bytesOf (target.getSiblingFile ("zodova.ini.unreadable")), c.targetBytes);
            ++expectedBeside;
        }
        // Counting every entry in the folder catches any extra file left next to the target, such
        // as a temporary file.
        EXPECT_EQ (dotfiles.getNumberOfChildFiles (juce::File::findFilesAndDirectories), expectedBeside);
    }
}

TEST_F (SettingsFile, AReadOnlyFileIsLeftAsItIsAndTheChangesHoldForTheSession)
{
    const auto dotfiles = home.getChildFile ("dotfiles");
    struct Case
    {
        const char* name;
        bool throughLink;
        bool damaged;
    };
    const Case cases[] = { { "read-only file", false, false }, { "link to a read-only file", true, false }, { "damaged read-only file", false, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settingsFile().getParentDirectory().deleteRecursively();
        dotfiles.deleteRecursively();
        writeSettings ({ { "presetLocation", "/p" }, { "window_scalefactor", 1.0 } });
        auto file = settingsFile();
        // The damaged case overwrites the file just written with cut-off markup.
        if (c.damaged)
            writeBytes (file, "<PROPERTIES><VALUE");
        if (c.throughLink)
        {
            file = dotfiles.getChildFile ("zodova.ini");
            ASSERT_TRUE (dotfiles.createDirectory());
            ASSERT_TRUE (settingsFile().moveFileTo (file));
            // The settings path becomes an absolute link to the moved file, so the permission
            // check falls on the file it leads to.
            ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), settingsFile().getFullPathName().toRawUTF8()), 0);
        }
        // Read-only for the owner as well, so no write can succeed.
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
        const auto before = bytesOf (file);

        {
            UserSettings s;
            s.loadSettings();
            s.setScaleFactor (2.0f);
            // The new values hold in memory for the session even though they can never reach the
            // file.
            s.presetFolderChosen (juce::File ("/chosen"));
            EXPECT_EQ (s.scaleFactor, 2.0f);
            EXPECT_EQ (s.presetLocation.toString(), "/chosen");
            EXPECT_TRUE (bytesOf (file) == before);
        }

        // The retry at the end of the instance does not write either.
        EXPECT_TRUE (bytesOf (file) == before) << "not even when the instance ends";
        EXPECT_EQ (settings_tests::statusOf (file, false).st_mode & 0777, 0444u);
        EXPECT_EQ (S_ISLNK (settings_tests::statusOf (settingsFile(), false).st_mode), c.throughLink);
        // A damaged read-only file gets no ".unreadable" copy either, since no write is ever
        // attempted.
        EXPECT_FALSE (file.getSiblingFile (file.getFileName() + ".unreadable").exists());
    }
}

// Each key's revision in the file: plain decimal digits up to the largest revision. Anything else
// (another version's text, a hostile one) reads as no revision and leaves the key's value as it
// reads without one; the revision after the largest starts again at 1.
TEST (SettingsFileFormat, RevisionsReadBackAndAnythingElseReadsAsNone)
{
    namespace format = mbfx::shell::settings_format;
    struct Case
    {
        const char* text;
        format::Revision revision;
    };
    // Only plain decimal digits from 1 up to maxRevision count, leading zeros included ("007"
    // gives 7); a number above the largest, one too long for 64 bits, zero, signs, spaces,
    // exponents, hex, decimal points and a digit of another script all read as 0.
    const Case cases[] = {
        { "1", 1 },
        { "42", 42 },
        { "007", 7 },
        { "999999999999999999", format::maxRevision },
        { "1000000000000000000", 0 },
        { "18446744073709551617", 0 },
        { "0", 0 },
        { "", 0 },
        { "-1", 0 },
        { "+1", 0 },
        { " 1", 0 },
        { "1 ", 0 },
        { "1e3", 0 },
        { "0x10", 0 },
        { "1.0", 0 },
        { "nan", 0 },
        { "\xd9\xa1", 0 }, // a digit of another script
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Two entries per case: one holding its value in the val attribute and one holding markup
        // as its content, both carrying the case's rev text.
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"window_scalefactor\" val=\"1.5\" rev=\""
                                 + std::string (c.text) + "\"/>\n  <VALUE name=\"xmlValue\" rev=\"" + c.text + "\"><a b=\"1\"/></VALUE>\n</PROPERTIES>\n";
        const auto entries = format::parse (text.data(), text.size());
        ASSERT_TRUE (entries.has_value());
        EXPECT_EQ (entries->values["window_scalefactor"], "1.5");
        EXPECT_EQ (entries->values["xmlValue"], "<a b=\"1\"/>");
        EXPECT_EQ (format::revisionOf (*entries, "window_scalefactor"), c.revision);
        EXPECT_EQ (format::revisionOf (*entries, "xmlValue"), c.revision);

        // Written again, the revision reads back as it was read.
        const auto printed = format::print (*entries);
        const auto again = format::parse (printed.getData(), printed.getSize());
        ASSERT_TRUE (again.has_value());
        EXPECT_TRUE (again->values == entries->values);
        EXPECT_EQ (format::revisionOf (*again, "window_scalefactor"), c.revision);
        EXPECT_EQ (format::revisionOf (*again, "xmlValue"), c.revision);
    }

    EXPECT_EQ (format::nextRevision (0), 1u);
    EXPECT_EQ (format::nextRevision (41), 42u);
    // After the largest revision the count starts again at 1, not 0, since 0 means no revision.
    EXPECT_EQ (format::nextRevision (format::maxRevision), 1u);
}

TEST (PresetModifiedMark, AddsOneStarOnly)
{
    struct Case
    {
        const char* before;
        const char* after;
    };
    // A star is added only when the name holds none: an empty name becomes "Preset*", and "a*b"
    // stays as it is although its star is not at the end.
    const Case cases[] = { { "Preset", "Preset*" }, { "", "Preset*" }, { "init*", "init*" }, { "a*b", "a*b" } };
    for (const auto& c : cases)
    {
        UserSettings s;
        s.presetName = c.before;
        s.markPresetModified();
        EXPECT_EQ (s.presetName.toString(), c.after);
        // Marking twice leaves the name as the first mark made it.
        s.markPresetModified();
        EXPECT_EQ (s.presetName.toString(), c.after) << "a second mark changes nothing";
    }
}
