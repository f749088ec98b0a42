#pragma once

#include "gui/panels/strips/BandPanel.h"
#include "gui/panels/strips/CrossoverPanel.h"
#include "gui/panels/strips/MasterPanel.h"
#include "gui/panels/modulation/ModulationPanel.h"
#include "gui/panels/editor/TopBar.h"
#include "gui/toolkit/LabelLooks.h"
#include "gui/toolkit/SignalView.h"

namespace mbfx::gui
{

// The panel over the editor's working area. Builds and arranges every other panel: the top bar
// between the title and maker labels, the three band panels side by side, the crossover panel
// under them, and the master panel above the modulation section on the right. Drags inside the
// editor run under it (it is their drag-and-drop container). After construction it only
// forwards unit orders, collapse states and the loading flag to the bands' unit lists. The GUI
// state it is built from is read once and not kept. Message thread only.
class MainPanel : public PanelBase,
                  public juce::DragAndDropContainer
{
public:
    static constexpr int numBands = 3;

    MainPanel (juce::AudioProcessorValueTreeState& tree,
               LevelMeter& outputLeft, LevelMeter& outputRight,
               LevelMeter& lowLeft, LevelMeter& lowRight, LevelMeter& midLeft, LevelMeter& midRight,
               LevelMeter& highLeft, LevelMeter& highRight,
               SignalView& view, int (&fxOrder)[3][5],
               const juce::String (&orderTexts)[numBands], const juce::String (&hideStateTexts)[numBands],
               const double (&viewPositions)[numBands], const juce::Value& presetName, const juce::String& lockStates);

    // Band index 0..2; any other index does nothing.
    void setBandFxOrder (int band, const juce::String& orderText);
    void setBandFxHideStates (int band, const juce::String& hideStateText);

    // Sets the loading flag of every unit panel of the three bands.
    void setLoadingFlag (bool loading);

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The rectangles of the last layout.
    struct Layout
    {
        juce::Rectangle<int> top, left, bands[numBands], master, modulation, crossover, titleLabel, makerLabel, topBar;
    };
    const Layout& getLayout() const { return layout; }

    BandPanel* getBandPanel (int band) const { return bandPanels[band]; }
    MasterPanel& getMasterPanel() const { return *masterPanel; }
    CrossoverPanel& getCrossoverPanel() { return crossoverPanel; }
    ModulationPanel& getModulationPanel() const { return *modulationPanel; }
    TopBar& getTopBar() { return topBar; }
    juce::Label& getTitleLabel() { return titleLabel; }
    juce::Label& getMakerLabel() { return makerLabel; }

private:
    void setUpLabel (juce::Label& label, const juce::String& text);

    // Members go in reverse order: the labels first, the shared look they use last.
    juce::SharedResourcePointer<LogoLabelLook> logoLook;
    Layout layout;
    juce::OwnedArray<BandPanel> bandPanels;
    std::unique_ptr<MasterPanel> masterPanel;
    CrossoverPanel crossoverPanel;
    std::unique_ptr<ModulationPanel> modulationPanel;
    TopBar topBar;
    juce::Label titleLabel, makerLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPanel)
};

} // namespace mbfx::gui
