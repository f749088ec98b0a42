#pragma once

#include "gui/panels/editor/DesktopServices.h"
#include "gui/panels/editor/MainMenu.h"
#include "gui/panels/editor/MainPanel.h"
#include "gui/panels/editor/MessageOverlay.h"
#include "gui/panels/editor/ProcessorServices.h"
#include "gui/panels/editor/TooltipLine.h"
#include "gui/toolkit/BaseLook.h"
#include "gui/toolkit/ColourScheme.h"
#include "gui/toolkit/LabelLooks.h"
#include "gui/toolkit/OnScreenFocus.h"
#include "gui/toolkit/OnScreenWatch.h"

namespace mbfx::gui
{

// The plug-in window: the main panel over the working area and a strip along the bottom with
// the info icon and the tooltip line. Opens at 1150 x 370 times the stored scale. Carries out
// what the main menu, the preset menu, the top bar and the Save prompt choose, and reads and
// writes preset files. A preset .zip dropped on it loads; every load from the editor (preset
// item, drop, pasted text) runs the deferred protocol: fade the output out and mark the load,
// load on a timer, then restore the band views and fade back in.
//
// Message thread only. Installs the shared base look as the framework's default look while
// it is open; the last editor of the process to close uninstalls it before it goes.
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::MultiTimer,
                     public juce::FileDragAndDropTarget,
                     public MainMenu
{
public:
    static constexpr int baseWidth = 1150, baseHeight = 370;
    static constexpr float aspectRatio = (float) baseWidth / (float) baseHeight;
    static constexpr float minScale = 0.4f, maxScale = 8.0f;

    enum TimerId
    {
        restoreTimer = 0,     // end of a load: fade in, clear the loading marks, restore the band views
        presetItemTimer = 1,  // load the remembered preset item
        windowSizeTimer = 2,  // remember the window size and scale
        droppedFileTimer = 3, // load the pending dropped file
        pastedTextTimer = 4   // load the pending pasted text
    };

    static constexpr int openingRestoreDelayMs = 1000;
    static constexpr int followUpIntervalMs = 100;
    static constexpr int windowSizeStoreDelayMs = 300;

    PluginEditor (juce::AudioProcessor& processor, ProcessorServices& services,
                  LevelMeter& outputLeft, LevelMeter& outputRight,
                  LevelMeter& lowLeft, LevelMeter& lowRight,
                  LevelMeter& midLeft, LevelMeter& midRight,
                  LevelMeter& highLeft, LevelMeter& highRight,
                  SignalView& view, int (&fxOrder)[3][5]);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback (int timerId) override;

    // Tab, Shift+Tab and a click pass the keyboard focus only to controls on screen.
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Switches the corner resizer and resizing by the host on or off.
    void setCornerResizer (bool on);

    // Loads preset item itemId (1 and up: the preset menu's numbering) through the deferred
    // protocol; refused while a load is under way.
    void requestPresetItemLoad (int itemId);

    // Loads pasted state text through the deferred protocol; also while a load is under way,
    // replacing a pending text. Empty text loads nothing.
    void requestPastedTextLoad (const juce::String& text);

    // Shows the About overlay over the whole editor: the plug-in's name, version and maker and
    // the fonts' licence. Replaces an overlay shown before.
    void showAbout();

    // Hides the overlay, as a click on it does; it stays allocated until the next About.
    void closeOverlay();

    // The overlay of the last About, shown or hidden; none before the first.
    MessageOverlay* getOverlay() const { return overlay.get(); }

    // Carries out a result of the main menu, the preset menu, the top bar or the Save prompt
    // (MainMenuItemId, or a preset item 1 and up).
    void menuItemChosen (int id) override;

    // The top bar's Menu and Preset buttons open their menus here.
    void showMainMenu (juce::Button& menuButton);
    void showPresetMenu (juce::Button& presetButton);

    // Loads the next or previous preset of the preset folder's list, wrapping around.
    void stepPreset (bool next);

    // Reads a preset file into the processor; a state of this plug-in makes it the current
    // preset file. Does not fade by itself.
    void loadPresetFile (const juce::String& path);

    // Save writes over the current preset file; Save as, or Save without a current file, asks
    // for a name first. A save that fails says so in a message box.
    void savePreset (bool saveAs);
    void createSaveChooser (const juce::File& initialFolder);

    // The save-as chooser's choice (none when it was cancelled). The preset is written as
    // "<name>.zip" holding "<name>.vopreset", however the name ends; replacing an existing
    // archive other than the file chosen is asked first. A folder, a bare extension or a folder
    // without write access saves nothing and says so.
    void saveAsChosen (const juce::File& chosen);

    // Writes the state as archive, with entryFile's name as the entry and its preset name as
    // the preset's. The processor takes the name only when the archive was written.
    bool writePresetFile (const juce::File& entryFile, const juce::File& archive);

    // The effect-unit preset folder, for the unit panels; setting it saves the settings.
    juce::String getFxUnitPresetFolder() const;
    void setFxUnitPresetFolder (const juce::String& folder);

    bool isLoadBusy() const { return loadBusy; }
    ProcessorServices& getProcessorServices() { return services; }
    MainPanel* getMainPanel() const { return mainPanel.get(); }
    TooltipLine& getTooltipLine() { return tooltipLine; }
    juce::Label& getInfoLabel() { return infoLabel; }

    // The rectangles of the last layout.
    juce::Rectangle<int> getMainArea() const { return mainArea; }
    juce::Rectangle<int> getBottomStrip() const { return bottomStrip; }
    juce::Rectangle<int> getInfoIconArea() const { return infoIconArea; }
    juce::Rectangle<int> getTooltipArea() const { return tooltipArea; }

    // The menus, choosers and message boxes the editor has open beside its window: closed when
    // the editor goes or its window goes off screen.
    EditorPopups popups;

    // The clipboard, file manager, browser, message boxes and save chooser the editor uses.
    DesktopServices desktop { popups };

private:
    void updateLayout();
    void beginDeferredLoad (TimerId loadTimer);
    void finishLoad();
    void storeWindowSize();
    void loadPendingPresetItem();
    void loadPendingDroppedFile();
    void loadPendingText();
    static bool isPresetArchiveName (const juce::String& path);
    void initialiseAllParameters();
    void openPresetFolder();
    void openLink (int index);
    void resetWindowSize();
    void toggleCornerResizer();
    void applyScale (int step);
    void savePresetAs (const juce::File& entryFile, const juce::File& archive);

    // Whether a mouse drag is under way in a window other than this editor (another instance's
    // editor): this editor's own popups are closed by then.
    bool isDragUnderWayElsewhere() const;

    // Shared looks and the colour scheme first, so that every widget goes before them.
    juce::SharedResourcePointer<BaseLook> baseLook;
    juce::SharedResourcePointer<InfoIconLook> infoIconLook;
    juce::SharedResourcePointer<TooltipLabelLook> tooltipLook;
    juce::SharedResourcePointer<ColourScheme> colourScheme;

    juce::Rectangle<int> fullBounds;
    juce::Rectangle<float> fullBoundsF;
    juce::Rectangle<int> mainArea, bottomStrip, infoIconArea, tooltipArea;

    juce::Label infoLabel;
    TooltipLine tooltipLine;
    std::unique_ptr<MainPanel> mainPanel;
    std::unique_ptr<MessageOverlay> overlay;

    ProcessorServices& services;

    int rememberedPresetItem = 0;
    bool loadBusy = false;
    juce::String pendingDroppedPath;
    juce::String pendingText;

    // A popup must not float without its window (a host may hide the window and keep the editor).
    OnScreenWatch onScreen { *this, [this] (bool shown) { popups.setOffScreen (! shown); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};

// The services of the nearest editor that encloses component: the one way a panel reaches the
// processor. nullptr outside an editor, and then the panel writes nothing.
ProcessorServices* findEditorServices (const juce::Component& component);

} // namespace mbfx::gui
