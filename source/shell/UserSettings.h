#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/panels/editor/EditorPopups.h"
#include "shell/MidiLearn.h"
#include "shell/SharedSettingsFile.h"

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
