/*
 * Builds and lays out the modulation section and keeps the shown source window in step with a
 * hidden slider. The constructor creates every tab page, the seven selector buttons and the ten
 * drag handles, but binds only unit 0 of the LFO and envelope panels. attachSelector must run
 * afterwards to bind the slider to the parameter and select its window. Clicks on buttons 0..5 go
 * through selectWindow, which writes the slider, switches the tab and recolours the signal trace;
 * the slider's change handler clicks the matching button in turn. updateLayout fills layout, which
 * resized applies and paint reads.
 */
#include "gui/panels/modulation/ModulationPanel.h"
#include "gui/toolkit/PixelTruncation.h"

#include "core/ParameterIds.h"

#include <cmath>

namespace mbfx::gui
{
namespace
{
    const char* const selectorNames[ModulationPanel::numSelectors] { "L1", "L2", "L3", "L4", "E1", "E2", "Macro" };
    const char* const selectorTooltips[ModulationPanel::numSelectors] {
        "LFO1 Panel  :  selects the lfo1 setting panel",
        "LFO2 Panel  :  selects the lfo2 setting panel",
        "LFO3 Panel  :  selects the lfo3 setting panel",
        "LFO4 Panel  :  selects the lfo3 setting panel",
        "EnvF1 Panel  :  selects the follower1 setting panel",
        "EnvF2 Panel  :  selects the follower2 setting panel",
        "Macro Panel  :  selects the macro setting panel",
    };

    // Scheme entries of the source groups.
    constexpr int kLfoColour = 15, kEnvelopeColour = 16, kMacroColour = 17;

    // Maps a selector to its group's scheme entry by its place in the enum: 0..3 give 15, 4 and 5
    // give 16, and 6 or more gives 17. Selector 5, for example, fails < envelope1 (4) and passes <
    // macros (6), so it gets 16.
    int groupColourOf (int selector)
    {
        return selector < ModulationPanel::envelope1 ? kLfoColour
               : selector < ModulationPanel::macros  ? kEnvelopeColour
                                                     : kMacroColour;
    }

    const juce::Colour kSelectorTextOff { 0xff959595 };
    const juce::Colour kSelectorTextOn { 0xffdddddd };
    constexpr float kSelectorBodyShade = 1.0f / 1.7f;
    constexpr float kSelectorOnLightening = 1.0f / 1.8f;
    constexpr float kMacroTextShade = 1.0f / 1.1f;

}

ModulationPanel::ModulationPanel (juce::AudioProcessorValueTreeState& tree, SignalView& view)
    : signalView (view), display (view)
{
    const auto& scheme = *colourScheme;

    addAndMakeVisible (display);
    addAndMakeVisible (macroPanel);

    // Only the first LFO panel and the first envelope-follower panel are bound to the tree; the
    // other tab pages stay unbound.
    lfoPanels[0].attachToUnit (tree, 0);
    envelopePanels[0].attachToUnit (tree, 0);

    addAndMakeVisible (tabs);
    tabs.setOutline (0);
    // Pages are added in enum order, LFOs then followers, so a tab index equals selector index
    // 0..5, which selectWindow relies on. The false leaves the pages owned by this panel's arrays.
    for (int i = 0; i < numLfoPanels; ++i)
        tabs.addTab ("LFO" + juce::String (i + 1), scheme[1], &lfoPanels[(size_t) i], false);
    for (int i = 0; i < numEnvelopePanels; ++i)
        tabs.addTab ("Env" + juce::String (i + 1), scheme[1], &envelopePanels[(size_t) i], false);

    for (int i = 0; i < numSelectors; ++i)
    {
        auto& button = selectorButtons[(size_t) i];
        const auto group = scheme[groupColourOf (i)];
        addAndMakeVisible (button);
        button.setName (selectorNames[i]);
        button.setButtonText (selectorNames[i]);
        button.setLookAndFeel (&selectorLook.get());
        button.setClickingTogglesState (true);
        button.setOpaque (true);
        button.setColour (juce::TextButton::buttonColourId, darkenedBy (group, kSelectorBodyShade));
        button.setColour (juce::TextButton::buttonOnColourId, lightenedBy (group, kSelectorOnLightening));
        button.setColour (juce::TextButton::textColourOffId, kSelectorTextOff);
        button.setColour (juce::TextButton::textColourOnId, kSelectorTextOn);
        button.setSelectorIndex (i);
        button.setTooltip (selectorTooltips[i]);

        // Buttons 0..5 form one radio group, so only one source window is on at a time; the Macro
        // button (6) toggles on its own.
        if (i < macros)
        {
            button.setRadioGroupId (radioGroup);
            button.onClick = [this, i] { selectWindow (i); };
        }
    }

    // Not in the radio group: selecting another window leaves it as it is.
    auto& macroButton = selectorButtons[macros];
    macroButton.onClick = [this] { updateMacroVisibility(); };
    macroButton.setColour (juce::TextButton::textColourOffId, darkenedBy (scheme[1], kMacroTextShade));

    addAndMakeVisible (caption);
    caption.setText ("Mod", juce::dontSendNotification);
    caption.setLookAndFeel (&sectionLook.get());
    caption.setEditable (false);
    caption.setInterceptsMouseClicks (false, false);
    caption.setJustificationType (juce::Justification::centredLeft);

    // Handles are added as lfo1..lfo4, env1, env2, macro1..macro4, ten in all. So handles[lfo1] is
    // "lfo1" (index 0) and handles[envelope1] is "env1" (index 4), which resized relies on.
    const std::pair<const char*, int> sources[] { { "lfo", numLfoPanels }, { "env", numEnvelopePanels }, { "macro", 4 } };
    const int sourceColours[] { kLfoColour, kEnvelopeColour, kMacroColour };
    for (int s = 0; s < 3; ++s)
        for (int n = 1; n <= sources[s].second; ++n)
            addAndMakeVisible (handles.add (new DragHandle (sources[s].first + juce::String (n), scheme[sourceColours[s]])));

    for (auto* handle : handles)
    {
        handle->setOpaque (true);
        handle->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }

    setOpaque (true);
}

ModulationPanel::~ModulationPanel()
{
    // The body runs before any member is destroyed, so the handles go and the attachment stops
    // listening while windowSelector and the buttons still exist.
    handles.clear();
    selectorAttachment.reset();
}

int ModulationPanel::selectorIndexFor (double windowValue)
{
    // For example, 3.7 gives 3, -0.5 gives 0, 9.0 is clamped to 6, and NaN or infinity gives 0.
    if (! std::isfinite (windowValue))
        return 0;
    return (int) juce::jlimit (0.0, (double) (numSelectors - 1), std::trunc (windowValue));
}

void ModulationPanel::selectWindow (int window)
{
    // The button that a click turns off in the radio group runs this too, just before the
    // one turned on. An asynchronous notification lets only the value that stands reach the
    // parameter and the value handler; a synchronous one would bounce clicks between the two
    // buttons without end.
    windowSelector.setValue (window, juce::sendNotificationAsync);
    tabs.setCurrentTabIndex (window);
    // Windows 0..3 colour the trace as LFOs and 4 and 5 as envelope followers.
    signalView.setTraceColour ((*colourScheme)[window < envelope1 ? kLfoColour : kEnvelopeColour]);
}

void ModulationPanel::attachSelector (juce::AudioProcessorValueTreeState& tree)
{
    // Every change arrives as a click, also one the selector's own click handler made: that
    // second click finds the value unchanged and changes nothing.
    windowSelector.onValueChange = [this] {
        selectorButtons[(size_t) selectorIndexFor (windowSelector.getValue())].triggerClick();
    };

    // A repeated call first drops the old attachment. A tree without the parameter leaves the
    // slider unbound at its current value.
    selectorAttachment.reset();
    const auto id = core::ParameterIds::modulationWindow();
    if (tree.getParameter (id) != nullptr)
        selectorAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, windowSelector);

    // This click selects the window even when attaching left the value unchanged and so raised no
    // change. JUCE delivers the click later, so updateMacroVisibility matches the display to the
    // Macro button's present state.
    selectorButtons[(size_t) selectorIndexFor (windowSelector.getValue())].triggerClick();
    updateMacroVisibility();
}

void ModulationPanel::updateMacroVisibility()
{
    // The display and the macro panel share one rectangle; only one of them is visible and
    // enabled.
    const bool showMacros = selectorButtons[macros].getToggleState();
    macroPanel.setVisible (showMacros);
    macroPanel.setEnabled (showMacros);
    display.setVisible (! showMacros);
    display.setEnabled (! showMacros);
}

void ModulationPanel::updateLayout()
{
    recordLayoutArea();
    const auto w = (float) layoutArea.getWidth();
    const auto h = (float) layoutArea.getHeight();

    // The border is 0.5% of the width clamped to 1..3 px, and 1.5 times that clamped to 1..3.5 px
    // vertically. At 800 x 400, bx = 3 and by = 3.5.
    const float bx = juce::jlimit (1.0f, 3.0f, 0.005f * w);
    const float by = juce::jlimit (1.0f, 3.5f, 1.5f * bx);
    layout.frame = layoutAreaF.reduced (bx, by);

    // The frame is inset by 0.9% of its width, clamped to 1.3..3.5. A top strip of 8.6% of the
    // width, at most the whole height, is left to the caption and buttons. The bottom is pinned at
    // three quarters of the height, 300 at h = 400.
    auto tab = layout.frame.reduced (juce::jlimit (1.3f, 3.5f, layout.frame.getWidth() * 0.009f));
    tab.removeFromTop (juce::jmin (tab.getHeight(), tab.getWidth() * 0.086f));
    tab.setBottom (0.75f * h);
    layout.tabArea = tab;

    // The display runs from one margin below the tabs to 98% of the height: 312 to 392 at 800 x
    // 400. jmax keeps the height at 0 when the top passes the bottom, as at 2000 x 100 (top 105,
    // bottom 98).
    const int margin = juce::jmax (1, truncToInt (0.015f * w));
    const int displayTop = truncToInt (tab.getBottom() + (float) margin);
    const int displayBottom = truncToInt (0.98f * h);
    layout.display = { juce::roundToInt (tab.getX()), displayTop, juce::roundToInt (tab.getWidth()),
                       juce::jmax (0, displayBottom - displayTop) };

    // At 800 x 400 the caption sits at (18, 10) and is 106 by 28.
    const int labelX = truncToInt (0.023f * w);
    layout.label = { labelX, truncToInt (0.025f * h), truncToInt (0.14f * (w - (float) (2 * labelX))), truncToInt (0.07f * h) };

    // The strip starts a tenth of the caption's width right of it and ends above the tab area. At
    // 800 x 400 it spans x 134..756 and y 11..66.
    const int stripLeft = layout.label.getRight() + truncToInt (0.1f * (float) layout.label.getWidth());
    const int stripTop = truncToInt (0.028f * h);
    const int stripRight = truncToInt (0.945f * w);
    const int stripBottom = truncToInt (tab.getY() - (float) truncToInt (0.02f * h));
    layout.buttonStrip = { stripLeft, stripTop, juce::jmax (0, stripRight - stripLeft), juce::jmax (0, stripBottom - stripTop) };

    const auto& strip = layout.buttonStrip;
    layout.selectors.clearQuick();
    layout.handles.clearQuick();
    // Each slot is a tenth of the strip's width, with each handle 1 px right of its selector and
    // the second pair 30% of a slot further on. At strip width 622, the slots are 62 wide at x
    // 134, 197, 277 and 340. The clearQuick calls above keep repeated layouts from appending.
    const juce::Rectangle<int> s0 (strip.getX(), strip.getY(), juce::jmax (0, truncToInt (0.1f * (float) strip.getWidth())),
                                   strip.getHeight());
    const auto h0 = s0.withX (s0.getRight() + 1);
    const auto s1 = h0.withX (h0.getRight() + truncToInt (0.3f * (float) h0.getWidth()));
    const auto h1 = s1.withX (s1.getRight() + 1);
    layout.selectors.add (s0, s1);
    layout.handles.add (h0, h1);
}

void ModulationPanel::resized()
{
    updateLayout();

    // The display and the macro panel get the same bounds; updateMacroVisibility decides which one
    // is seen.
    display.setBounds (layout.display);
    macroPanel.setBounds (layout.display);
    // Depth 0 hides the tab bar, so pages change only through setCurrentTabIndex in selectWindow.
    tabs.setTabBarDepth (0);
    const auto& t = layout.tabArea;
    tabs.setBounds (juce::roundToInt (t.getX()), juce::roundToInt (t.getY()), juce::roundToInt (t.getWidth()),
                    juce::roundToInt (t.getHeight()));
    caption.setBounds (layout.label);

    // Only LFO 1 and envelope follower 1 are shown.
    selectorButtons[lfo1].setBounds (layout.selectors[0]);
    selectorButtons[envelope1].setBounds (layout.selectors[1]);
    handles[lfo1]->setBounds (layout.handles[0]);
    handles[envelope1]->setBounds (layout.handles[1]);
}

void ModulationPanel::paint (juce::Graphics& g)
{
    const auto& scheme = *colourScheme;
    // The order matters: the frame is drawn over the background, then the tab area is filled with
    // the background colour again over the frame.
    g.fillAll (scheme[4]);
    g.setColour (scheme[1]);
    g.fillRoundedRectangle (layout.frame, 4.0f);
    g.setColour (scheme[4]);
    g.fillRect (layout.tabArea);
}
}
