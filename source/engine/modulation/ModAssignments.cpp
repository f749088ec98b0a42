#include "engine/modulation/ModAssignments.h"
#include "core/ParameterIds.h"
#include "dsp/Mappings.h"
#include <cstring>

namespace mbfx::engine::mod
{

ModAssignments::ModAssignments()
{
    for (int i = 0; i < numSlots; ++i)
    {
        depth[i] = 0.0f;
        source[i] = 0;
        enabled[i] = false;
    }
}

void ModAssignments::buildParameterIds (int band, int unit)
{
    ids.clear();
    for (int i = 0; i < core::ParameterIds::numModAssignments; ++i)
        ids.add (core::ParameterIds::modAssignment (band, unit, i));
}

float ModAssignments::shapeDepth (float plainValue)
{
    const float d = (plainValue - 0.5f) * 2.0f;
    const float m = std::pow (std::abs (d), depthExponent);
    return d >= 0.0f ? m : -m;
}

bool ModAssignments::parameterChanged (const juce::String& parameterID, float value)
{
    return assignmentChanged (ids.indexOf (parameterID), value);
}

bool ModAssignments::assignmentChanged (int i, float value)
{
    if (! juce::isPositiveAndBelow (i, 2 * numSlots))
        return false;

    if (i < numSlots)
        depth[i].exchange (shapeDepth (value));
    else
        source[i - numSlots].exchange (dsp::choiceIndex (value));

    // Depth and source of a slot may change at the same moment on two threads. Each writer
    // sets the switch again until the pair it read still stands afterwards, so the last switch
    // written always matches the final depth and source.
    const int s = i % numSlots;
    for (;;)
    {
        const float d = depth[s].load();
        const int src = source[s].load();
        enabled[s].exchange (d == 0.0f ? false : src > 0);

        const float dNow = depth[s].load();
        if (std::memcmp (&dNow, &d, sizeof (float)) == 0 && source[s].load() == src)
            break;
    }
    changes.bump();
    return true;
}

} // namespace mbfx::engine::mod
