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

// The master section's control strip, set up as the band strips are: the title "Master", the
// Input, Pan and Output knobs, the "LIM" and "BYP" buttons, the lock button (lock flag 3) and
// the output level meters, bound to the "master_bandctrl_" parameters. The master's mute
// parameter has no control. Message thread only.
class MasterControlsPanel : public PanelBase
{
public:
    enum KnobIndex
    {
        inputKnob,
        panKnob,
        outputKnob,
        numKnobs
    };
    enum ButtonIndex
    {
        limiterButton,
        bypassButton,
        numButtons
    };

    // The strip's number in the "lockStates" GUI state.
    static constexpr int lockStripIndex = 3;

    MasterControlsPanel (LevelMeter& outputLeft, LevelMeter& outputRight, bool locked);
    ~MasterControlsPanel() override;

    // Binds the knobs and buttons to the master parameters; an ID the tree lacks stays unbound.
    void attachToParameters (juce::AudioProcessorValueTreeState& tree);

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The rectangles of the last layout.
    struct Layout : controlstrip::Frame
    {
        juce::Rectangle<int> knobs[numKnobs];
        juce::Rectangle<int> buttons[numButtons];
    };
    const Layout& getLayout() const { return layout; }

    juce::Slider& getKnob (int i) { return knobs[i]; }
    juce::TextButton& getButton (int i) { return buttons[i]; }
    juce::TextButton& getLockButton() { return lockButton; }
    juce::Label& getTitleLabel() { return titleLabel; }
    StereoLevelMeter& getMeterUnit() { return meterUnit; }

private:
    void lockClicked();

    // Looks first: they outlive every control that uses them.
    juce::SharedResourcePointer<BandKnobLook> knobLook;
    juce::SharedResourcePointer<SectionLabelLook> sectionLabelLook;
    juce::SharedResourcePointer<BandButtonLook> buttonLook;
    juce::SharedResourcePointer<LockButtonLook> lockLook;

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterControlsPanel)
};

} // namespace mbfx::gui
