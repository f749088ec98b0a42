#include "engine/modulation/ModAssignments.h"
#include "dsp/Mappings.h"
#include <cstring>

namespace mbfx::engine::mod
{

namespace
{
    const char* const slotSuffixes[] = {
        "moddep11", "moddep12", "moddep21", "moddep22", "moddep31", "moddep32", "moddep41", "moddep42", "moddep51", "moddep52",
        "modsrc11", "modsrc12", "modsrc21", "modsrc22", "modsrc31", "modsrc32", "modsrc41", "modsrc42", "modsrc51", "modsrc52"
    };
}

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
    const auto prefix = band == 3 ? juce::String ("master_fx_") : bandPrefixes[band] + unitPrefixes[unit];
    for (auto* suffix : slotSuffixes)
        ids.add (prefix + suffix);
}

float ModAssignments::shapeDepth (float plainValue)
{
    const float d = (plainValue - 0.5f) * 2.0f;
    const float m = std::pow (std::abs (d), depthExponent);
    return d >= 0.0f ? m : -m;
}

bool ModAssignments::parameterChanged (const juce::String& parameterID, float value)
{
    const int i = ids.indexOf (parameterID);
    if (i < 0)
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
    return true;
}

} // namespace mbfx::engine::mod
