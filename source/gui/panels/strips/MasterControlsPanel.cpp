/*
 * Assembles the master control strip from the shared control-strip helpers: three knobs, the
 * limiter and bypass buttons, a title, a lock button and a stereo meter unit built on the two
 * output meters passed in. attachToParameters binds the controls to the master band's IDs, and the
 * destructor releases those attachments before the controls go. lockClicked passes the lock toggle
 * on to the editor services. updateLayout lets controlstrip::layOut place the shared parts and the
 * knobs, then places the button pair itself; resized and paint read the stored layout.
 */
#include "gui/panels/strips/MasterControlsPanel.h"
#include "gui/toolkit/PixelTruncation.h"

#include "core/ParameterIds.h"
#include "gui/panels/strips/ControlStripParts.h"
#include "gui/panels/editor/PluginEditor.h"

namespace mbfx::gui
{

namespace
{
    using Ids = core::ParameterIds;
    using Control = Ids::BandControl;

    // These arrays run in parallel, indexed by KnobIndex: a knob's name, parameter control and
    // tooltip must stay in the same order.
    const char* const masterKnobNames[] = { "Input", "Pan", "Output" };
    const Control knobControls[] = { Control::input, Control::pan, Control::output };
    // Indexed by ButtonIndex: limiter first, then bypass.
    const Control masterButtonControls[] = { Control::limit, Control::bypass };

    const char* const masterKnobTooltips[] = {
        "Input Volume :  sets the input volume of this band process",
        "Pan  :  controls the pan position of this band",
        "Output Volume :  sets the output volume of this band process",
    };

}

// leftMeter and rightMeter are references to the caller's meters, so those meters must outlive the
// panel.
MasterControlsPanel::MasterControlsPanel (LevelMeter& outputLeft, LevelMeter& outputRight, bool locked)
    : leftMeter (outputLeft), rightMeter (outputRight), meterUnit (outputLeft, outputRight)
{
    for (int i = 0; i < numKnobs; ++i)
        controlstrip::setUpKnob (*this, knobs[i], *knobLook, *colourScheme, masterKnobNames[i], masterKnobTooltips[i]);

    // The tooltips end after the colon: these two buttons carry no description.
    const juce::Colour buttonOn (0xffeeeeee);
    controlstrip::setUpButton (*this, buttons[limiterButton], *buttonLook, *colourScheme, "LIM", buttonOn, "Limiter On/Off  :  ");
    controlstrip::setUpButton (*this, buttons[bypassButton], *buttonLook, *colourScheme, "BYP", buttonOn, "Bypass On/Off  :  ");

    controlstrip::setUpTitle (*this, titleLabel, *sectionLabelLook, "Master");

    controlstrip::setUpLockButton (*this, lockButton, *lockLook, *colourScheme,
                                   "Master Control Lock Button  :  if lock is active, input, width, pan and output "
                                   "parameters will be fixed when new preset ia loaded",
                                   locked);
    // A lock click reaches the editor services only through lockClicked.
    lockButton.onClick = [this] { lockClicked(); };

    controlstrip::setUpMeters (*this, meterUnit, leftMeter, rightMeter, *colourScheme);

    setOpaque (true);
}

MasterControlsPanel::~MasterControlsPanel()
{
    // The attachments listen to the controls: they go first, last one first.
    buttonAttachments.clear();
    sliderAttachments.clear();
}

// When no editor services are found, the click only changes the button's own toggle state.
void MasterControlsPanel::lockClicked()
{
    // Only stored: the processor keeps the master's Input, Pan and Output when it loads.
    if (auto* services = findEditorServices (*this))
        services->setLockStates (lockStripIndex, lockButton.getToggleState());
}

void MasterControlsPanel::attachToParameters (juce::AudioProcessorValueTreeState& tree)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Each knob is matched to its control ID by index through knobControls, and each button
    // through masterButtonControls.
    for (int i = 0; i < numKnobs; ++i)
        if (const auto id = Ids::bandControl (Ids::masterBand, knobControls[i]); tree.getParameter (id) != nullptr)
            sliderAttachments.add (new SliderAttachment (tree, id, knobs[i]));

    for (int i = 0; i < numButtons; ++i)
        if (const auto id = Ids::bandControl (Ids::masterBand, masterButtonControls[i]); tree.getParameter (id) != nullptr)
            buttonAttachments.add (new ButtonAttachment (tree, id, buttons[i]));
}

void MasterControlsPanel::updateLayout()
{
    recordLayoutArea();
    controlstrip::layOut (layoutArea, controlstrip::Strip::master, layout, layout.knobs);

    // The button pair is placed from the knob area's edges, not from what the title leaves.
    const auto& b = layout.buttonRow;
    const auto& c = layout.knobArea;
    const int w0 = b.getWidth();
    // bw is 30% of the row width and is used only in the x position; sw, each button's width, is
    // 28% of the row and never wider than the row.
    const int bw = truncToInt ((float) w0 * 0.3f);
    const int sw = juce::jmin (w0, truncToInt ((float) w0 * 0.28f));
    const int gap = truncToInt ((float) layoutArea.getWidth() * 0.03f);
    // x = 2(knob-area x - bw) - gap + knob-area width + 1. A knob area at 10 that is 200 wide, a
    // row 100 wide and an area 300 wide give bw of 30, gap of 9, and x = -40 - 9 + 200 + 1 = 152.
    layout.buttons[limiterButton] = { 2 * (c.getX() - bw) - gap + c.getWidth() + 1, b.getY(), sw, b.getHeight() };
    // Bypass sits one button width plus gap to the right of limiter, in the same row and at the
    // same size.
    layout.buttons[bypassButton] = layout.buttons[limiterButton].translated (sw + gap, 0);
}

void MasterControlsPanel::resized()
{
    // The layout must be computed before any bounds are read from it.
    updateLayout();

    for (int i = 0; i < numKnobs; ++i)
        knobs[i].setBounds (layout.knobs[i]);
    titleLabel.setBounds (layout.title);
    lockButton.setBounds (layout.lock);
    for (int i = 0; i < numButtons; ++i)
        buttons[i].setBounds (layout.buttons[i]);
    meterUnit.setBounds (layout.meter);
}

void MasterControlsPanel::paint (juce::Graphics& g)
{
    // Only the knob area gets a darker fill over the strip's background.
    g.fillAll ((*colourScheme)[1]);
    g.setColour (darkenedBy ((*colourScheme)[2], 0.8333333f));
    g.fillRect (layout.knobArea);
}

} // namespace mbfx::gui
