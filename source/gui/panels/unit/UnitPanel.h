#pragma once

#include "gui/panels/unit/EffectTypeSelector.h"
#include "gui/panels/unit/MixSlider.h"
#include "gui/panels/unit/UnitKnobPanel.h"
#include "gui/panels/presets/UnitPresetMenu.h"
#include "gui/toolkit/ButtonLooks.h"
#include "gui/toolkit/IconButtonLooks.h"
#include "gui/toolkit/ScrollbarAndComboBoxLooks.h"
#include "fxnodes/EffectTypeTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace mbfx::gui
{
// The panel of one effect unit: power switch, effect-type selector, four knob columns with
// a toggle under each, the mix, "R" (randomise) and "C" (initialise), and the unit-preset
// menu button, bound to the unit's parameters. A change of the effect type relabels and
// recolours the unit from the effect-type table. Only a type the user chooses in this
// panel's selector also resets the unit's values (knobs and mix to the type's defaults, every
// slot cleared, toggles off), and only while no load is under way: a type that arrives
// through the parameter (undo, redo, the host, a state or preset load) keeps the values that
// came with it. The user's choice and its reset reach the undo history as one step.
//
// The loading flag is set from construction, so that opening the editor never resets a
// unit; the editor's restore step or this panel's timer 0 clears it. The panel also carries
// its collapse state (the collapse arrow, on = collapsed, given no bounds and no keyboard
// focus) and takes other units of its band dropped on it, which its unit list reorders.
//
// Its "Menu" button opens the unit-preset menu (inside an editor only): save the unit as a
// unit preset, load one (the type at once, with the loading flag set so that the values stay;
// the values 300 ms later on timer 1), open or choose the unit-preset folder. Message thread
// only.
class UnitPanel : public PanelBase,
                  public juce::DragAndDropContainer,
                  public juce::DragAndDropTarget,
                  public juce::MultiTimer,
                  public UnitPresetMenu
{
public:
    static constexpr int numKnobs = nodes::EffectTypeTable::numKnobs;
    static constexpr int endLoadingTimer = 0;
    static constexpr int endLoadingMs = 100;
    static constexpr int applyPresetTimer = 1;
    static constexpr int applyPresetMs = 300;
    static const juce::Colour noTypeAccent;

    UnitPanel (juce::AudioProcessorValueTreeState& tree, int band, int unit);
    ~UnitPanel() override;

    void setLoadingFlag (bool loading) { loadingFlag = loading; }
    bool isLoading() const { return loadingFlag; }

    bool isCollapsed() const { return collapseArrow.getToggleState(); }

    // The band's name followed by the unit number: "low1" for unit 0 of the low band.
    const juce::String& getDescription() const { return description; }

    // "R" (true) and "C" (false).
    void randomizeOrInitialize (bool randomise);

    // The selector's change handler.
    void effectTypeChanged();

    // Knob columns, toggles and mix follow the power switch; selector, "R", "C" and the menu
    // button stay enabled.
    void updateEnablement();

    // The accent of a type's group (scheme colours 7..13); noTypeAccent for type 0 and any
    // index outside 1..22.
    juce::Colour accentForType (int type) const;
    juce::Colour getAccentColour() const { return accentColour; }

    // Unit presets: the "Menu" button's handler, the menu it shows (empty without an
    // enclosing editor; the handler's preset folder becomes the editor's unit-preset folder)
    // and the handling of its result.
    void showPresetMenu();
    juce::PopupMenu createPresetMenu();
    void presetMenuItemChosen (int resultId);

    // Asks for a file name through the save chooser; presetFileChosen writes the chosen file.
    // The file is replaced only once its successor is complete, and the unit takes the new
    // name only then; a save that fails, or a choice that names a folder or no name, leaves
    // the old file and name and says so in one line.
    void savePreset();
    void presetFileChosen (const juce::File& chosen);

    // The folder chooser's choice becomes the editor's unit-preset folder.
    void presetFolderChosen (const juce::File& chosen);

    juce::ValueTree createPresetTree() const;
    void loadPresetTree (const juce::ValueTree& tree) override;
    void applyStoredPreset();

    juce::String getPresetFolder() override;
    void presetFolderChanged() override;

    // Timer 0 ends a load: it stops itself and clears the loading flag. Timer 1 applies the
    // values of a unit preset being loaded. The panel base's single timer stays unused.
    void timerCallback (int timerId) override;
    using PanelBase::timerCallback;
    using juce::MultiTimer::startTimer;
    using juce::MultiTimer::stopTimer;
    using juce::MultiTimer::isTimerRunning;
    using juce::MultiTimer::getTimerInterval;

    // Another unit of this band, dragged over this one.
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    // Drags this unit while the drag arrow is held down (it is never shown, so never here).
    void mouseDrag (const juce::MouseEvent& e) override;

    struct Layout
    {
        juce::Rectangle<float> frame, header;
        juce::Path headerPath;
        juce::Rectangle<int> power, random, clear, menu, selector, title;
        juce::Rectangle<int> knobArea, knobPanels[numKnobs], toggles[numKnobs], mix;
    };
    const Layout& getLayout() const { return layout; }
    bool isDragOver() const { return dragOver; }

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    UnitKnobPanel& getKnobPanel (int k) { return knobPanels[(size_t) k]; }
    juce::TextButton& getToggle (int k) { return toggles[(size_t) k]; }
    MixSlider& getMix() { return mix; }
    juce::ComboBox& getTypeSelector() { return typeSelector; }
    juce::TextButton& getPowerButton() { return powerButton; }
    juce::TextButton& getRandomButton() { return randomButton; }
    juce::TextButton& getClearButton() { return clearButton; }
    juce::TextButton& getMenuButton() { return menuButton; }

    juce::TextButton collapseArrow;

private:
    // The table row of a type: type 0's for an index outside 0..22.
    static int rowFor (int type);

    void setUpButton (juce::TextButton& button, juce::LookAndFeel& look, bool togglesOnClick, const juce::String& tooltip,
                      juce::Colour on, juce::Colour body, juce::Colour textOff, juce::Colour textOn);
    void resetToTypeDefaults (int type);
    void relabel (int type);
    void collapseClicked();
    void layOutTitle (juce::Rectangle<int> titleArea);
    void showFolderNotFound();
    void showSaveFailed();
    void launchChooser (const juce::String& title, const juce::File& initialFolder, int chooserFlags,
                        const juce::String& patterns, void (UnitPanel::*completion) (const juce::File&));

    // Looks first: they outlive every control that uses them.
    juce::SharedResourcePointer<PowerButtonLook> powerLook;
    juce::SharedResourcePointer<ArrowButtonLook> upDownLook;
    juce::SharedResourcePointer<UnitButtonLook> toggleLook;
    juce::SharedResourcePointer<MenuButtonLook> menuLook;
    juce::SharedResourcePointer<ComboBoxLook> selectorLook;
    juce::SharedResourcePointer<RandomClearButtonLook> randomClearLook;
    juce::SharedResourcePointer<CollapseArrowLook> collapseLook;

    Layout layout;
    juce::Colour accentColour { 0xff000000 };
    const int bandIndex, unitIndex;
    const juce::String description;
    juce::StringArray acceptedDescriptions;
    const bool isMaster;
    bool dragOver = false;
    bool loadingFlag = false;

    juce::TextButton powerButton;
    juce::TextButton dragArrow; // never shown: no unit drag starts
    juce::TextButton menuButton;
    std::array<UnitKnobPanel, numKnobs> knobPanels;
    std::array<juce::TextButton, numKnobs> toggles;
    EffectTypeSelector typeSelector;
    juce::TextButton randomButton, clearButton;
    MixSlider mix;

    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    std::unique_ptr<EffectTypeBinding> typeBinding;
    juce::SharedResourcePointer<nodes::EffectTypeTable> table;
    juce::Random random;
    juce::ValueTree storedPreset; // the unit preset whose values timer 1 applies

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitPanel)
};

// "low", "mid", "high", "master" (band 3), empty for any other band, followed by unit + 1.
juce::String unitDescription (int band, int unit);
}
