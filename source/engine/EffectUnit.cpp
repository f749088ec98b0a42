#include "engine/EffectUnit.h"
#include "fxnodes/EffectNodeFactory.h"
#include "fxnodes/PassThroughNode.h"
#include "dsp/ParameterIds.h"
#include "engine/AudioThreadTimers.h"

namespace mbfx::engine
{

namespace
{
    using Ids = dsp::ParameterIds;
    using Control = Ids::UnitControl;

    int typeFromValue (float value)
    {
        return std::isfinite (value) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, value) : 0;
    }
}

EffectUnit::EffectUnit (int bandIndex, int unitIndex, mod::ModAssignments* assignments, const dsp::TransportState* hostTransport)
    : band (bandIndex), unit (unitIndex), record (assignments), transport (hostTransport)
{
    idPrefix = Ids::unitPrefix (band, unit);
    for (int c = 0; c < Ids::numUnitControls; ++c)
        idMap.set (Ids::unitControl (band, unit, (Control) c), c);

    node = std::make_unique<nodes::PassThroughNode>();
    primeTimersForAudioThread (*this, { rebuildTimerId });
}

EffectUnit::~EffectUnit()
{
    stopTimer (rebuildTimerId);
    stopTimer (readyTimerId);
    // Waits for a timer callback that may be building a node right now.
    const juce::ScopedLock sl (nodeLock);
    node.reset();
}

//==============================================================================
void EffectUnit::parameterChanged (const juce::String& parameterID, float value)
{
    if (! idMap.contains (parameterID))
        return;

    const auto control = (Control) idMap[parameterID];
    if (control <= Control::knob4)
        params.knob ((int) control - (int) Control::knob1).store (value);
    else if (control <= Control::button4)
        params.button ((int) control - (int) Control::button1).store (value);
    else if (control == Control::slider)
        mix.store (value);
    else if (control == Control::onOff)
        on.store (value > 0.0f);
    else if (control == Control::effectType)
        requestedType.store (typeFromValue (value));
}

//==============================================================================
void EffectUnit::createNode (int effectType)
{
    installNode (nodes::createEffectNode (nodes::effectTypeOf (effectType)), effectType);
}

void EffectUnit::installNode (std::unique_ptr<nodes::EffectNode> newNode, int effectType)
{
    if (newNode == nullptr)
        newNode = std::make_unique<nodes::PassThroughNode>();

    node = std::move (newNode);
    node->prepare (spec);

    const float tempo = pendingTempo.load();
    if (tempo > 0.0f)
        node->setLfoTempo (tempo);

    node->transport = transport;
    builtType.store (effectType);
    startTimer (readyTimerId, readyDelayMs);
}

void EffectUnit::timerCallback (int timerID)
{
    stopTimer (timerID);
    const juce::ScopedLock sl (nodeLock);

    if (timerID == rebuildTimerId)
    {
        // A prepare since the request has already built the node.
        if (rebuildRequested.exchange (false) && ! ready.load (std::memory_order_acquire))
            createNode (requestedType.load());
    }
    else if (timerID == readyTimerId)
    {
        if (ready.load (std::memory_order_acquire))
            return;

        // The type changed again while this node waited: build the newer one first.
        const int requested = requestedType.load();
        if (requested != builtType.load())
        {
            // This build also serves a rebuild the audio thread may have asked for meanwhile.
            stopTimer (rebuildTimerId);
            rebuildRequested.store (false);
            createNode (requested);
            return;
        }

        ready.store (true, std::memory_order_release);
        fadeInRequested.store (true);
    }
}

//==============================================================================
void EffectUnit::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    const juce::ScopedLock sl (nodeLock);

    // A prepare completes any type change in progress: its pending rebuild is dropped here and
    // the node of the requested type is built below.
    stopTimer (rebuildTimerId);
    stopTimer (readyTimerId);
    rebuildRequested.store (false);
    fadeInRequested.store (false);

    spec = newSpec;
    const int maxBlock = (int) juce::jmax ((juce::uint32) 1, newSpec.maximumBlockSize);
    dry.setSize (numDryChannels, maxBlock);
    dry.clear();
    lanes.setSize (numLaneChannels, maxBlock);
    lanes.clear();

    const double rate = newSpec.sampleRate;
    dryGain.reset (dsp::stepCount (rate, kMixRampSeconds));
    wetGain.reset (dsp::stepCount (rate, kMixRampSeconds));
    dryGain.setCurrentAndTargetValue (0.5f);
    wetGain.setCurrentAndTargetValue (0.5f);

    const bool isOn = on.load();
    onGain.reset (dsp::stepCount (rate, kOnOffRampSeconds));
    offGain.reset (dsp::stepCount (rate, kOnOffRampSeconds));
    onGain.setCurrentAndTargetValue (isOn ? 1.0f : 0.0f);
    offGain.setCurrentAndTargetValue (isOn ? 0.0f : 1.0f);

    fadeGain.reset (dsp::stepCount (rate, kTypeFadeSeconds));
    fadeGain.setCurrentAndTargetValue (1.0f);

    createNode (requestedType.load());
    needsReset = true;
}

void EffectUnit::reset()
{
    // While a type change has taken the node away, the node being built is fresh anyway.
    if (node != nullptr && ready.load (std::memory_order_acquire))
        node->reset();
}

//==============================================================================
void EffectUnit::applyModulation (int numSamples)
{
    for (int k = 0; k < numLanes; ++k)
    {
        bool slotOn[2] = { false, false };
        if (record != nullptr)
            for (int j = 0; j < 2; ++j)
                slotOn[j] = record->enabled[2 * k + j].load();

        laneActive[k] = slotOn[0] || slotOn[1];
        if (! laneActive[k])
            continue;

        float* lane = lanes.getWritePointer (k);
        juce::FloatVectorOperations::clear (lane, numSamples);

        for (int j = 0; j < 2; ++j)
        {
            if (! slotOn[j])
                continue;

            // Only LFO 1 and envelope follower 1 are rendered.
            const int source = record->source[2 * k + j].load();
            if ((source != 1 && source != 5)
                || (int) modulationSource.getNumChannels() < source
                || (int) modulationSource.getNumSamples() < numSamples)
                continue;

            juce::FloatVectorOperations::addWithMultiply (lane, modulationSource.getChannelPointer ((size_t) (source - 1)),
                                                          record->depth[2 * k + j].load(), numSamples);
        }

        juce::FloatVectorOperations::clip (lane, lane, -1.0f, 1.0f, numSamples);
    }
}

void EffectUnit::updateMix (int numSamples)
{
    float d = mix.load();
    if (laneActive[4])
        d = juce::jlimit (kModulatedMixMin, kModulatedMixMax,
                          d + juce::FloatVectorOperations::findMaximum (lanes.getReadPointer (4), numSamples));

    dryGain.setTargetValue (std::pow (1.0f - d, kMixExponent));
    wetGain.setTargetValue (std::pow (d, kMixExponent));
}

void EffectUnit::runNode (juce::dsp::AudioBlock<float>& block, int numSamples)
{
    juce::dsp::ProcessContextReplacing<float> nodeContext (block);
    juce::dsp::AudioBlock<float> laneBlock (lanes);
    node->process (nodeContext, laneBlock.getSubBlock (0, (size_t) numSamples), params, laneActive, numSamples);
}

void EffectUnit::mixDryWet (juce::dsp::AudioBlock<float>& block, int numSamples)
{
    const int channels = (int) block.getNumChannels();

    if (wetGain.isSmoothing() || dryGain.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float w = wetGain.getNextValue();
            const float d = dryGain.getNextValue();
            for (int ch = 0; ch < channels; ++ch)
            {
                float* out = block.getChannelPointer ((size_t) ch);
                float* dryA = dry.getWritePointer (ch);
                out[i] *= w;
                dryA[i] *= d;
                out[i] += dryA[i];
            }
        }
        return;
    }

    const float w = wetGain.getTargetValue();
    const float d = dryGain.getTargetValue();
    for (int ch = 0; ch < channels; ++ch)
    {
        float* out = block.getChannelPointer ((size_t) ch);
        float* dryA = dry.getWritePointer (ch);
        juce::FloatVectorOperations::multiply (out, w, numSamples);
        juce::FloatVectorOperations::multiply (dryA, d, numSamples);
        juce::FloatVectorOperations::add (out, dryA, numSamples);
    }
}

void EffectUnit::crossfadeOnOff (juce::dsp::AudioBlock<float>& block, int numSamples)
{
    const int channels = (int) block.getNumChannels();
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = onGain.getNextValue();
        const float h = offGain.getNextValue();
        for (int ch = 0; ch < channels; ++ch)
        {
            float* out = block.getChannelPointer ((size_t) ch);
            float* dryB = dry.getWritePointer (2 + ch);
            out[i] *= g;
            dryB[i] *= h;
            out[i] += dryB[i];
        }
    }
}

void EffectUnit::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = stereoPart (context);
    const int numSamples = (int) block.getNumSamples();
    const int channels = (int) block.getNumChannels();
    if (numSamples <= 0)
        return;

    // Requests from other threads become ramp targets here; only this thread moves the ramps.
    if (fadeInRequested.exchange (false))
        fadeGain.setTargetValue (1.0f);

    const bool isOn = on.load();
    onGain.setTargetValue (isOn ? 1.0f : 0.0f);
    offGain.setTargetValue (isOn ? 0.0f : 1.0f);

    bool nodeOwned = ready.load (std::memory_order_acquire);

    if (needsReset && nodeOwned)
    {
        node->reset();
        needsReset = false;
    }

    dsp::applyRamp (block, fadeGain);

    for (int ch = 0; ch < channels; ++ch)
    {
        dry.copyFrom (ch, 0, block.getChannelPointer ((size_t) ch), numSamples);
        dry.copyFrom (2 + ch, 0, block.getChannelPointer ((size_t) ch), numSamples);
    }

    const int requested = requestedType.load();
    if (requested != builtType.load())
    {
        if (fadeGain.getTargetValue() > kFadeRestartThreshold)
            fadeGain.setTargetValue (0.0f);

        fadeGain.getNextValue();

        // Once silent, hand the node over to the message thread, exactly once per change, so
        // the 5 ms rebuild timer runs out whatever the block size.
        if (nodeOwned && fadeGain.getCurrentValue() == 0.0f)
        {
            ready.store (false, std::memory_order_release);
            nodeOwned = false;
            rebuildRequested.store (true);
            startTimer (rebuildTimerId, rebuildDelayMs);
        }
    }
    else if (nodeOwned && fadeGain.getTargetValue() == 0.0f)
    {
        // The type went back to the built one before the fade-out ended: fade back in.
        fadeGain.setTargetValue (1.0f);
    }

    if (! nodeOwned)
        return;

    if (isOn)
    {
        if (tempoPending.exchange (false))
            node->setLfoTempo (pendingTempo.load());

        applyModulation (numSamples);
        updateMix (numSamples);
        runNode (block, numSamples);
        mixDryWet (block, numSamples);

        if (requested == nodes::numberOf (nodes::EffectType::passThrough))
            block.multiplyBy (kPassThroughGain);

        if (onGain.isSmoothing())
            crossfadeOnOff (block, numSamples);
    }
    else if (! onGain.isSmoothing())
    {
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::copy (block.getChannelPointer ((size_t) ch), dry.getReadPointer (ch), numSamples);
    }
    else
    {
        // Switching off: the node keeps running with the last lanes until the crossfade ends.
        runNode (block, numSamples);
        mixDryWet (block, numSamples);
        crossfadeOnOff (block, numSamples);

        if (requested == nodes::numberOf (nodes::EffectType::passThrough))
            block.multiplyBy (kPassThroughGain);
    }
}

} // namespace mbfx::engine
