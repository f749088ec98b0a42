#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

namespace mbfx::shell
{

// The plug-in's 155 host parameters: IDs, display names, ranges, defaults and the meta rows.
// The row index is the host parameter index and the order of the values in the state XML.
struct ParameterTable
{
    static constexpr int numParameters = 155;
    static constexpr int rowsPerBand = 39;

    // Rows that the mute/solo rules and the state reader address directly.
    static constexpr int lowMuteRow = 1, lowSoloRow = 2;
    static constexpr int midMuteRow = 40, midSoloRow = 41;
    static constexpr int highMuteRow = 79, highSoloRow = 80;

    ParameterTable();

    // The table every instance reads: built once per process, never changed.
    static const ParameterTable& shared();

    juce::StringArray ids;
    juce::StringArray names;
    juce::Array<juce::NormalisableRange<float>> ranges;
    juce::Array<float> defaults;
    juce::Array<int> metaIndices;
    // The IDs as the state XML's attribute names, made once: making one looks it up in the
    // framework's shared string pool.
    juce::Array<juce::Identifier> attributeNames;

    bool isMeta (int index) const { return metaIndices.contains (index); }
    int indexOf (const juce::String& id) const { return ids.indexOf (id); }
};

} // namespace mbfx::shell
