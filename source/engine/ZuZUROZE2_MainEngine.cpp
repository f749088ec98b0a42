/*
 * Creates the three band engines, each with its own five records, forwards the spec to them and
 * derives the limiter look-ahead from it.
 */
#include "ZuZUROZE2_MainEngine.h"

ZuZUROZE2_MainEngine::ZuZUROZE2_MainEngine (VoMeter* meterLowLeft, VoMeter* meterLowRight,
                                            VoMeter* meterMidLeft, VoMeter* meterMidRight,
                                            VoMeter* meterHighLeft, VoMeter* meterHighRight,
                                            WaveformViewComponent* view,
                                            ModAssignBlock* const records[numBandUnits])
    : bandMeters { meterLowLeft, meterLowRight, meterMidLeft, meterMidRight, meterHighLeft, meterHighRight },
      signalView (view)
{
    // Band b gets records 5b to 5b+4: band 0 gets the first five and band 2 gets records 10 to 14,
    // which covers all numBandUnits.
    for (int b = 0; b < numBands; ++b)
        bandEngines.add (new ZuZUROZE2_BandEngine (b, records + 5 * b, this));
}

ZuZUROZE2_MainEngine::~ZuZUROZE2_MainEngine()
{
    for (int i = 0; i < 4; ++i)
        stopTimer (i);
}

void ZuZUROZE2_MainEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    for (auto* b : bandEngines)
        b->prepare (newSpec);
    // One millisecond, truncated: 44100 Hz gives 44 samples and 48000 Hz gives 48.
    lookAheadSamples = (int) (newSpec.sampleRate * 0.001);
    reset();
}

void ZuZUROZE2_MainEngine::process (juce::dsp::AudioBlock<float>&, juce::dsp::AudioBlock<float>&) {}

void ZuZUROZE2_MainEngine::reset() {}

void ZuZUROZE2_MainEngine::parameterChanged (const juce::String& parameterID, float value)
{
    if (parameterID == "master_bandctrl_lim")
    {
        limiterOn = value > 0.0f;
        latencyChanged = true;
    }
}

void ZuZUROZE2_MainEngine::timerCallback (int timerID)
{
    // Stopping the timer that fired makes each timer run its callback once per start.
    stopTimer (timerID);
}
