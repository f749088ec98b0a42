/*
 * Builds a band's control strip, binds its controls to that band's parameters and lays out its
 * button row. The constructor creates the four knobs, three toggle buttons, title, lock button and
 * meters through the shared controlstrip functions. attachToParameters then joins each control to
 * "<band prefix><suffix>" when the tree has that parameter. updateLayout takes the common strip
 * frame and splits the button row into four slots, and resized places the controls in the last
 * layout's rectangles.
 */
#include "gui/panels/strips/BandControlsPanel.h"
#include "gui/toolkit/PixelTruncation.h"

#include "gui/panels/strips/ControlStripParts.h"
#include "gui/panels/editor/PluginEditor.h"

namespace mbfx::gui
{
namespace
{
    // Indexed by band 0..2; prefix and suffix join into parameter IDs such as "low_bandctrl_in".
    const char* const bandTitles[] = { "Low Band", "Mid Band", "High Band" };
    const char* const idPrefixes[] = { "low_bandctrl_", "mid_bandctrl_", "high_bandctrl_" };
    const char* const knobNames[] = { "Input", "Width", "Pan", "Output" };
    // In KnobIndex order, as are knobNames and knobTooltips.
    const char* const knobIdSuffixes[] = { "in", "wid", "pan", "out" };
    // In ButtonIndex order.
    const char* const buttonIdSuffixes[] = { "mute", "solo", "byp" };

    const char* const knobTooltips[] = {
        "Input Volume :  sets the input volume of this band process",
        "Stereo Width  :  controls stereo width (0~200%, 0 = mono, 100 = normal)",
        "Pan  :  controls the pan position of this band",
        "Output Volume :  sets the output volume of this band process",
    };


    juce::String prefixOf (int band)
    {
        // A band outside 0..2 gets an empty prefix, which attachToParameters takes as "bind
        // nothing".
        return juce::isPositiveAndBelow (band, 3) ? juce::String (idPrefixes[band]) : juce::String();
    }
}

BandControlsPanel::BandControlsPanel (int band, LevelMeter& meterLeft, LevelMeter& meterRight, bool locked)
    : bandIndex (band), leftMeter (meterLeft), rightMeter (meterRight), meterUnit (meterLeft, meterRight)
{
    // i runs in KnobIndex order, so knobs[inputKnob] gets the "Input" name and tooltip.
    for (int i = 0; i < numKnobs; ++i)
        setupKnob (i, knobNames[i], knobTooltips[i]);

    // The one "on" colour that all three toggle buttons share.
    const juce::Colour buttonOn (0xffeeeeee);
    setupButton (muteButton, "M", buttonOn, "Mute On/Off  :  if mute is active, output of this band will be muted");
    setupButton (soloButton, "S", buttonOn, "Solo On/Off  :  turn on this, other 2 bands will be muted");
    setupButton (bypassButton, "B", buttonOn, "Bypass On/Off  :  turn on this, this band process will be bypassed");

    // A band outside 0..2 gets an empty title.
    controlstrip::setUpTitle (*this, titleLabel, *sectionLabelLook, juce::isPositiveAndBelow (band, 3) ? bandTitles[band] : "");

    controlstrip::setUpLockButton (*this, lockButton, *lockLook, *colourScheme,
                                   "Band Control Lock Button  :  if lock is active, input, width, pan and output "
                                   "parameters will be fixed when new preset ia loaded",
                                   locked);
    // setUpLockButton has already set the stored state without notifying; this handler reports
    // each later click.
    lockButton.onClick = [this] { lockClicked(); };

    controlstrip::setUpMeters (*this, meterUnit, leftMeter, rightMeter, *colourScheme);

    setOpaque (true);
}

BandControlsPanel::~BandControlsPanel()
{
    // The attachments listen to the controls: they go first, last one first.
    buttonAttachments.clear();
    // Slider attachments go after the button attachments, the reverse of the order
    // attachToParameters creates them in.
    sliderAttachments.clear();
}

void BandControlsPanel::setupKnob (int i, const juce::String& name, const juce::String& tooltip)
{
    controlstrip::setUpKnob (*this, knobs[i], *knobLook, *colourScheme, name, tooltip);
}

void BandControlsPanel::setupButton (int i, const juce::String& text, juce::Colour onColour, const juce::String& tooltip)
{
    controlstrip::setUpButton (*this, buttons[i], *buttonLook, *colourScheme, text, onColour, tooltip);
}

void BandControlsPanel::lockClicked()
{
    // Only stored: the processor keeps a locked band's Input, Width, Pan and Output when it loads.
    if (auto* services = findEditorServices (*this))
        services->setLockStates (bandIndex, lockButton.getToggleState());
}

void BandControlsPanel::attachToParameters (juce::AudioProcessorValueTreeState& tree)
{
    const auto prefix = prefixOf (bandIndex);
    if (prefix.isEmpty())
        return;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    for (int i = 0; i < numKnobs; ++i)
        if (const auto id = prefix + knobIdSuffixes[i]; tree.getParameter (id) != nullptr)
            sliderAttachments.add (new SliderAttachment (tree, id, knobs[i]));

    for (int i = 0; i < numButtons; ++i)
        if (const auto id = prefix + buttonIdSuffixes[i]; tree.getParameter (id) != nullptr)
            buttonAttachments.add (new ButtonAttachment (tree, id, buttons[i]));
}

void BandControlsPanel::updateLayout()
{
    recordLayoutArea();
    controlstrip::layOut (layoutArea, controlstrip::Strip::band, layout, layout.knobs);

    // Slot 0 takes the row's left part and stays empty; the three buttons share the rest.
    auto b = layout.buttonRow;
    auto& slots = layout.buttonSlots;
    // Worked case with a 200-pixel row: slot 0 is 56 wide and r is the remaining 144.
    slots[0] = b.removeFromLeft (truncToInt ((float) b.getWidth() * 0.28f));
    const auto r = b;
    // m = 18, so rw = 126, bw = 37 and gap = 3 in the 144 case; jmin keeps m within r.
    const int m = juce::jmin (r.getWidth(), truncToInt ((float) r.getWidth() * 0.13f));
    const int rw = r.getWidth() - m;
    const int bw = juce::jmax (0, truncToInt ((float) rw * 0.3f));
    const int gap = juce::jmax (1, truncToInt ((float) rw * 0.03f));
    slots[1] = { r.getX() + m, r.getY(), bw, r.getHeight() };
    // Centres the three buttons in rw: (126 - 6 - 111) / 2 truncates to 4 pixels. The shift turns
    // negative when the buttons and gaps are wider than rw.
    const int shift = truncToInt ((float) (rw - 2 * gap - 3 * bw) * 0.5f);
    slots[0].translate (shift, 0);
    slots[1].translate (shift, 0);
    // Each next slot sits bw + gap to the right, 40 pixels in the worked case.
    slots[2] = slots[1].translated (bw + gap, 0);
    slots[3] = slots[2].translated (bw + gap, 0);
}

void BandControlsPanel::resized()
{
    updateLayout();

    for (int i = 0; i < numKnobs; ++i)
        knobs[i].setBounds (layout.knobs[i]);
    titleLabel.setBounds (layout.title);
    lockButton.setBounds (layout.lock);
    meterUnit.setBounds (layout.meter);
    for (int i = 0; i < numButtons; ++i)
        buttons[i].setBounds (layout.buttonSlots[i + 1]);
}

void BandControlsPanel::paint (juce::Graphics& g)
{
    // Scheme entry 1 fills the strip and a darker entry 2 fills the knob area behind the knobs.
    g.fillAll ((*colourScheme)[1]);
    g.setColour (darkenedBy ((*colourScheme)[2], 0.8333333f));
    g.fillRect (layout.knobArea);
}
}
