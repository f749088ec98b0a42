/*
 * Declares the main engine, which owns the band engines and keeps raw pointers to six meters and a
 * waveform view. It publishes the limiter state, a latency-changed flag and the play position
 * through atomics for other threads to read.
 */
#pragma once

#include "VoAudioProcBase.h"
#include "ModAssignBlock.h"
#include "ZuZUROZE2_BandEngine.h"

class VoMeter;
class WaveformViewComponent;

// The signal core: transport, modulation, crossover, band engines, master section, meters.
class ZuZUROZE2_MainEngine : public VoAudioProcBase,
                             public juce::MultiTimer
{
public:
    static constexpr int numBands = 3;
    // Three bands of five units each; the constructor's records array must hold this many entries.
    static constexpr int numBandUnits = 15;

    ZuZUROZE2_MainEngine (VoMeter* meterLowLeft, VoMeter* meterLowRight,
                          VoMeter* meterMidLeft, VoMeter* meterMidRight,
                          VoMeter* meterHighLeft, VoMeter* meterHighRight,
                          WaveformViewComponent* view,
                          ModAssignBlock* const records[numBandUnits]);
    ~ZuZUROZE2_MainEngine() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void process (juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sideChain);
    void reset() override;
    void parameterChanged (const juce::String& parameterID, float value) override;
    void timerCallback (int timerID) override;

    int getNumBandEngines() const { return bandEngines.size(); }
    // An out-of-range index gives nullptr, because OwnedArray's operator[] checks bounds.
    ZuZUROZE2_BandEngine* getBandEngine (int b) { return bandEngines[b]; }

    // Look-ahead of the master limiter, in samples (reported as latency while it is on).
    int getLookAheadSamples() const { return lookAheadSamples; }
    bool isLimiterOn() const { return limiterOn.load(); }

    // Starts raised, so a latency change is pending before any limiter message; parameterChanged
    // raises it again each time the limiter control arrives.
    std::atomic<bool> latencyChanged { true };
    std::atomic<float> playPosition { 0.0f };

private:
    juce::OwnedArray<ZuZUROZE2_BandEngine> bandEngines;
    VoMeter* bandMeters[6];
    WaveformViewComponent* signalView;
    std::atomic<bool> limiterOn { false };
    int lookAheadSamples = 0;
};
