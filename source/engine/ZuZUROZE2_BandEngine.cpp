/*
 * Builds a band from its five unit records with the units in identity order, and lets another
 * thread swap in a new order through atomics.
 */
#include "ZuZUROZE2_BandEngine.h"

ZuZUROZE2_BandEngine::ZuZUROZE2_BandEngine (int bandIndex, ModAssignBlock* const records[numUnits], ZuZUROZE2_MainEngine* mainEngine)
    : band (bandIndex), engine (mainEngine)
{
    for (int u = 0; u < numUnits; ++u)
    {
        assignRecords[u] = records[u];
        effectOrder[u] = u;
    }
}

void ZuZUROZE2_BandEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
}

void ZuZUROZE2_BandEngine::process (juce::dsp::AudioBlock<float>&) {}

void ZuZUROZE2_BandEngine::parameterChanged (const juce::String&, float) {}

void ZuZUROZE2_BandEngine::setOrder (const int order[numUnits])
{
    for (int u = 0; u < numUnits; ++u)
        effectOrder[u].exchange (order[u]);
    // Raised only after all five slots are stored, so a reader that sees the flag also sees the
    // new order.
    orderChanged.exchange (true);
}
