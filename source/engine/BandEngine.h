#pragma once

#include <juce_dsp/juce_dsp.h>
#include <atomic>

#include "engine/StereoProcessor.h"
#include "dsp/Ramps.h"
#include "dsp/CachedMapping.h"
#include "engine/modulation/ModAssignments.h"
#include "engine/EffectUnit.h"
#include "engine/ChangeCounter.h"

namespace mbfx::engine
{

// One band (low, mid or high), in place: input gain, effect unit 1, stereo width, pan, output
// gain, bypass and mute. Units 2 to 5 receive parameters, tempo, preparation and resets but
// do not process.
class BandEngine : public StereoProcessor
{
public:
    static constexpr int numUnits = 5;
    static constexpr double kGainRampSeconds = 0.0015;
    static constexpr double kWidthRampSeconds = 0.001;
    static constexpr double kMuteRampSeconds = 0.002;

    BandEngine (int bandIndex, mod::ModAssignments* const records[numUnits], const core::TransportState* transport);
    ~BandEngine() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    // Any thread: band controls are stored as atomics; every pair also goes to the five units.
    void parameterChanged (const juce::String& parameterID, float value);
    void parameterChanged (const ParameterAddress& address, float value);

    // Effect order, stored for the editor; processing does not read it.
    void setOrder (const int order[numUnits]);

    // Audio thread: whether the next block would be unit 1's settled pass-through mix alone (a
    // neutral band, no band control moved, not muted, the unit settled), and that mix then;
    // takes nothing, as process's own checks. The caller may then apply the mix in place of
    // process.
    bool restsSettled (EffectUnit::PassThroughMix& mixAtRest) const noexcept
    {
        return neutral && ! controlWatch.differs (controlChanges.get()) && ! isMuted()
               && units.getUnchecked (0)->restsSettled (mixAtRest);
    }

    int getNumUnits() const noexcept { return units.size(); }
    EffectUnit* getUnit (int u) const noexcept { return units[u]; }

    const int band;
    // The band's mute. The processor points the source at the band's mute parameter, which the
    // mute and solo rules set, so the band follows it from the block the change arrives with;
    // without a source (a band engine on its own) muteFlag decides.
    void setMuteSource (const std::atomic<float>* parameterValue) noexcept { muteSource.store (parameterValue); }
    bool isMuted() const noexcept
    {
        const auto* source = muteSource.load();
        return source != nullptr ? source->load() > 0.0f : muteFlag.load();
    }
    std::atomic<bool> muteFlag { false };
    std::atomic<const std::atomic<float>*> muteSource { nullptr };
    std::atomic<int> effectOrder[numUnits];
    std::atomic<bool> orderChanged { false };

private:
    void updateParameters();
    void applyWidth (juce::dsp::AudioBlock<float>& block, int numSamples);
    void setWidthGains (float w, bool jump);

    juce::dsp::ProcessSpec spec { 44100.0, 0, 2 };

    std::atomic<float> in { 0.5f }, out { 0.5f }, width { 0.5f }, pan { 0.5f };
    std::atomic<bool> bypass { false };
    // Bumped by parameterChanged: the band's controls are read again only after a change.
    ChangeCounter controlChanges;
    ChangeWatch controlWatch;
    // The last block left every band ramp standing on 1 with no width, bypass or mute: while no
    // control changes, the band is its unit alone.
    bool neutral = false;

    dsp::Ramp inputGain { 1.0f }, outputGain { 1.0f }, panLeft { 1.0f }, panRight { 1.0f };
    dsp::CachedMapping inputGainOf, outputGainOf;
    dsp::Ramp muteGain { 1.0f };
    dsp::Ramp sideGain { 0.5f }, midGain { 0.5f };
    float lastWidth = 1.0f;
    bool widthActive = false;

    juce::AudioBuffer<float> widthWork;
    juce::AudioBuffer<float> dryCopy;
    juce::OwnedArray<EffectUnit> units;
    const core::TransportState* transport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandEngine)
};

} // namespace mbfx::engine
