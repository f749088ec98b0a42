#pragma once

#include <juce_core/juce_core.h>
#include "shell/SettingsFileFormat.h"

#include <map>

namespace mbfx::shell
{

// The settings file of the user, shared by every instance of the plug-in in every host process.
// It keeps the framework's XML properties format (a PROPERTIES element with one VALUE element per
// key), so that every version of the plug-in reads what another wrote.
//
// Reading: the file is read only when it is a small regular file (a named pipe is never opened)
// and parsed only after its size, its markup and its attributes have been checked, so a damaged
// or hostile file cannot hang or crash the instance that reads it; such a file reads as
// unreadable and the instance starts with the defaults.
//
// Writing changes only what the caller names, on top of what the file holds at that moment:
// under a lock that every instance in every process takes, the file is read again, the changes
// are set, and the result replaces the file at once (written beside, then renamed over it), so
// no instance puts back a value another one changed and no concurrent write is lost.
//
// On Linux the lock is a file beside the settings file ("<file name>.lock"), in the user's own
// folder where no other user can create one. It is opened without following a link and used only
// when it is a regular file of this user; a lock that cannot be had is never taken as had, so
// while something else stands in its place no write is done (the changes hold in the instances
// that made them) until the user removes it. On Windows the lock is a named system lock of the
// user's. A write waits for the lock a moment at most (a write of another instance takes
// milliseconds), so a lock held for long (a hung instance) never stalls the editor.
//
// On Linux a settings file that is a symbolic link (as dotfile managers make) stays one: the
// file the link leads to is replaced. A settings file that this user may not write, or that has
// no write permission at all, is left as it is: the user made it read-only, so changes hold for
// the instances that make them only. On Windows a file that another program holds open so that
// it cannot be replaced is not tried either; its changes wait for a later write. Neither kind of
// file makes a write wait.
//
// A file that exists but cannot be read (damaged, truncated, not a settings file) is never
// overwritten: the first write after it renames it to "<file name>.unreadable" beside it (or a
// free numbered variant of that name) and then writes the new file, so a user who finds their
// preset folder gone can still recover it from that copy. Reading alone never touches it.
//
// A write that cannot be done now (lock held or unusable, read-only file, full disk, read-only
// folder) keeps its changes pending: the next write and closeFiles try them again. A pending
// change gives way to a change of the same key that another instance writes after it: per key,
// the newest change is the one the file keeps. Each change written raises its key's revision in
// the file (SettingsFileFormat.h), so a pending change sees a later one even where the file held
// no value for the key when it was made, or holds that value again. A key another instance only
// added because the file lacked it keeps no revision and overtakes nothing.
class SharedSettingsFile
{
public:
    enum class Status
    {
        absent,
        readable,
        unreadable
    };

    // Values (in file order) and revisions; empty unless readable.
    struct Contents : settings_format::Entries
    {
        Status status = Status::absent;
    };

    // Names the file; nothing is read or written until asked.
    void open (const juce::File& settingsFile);
    bool isOpen() const { return file != juce::File(); }
    const juce::File& getFile() const { return file; }

    // What the file holds now.
    Contents read() const;
    static Contents read (const juce::File& settingsFile);

    // Sets `changes` on top of the file's present values, adds the keys of `missing` that the
    // file does not hold, and writes the file if that changed anything. True when the file holds
    // the result afterwards.
    bool write (const juce::StringPairArray& changes, const juce::StringPairArray& missing);

    // The last try to write changes whose write failed, when the instance ends: it waits for
    // the lock a little longer than a write does, and what it cannot write is given up, so a
    // second call does not wait again.
    void closeFiles();

    // True while a write has not reached the file.
    bool hasPendingChanges() const { return pending; }

    // How often the writes of this object tried to replace the file.
    int getReplaceAttempts() const { return replaceAttempts; }

    // The file a write renames an unreadable settings file to.
    static juce::File unreadableCopyName (const juce::File& settingsFile);

    // The lock file of the writes to a settings file.
    static juce::File lockFile (const juce::File& settingsFile);

private:
    // Called with the process's write mutex held and what the file held when it was taken.
    bool writePending (Contents now, int lockPatienceMs);

    // Gives up the pending changes of keys that the file holds a later change of.
    void dropOvertakenChanges (const Contents& now);

    // The file's values with the pending changes and missing keys set, and a new revision for
    // each key whose value a pending change alters.
    settings_format::Entries withPending (const Contents& now) const;

    // What the file held for a key when a change of it was made: a later change shows as another
    // revision, or (written by a version that keeps no revisions) as another value.
    struct Base
    {
        bool held = false;
        juce::String value;
        settings_format::Revision revision = 0;
    };

    juce::File file;
    juce::StringPairArray pendingChanges { false }, pendingMissing { false };
    std::map<juce::String, Base> pendingBases;
    bool pending = false;
    int replaceAttempts = 0;
};

} // namespace mbfx::shell
