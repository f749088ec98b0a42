/*
 * Checks on Windows that SharedSettingsFile does not try to replace a settings file it cannot
 * replace now, for a read-only file and for one another handle holds open with read-only sharing.
 * Each case seeds the file, holds it, expects failing writes, no replace attempt and unchanged
 * bytes, then releases it and expects one write to store every pending change, then holds it again
 * to check that closeFiles makes no attempt either.
 */
#include <gtest/gtest.h>
#include "shell/SharedSettingsFile.h"

#include <functional>
#include <windows.h>

using mbfx::shell::SharedSettingsFile;

namespace
{
    // The false argument makes key comparison case-sensitive.
    juce::StringPairArray settingsValues (std::initializer_list<std::pair<const char*, const char*>> values)
    {
        juce::StringPairArray result (false);
        for (auto& [key, value] : values)
            result.set (key, value);
        return result;
    }
}

// A settings file that cannot be replaced now (made read-only by the user, or held open by
// another program) is not written: no replacement is tried, so no save and no close of an
// editor waits for one, and the changes stay pending until the file can be written again.
TEST (SettingsFileWindows, AFileThatCannotBeReplacedIsNotTriedAndTheChangesWait)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> hold;
        std::function<bool (const juce::File&)> release;
    };
    // Both lambdas of the second case capture this by reference, so release closes the handle that
    // hold opened.
    HANDLE openElsewhere = INVALID_HANDLE_VALUE;
    const Case cases[] = {
        { "read-only file",
          [] (const juce::File& f) { return SetFileAttributesW (f.getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_READONLY) != 0; },
          [] (const juce::File& f) { return SetFileAttributesW (f.getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_NORMAL) != 0; } },
        { "file another program holds open",
          [&openElsewhere] (const juce::File& f) {
              // As a program that reads the file and shares it for reading only.
              openElsewhere = CreateFileW (f.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
              return openElsewhere != INVALID_HANDLE_VALUE;
          },
          [&openElsewhere] (const juce::File&) { return CloseHandle (openElsewhere) != 0; } },
    };

    const auto folder = juce::File::createTempFile ("vo-settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("VU-ZODOVA2 deza.ini");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a fresh file written by its own first instance.
        file.deleteFile();
        {
            // The inner scope ends the seeding instance before s opens the same file.
            SharedSettingsFile first;
            first.open (file);
            ASSERT_TRUE (first.write (settingsValues ({ { "presetLocation", "/p" }, { "window_scalefactor", "1.0" } }), {}));
        }
        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));

        SharedSettingsFile s;
        s.open (file);
        ASSERT_TRUE (c.hold (file));
        // Neither failing write replaces the file; both keys stay pending together, which the next
        // lines check.
        EXPECT_FALSE (s.write (settingsValues ({ { "window_scalefactor", "2.0" } }), {}));
        EXPECT_FALSE (s.write (settingsValues ({ { "resize_rightcorner", "0" } }), {}));
        EXPECT_EQ (s.getReplaceAttempts(), 0);
        EXPECT_TRUE (s.hasPendingChanges());
        juce::MemoryBlock after;
        EXPECT_TRUE (file.loadFileAsData (after) && after == before);

        ASSERT_TRUE (c.release (file));
        // An empty write still stores the two pending keys, and the seeded presetLocation survives
        // beside them.
        EXPECT_TRUE (s.write ({}, {}));
        EXPECT_EQ (s.getReplaceAttempts(), 1);
        EXPECT_FALSE (s.hasPendingChanges());
        const auto stored = SharedSettingsFile::read (file).values;
        EXPECT_EQ (stored["window_scalefactor"], "2.0");
        EXPECT_EQ (stored["resize_rightcorner"], "0");
        EXPECT_EQ (stored["presetLocation"], "/p");

        ASSERT_TRUE (c.hold (file));
        EXPECT_FALSE (s.write (settingsValues ({ { "window_scalefactor", "3.0" } }), {}));
        // The 3.0 change is never stored on close, so the file keeps 2.0.
        s.closeFiles();
        EXPECT_EQ (s.getReplaceAttempts(), 1) << "nor does the last try when the instance ends";
        ASSERT_TRUE (c.release (file));
        EXPECT_EQ (SharedSettingsFile::read (file).values["window_scalefactor"], "2.0");
    }
    folder.deleteRecursively();
}
