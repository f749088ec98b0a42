#pragma once

#include "gui/toolkit/ButtonLooks.h"
#include "gui/toolkit/PanelBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace mbfx::gui
{
// The waveform chooser of an LFO panel: eight radio buttons ("Sin" .. "Rnd", radio group
// 1000) in two joined columns of four, driving one hidden slider ("Waveform") that carries
// the waveform number 0..7 and is bound to the LFO's "_wave" parameter. A click sets the
// slider; a slider change (from a click or from the parameter) selects the matching button
// on the next asynchronous update. Message thread only.
class LfoWaveformButton : public PanelBase
{
public:
    static constexpr int numWaveforms = 8;
    static constexpr int radioGroup = 1000;

    LfoWaveformButton();
    ~LfoWaveformButton() override;

    // Binds the hidden slider to parameterId (an ID the tree lacks stays unbound) and gives
    // the eight buttons that component ID.
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void handleAsyncUpdate() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::TextButton& getButton (int i) { return buttons[(size_t) i]; }
    juce::Slider& getValueSlider() { return valueSlider; }
    int getCurrentIndex() const { return currentIndex; }
    bool isAttached() const { return attachment != nullptr; }

private:
    juce::SharedResourcePointer<WaveformButtonLook> look;

    int currentIndex = 0;
    std::array<juce::TextButton, numWaveforms> buttons;
    juce::Slider valueSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoWaveformButton)
};
}
