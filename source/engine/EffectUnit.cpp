#include "engine/EffectUnit.h"
#include "fxnodes/EffectNodeFactory.h"
#include "fxnodes/PassThroughNode.h"
#include "engine/modulation/ModSourceBuffer.h"
#include "core/ParameterIds.h"
#include "dsp/Mappings.h"
#include "dsp/lanes/Lanes.h"

namespace mbfx::engine
{

namespace
{
    using Ids = core::ParameterIds;
    using Control = Ids::UnitControl;
}

EffectUnit::EffectUnit (int bandIndex, int unitIndex, mod::ModAssignments* assignments, const core::TransportState* hostTransport)
    : band (bandIndex), unit (unitIndex), record (assignments), transport (hostTransport)
{
    idPrefix = Ids::unitPrefix (band, unit);
    // Builds the ID table off the audio thread, where the first change could arrive.
    juce::ignoreUnused (ParameterAddress::of (idPrefix));

    handOff.replace (std::make_unique<nodes::PassThroughNode>());
}

EffectUnit::~EffectUnit()
{
    stopTimer (rebuildTimerId);
    stopTimer (readyTimerId);
    // Waits for a timer callback that may be building a node right now.
    const juce::ScopedLock sl (handOff.buildLock);
    handOff.replace (nullptr);
}

//==============================================================================
void EffectUnit::parameterChanged (const juce::String& parameterID, float value)
{
    parameterChanged (ParameterAddress::of (parameterID), value);
}

void EffectUnit::parameterChanged (const ParameterAddress& address, float value)
{
    // The master's unit IDs are the same for every unit number.
    const bool isBand = juce::isPositiveAndBelow (band, Ids::numBands);
    if (address.kind != ParameterAddress::Kind::unitControl || address.band != (isBand ? band : Ids::masterBand)
        || address.unit != (isBand ? unit : 0))
        return;

    const auto control = (Control) address.control;
    if (control <= Control::knob4)
        params.knob ((int) control - (int) Control::knob1).store (value);
    else if (control <= Control::button4)
        params.button ((int) control - (int) Control::button1).store (value);
    else if (control == Control::slider)
        mix.store (value);
    else if (control == Control::onOff)
        on.store (value > 0.0f);
    else if (control == Control::effectType)
        requestedType.store (dsp::choiceIndex (value));

    controlChanges.bump();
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

    auto& built = *newNode;
    handOff.replace (std::move (newNode));
    built.prepare (spec);

    const float tempo = pendingTempo.load();
    if (tempo > 0.0f)
        built.setLfoTempo (tempo);

    built.transport = transport;
    builtType.store (effectType);
    startTimer (readyTimerId, readyDelayMs);
}

void EffectUnit::startRequestedRebuild()
{
    if (! rebuildTimerRequest.isPending())
        return;

    // A prepare on the host thread drops the request under this lock: it builds the node itself.
    const juce::ScopedLock sl (handOff.buildLock);
    if (rebuildTimerRequest.take())
        startTimer (rebuildTimerId, rebuildDelayMs);
}

void EffectUnit::timerCallback (int timerID)
{
    stopTimer (timerID);
    const juce::ScopedLock sl (handOff.buildLock);

    if (timerID == rebuildTimerId)
    {
        // A prepare since the request has already built the node.
        if (handOff.takeRebuildRequest() && ! handOff.isReady())
            createNode (requestedType.load());
    }
    else if (timerID == readyTimerId)
    {
        if (handOff.isReady())
            return;

        // The type changed again while this node waited: build the newer one first.
        const int requested = requestedType.load();
        if (requested != builtType.load())
        {
            // This build also serves a rebuild the audio thread may have asked for meanwhile.
            rebuildTimerRequest.drop();
            stopTimer (rebuildTimerId);
            handOff.dropRebuildRequest();
            createNode (requested);
            return;
        }

        handOff.publish();
    }
}

//==============================================================================
void EffectUnit::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    const juce::ScopedLock sl (handOff.buildLock);

    // A prepare completes any type change in progress: its pending rebuild is dropped here and
    // the node of the requested type is built below.
    rebuildTimerRequest.drop();
    stopTimer (rebuildTimerId);
    stopTimer (readyTimerId);
    handOff.dropRebuildRequest();
    handOff.dropFadeInRequest();

    spec = newSpec;
    const int maxBlock = (int) juce::jmax ((juce::uint32) 1, newSpec.maximumBlockSize);
    dry.setSize (numDryChannels, maxBlock);
    dry.clear();
    lanes.setSize (numLaneChannels, maxBlock);
    lanes.clear();

    const double rate = newSpec.sampleRate;
    assignmentWatch.invalidate();
    anyEnabled = false;
    controlWatch.invalidate();
    settled = false;

    dryGain.reset (dsp::stepCount (rate, kMixRampSeconds));
    wetGain.reset (dsp::stepCount (rate, kMixRampSeconds));
    dryGain.setCurrentAndTargetValue (0.5f);
    wetGain.setCurrentAndTargetValue (0.5f);
    mixedFor = std::numeric_limits<float>::quiet_NaN();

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
    if (handOff.isReady() && handOff.get() != nullptr)
        handOff.get()->reset();
}

//==============================================================================
void EffectUnit::applyModulation (int numSamples)
{
    // Most units have no assignment: one look at the ten switches, taken again only when the
    // record has changed, settles every lane.
    if (record != nullptr && assignmentWatch.changed (record->changes.get()))
    {
        anyEnabled = false;
        for (const auto& slotEnabled : record->enabled)
            anyEnabled |= slotEnabled.load (std::memory_order_relaxed);
    }
    if (! anyEnabled)
    {
        std::fill (std::begin (laneActive), std::end (laneActive), false);
        return;
    }

    for (int k = 0; k < numLanes; ++k)
    {
        bool slotOn[2] = { false, false };
        int sources[2] = { 0, 0 };
        if (record != nullptr)
            for (int j = 0; j < 2; ++j)
            {
                slotOn[j] = record->enabled[2 * k + j].load();
                if (slotOn[j])
                    sources[j] = record->source[2 * k + j].load();

                // A slot enabled after the engine found its source unread has the source
                // rendered now; only a source that cannot be rendered leaves the slot off.
                if (slotOn[j] && sourceBuffer != nullptr
                    && juce::isPositiveAndNotGreaterThan (sources[j], mod::ModSourceBuffer::numChannels)
                    && ! sourceBuffer->ensureRendered (sources[j] - 1))
                    slotOn[j] = false;
            }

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
            const int source = sources[j];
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

    // The powers only when the mix moved; the targets are the same otherwise.
    if (! (d == mixedFor))
    {
        mixedFor = d;
        dryGain.setTargetValue (std::pow (1.0f - d, kMixExponent));
        wetGain.setTargetValue (std::pow (d, kMixExponent));
    }
}

void EffectUnit::blendWithDry (juce::dsp::AudioBlock<float>& block, int dryChannel, dsp::Ramp& signalGain,
                               dsp::Ramp& copyGain, int numSamples)
{
    const int channels = (int) block.getNumChannels();
    float* out[2] {};
    const float* dryCopy[2] {};
    for (int ch = 0; ch < channels; ++ch)
    {
        out[ch] = block.getChannelPointer ((size_t) ch);
        dryCopy[ch] = dry.getReadPointer (dryChannel + ch);
    }

    if (signalGain.isSmoothing() || copyGain.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = signalGain.getNextValue();
            const float h = copyGain.getNextValue();
            for (int ch = 0; ch < channels; ++ch)
                out[ch][i] = out[ch][i] * g + dryCopy[ch][i] * h;
        }
        return;
    }

    const float g = signalGain.getTargetValue();
    const float h = copyGain.getTargetValue();
    for (int ch = 0; ch < channels; ++ch)
    {
        float* o = out[ch];
        const float* d = dryCopy[ch];
        for (int i = 0; i < numSamples; ++i)
            o[i] = o[i] * g + d[i] * h;
    }
}

namespace
{
    using PassThroughMix = EffectUnit::PassThroughMix;

    // Each loop runs on the widest lanes the processor has (runWidest), vectorised by the compiler.
    void mixChannelAtRest (float* o, int numSamples, PassThroughMix mix) noexcept
    {
        dsp::lanes::runWidest (
            true, [] (auto, float* p, int n, PassThroughMix m) {
                for (int i = 0; i < n; ++i)
                    p[i] = m (p[i]);
            },
            o, numSamples, mix);
    }

    void mixStereoAtRest (float* l, float* r, int numSamples, PassThroughMix mix) noexcept
    {
        dsp::lanes::runWidest (
            true, [] (auto, float* __restrict a, float* __restrict b, int n, PassThroughMix m) {
                for (int i = 0; i < n; ++i)
                {
                    a[i] = m (a[i]);
                    b[i] = m (b[i]);
                }
            },
            l, r, numSamples, mix);
    }

    void mixChannelRamped (float* o, const float* wet, const float* dry, int numSamples) noexcept
    {
        dsp::lanes::runWidest (
            true, [] (auto, float* __restrict p, const float* __restrict g, const float* __restrict h, int n) {
                for (int i = 0; i < n; ++i)
                    p[i] = PassThroughMix { g[i], h[i] }(p[i]);
            },
            o, wet, dry, numSamples);
    }
}

void EffectUnit::mixPassThrough (juce::dsp::AudioBlock<float>& block, int numSamples)
{
    const int channels = (int) block.getNumChannels();

    if (wetGain.isSmoothing() || dryGain.isSmoothing())
    {
        // The ramps' values a stretch at a time, taken in their order, then every channel's mix
        // over the stretch: each sample gets the same gains and operations as one at a time.
        constexpr int stretch = 64;
        float g[stretch], h[stretch];
        for (int start = 0; start < numSamples; start += stretch)
        {
            const int n = juce::jmin (stretch, numSamples - start);
            for (int i = 0; i < n; ++i)
            {
                g[i] = wetGain.getNextValue();
                h[i] = dryGain.getNextValue();
            }
            for (int ch = 0; ch < channels; ++ch)
                mixChannelRamped (block.getChannelPointer ((size_t) ch) + start, g, h, n);
        }
        return;
    }

    mixPassThroughAtRest (block, numSamples, { wetGain.getTargetValue(), dryGain.getTargetValue() });
}

void EffectUnit::mixPassThroughAtRest (juce::dsp::AudioBlock<float>& block, int numSamples, PassThroughMix mixAtRest)
{
    if (block.getNumChannels() == 2)
    {
        mixStereoAtRest (block.getChannelPointer (0), block.getChannelPointer (1), numSamples, mixAtRest);
        return;
    }
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        mixChannelAtRest (block.getChannelPointer (ch), numSamples, mixAtRest);
}

bool EffectUnit::takeRampRequests()
{
    // Requests from other threads become ramp targets here; only this thread moves the ramps.
    if (handOff.takeFadeInRequest())
        fadeGain.setTargetValue (1.0f);

    const bool isOn = on.load();
    onGain.setTargetValue (isOn ? 1.0f : 0.0f);
    offGain.setTargetValue (isOn ? 0.0f : 1.0f);
    return isOn;
}

void EffectUnit::copyDry (juce::dsp::AudioBlock<float>& block, int numSamples, bool forOnOff)
{
    for (int ch = 0; ch < (int) block.getNumChannels(); ++ch)
    {
        dry.copyFrom (mixDryChannel + ch, 0, block.getChannelPointer ((size_t) ch), numSamples);
        if (forOnOff)
            dry.copyFrom (onOffDryChannel + ch, 0, block.getChannelPointer ((size_t) ch), numSamples);
    }
}

bool EffectUnit::followTypeChange (int requested, bool nodeOwned)
{
    if (requested != builtType.load())
    {
        if (fadeGain.getTargetValue() > kFadeRestartThreshold)
            fadeGain.setTargetValue (0.0f);

        fadeGain.getNextValue();

        // Once silent, hand the node over, exactly once per change, so the 5 ms rebuild timer
        // runs out whatever the block size; the message thread starts that timer.
        if (nodeOwned && fadeGain.getCurrentValue() == 0.0f)
        {
            handOff.handToBuilder();
            rebuildTimerRequest.request();
            return false;
        }
    }
    else if (nodeOwned && fadeGain.getTargetValue() == 0.0f)
    {
        // The type went back to the built one before the fade-out ended: fade back in.
        fadeGain.setTargetValue (1.0f);
    }

    return nodeOwned;
}

void EffectUnit::updateWetControls (int numSamples)
{
    if (tempoPending.load() && tempoPending.exchange (false))
        handOff.get()->setLfoTempo (pendingTempo.load());

    applyModulation (numSamples);
    updateMix (numSamples);
}

void EffectUnit::runWetPath (juce::dsp::AudioBlock<float>& block, int numSamples)
{
    auto& node = *handOff.get();
    juce::dsp::ProcessContextReplacing<float> nodeContext (block);
    juce::dsp::AudioBlock<float> laneBlock (lanes);
    node.process (nodeContext, laneBlock.getSubBlock (0, (size_t) numSamples), params, laneActive, numSamples);

    blendWithDry (block, mixDryChannel, wetGain, dryGain, numSamples);
}

void EffectUnit::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = stereoPart (context);
    const int numSamples = (int) block.getNumSamples();
    if (numSamples <= 0)
        return;

    // Settled: nothing that the last block's work depends on has moved. The unit's controls and
    // assignments have their counters; the tempo and the node's hand-over their flags.
    PassThroughMix mixAtRest;
    if (restsSettled (mixAtRest))
    {
        mixPassThroughAtRest (block, numSamples, mixAtRest);
        return;
    }
    controlWatch.changed (controlChanges.get()); // taken here: the full path reads the controls
    settled = false;

    // In the signal's order: the type fade scales the input before the dry copies are taken, so
    // dry and wet fade together and silence frees the node; mix and on/off crossfade come last.
    const bool isOn = takeRampRequests();
    bool nodeOwned = handOff.isReady();

    if (needsReset && nodeOwned)
    {
        handOff.get()->reset();
        needsReset = false;
    }

    dsp::applyRamp (block, fadeGain);

    const int requested = requestedType.load();
    nodeOwned = followTypeChange (requested, nodeOwned);
    if (! nodeOwned)
        return; // the block keeps the faded input

    // Off: the unit passes its (faded) input; the node rests.
    const bool switching = onGain.isSmoothing();
    if (! isOn && ! switching)
        return;

    // Switching off, the node runs on with the last lanes and mix targets.
    if (isOn)
        updateWetControls (numSamples);

    const bool passThrough = requested == nodes::numberOf (nodes::EffectType::passThrough);
    if (isOn && ! switching && passThrough && handOff.holdsPassThrough())
    {
        mixPassThrough (block, numSamples);
        settled = ! anyEnabled && ! needsReset && requested == builtType.load()
                  && ! wetGain.isSmoothing() && ! dryGain.isSmoothing()
                  && ! fadeGain.isSmoothing() && fadeGain.getTargetValue() == 1.0f;
        return;
    }

    // The dry copies are taken from the faded input; copy B only while the on/off crossfade needs it.
    copyDry (block, numSamples, switching);
    runWetPath (block, numSamples);

    // The pass-through's gain scales the mixed signal; while the unit switches off it follows
    // the crossfade and so scales the unit's input as well.
    if (isOn && passThrough)
        block.multiplyBy (kPassThroughGain);

    if (onGain.isSmoothing())
        blendWithDry (block, onOffDryChannel, onGain, offGain, numSamples);

    if (! isOn && passThrough)
        block.multiplyBy (kPassThroughGain);
}

} // namespace mbfx::engine
