#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/panels/editor/EditorPopups.h"
#include "shell/MidiLearn.h"

namespace mbfx::shell
{

// A value that any thread may read and write: a state load on a host's thread sets the preset
// name while the editor reads it on the message thread. Listeners hear of a change on the
// message thread, as with the framework's own values.
class SharedValueSource : public juce::Value::ValueSource
{
public:
    explicit SharedValueSource (const juce::var& initial) : value (initial) {}

    juce::var getValue() const override;
    void setValue (const juce::var& newValue) override;

private:
    struct Notifier : public juce::AsyncUpdater
    {
        explicit Notifier (SharedValueSource& s) : source (s) {}
        void handleAsyncUpdate() override { source.sendChangeMessage (true); }
        SharedValueSource& source;
    };

    juce::CriticalSection lock;
    juce::var value;
    Notifier notifier { *this };
};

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
// The lock is a file beside the settings file ("<file name>.lock"), in the user's own folder
// where no other user can create one. It is opened without following a link and used only when
// it is a regular file of this user; a lock that cannot be had is never taken as had. A write
// waits for the lock a moment at most (a write of another instance takes milliseconds), so a
// lock held for long (a hung instance) never stalls the editor.
//
// A settings file that is a symbolic link (as dotfile managers make) stays one: the file the
// link leads to is replaced. A settings file that this user may not write, or that has no write
// permission at all, is left as it is: the user made it read-only, so changes hold for the
// instances that make them only.
//
// A file that exists but cannot be read (damaged, truncated, not a settings file) is never
// overwritten: the first write after it renames it to "<file name>.unreadable" beside it (or a
// free numbered variant of that name) and then writes the new file, so a user who finds their
// preset folder gone can still recover it from that copy. Reading alone never touches it.
//
// A write that cannot be done now (lock held or unusable, read-only file, full disk, read-only
// folder) keeps its changes pending: the next write and closeFiles try them again.
class SharedSettingsFile
{
public:
    enum class Status
    {
        absent,
        readable,
        unreadable
    };

    struct Contents
    {
        Status status = Status::absent;
        juce::StringPairArray values { false }; // in file order; empty unless readable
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

    // The file a write renames an unreadable settings file to.
    static juce::File unreadableCopyName (const juce::File& settingsFile);

    // The lock file of the writes to a settings file.
    static juce::File lockFile (const juce::File& settingsFile);

private:
    bool writePending (int lockPatienceMs);

    // The file's values with the pending changes and missing keys set.
    juce::StringPairArray withPending (const juce::StringPairArray& fileValues) const;

    juce::File file;
    juce::StringPairArray pendingChanges { false }, pendingMissing { false };
    bool pending = false;
};

// Settings that live outside the host project (preset folders, window size and scale, resizer
// options, OpenGL switch) plus the description of the current preset. Each instance reads the
// shared settings file once, when it loads them; a save writes the keys whose values this
// instance changed since (and any key the file lacks), never the others.
class UserSettings : public MidiLearn
{
public:
    static constexpr int defaultWidth = 838, defaultHeight = 497;
    static constexpr float minScale = 0.4f, maxScale = 8.0f;

    UserSettings();
    ~UserSettings() override;

    static juce::PropertiesFile::Options settingsOptions();
    static juce::String defaultPresetFolder();
    static juce::String defaultFxUnitPresetFolder();

    void loadSettings();
    void saveSettings();
    // The chooser belongs to the popups of the editor that asked for it.
    void choosePresetFolder (gui::EditorPopups& popups);
    void markPresetModified();

    void setScaleFactor (float scale);
    void setResizeRightCorner (bool on);
    void setWindowSize (int width, int height);
    std::pair<int, int> getWindowSize() const;

    // Completion of the folder chooser; an empty result is a cancel.
    void presetFolderChosen (const juce::File& folder);

    // Test seam: when set, choosePresetFolder hands its starting folder here instead of
    // opening a native dialog; the hook answers through presetFolderChosen.
    std::function<void (const juce::File& startFolder)> folderChooserHook;

    SharedSettingsFile settings;
    bool firstBlockDone = false;
    bool openGlOn = false;
    juce::String lastPresetFolder;
    juce::String lastSaveFolder;
    juce::Value presetName { new SharedValueSource (juce::var ("Preset")) };
    juce::Value presetLocation { juce::var (juce::String()) };
    juce::String fxUnitPresetLocation;
    int windowWidth = defaultWidth, windowHeight = defaultHeight;
    int defaultWindowWidth = defaultWidth, defaultWindowHeight = defaultHeight;
    float scaleFactor = 1.0f;
    bool resizeRightCorner = true;
    bool resizeWidthMode = false;
    juce::String stateRootTag { "VUZODOVA2DEZA" };
    bool firstStateLoad = true;

private:
    static float clampScale (double scale);

    // Every key with the text this instance would write for it now, in file order.
    juce::StringPairArray currentTexts() const;

    // The texts of the keys as this instance last read or wrote them: a save writes only the
    // keys whose text differs, so values another instance changed meanwhile stay.
    juce::StringPairArray knownTexts { false };
};

} // namespace mbfx::shell
