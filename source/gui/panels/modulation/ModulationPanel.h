#pragma once

#include "gui/panels/modulation/EnvelopeFollowerPanel.h"
#include "gui/panels/modulation/LfoPanel.h"
#include "gui/panels/modulation/MacroPanel.h"
#include "gui/panels/modulation/ModulationDisplayPanel.h"
#include "gui/toolkit/ButtonLooks.h"
#include "gui/toolkit/DragHandle.h"
#include "gui/toolkit/LabelLooks.h"
#include "gui/toolkit/ModSelectorButton.h"
#include "gui/toolkit/SignalView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace mbfx::gui
{
// The modulation section: the "Mod" caption, a row of source selector buttons with a drag
// handle beside each shown one, a tab container with the four LFO panels and the two
// envelope-follower panels (its own tab bar hidden), and below it the signal display or, while
// the "Macro" button is on, the macro panel.
//
// The shown source is the parameter "mod_wndwsel" (0..3 LFO 1..4, 4 and 5 envelope follower 1
// and 2, 6 the macros). A hidden slider follows it, and each change of the slider reaches the
// section as an asynchronous click on the matching selector button, so the host, undo and
// preset loads select windows the way the user's clicks do. Only LFO 1 and envelope follower 1
// are bound to parameters, and only their buttons ("L1", "E1") and handles ("lfo1", "env1")
// get bounds; the others exist unseen. A drag that starts on a selector button is passed to
// the handle of its source. Message thread only.
class ModulationPanel : public PanelBase,
                        public DragHandleOwner
{
public:
    enum Selector
    {
        lfo1,
        lfo2,
        lfo3,
        lfo4,
        envelope1,
        envelope2,
        macros,
        numSelectors
    };
    static constexpr int numLfoPanels = 4;
    static constexpr int numEnvelopePanels = 2;
    static constexpr int numHandles = 10;
    static constexpr int radioGroup = 1234;

    ModulationPanel (juce::AudioProcessorValueTreeState& tree, SignalView& view);
    ~ModulationPanel() override;

    // Binds the hidden window selector to "mod_wndwsel" and selects the window it holds.
    void attachSelector (juce::AudioProcessorValueTreeState& tree);

    // Shows the macro panel while the "Macro" button is on, the signal display otherwise.
    void updateMacroVisibility();

    // The selector button a window value picks: truncated and kept within 0..6; a value that
    // is not finite picks 0.
    static int selectorIndexFor (double windowValue);

    int getNumDragHandles() const override { return handles.size(); }
    DragHandle* getDragHandle (int index) override { return handles[index]; }

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The rectangles of the last layout.
    struct Layout
    {
        juce::Rectangle<float> frame, tabArea;
        juce::Rectangle<int> display, label, buttonStrip;
        juce::Array<juce::Rectangle<int>> selectors, handles;
    };
    const Layout& getLayout() const { return layout; }

    juce::Label& getCaption() { return caption; }
    ModulationDisplayPanel& getDisplay() { return display; }
    juce::TabbedComponent& getTabs() { return tabs; }
    LfoPanel& getLfoPanel (int i) { return lfoPanels[(size_t) i]; }
    EnvelopeFollowerPanel& getEnvelopePanel (int i) { return envelopePanels[(size_t) i]; }
    MacroPanel& getMacroPanel() { return macroPanel; }
    juce::Slider& getWindowSelector() { return windowSelector; }
    ModSelectorButton& getSelectorButton (int i) { return selectorButtons[(size_t) i]; }

private:
    // Click handler of selector buttons 0..5.
    void selectWindow (int window);

    // Looks first: they outlive every control that uses them.
    juce::SharedResourcePointer<SectionLabelLook> sectionLook;
    juce::SharedResourcePointer<ModSelectorButtonLook> selectorLook;

    SignalView& signalView;
    Layout layout;
    juce::Label caption;
    ModulationDisplayPanel display;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    std::array<LfoPanel, numLfoPanels> lfoPanels;
    std::array<EnvelopeFollowerPanel, numEnvelopePanels> envelopePanels;
    MacroPanel macroPanel;
    juce::Slider windowSelector;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> selectorAttachment;
    std::array<ModSelectorButton, numSelectors> selectorButtons;
    juce::OwnedArray<DragHandle> handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationPanel)
};
}
