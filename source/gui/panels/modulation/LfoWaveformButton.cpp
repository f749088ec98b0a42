/*
 * Shows eight radio buttons that choose a waveform by writing its number to a hidden slider, which
 * an attachment may bind to a parameter. A click reaches buttonClicked, which sets the slider
 * synchronously. Every slider change, whether from a click or from the parameter, schedules an
 * asynchronous update, and that update sets the toggles without notification so no second click
 * round starts. currentIndex follows the last value taken from either side.
 */
#include "gui/panels/modulation/LfoWaveformButton.h"

namespace mbfx::gui
{
namespace
{
    // Entry i is the label of waveform number i, the slider value that button i writes.
    const char* const waveformNames[LfoWaveformButton::numWaveforms] { "Sin", "Tri", "ExpLog", "Up",
                                                                       "UpC1", "UpDown", "RectUp", "Rnd" };

    const juce::Colour kTextOff { 0xffa5a5a5 };
    const juce::Colour kTextOn { 0xff202020 };
    constexpr float kBodyShade = 1.0f / 1.05f;

    // The two columns touch: the left one (0..3) joins on its right, the right one (4..7) on
    // its left, and neighbours in a column join top to bottom.
    int connectedEdgesOf (int i)
    {
        // For example, i = 0 joins right and bottom, i = 5 joins left, top and bottom, and i = 7
        // joins left and top.
        const int side = i < 4 ? juce::Button::ConnectedOnRight : juce::Button::ConnectedOnLeft;
        const int row = i % 4;
        int edges = side;
        if (row > 0)
            edges |= juce::Button::ConnectedOnTop;
        if (row < 3)
            edges |= juce::Button::ConnectedOnBottom;
        return edges;
    }
}

LfoWaveformButton::LfoWaveformButton()
{
    const auto& scheme = *colourScheme;
    for (int i = 0; i < numWaveforms; ++i)
    {
        auto& button = buttons[(size_t) i];
        addAndMakeVisible (button);
        button.setButtonText (waveformNames[i]);
        // The shared radio group turns the other buttons off when one is clicked on.
        button.setRadioGroupId (radioGroup);
        button.setLookAndFeel (&look.get());
        button.setClickingTogglesState (true);
        button.setToggleState (false, juce::dontSendNotification);
        button.setTooltip ("Waveform  :   selects the lfo waveform");
        button.setOpaque (true);
        button.setColour (juce::TextButton::buttonOnColourId, scheme[15]);
        button.setColour (juce::TextButton::buttonColourId, darkenedBy (scheme[1], kBodyShade));
        button.setColour (juce::TextButton::textColourOffId, kTextOff);
        button.setColour (juce::TextButton::textColourOnId, kTextOn);
        // Clicks reach buttonClicked through this panel.
        button.addListener (this);
        button.setConnectedEdges (connectedEdgesOf (i));
    }

    valueSlider.setName ("Waveform");
    valueSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // The slider is never added as a child, so it stays hidden and serves only as the value
    // holder.
    valueSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    valueSlider.addListener (this);

    // Shows the slider's initial value if it lies in 0..7.
    currentIndex = (int) valueSlider.getValue();
    if (juce::isPositiveAndBelow (currentIndex, numWaveforms))
        buttons[(size_t) currentIndex].setToggleState (true, juce::dontSendNotification);

    setOpaque (true);
}

LfoWaveformButton::~LfoWaveformButton()
{
    // The pending update is cancelled before the attachment goes, so no queued handleAsyncUpdate
    // reaches a destroyed panel.
    cancelPendingUpdate();
    attachment.reset();
}

void LfoWaveformButton::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    // Any earlier binding is dropped first. If the ID is missing, the slider stays unbound and
    // keeps its value.
    attachment.reset();
    if (tree.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, valueSlider);

    // The buttons get the ID even when no attachment was made.
    for (auto& button : buttons)
        button.setComponentID (parameterId);
}

void LfoWaveformButton::buttonClicked (juce::Button*)
{
    // In a radio group the button that goes off reports first, while none is on yet.
    for (int i = 0; i < numWaveforms; ++i)
    {
        if (buttons[(size_t) i].getToggleState())
        {
            // A synchronous notification lets the attachment and sliderValueChanged see the new
            // value at once.
            valueSlider.setValue (i, juce::sendNotificationSync);
            currentIndex = i;
            return;
        }
    }
}

void LfoWaveformButton::sliderValueChanged (juce::Slider*)
{
    // The toggles are redrawn later, on the message thread, and several changes collapse into one
    // update.
    triggerAsyncUpdate();
}

void LfoWaveformButton::handleAsyncUpdate()
{
    const int k = (int) valueSlider.getValue();
    // Any other value outside 0..7 turns every button off and is still stored in currentIndex.
    if (k == -1)
        return;

    for (int i = 0; i < numWaveforms; ++i)
        buttons[(size_t) i].setToggleState (i == k, juce::dontSendNotification);
    currentIndex = k;
}

void LfoWaveformButton::resized()
{
    const auto area = getLocalBounds().reduced (1);
    // Example for 100 by 100: the area is 98 wide at x 1, cells are 49 by 21, and top = 1 + 8 = 9,
    // so the rows start at 9, 30, 51 and 72.
    const int cellWidth = (int) (0.5f * (float) area.getWidth());
    const int cellHeight = (int) (0.22f * (float) area.getHeight());
    const int top = 1 + (int) (0.5f * (float) (getHeight() - 4 * cellHeight));

    for (int i = 0; i < numWaveforms; ++i)
    {
        const int column = i / 4, row = i % 4;
        buttons[(size_t) i].setBounds (area.getX() + column * cellWidth, top + row * cellHeight, cellWidth, cellHeight);
    }
}

void LfoWaveformButton::paint (juce::Graphics& g)
{
    // Fills the gaps between the buttons with the panel colour.
    g.fillAll ((*colourScheme)[2]);
}
}
