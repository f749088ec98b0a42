#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>

#include "engine/ChangeCounter.h"

namespace mbfx::engine::mod
{

// The modulation assignments of one effect unit: five lanes of two slots, each slot a source
// number (1..10, 0 = none) and a signed depth.
struct ModAssignments
{
    static constexpr int numSlots = 10;
    static constexpr int numLanes = 5;
    static constexpr float depthExponent = 2.3f;

    ModAssignments();

    void buildParameterIds (int band, int unit);
    bool parameterChanged (const juce::String& parameterID, float value);
    // The same by the assignment's index in `ids` order (depths 0..9, sources 10..19); false
    // for any other index.
    bool assignmentChanged (int index, float value);

    // Slot i of lane k (1..5), slot j (1..2) is 2 (k - 1) + (j - 1).
    static constexpr int slotIndex (int lane, int slot) { return 2 * (lane - 1) + (slot - 1); }
    static float shapeDepth (float plainValue);

    std::atomic<float> depth[numSlots];
    std::atomic<int> source[numSlots];
    std::atomic<bool> enabled[numSlots];
    // Bumped after every change of a slot; whoever writes the slots directly bumps it too.
    ChangeCounter changes;
    juce::StringArray ids;
};

} // namespace mbfx::engine::mod
