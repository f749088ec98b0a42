/*
 * Declares one band engine. It keeps pointers to its five unit records and to its main engine, and
 * exposes a mute flag, the order of its units and an order-changed flag as atomics that another
 * thread can set.
 */
#pragma once

#include "VoAudioProcBase.h"
#include "ModAssignBlock.h"

class ZuZUROZE2_MainEngine;

// One band: band controls around its effect units.
class ZuZUROZE2_BandEngine : public VoAudioProcBase
{
public:
    static constexpr int numUnits = 5;

    ZuZUROZE2_BandEngine (int bandIndex, ModAssignBlock* const records[numUnits], ZuZUROZE2_MainEngine* mainEngine);

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void process (juce::dsp::AudioBlock<float>& block);
    void reset() override {}
    void parameterChanged (const juce::String& parameterID, float value) override;

    void setOrder (const int order[numUnits]);

    const int band;
    std::atomic<bool> muteFlag { false };
    std::atomic<int> effectOrder[numUnits];
    std::atomic<bool> orderChanged { false };

private:
    ModAssignBlock* assignRecords[numUnits];
    ZuZUROZE2_MainEngine* engine;
};
