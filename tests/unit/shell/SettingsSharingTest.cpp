#include <gtest/gtest.h>
#include "SettingsTestSupport.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mbfx::shell;

// One settings file serves every instance in every host process: a write changes only what
// its instance changed, on top of what the file holds then, and concurrent writes lose nothing.
// The lock that orders the writes is the user's own; a lock that cannot be had never counts as
// had, and a lock held elsewhere neither stalls a change nor loses it.
namespace settings_tests
{
    struct SettingsSharing : SettingsHome
    {
        // Starts the four writer processes (below) and checks that each passed.
        void runWriters (bool lockBlocked);

        // A settings file with a preset folder, scale 1 and the corner resizer on, and nothing else.
        void startFromPlainSettings()
        {
            settingsFile().deleteFile();
            writeSettings ({ { "presetLocation", "/p" }, { "window_scalefactor", 1.0 }, { "resize_rightcorner", true } });
        }
    };

    // The writers of the four-process tests: each changes its own key many times. With the lock
    // free, each checks before and after each of its writes that the file holds its last value
    // (so that no write of another process put an older one back in between). With the lock
    // blocked, each checks that every change stays pending and the file stays as it was.
    constexpr const char* writerRoleVariable = "MBFX_SETTINGS_WRITER_ROLE";
    constexpr const char* writerHomeVariable = "MBFX_SETTINGS_WRITER_HOME";
    constexpr const char* writerBlockedVariable = "MBFX_SETTINGS_WRITER_BLOCKED";
    constexpr int writesPerWriter = 100;
    const char* const writerRoles[] = { "folder", "width", "units", "scale" };

    float writerScale (int i)
    {
        return 1.0f + (float) (i + 1) / 256.0f;
    }

    juce::String writerValue (const juce::String& role, int i)
    {
        if (role == "folder")
            return "/writer/folder/" + juce::String (i);
        if (role == "units")
            return "/writer/units/" + juce::String (i);
        if (role == "scale")
            return juce::var ((double) writerScale (i)).toString();
        return juce::String (1000 + i);
    }

    const char* writerKey (const juce::String& role)
    {
        if (role == "folder")
            return "presetLocation";
        if (role == "units")
            return "presetLocation_fxunit";
        if (role == "scale")
            return "window_scalefactor";
        return "window_width";
    }

    void makeWriterChange (UserSettings& s, const juce::String& role, int i)
    {
        if (role == "folder")
            s.presetFolderChosen (juce::File (writerValue (role, i)));
        else if (role == "units")
        {
            s.fxUnitPresetLocation = writerValue (role, i);
            s.saveSettings();
        }
        else if (role == "scale")
            s.setScaleFactor (writerScale (i));
        else
        {
            s.setWindowSize (1000 + i, 600);
            s.saveSettings();
        }
    }

    juce::String storedValue (const char* key)
    {
        return SharedSettingsFile::read (SettingsHome::settingsFile()).values[key];
    }

    void SettingsSharing::runWriters (bool lockBlocked)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        setenv (writerHomeVariable, home.getFullPathName().toRawUTF8(), 1);
        setenv (writerBlockedVariable, lockBlocked ? "1" : "0", 1);

        juce::ChildProcess writers[std::size (writerRoles)];
        for (size_t i = 0; i < std::size (writerRoles); ++i)
        {
            setenv (writerRoleVariable, writerRoles[i], 1);
            ASSERT_TRUE (writers[i].start (juce::StringArray { self.getFullPathName(), "--gtest_filter=SettingsWriterChild.*" }));
        }
        unsetenv (writerRoleVariable);
        unsetenv (writerHomeVariable);
        unsetenv (writerBlockedVariable);

        for (size_t i = 0; i < std::size (writerRoles); ++i)
        {
            SCOPED_TRACE (writerRoles[i]);
            const auto output = writers[i].readAllProcessOutput();
            ASSERT_TRUE (writers[i].waitForProcessToFinish (testing_support::kHungTestMs * 4));
            EXPECT_EQ (writers[i].getExitCode(), 0u) << output;
            EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
        }
    }

    // Another process that makes one change of a writer role (value i) through an instance of
    // its own, in the same home, and ends.
    constexpr const char* changeIndexVariable = "MBFX_SETTINGS_CHANGE_INDEX";

    void changeInAnotherProcess (const juce::File& home, const char* role, int i)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        setenv (writerHomeVariable, home.getFullPathName().toRawUTF8(), 1);
        setenv (writerRoleVariable, role, 1);
        setenv (changeIndexVariable, juce::String (i).toRawUTF8(), 1);
        juce::ChildProcess child;
        const bool started = child.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=SettingsChangeChild.*" });
        unsetenv (writerHomeVariable);
        unsetenv (writerRoleVariable);
        unsetenv (changeIndexVariable);
        ASSERT_TRUE (started);
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish (testing_support::kHungTestMs));
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }

    // Another process that holds the lock of the settings file from the moment it is made until
    // it is released; the two talk through pipes, so a test knows the lock is held while it acts.
    constexpr const char* holderLockVariable = "MBFX_SETTINGS_LOCK_HOLDER_FILE";
    constexpr const char* holderPipesVariable = "MBFX_SETTINGS_LOCK_HOLDER_PIPES";

    class LockHolder
    {
    public:
        explicit LockHolder (const juce::File& lock)
        {
            int ready[2] = { -1, -1 }, release[2] = { -1, -1 };
            if (::pipe2 (ready, O_CLOEXEC) != 0 || ::pipe2 (release, O_CLOEXEC) != 0)
                return;
            // Only the holder's ends pass to it.
            ::fcntl (ready[1], F_SETFD, 0);
            ::fcntl (release[0], F_SETFD, 0);
            setenv (holderLockVariable, lock.getFullPathName().toRawUTF8(), 1);
            setenv (holderPipesVariable, (juce::String (ready[1]) + " " + juce::String (release[0])).toRawUTF8(), 1);
            const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
            const bool started = holder.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=SettingsLockHolderChild.*" });
            unsetenv (holderLockVariable);
            unsetenv (holderPipesVariable);
            ::close (ready[1]);
            ::close (release[0]);
            releaseEnd = release[1];

            // One byte once the lock is held; none if the holder ended.
            char byte = 0;
            ssize_t n = -1;
            do
                n = ::read (ready[0], &byte, 1);
            while (n < 0 && errno == EINTR);
            ::close (ready[0]);
            holding = started && n == 1;
        }

        ~LockHolder() { release(); }

        bool isHolding() const { return holding; }

        // Lets the holder end (which releases its lock) and waits until it has.
        void release()
        {
            if (releaseEnd < 0)
                return;
            ::close (releaseEnd);
            releaseEnd = -1;
            const auto output = holder.readAllProcessOutput();
            EXPECT_TRUE (holder.waitForProcessToFinish (testing_support::kHungTestMs));
            if (holding)
            {
                EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
            }
            holding = false;
        }

    private:
        juce::ChildProcess holder;
        int releaseEnd = -1;
        bool holding = false;
    };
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

TEST_F (SettingsSharing, FourProcessesWritingAtOnceLoseNoWrite)
{
    runWriters (false);
    if (HasFatalFailure())
        return;

    const auto stored = onDisk();
    for (const auto* role : settings_tests::writerRoles)
        EXPECT_EQ (stored[settings_tests::writerKey (role)], settings_tests::writerValue (role, settings_tests::writesPerWriter - 1)) << role;
}

TEST_F (SettingsSharing, TheLockIsAFileOfTheUsersOwnBesideTheSettings)
{
    const auto lock = SharedSettingsFile::lockFile (settingsFile());
    EXPECT_EQ (lock, home.getChildFile ("VI-Razarov/VU-ZODOVA2 deza.ini.lock"));

    UserSettings s;
    s.loadSettings();
    s.setScaleFactor (1.5f);
    EXPECT_FALSE (s.settings.hasPendingChanges());

    struct stat info = {};
    ASSERT_EQ (::lstat (lock.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISREG (info.st_mode));
    EXPECT_EQ (info.st_uid, ::geteuid());
    EXPECT_EQ (info.st_mode & 0777, 0600u) << "no one else may open it";
}

TEST_F (SettingsSharing, ALockThatCannotBeHadIsNeverTakenAndTheChangesWaitForIt)
{
    const auto lock = SharedSettingsFile::lockFile (settingsFile());
    const auto elsewhere = home.getChildFile ("elsewhere");
    struct Obstacle
    {
        const char* name;
        std::function<bool()> plant; // false: cannot be made here
    };
    const Obstacle obstacles[] = {
        { "a folder", [&] { return lock.createDirectory().wasOk(); } },
        { "another user's file",
          [&] {
              // Only the super-user can give a file away.
              return lock.create().wasOk() && ::chown (lock.getFullPathName().toRawUTF8(), 65534, 65534) == 0;
          } },
        { "a link to a file of the user's",
          [&] { return elsewhere.create().wasOk() && ::symlink (elsewhere.getFullPathName().toRawUTF8(), lock.getFullPathName().toRawUTF8()) == 0; } },
        { "a named pipe", [&] { return ::mkfifo (lock.getFullPathName().toRawUTF8(), 0600) == 0; } },
    };

    for (const auto& o : obstacles)
    {
        SCOPED_TRACE (o.name);
        settingsFile().getParentDirectory().deleteRecursively();
        elsewhere.deleteFile();
        writeSettings ({ { "presetLocation", "/p" } });
        const auto before = bytesOf (settingsFile());
        {
            UserSettings s;
            s.loadSettings();
            if (! o.plant())
            {
                std::printf ("  (%s: cannot be made by this user, not tried)\n", o.name);
                continue;
            }

            settings_tests::runWithinDeadline (o.name, [&s] {
                s.setScaleFactor (2.0f);
                s.setResizeRightCorner (false);
            });
            EXPECT_TRUE (bytesOf (settingsFile()) == before) << "nothing is written without the lock";
            EXPECT_TRUE (s.settings.hasPendingChanges());
            EXPECT_EQ (s.scaleFactor, 2.0f) << "the changes hold for the session";
            EXPECT_FALSE (s.resizeRightCorner);

            // The user clears the way; the changes reach the file when the instance ends.
            ASSERT_TRUE (lock.isDirectory() ? lock.deleteRecursively() : ::unlink (lock.getFullPathName().toRawUTF8()) == 0);
        }
        const auto stored = onDisk();
        EXPECT_EQ (stored["window_scalefactor"], "2.0");
        EXPECT_EQ (stored["resize_rightcorner"], "0");
        EXPECT_EQ (stored["presetLocation"], "/p");
    }
}

TEST_F (SettingsSharing, FourProcessesWithTheLockBlockedWriteNothing)
{
    writeSettings ({ { "presetLocation", "/p" } });
    const auto before = bytesOf (settingsFile());
    ASSERT_TRUE (SharedSettingsFile::lockFile (settingsFile()).createDirectory());

    runWriters (true);
    EXPECT_TRUE (bytesOf (settingsFile()) == before);
}

TEST_F (SettingsSharing, ALockHeldByAnotherProcessNeitherStallsAChangeNorLosesIt)
{
    for (const bool byNextWrite : { true, false })
    {
        SCOPED_TRACE (byNextWrite ? "written by the next write" : "written when the instance ends");
        startFromPlainSettings();
        {
            UserSettings s;
            s.loadSettings();
            settings_tests::LockHolder holder (SharedSettingsFile::lockFile (settingsFile()));
            ASSERT_TRUE (holder.isHolding());

            // The holder lets go only after these calls: a call that waited for it would never
            // return (and end the test at its deadline).
            settings_tests::runWithinDeadline ("changes while the lock is held", [&s] {
                s.setScaleFactor (2.0f);
                s.setResizeRightCorner (false);
            });
            EXPECT_TRUE (holder.isHolding());
            EXPECT_EQ (onDisk()["window_scalefactor"], "1.0") << "nothing is written while another holds the lock";
            EXPECT_EQ (onDisk()["resize_rightcorner"], "1");
            EXPECT_TRUE (s.settings.hasPendingChanges());

            holder.release();
            if (byNextWrite)
            {
                s.presetFolderChosen (juce::File ("/chosen"));
                EXPECT_FALSE (s.settings.hasPendingChanges());
                EXPECT_EQ (onDisk()["presetLocation"], "/chosen");
            }
        }
        const auto stored = onDisk();
        EXPECT_EQ (stored["window_scalefactor"], "2.0");
        EXPECT_EQ (stored["resize_rightcorner"], "0");
        EXPECT_EQ (stored["presetLocation"], byNextWrite ? "/chosen" : "/p");
    }

    // An instance that ends while the lock is still held ends all the same.
    auto s = std::make_unique<UserSettings>();
    s->loadSettings();
    settings_tests::LockHolder holder (SharedSettingsFile::lockFile (settingsFile()));
    ASSERT_TRUE (holder.isHolding());
    settings_tests::runWithinDeadline ("an instance ending while the lock is held", [&s] {
        s->setScaleFactor (3.0f);
        s.reset();
    });
    EXPECT_TRUE (holder.isHolding());
}

TEST_F (SettingsSharing, APendingChangeGivesWayToALaterChangeOfTheSameKeyInAnotherProcess)
{
    // This instance changes the scale and the resizer while another process holds the lock; then
    // other processes change the scale. Per key the newest change is the one the file keeps,
    // whatever the file held for the key when this instance made its change: another value, no
    // value at all, or the value the other processes put back in the end.
    enum class Before
    {
        anotherValue,
        noFile,
        noKey,
        valuePutBack
    };
    struct Case
    {
        const char* name;
        Before before;
        float scaleAfterwards; // 0: this instance does not change the scale again
        bool byNextWrite;      // else written when the instance ends
    };
    const Case cases[] = {
        { "another value, written by the next write", Before::anotherValue, 0.0f, true },
        { "another value, written when the instance ends", Before::anotherValue, 0.0f, false },
        { "another value, changed again after the other process", Before::anotherValue, 3.0f, false },
        { "no settings file, written by the next write", Before::noFile, 0.0f, true },
        { "no settings file, written when the instance ends", Before::noFile, 0.0f, false },
        { "no settings file, changed again after the other process", Before::noFile, 3.0f, true },
        { "a file without the key, written by the next write", Before::noKey, 0.0f, true },
        { "a file without the key, written when the instance ends", Before::noKey, 0.0f, false },
        { "the value put back, written by the next write", Before::valuePutBack, 0.0f, true },
        { "the value put back, written when the instance ends", Before::valuePutBack, 0.0f, false },
        { "the value put back, changed again after the other processes", Before::valuePutBack, 3.0f, true },
    };

    // The scale values of the other processes (writer role "scale").
    constexpr int startIndex = 3, otherIndex = 7;
    const auto startScale = settings_tests::writerValue ("scale", startIndex);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settingsFile().deleteFile();
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory()) << "the lock holder's folder";
        if (c.before == Before::anotherValue)
            startFromPlainSettings();
        else if (c.before == Before::noKey)
            writeSettings ({ { "presetLocation", "/p" }, { "resize_rightcorner", true } });
        else if (c.before == Before::valuePutBack)
            writeSettings ({ { "presetLocation", "/p" }, { "window_scalefactor", (double) settings_tests::writerScale (startIndex) }, { "resize_rightcorner", true } });
        const auto folderBefore = c.before == Before::noFile ? UserSettings::defaultPresetFolder() : juce::String ("/p");

        {
            UserSettings s;
            s.loadSettings();
            {
                settings_tests::LockHolder holder (SharedSettingsFile::lockFile (settingsFile()));
                ASSERT_TRUE (holder.isHolding());
                s.setScaleFactor (2.0f);
                s.setResizeRightCorner (false);
                ASSERT_TRUE (s.settings.hasPendingChanges());
            }

            settings_tests::changeInAnotherProcess (home, "scale", otherIndex);
            ASSERT_EQ (onDisk()["window_scalefactor"], settings_tests::writerValue ("scale", otherIndex));
            if (c.before == Before::valuePutBack)
            {
                settings_tests::changeInAnotherProcess (home, "scale", startIndex);
                ASSERT_EQ (onDisk()["window_scalefactor"], startScale);
            }
            const auto latestOther = onDisk()["window_scalefactor"];

            if (c.scaleAfterwards > 0.0f)
                s.setScaleFactor (c.scaleAfterwards);
            if (c.byNextWrite)
            {
                s.presetFolderChosen (juce::File ("/chosen"));
                EXPECT_FALSE (s.settings.hasPendingChanges());
                EXPECT_EQ (onDisk()["window_scalefactor"], c.scaleAfterwards > 0.0f ? juce::var ((double) c.scaleAfterwards).toString() : latestOther);
            }
            EXPECT_EQ (s.scaleFactor, c.scaleAfterwards > 0.0f ? c.scaleAfterwards : 2.0f) << "this instance keeps its own";
        }
        const auto stored = onDisk();
        const auto otherScale = settings_tests::writerValue ("scale", c.before == Before::valuePutBack ? startIndex : otherIndex);
        EXPECT_EQ (stored["window_scalefactor"], c.scaleAfterwards > 0.0f ? juce::var ((double) c.scaleAfterwards).toString() : otherScale);
        // The other processes added the resizer's key with their own value where the file lacked
        // it; that is no change of theirs, and this instance's change of it still stands.
        EXPECT_EQ (stored["resize_rightcorner"], "0") << "a pending change no one overtook is written";
        EXPECT_EQ (stored["presetLocation"], c.byNextWrite ? juce::String ("/chosen") : folderBefore);
    }
}

TEST_F (SettingsSharing, APendingChangeMeetsTheWritesOfAnotherVersion)
{
    // The file's revisions come from a write of this version; then this instance's change waits,
    // and another version (which keeps no revisions) rewrites the file: its change of the same
    // key is the newer one, and its change of another key overtakes nothing.
    struct Case
    {
        const char* name;
        const char* otherKey;
        juce::var otherValue;
        juce::String storedScale;
    };
    const Case cases[] = {
        { "the same key", "window_scalefactor", 5.0, "5.0" },
        { "another key", "presetLocation", "/changed-elsewhere", "2.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startFromPlainSettings();
        settings_tests::changeInAnotherProcess (home, "scale", 7);
        {
            UserSettings s;
            s.loadSettings();
            {
                settings_tests::LockHolder holder (SharedSettingsFile::lockFile (settingsFile()));
                ASSERT_TRUE (holder.isHolding());
                s.setScaleFactor (2.0f);
                ASSERT_TRUE (s.settings.hasPendingChanges());
            }
            writeSettings ({ { c.otherKey, c.otherValue } });
        }
        const auto stored = onDisk();
        EXPECT_EQ (stored["window_scalefactor"], c.storedScale);
        EXPECT_EQ (stored[c.otherKey], c.otherValue.toString());
    }
}

// The body of the process of changeInAnotherProcess; does nothing in a test run of its own.
TEST (SettingsChangeChild, MakesOneChange)
{
    const auto role = juce::SystemStats::getEnvironmentVariable (settings_tests::writerRoleVariable, {});
    const auto index = juce::SystemStats::getEnvironmentVariable (settings_tests::changeIndexVariable, {});
    if (role.isEmpty() || index.isEmpty())
        GTEST_SKIP() << "runs only as the process of changeInAnotherProcess";

    setenv ("HOME", juce::SystemStats::getEnvironmentVariable (settings_tests::writerHomeVariable, {}).toRawUTF8(), 1);
    UserSettings s;
    s.loadSettings();
    settings_tests::makeWriterChange (s, role, index.getIntValue());
    EXPECT_FALSE (s.settings.hasPendingChanges());
    EXPECT_EQ (settings_tests::storedValue (settings_tests::writerKey (role)), settings_tests::writerValue (role, index.getIntValue()));
}

// The body of each writer process of the four-process tests; does nothing in a test run of its own.
TEST (SettingsWriterChild, WritesItsKeyWithoutLosingTheOthers)
{
    const auto role = juce::SystemStats::getEnvironmentVariable (settings_tests::writerRoleVariable, {});
    if (role.isEmpty())
        GTEST_SKIP() << "runs only as a writer process of SettingsSharing.FourProcesses*";

    setenv ("HOME", juce::SystemStats::getEnvironmentVariable (settings_tests::writerHomeVariable, {}).toRawUTF8(), 1);
    const bool lockBlocked = juce::SystemStats::getEnvironmentVariable (settings_tests::writerBlockedVariable, {}) == "1";
    const auto* key = settings_tests::writerKey (role);
    const auto before = settings_tests::SettingsHome::bytesOf (settings_tests::SettingsHome::settingsFile());

    UserSettings s;
    s.loadSettings();
    for (int i = 0; i < settings_tests::writesPerWriter; ++i)
    {
        if (i > 0 && ! lockBlocked)
        {
            ASSERT_EQ (settings_tests::storedValue (key), settings_tests::writerValue (role, i - 1)) << "before write " << i;
        }

        settings_tests::makeWriterChange (s, role, i);

        if (lockBlocked)
        {
            ASSERT_TRUE (s.settings.hasPendingChanges()) << "write " << i;
            ASSERT_TRUE (settings_tests::SettingsHome::bytesOf (settings_tests::SettingsHome::settingsFile()) == before) << "write " << i;
            continue;
        }

        // A write that found the lock taken by another writer for longer than it waits is
        // written by the next one.
        while (s.settings.hasPendingChanges())
            s.saveSettings();
        ASSERT_EQ (settings_tests::storedValue (key), settings_tests::writerValue (role, i)) << "after write " << i;
    }
}

// The body of the lock-holding process of LockHolder; does nothing in a test run of its own.
TEST (SettingsLockHolderChild, HoldsTheLockUntilReleased)
{
    const auto lock = juce::SystemStats::getEnvironmentVariable (settings_tests::holderLockVariable, {});
    if (lock.isEmpty())
        GTEST_SKIP() << "runs only as the lock holder of SettingsSharing tests";

    const auto pipes = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable (settings_tests::holderPipesVariable, {}), false);
    ASSERT_EQ (pipes.size(), 2);
    const int ready = pipes[0].getIntValue(), release = pipes[1].getIntValue();

    const int fd = ::open (lock.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::flock (fd, LOCK_EX), 0);
    ASSERT_EQ (::write (ready, "h", 1), 1);
    ::close (ready);

    // Held until the test closes its end of the pipe.
    char byte = 0;
    ssize_t n = 0;
    do
        n = ::read (release, &byte, 1);
    while (n < 0 && errno == EINTR);
    ::close (release);
    ::close (fd);
}
