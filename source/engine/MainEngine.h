#pragma once

#include "engine/EngineProcessor.h"
#include "engine/ChangeCounter.h"
#include "dsp/Ramps.h"
#include "dsp/CachedMapping.h"
#include "engine/modulation/ModAssignments.h"
#include "engine/modulation/ModSourceBuffer.h"
#include "core/SampleSink.h"
#include "core/TransportState.h"
#include "core/ServiceWake.h"
#include "engine/ThreeBandCrossover.h"
#include "engine/BandEngine.h"
#include "engine/modulation/LfoEngine.h"
#include "engine/modulation/EnvelopeFollower.h"
#include "engine/modulation/MacroEngine.h"
#include "engine/LookAheadLimiter.h"
#include "engine/MeterCapture.h"
#include "engine/ThreeBandEqualiser.h"
#include "engine/ParameterAddress.h"
#include "core/ParameterIds.h"

namespace mbfx::engine
{

// The signal core: transport, modulation, signal view feed, input gain, crossover, three band
// engines, band sum, master pan and gain, limiter and the band meter capture. Timer 0 runs every
// millisecond on the message thread while blocks come: it pushes the band meters and starts the
// rebuild timers the units' audio thread has asked for, so that the audio thread itself never
// starts a timer. A second after the last block it sleeps, and the next block wakes it
// (core::ServiceWake).
class MainEngine : public EngineProcessor,
                   public juce::MultiTimer,
                   private mod::ModSourceBuffer::LateRenderer
{
public:
    static constexpr int numBands = 3;
    static constexpr int numBandUnits = 15;
    static constexpr int meterTimerId = 0;
    static constexpr int numDisplayChannels = 6; // selections 0..5 show a modulation channel
    static constexpr double kGainRampSeconds = 0.0015;
    static constexpr int numLfos = 4;
    static constexpr int numEnvelopeFollowers = 2;
    static constexpr int numMacros = 4;
    // Master limiter: attack and look-ahead 1 ms, release 10 ms, threshold -0.1 dB.
    static constexpr float kLimiterAttackSeconds = 0.001f;
    static constexpr float kLimiterReleaseSeconds = 0.01f;
    static constexpr float kLimiterThresholdDb = -0.1f;
    static constexpr float kDefaultLowMidHz = 255.0f;
    static constexpr float kDefaultMidHighHz = 4427.0f;
    static constexpr float kDefaultTempo = 120.0f;

    MainEngine (core::SampleSink* meterLowLeft, core::SampleSink* meterLowRight,
                core::SampleSink* meterMidLeft, core::SampleSink* meterMidRight,
                core::SampleSink* meterHighLeft, core::SampleSink* meterHighRight,
                core::SampleSink* view,
                mod::ModAssignments* const records[numBandUnits]);
    ~MainEngine() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void process (juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sideChain);
    void reset() override;
    // Any thread; stores atomics only. IDs the engine does not act on change nothing.
    void parameterChanged (const juce::String& parameterID, float value) override;
    void parameterChanged (const ParameterAddress& address, float value);
    void timerCallback (int timerID) override;
    // Whether timer 0 sleeps until the next block.
    bool isServiceAsleep() const noexcept { return serviceWake.isAsleep(); }

    // "xover_lowmid" and "xover_midhigh": logarithmic maps onto 50..1300 Hz and 1400..14000 Hz.
    static float lowMidCutoffFromPlain (float value);
    static float midHighCutoffFromPlain (float value);

    int getNumBandEngines() const { return bandEngines.size(); }
    BandEngine* getBandEngine (int b) { return bandEngines[b]; }
    const ThreeBandCrossover& getCrossover() const { return crossover; }
    mod::ModSourceBuffer& getModSourceBuffer() { return modBuffer; }
    double getTempo() const { return tempo; }
    const juce::dsp::ProcessSpec& getSpec() const { return spec; }

    // Look-ahead of the master limiter, in samples (reported as latency while it is on).
    int getLookAheadSamples() const { return limiter.getLookAhead(); }
    bool isLimiterOn() const { return limiterOn.load(); }

    mod::LfoParams& getLfoParams (int i) { return lfoParams[i]; }
    mod::EnvelopeFollowerParams& getEnvParams (int j) { return envParams[j]; }
    mod::LfoEngine* getLfoEngine (int i) { return lfoEngines[i]; }
    mod::EnvelopeFollower* getEnvEngine (int j) { return envEngines[j]; }
    const LookAheadLimiter& getLimiter() const { return limiter; }

    std::atomic<bool> latencyChanged { true };

    // The host position, read by effect nodes.
    core::TransportState transport;

private:
    void masterControlChanged (core::ParameterIds::BandControl control, float value);
    void updateMasterGains();
    void readTransport (bool& isPlaying);
    void feedSignalView (int numSamples, int selection, bool viewCapturing);
    // Whether an enabled assignment slot of any unit reads modulation source `source` (1..10).
    bool unitsReadSource (int source) const noexcept;
    void captureMeters (int numChannels, int numSamples);
    // LFO 1 for a reader that turned up after the block began (audio thread).
    void renderLate (int channel) noexcept override;
    // Timer 0's work: the band meters' push and the rebuild starts asked for.
    void runService();

    juce::OwnedArray<BandEngine> bandEngines;
    EffectUnit* allUnits[numBandUnits] {}; // unit u of band b at 5 b + u
    mod::ModAssignments* unitRecords[numBandUnits] {};
    // Every record's counter is chained to this one: it moves whenever any record changes.
    ChangeCounter assignmentChanges;
    ChangeWatch assignmentWatch;
    bool lfoReadByUnits = false; // unitsReadSource for LFO 1 as of the last assignment change
    // The inputs of this block's LFO 1 pass, while it waits for a late reader or the block's end.
    struct DeferredLfoBlock
    {
        float position = 0.0f;
        bool isPlaying = false;
        int numSamples = 0;
    } deferredLfo;
    ThreeBandCrossover crossover;
    std::atomic<float> lowMidCutoff { kDefaultLowMidHz };
    std::atomic<float> midHighCutoff { kDefaultMidHighHz };
    juce::AudioBuffer<float> bandBuffers[numBands];
    float* bandChannels[numBands][2] {}; // bandBuffers' channels, taken in prepare
    // Where resting bands go while their meters are being read: they are needed no more.
    juce::AudioBuffer<float> unmeteredBands;

    std::atomic<int> displaySelection { 0 };
    bool displayFed = false;
    bool transportStopped = false;

    MeterCapture bandMeters;
    core::SampleSink* signalView;

    mod::ModSourceBuffer modBuffer;

    // Modulation parameters as the audio thread reads them; only LFO 1 and follower 1 have
    // parameters, and nothing writes the macro values.
    mod::LfoParams lfoParams[numLfos];
    mod::EnvelopeFollowerParams envParams[numEnvelopeFollowers];
    struct MacroParams
    {
        float values[numMacros] {};
        juce::StringArray ids;
    } macroParams;

    LookAheadLimiter limiter;
    ThreeBandEqualiserParams equaliserParams;
    ThreeBandEqualiser equaliser { &equaliserParams }; // built, never prepared or run

    juce::OwnedArray<mod::LfoEngine> lfoEngines;
    juce::OwnedArray<mod::EnvelopeFollower> envEngines;
    std::unique_ptr<mod::MacroEngine> macroEngine;

    std::atomic<float> masterIn { 0.5f }, masterOut { 0.5f }, masterPan { 0.5f };
    ChangeCounter masterChanges;
    ChangeWatch masterWatch;
    dsp::Ramp inputGain { 1.0f }, outputGain { 1.0f }, panLeft { 1.0f }, panRight { 1.0f };
    dsp::CachedMapping inputGainOf, outputGainOf;

    std::atomic<bool> limiterOn { false };
    std::atomic<bool> limiterClearPending { false };

    // Brings timer 0 back for the first block after it has slept (message thread).
    core::ServiceWake serviceWake { [this] {
        serviceWake.markAwake();
        if (! isTimerRunning (meterTimerId))
            startTimer (meterTimerId, MeterCapture::pushIntervalMs);
        runService();
    } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainEngine)
};

} // namespace mbfx::engine
