#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <limits>
#include <memory>

#include "engine/StereoProcessor.h"
#include "dsp/Ramps.h"
#include "engine/modulation/ModAssignments.h"
#include "engine/modulation/ModSourceBuffer.h"
#include "fxnodes/EffectNode.h"
#include "fxnodes/EffectTypeTable.h"
#include "core/TransportState.h"
#include "engine/NodeHandOff.h"
#include "engine/ParameterAddress.h"
#include "core/TimerStartRequest.h"

namespace mbfx::engine
{

// One effect unit of a band: owns the unit's effect node, feeds it the unit's controls and
// modulation lanes, mixes its wet output with the dry signal, crossfades on/off and replaces
// the node when the effect type changes, with the unit faded out meanwhile. The node passes
// between the audio thread and the builder side (prepare, timer 0 rebuilds, timer 1 hands the
// node back) through a NodeHandOff. The audio thread starts no timer: it asks for the rebuild,
// and startRequestedRebuild, called by the owner's service timer on the message thread, starts
// timer 0.
class EffectUnit : public StereoProcessor,
                   public juce::MultiTimer
{
public:
    static constexpr int numLanes = 5;
    static constexpr int numLaneChannels = 6;
    static constexpr int numDryChannels = 4;
    static constexpr int rebuildTimerId = 0;
    static constexpr int readyTimerId = 1;
    static constexpr int rebuildDelayMs = 5;
    static constexpr int readyDelayMs = 130;

    static constexpr double kMixRampSeconds = 0.08; // 3528 steps at 44.1 kHz
    static constexpr double kOnOffRampSeconds = 0.001;
    static constexpr float kTypeFadeSeconds = 0.13f; // single precision: 5732 steps at 44.1 kHz
    static constexpr float kFadeRestartThreshold = 0.1f;
    static constexpr float kPassThroughGain = 0.82f; // effect type 0
    static constexpr float kMixExponent = 0.7f;
    static constexpr float kModulatedMixMin = 1.0e-5f;
    static constexpr float kModulatedMixMax = 0.999999f;

    EffectUnit (int bandIndex, int unitIndex, mod::ModAssignments* assignments, const core::TransportState* transport);
    ~EffectUnit() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    // Any thread; stores atomics only. IDs that are not the unit's own are ignored.
    void parameterChanged (const juce::String& parameterID, float value);
    void parameterChanged (const ParameterAddress& address, float value);

    // Builds the node of an effect type (host thread in prepare, message thread in timer 0).
    void createNode (int effectType);

    // Installs an already constructed node as the node of effectType: prepares it, hands it the
    // last tempo and the host transport record and starts the 130 ms timer that ends the change.
    // Same threading as createNode.
    void installNode (std::unique_ptr<nodes::EffectNode> newNode, int effectType);

    void timerCallback (int timerID) override;

    // Message thread: starts the 5 ms rebuild timer once the audio thread has handed the node
    // over for a type change.
    void startRequestedRebuild();

    // The pass-through node's mix: wet and dry are the same signal, so one sample takes both
    // gains and the pass-through gain at once.
    struct PassThroughMix
    {
        float wet = 0.0f, dry = 0.0f;

        // On one sample, or on lanes (V = dsp::lanes::Lanes<W>, the gains splat).
        template<class V>
        static V apply (V x, V wetGain, V dryGain, V passThroughGain) noexcept
        {
            return (x * wetGain + x * dryGain) * passThroughGain;
        }

        float operator() (float x) const noexcept { return apply (x, wet, dry, kPassThroughGain); }
    };

    // Audio thread: whether the next block would be the settled pass-through mix, nothing it
    // depends on having moved since the last block (process's own check, taking nothing); the
    // mix, with its standing gains, then. A caller that holds the unit's signal elsewhere may
    // apply that mix itself in place of process.
    bool restsSettled (PassThroughMix& mixAtRest) const noexcept
    {
        if (! settled || controlWatch.differs (controlChanges.get())
            || (record != nullptr && assignmentWatch.differs (record->changes.get()))
            || tempoPending.load() || handOff.hasFadeInRequest())
            return false;
        mixAtRest = { wetGain.getTargetValue(), dryGain.getTargetValue() };
        return true;
    }

    // Per-block steps of process (audio thread).
    void applyModulation (int numSamples);
    void updateMix (int numSamples);

    // Written by the main engine: the host tempo (audio thread) and the modulation source
    // channels, and the buffer that holds them, which renders late what it left unrendered
    // (prepare).
    std::atomic<float> pendingTempo { 0.0f };
    std::atomic<bool> tempoPending { false };
    juce::dsp::AudioBlock<float> modulationSource;
    mod::ModSourceBuffer* sourceBuffer = nullptr;

    //==============================================================================
    // Read-only views for the band engine, the editor side and tests.
    int getBandIndex() const noexcept { return band; }
    int getUnitIndex() const noexcept { return unit; }
    const juce::String& getIdPrefix() const noexcept { return idPrefix; }
    int getRequestedType() const noexcept { return requestedType.load(); }
    int getBuiltType() const noexcept { return builtType.load(); }
    bool isReady() const noexcept { return handOff.isReady(); }
    bool isOn() const noexcept { return on.load(); }
    float getMix() const noexcept { return mix.load(); }
    const nodes::FxNodeParams& getParams() const noexcept { return params; }
    const bool* getLaneActiveFlags() const noexcept { return laneActive; }
    const juce::AudioBuffer<float>& getLanes() const noexcept { return lanes; }
    const juce::dsp::ProcessSpec& getSpec() const noexcept { return spec; }
    float getFadeGain() const noexcept { return fadeGain.getCurrentValue(); }
    float getDryGainTarget() const noexcept { return dryGain.getTargetValue(); }
    float getWetGainTarget() const noexcept { return wetGain.getTargetValue(); }

    // The current node. Only meaningful to the audio thread while isReady(), or to any thread
    // while no block runs and no type change is pending (e.g. in tests).
    nodes::EffectNode* getNode() const noexcept { return handOff.get(); }

private:
    // Dry copy A, blended in by the mix, and dry copy B, by the on/off crossfade.
    static constexpr int mixDryChannel = 0, onOffDryChannel = 2;

    // The steps of process. takeRampRequests returns the on switch it has read.
    bool takeRampRequests();
    void copyDry (juce::dsp::AudioBlock<float>& block, int numSamples, bool forOnOff);

    // Fades the input out while the requested type differs from the node's and, once silent,
    // hands the node to the builder. Returns whether this thread still owns the node.
    bool followTypeChange (int requested, bool nodeOwned);

    // The node's controls for this block: tempo, modulation lanes and mix targets.
    void updateWetControls (int numSamples);

    // The node's output mixed with dry copy A.
    void runWetPath (juce::dsp::AudioBlock<float>& block, int numSamples);

    // block x signalGain + dry copy x copyGain: per sample while a ramp moves, else by the targets.
    void blendWithDry (juce::dsp::AudioBlock<float>& block, int dryChannel, dsp::Ramp& signalGain,
                       dsp::Ramp& copyGain, int numSamples);

    // The pass-through node's block at rest: wet and dry are the same signal, so the mix and the
    // pass-through gain take one pass and no dry copy.
    void mixPassThrough (juce::dsp::AudioBlock<float>& block, int numSamples);
    // The same with both gains standing.
    static void mixPassThroughAtRest (juce::dsp::AudioBlock<float>& block, int numSamples, PassThroughMix mixAtRest);

    const int band;
    const int unit;
    juce::String idPrefix;
    juce::dsp::ProcessSpec spec { 1000.0, 10, 1 };

    NodeHandOff handOff;
    core::TimerStartRequest rebuildTimerRequest;
    std::atomic<int> requestedType { 0 };
    std::atomic<int> builtType { 0 };
    std::atomic<bool> on { true };
    std::atomic<float> mix { 0.5f };
    bool needsReset = false;
    float mixedFor = std::numeric_limits<float>::quiet_NaN(); // the mix the two gain targets belong to

    nodes::FxNodeParams params;
    juce::AudioBuffer<float> dry; // dry copies A and B, two channels each
    juce::AudioBuffer<float> lanes;
    bool laneActive[numLanes] { false, false, false, false, false };
    mod::ModAssignments* record;
    ChangeWatch assignmentWatch;
    bool anyEnabled = false; // some slot of the record enabled, as of its last change
    // Bumped by parameterChanged for the unit's own controls.
    ChangeCounter controlChanges;
    ChangeWatch controlWatch;
    // The last block was a pass-through unit's mix with every ramp standing: while nothing
    // changes, the next block is that same mix again.
    bool settled = false;

    dsp::Ramp dryGain { 0.5f }, wetGain { 0.5f };
    dsp::Ramp onGain { 1.0f }, offGain { 0.0f };
    dsp::Ramp fadeGain { 1.0f };

    const core::TransportState* transport;
    juce::SharedResourcePointer<nodes::EffectTypeTable> typeTable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectUnit)
};

} // namespace mbfx::engine
