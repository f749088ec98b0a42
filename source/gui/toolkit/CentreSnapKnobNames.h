#pragma once

#include <juce_core/juce_core.h>

namespace mbfx::gui
{
// Names of the bipolar knobs, whose value 0.5 is neutral. Compared exactly: "Attack " and
// "Sustain " end in a blank, as the effect-type table names those knobs. One instance per
// process, held through juce::SharedResourcePointer<CentreSnapKnobNames>.
class CentreSnapKnobNames
{
public:
    CentreSnapKnobNames();

    bool contains (const juce::String& knobName) const { return names.contains (knobName, false); }

    const juce::StringArray names;

private:
    JUCE_DECLARE_NON_COPYABLE (CentreSnapKnobNames)
};
}
