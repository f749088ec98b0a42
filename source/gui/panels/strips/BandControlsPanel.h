#pragma once

#include "gui/panels/strips/ControlStripParts.h"
#include "gui/toolkit/ButtonLooks.h"
#include "gui/toolkit/IconButtonLooks.h"
#include "gui/toolkit/KnobLooks.h"
#include "gui/toolkit/LabelLooks.h"
#include "gui/toolkit/StereoLevelMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace mbfx::gui
{
// The control strip at the top of a band panel: the band's title, the Input, Width, Pan and
// Output knobs, the mute, solo and bypass buttons, the lock button and the band's level
// meters, bound to the band's "bandctrl" parameters. The band's limiter parameter has no
// control here. Message thread only.
class BandControlsPanel : public PanelBase
{
public:
    enum KnobIndex
    {
        inputKnob,
        widthKnob,
        panKnob,
        outputKnob,
        numKnobs
    };
    enum ButtonIndex
    {
        muteButton,
        soloButton,
        bypassButton,
        numButtons
    };

    BandControlsPanel (int band, LevelMeter& meterLeft, LevelMeter& meterRight, bool locked);
    ~BandControlsPanel() override;

    // Binds the knobs and buttons to the band's parameters; an ID the tree lacks stays unbound.
    void attachToParameters (juce::AudioProcessorValueTreeState& tree);

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The rectangles of the last layout.
    struct Layout : controlstrip::Frame
    {
        juce::Rectangle<int> knobs[numKnobs];
        juce::Rectangle<int> buttonSlots[4]; // slot 0 stays empty
    };
    const Layout& getLayout() const { return layout; }

    juce::Slider& getKnob (int i) { return knobs[i]; }
    juce::TextButton& getButton (int i) { return buttons[i]; }
    juce::TextButton& getLockButton() { return lockButton; }
    juce::Label& getTitleLabel() { return titleLabel; }
    StereoLevelMeter& getMeterUnit() { return meterUnit; }

private:
    void setupKnob (int i, const juce::String& name, const juce::String& tooltip);
    void setupButton (int i, const juce::String& text, juce::Colour onColour, const juce::String& tooltip);
    void lockClicked();

    // Looks first: they outlive every control that uses them.
    juce::SharedResourcePointer<BandKnobLook> knobLook;
    juce::SharedResourcePointer<SectionLabelLook> sectionLabelLook;
    juce::SharedResourcePointer<BandButtonLook> buttonLook;
    juce::SharedResourcePointer<LockButtonLook> lockLook;

    const int bandIndex;
    Layout layout;

    PanelBase::CentreSnapSlider knobs[numKnobs];
    juce::Label titleLabel;
    juce::TextButton buttons[numButtons];
    juce::TextButton lockButton;
    LevelMeter& leftMeter;
    LevelMeter& rightMeter;
    StereoLevelMeter meterUnit;

    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandControlsPanel)
};
}
