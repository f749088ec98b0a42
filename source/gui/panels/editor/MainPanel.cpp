/*
 * Builds the editor's main panel: three band panels, a master panel, a crossover panel, a
 * modulation panel, a top bar and two labels, each attached to the parameter tree as it is
 * created. updateLayout splits the recorded layout area into proportional rectangles stored in
 * layout, and resized then hands them to the children. Band-specific calls (FX order, hide states,
 * loading flag) go to each band's unit list and do nothing when a band has no panel or list.
 */
#include "gui/panels/editor/MainPanel.h"
#include "gui/toolkit/PixelTruncation.h"

namespace mbfx::gui
{

namespace
{
    // Fractions of the layout area, or of a part cut from it, that updateLayout uses for each
    // section.
    constexpr float kTopStripProportion = 0.075f;
    constexpr float kLeftColumnProportion = 0.75f;
    constexpr float kCrossoverProportion = 0.15f;
    constexpr float kBandWidthProportion = 0.25f;
    constexpr float kMasterBottomProportion = 0.35f;
    constexpr float kTopStripMarginProportion = 0.15f;
    constexpr float kTitleLabelProportion = 0.12f;
    constexpr float kMakerLabelProportion = 0.75f;

    // Grey label text; the labels' background is the scheme's first colour.
    const juce::Colour kLabelTextColour { 0xff6a6a6a };

}

MainPanel::MainPanel (juce::AudioProcessorValueTreeState& tree,
                      LevelMeter& outputLeft, LevelMeter& outputRight,
                      LevelMeter& lowLeft, LevelMeter& lowRight, LevelMeter& midLeft, LevelMeter& midRight,
                      LevelMeter& highLeft, LevelMeter& highRight,
                      SignalView& view, int (&)[3][5],
                      const juce::String (&orderTexts)[numBands], const juce::String (&hideStateTexts)[numBands],
                      const double (&viewPositions)[numBands], const juce::Value& presetName, const juce::String& lockStates)
{
    // Flags 0..2 belong to the band strips, 3 to the master strip; a missing number sets none.
    bool locks[4] {};
    // lockStates is underscore-separated, e.g. "1_0_0_1" locks band 0 and the master; "1_0" locks
    // only band 0; tokens past the fourth are ignored and any positive number counts as locked.
    if (lockStates.isNotEmpty())
    {
        const auto tokens = juce::StringArray::fromTokens (lockStates, "_", "\"");
        for (int i = 0; i < juce::jmin (4, tokens.size()); ++i)
            locks[i] = tokens[i].getIntValue() > 0;
    }

    // Band indices 0, 1 and 2 take the low, mid and high meter pairs, left first.
    LevelMeter* bandMeters[numBands][2] = { { &lowLeft, &lowRight }, { &midLeft, &midRight }, { &highLeft, &highRight } };
    for (int b = 0; b < numBands; ++b)
    {
        // Each band gets its own order text, hide-state text, view position and lock flag, indexed
        // by b.
        auto* band = bandPanels.add (new BandPanel (b, tree, *bandMeters[b][0], *bandMeters[b][1], orderTexts[b],
                                                    hideStateTexts[b], viewPositions[b], locks[b]));
        addAndMakeVisible (band);
        band->getControls().attachToParameters (tree);
    }

    masterPanel = std::make_unique<MasterPanel> (outputLeft, outputRight, locks[3]);
    addAndMakeVisible (*masterPanel);
    masterPanel->getControls().attachToParameters (tree);

    addAndMakeVisible (crossoverPanel);
    crossoverPanel.attachToParameters (tree);

    modulationPanel = std::make_unique<ModulationPanel> (tree, view);
    addAndMakeVisible (*modulationPanel);
    modulationPanel->attachSelector (tree);

    addAndMakeVisible (topBar);
    topBar.attachPresetName (presetName);

    setUpLabel (titleLabel, "VU-ZODOVA2 deza");
    setUpLabel (makerLabel, "VI-Razarov");

    setOpaque (true);
}

void MainPanel::setUpLabel (juce::Label& label, const juce::String& text)
{
    addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);
    label.setLookAndFeel (&logoLook.get());
    label.setEditable (false);
    label.setJustificationType (juce::Justification::centred);
    label.setOpaque (true);
    // The same colour paint fills with, so the opaque labels blend into the panel.
    label.setColour (juce::Label::backgroundColourId, (*colourScheme)[0]);
    label.setColour (juce::Label::textColourId, kLabelTextColour);
}

void MainPanel::setBandFxOrder (int band, const juce::String& orderText)
{
    if (auto* panel = bandPanels[band])
        if (auto* list = panel->getUnitList())
            list->applyOrderString (orderText);
}

void MainPanel::setBandFxHideStates (int band, const juce::String& hideStateText)
{
    if (auto* panel = bandPanels[band])
        if (auto* list = panel->getUnitList())
            list->applyHideStateString (hideStateText);
}

void MainPanel::setLoadingFlag (bool loading)
{
    // Sets the flag on every unit panel of every band that has a unit list.
    for (auto* band : bandPanels)
        if (auto* list = band->getUnitList())
            for (int u = 0; u < list->getNumUnitPanels(); ++u)
                list->getUnitPanel (u)->setLoadingFlag (loading);
}

void MainPanel::updateLayout()
{
    recordLayoutArea();
    const int width = layoutArea.getWidth();
    const int height = layoutArea.getHeight();

    auto area = layoutArea;
    // With a 1000 × 600 area the top strip is 45 high, leaving 555; the left column is then 750
    // wide.
    layout.top = area.removeFromTop (truncToInt ((float) height * kTopStripProportion));

    layout.left = area.removeFromLeft (truncToInt ((float) width * kLeftColumnProportion));
    const auto rightColumn = area;

    // In that example the crossover takes trunc(555 × 0.15) = 83 from the left column's bottom,
    // leaving the bands 472 high.
    layout.crossover = layout.left.removeFromBottom (truncToInt ((float) layout.left.getHeight() * kCrossoverProportion));

    // Each band takes a quarter of the whole width, so the left column keeps a sliver that the
    // master and modulation sections cover.
    const int bandWidth = juce::jmax (0, truncToInt ((float) width * kBandWidthProportion));
    for (int i = 0; i < numBands; ++i)
        layout.bands[i] = { layout.left.getX() + i * bandWidth, layout.left.getY(), bandWidth, layout.left.getHeight() };

    const int bandsRight = layout.bands[numBands - 1].getRight();
    // The crossover is cut back to end where the last band ends.
    layout.crossover = layout.crossover.withRight (bandsRight);

    // The master starts at the bands' right edge and top; its bottom edge is at y = 35 % of the
    // right column's height, e.g. 194 for a 555-high column.
    layout.master = { juce::Point<int> (bandsRight, layout.bands[0].getY()),
                      juce::Point<int> (rightColumn.getRight(),
                                        truncToInt ((float) rightColumn.getHeight() * kMasterBottomProportion)) };

    // Modulation fills from the master's bottom down to the crossover's bottom, at the master's x
    // and width; its height never goes below 0.
    layout.modulation = { layout.master.getX(), layout.master.getBottom(), layout.master.getWidth(),
                          juce::jmax (0, layout.crossover.getBottom() - layout.master.getBottom()) };

    auto top = layout.top;
    // 15 % of the strip's height is trimmed from its top and bottom: a 45-high strip loses 6 each
    // way, leaving 33.
    const int margin = truncToInt ((float) top.getHeight() * kTopStripMarginProportion);
    top.removeFromTop (margin);
    top.removeFromBottom (margin);

    // At 1000 wide the title takes 120, the maker label 75 % of that (90) on the right, and the
    // top bar the remaining 790.
    layout.titleLabel = top.removeFromLeft (truncToInt ((float) top.getWidth() * kTitleLabelProportion));
    layout.makerLabel = top.removeFromRight (truncToInt ((float) layout.titleLabel.getWidth() * kMakerLabelProportion));
    layout.topBar = top;
}

void MainPanel::resized()
{
    updateLayout();

    // Stops at whichever is smaller, the panels created or numBands.
    for (int i = 0; i < bandPanels.size() && i < numBands; ++i)
        bandPanels[i]->setBounds (layout.bands[i]);

    masterPanel->setBounds (layout.master);
    crossoverPanel.setBounds (layout.crossover);
    if (modulationPanel != nullptr)
        modulationPanel->setBounds (layout.modulation);
    topBar.setBounds (layout.topBar);
    titleLabel.setBounds (layout.titleLabel);
    makerLabel.setBounds (layout.makerLabel);
}

void MainPanel::paint (juce::Graphics& g)
{
    // The panel is opaque, so this fill must cover the whole area.
    g.fillAll ((*colourScheme)[0]);
}

} // namespace mbfx::gui
