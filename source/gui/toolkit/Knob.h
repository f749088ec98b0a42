#pragma once

#include "gui/toolkit/CentreSnapKnobNames.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::gui
{
// The knob of the effect units, LFOs, envelope followers, macros and equaliser. Its
// component name picks its value text ("Rate", "Time", "Ping", "Pong", "Vowel"; any other
// name shows none) and whether it snaps to 0.5 (the bipolar names of CentreSnapKnobNames).
// Message thread only.
class Knob : public juce::Slider
{
public:
    Knob() = default;

    juce::String getTextFromValue (double value) override;
    double snapValue (double attemptedValue, DragMode) override;

    // Set from the owning panel's Sync button: rate and delay knobs then show note lengths.
    void setTempoSync (bool synced) { tempoSync = synced; }
    bool isTempoSync() const { return tempoSync; }

private:
    juce::SharedResourcePointer<CentreSnapKnobNames> centreSnapNames;
    bool tempoSync = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
}
