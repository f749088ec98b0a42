/*
 * Runs one band in place, in this order: input gain, effect unit 1, mid/side width on stereo
 * blocks, pan, output gain, the bypass restore and mute. Each stage has its own ramp. Control
 * changes from any thread land in atomics and bump a counter; process reads them again only when
 * its watch sees the count move, and updateParameters then turns them into ramp targets. After
 * each block process records whether every stage stood at rest, and while that holds with no
 * control moved and no mute, the next block is unit 1 alone.
 */
#include "engine/BandEngine.h"
#include "core/ParameterIds.h"

namespace mbfx::engine
{

namespace
{
    using Ids = core::ParameterIds;

    // A ramp standing on 1, which applyRamp would skip anyway.
    inline bool restsAtUnity (const dsp::Ramp& ramp) noexcept
    {
        // True only for a ramp that is not moving and whose target is exactly 1.
        return ! ramp.isSmoothing() && ramp.getTargetValue() == 1.0f;
    }
}

BandEngine::BandEngine (int bandIndex, mod::ModAssignments* const records[numUnits], const core::TransportState* hostTransport)
    : band (bandIndex), transport (hostTransport)
{
    for (int u = 0; u < numUnits; ++u)
    {
        effectOrder[u] = u;
        // With a null records array every unit gets null assignments. effectOrder starts as 0..4.
        units.add (new EffectUnit (band, u, records != nullptr ? records[u] : nullptr, transport));
    }
}

BandEngine::~BandEngine()
{
    units.clear();
}

void BandEngine::parameterChanged (const juce::String& parameterID, float value)
{
    parameterChanged (ParameterAddress::of (parameterID), value);
}

void BandEngine::parameterChanged (const ParameterAddress& address, float value)
{
    using Control = Ids::BandControl;
    // A band index outside 0..numBands-1 never owns a control; the cast to -1 then falls to
    // default.
    const bool ownControl = address.kind == ParameterAddress::Kind::bandControl && address.band == band
                            && juce::isPositiveAndBelow (band, Ids::numBands);
    switch (ownControl ? (Control) address.control : (Control) -1)
    {
        case Control::bypass: bypass.store (value > 0.0f); break;
        case Control::input: in.store (value); break;
        case Control::width: width.store (value); break;
        case Control::pan: pan.store (value); break;
        case Control::output: out.store (value); break;
        case Control::limit: break; // does nothing
        case Control::mute:
        case Control::solo: break; // the processor's band rules
        default: break;            // not a band control
    }
    // Bumped for every address, even another band's, so any change makes the next block read this
    // band's controls again.
    controlChanges.bump();

    for (auto* u : units)
        u->parameterChanged (address, value);
}

void BandEngine::setOrder (const int order[numUnits])
{
    for (int u = 0; u < numUnits; ++u)
        effectOrder[u].exchange (order[u]);
    // Set after all five entries are stored.
    orderChanged.exchange (true);
}

//==============================================================================
void BandEngine::setWidthGains (float w, bool jump)
{
    // w runs 0..2. Up to w = 1, m is 0.5; above it m = 1/(w+1), so m + w*m stays 1. For w = 1,
    // side and mid are both 0.5: left = 0.5(L+R) - 0.5(R-L) = L, so the signal is unchanged. For w
    // = 0 both channels become (L+R)/2.
    const float m = w + 1.0f > 2.0f ? 1.0f / (w + 1.0f) : 0.5f;
    if (jump)
    {
        sideGain.setCurrentAndTargetValue (w * m);
        midGain.setCurrentAndTargetValue (m);
    }
    else
    {
        sideGain.setTargetValue (w * m);
        midGain.setTargetValue (m);
    }
}

void BandEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    for (auto* u : units)
        u->prepare (newSpec);

    // Clamped to 1 so the buffers are never zero-sized.
    const int maxBlock = (int) juce::jmax ((juce::uint32) 1, newSpec.maximumBlockSize);
    dryCopy.setSize ((int) juce::jmax ((juce::uint32) 1, newSpec.numChannels), maxBlock);
    widthWork.setSize (2, maxBlock);
    widthWork.clear();

    const double rate = newSpec.sampleRate;
    sideGain.reset (dsp::stepCount (rate, kWidthRampSeconds));
    midGain.reset (dsp::stepCount (rate, kWidthRampSeconds));
    // The width in use survives a re-prepare (neutral 0.5 / 0.5 when it was never changed).
    setWidthGains (lastWidth, true);

    for (auto* r : { &inputGain, &outputGain, &panLeft, &panRight })
        r->reset (dsp::stepCount (rate, kGainRampSeconds));
    muteGain.reset (dsp::stepCount (rate, kMuteRampSeconds));
    controlWatch.invalidate();
    // The invalidated watch and the cleared neutral flag make the first block after prepare take
    // the full path and read every control.
    neutral = false;

    reset();
}

void BandEngine::reset()
{
    dryCopy.clear();
    for (auto* u : units)
        u->reset();
}

//==============================================================================
void BandEngine::updateParameters()
{
    inputGain.setTargetValue (inputGainOf (in.load(), dsp::gainFromPlain));
    outputGain.setTargetValue (outputGainOf (out.load(), dsp::gainFromPlain));

    // The 0..1 width control maps to 0..2, so the default of 0.5 gives the identity width 1.
    const float w = 2.0f * width.load();
    if (w != lastWidth)
    {
        lastWidth = w;
        setWidthGains (w, false);
    }
    if (w != 1.0f)
        widthActive = true;

    dsp::setPanTargets (panLeft, panRight, pan.load());

    muteGain.setTargetValue (isMuted() ? 0.0f : 1.0f);
}

void BandEngine::applyWidth (juce::dsp::AudioBlock<float>& block, int numSamples)
{
    float* left = block.getChannelPointer (0);
    float* right = block.getChannelPointer (1);

    if (midGain.isSmoothing() || sideGain.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float w0 = (left[i] + right[i]) * midGain.getNextValue();
            const float w1 = (right[i] - left[i]) * sideGain.getNextValue();
            left[i] = w0 - w1;
            right[i] = w0 + w1;
        }
        return;
    }

    // The sum and difference go to widthWork first, because both are needed before left and right
    // are overwritten.
    float* w0 = widthWork.getWritePointer (0);
    float* w1 = widthWork.getWritePointer (1);
    juce::FloatVectorOperations::add (w0, left, right, numSamples);
    juce::FloatVectorOperations::multiply (w0, midGain.getTargetValue(), numSamples);
    juce::FloatVectorOperations::subtract (w1, right, left, numSamples);
    juce::FloatVectorOperations::multiply (w1, sideGain.getTargetValue(), numSamples);
    juce::FloatVectorOperations::subtract (left, w0, w1, numSamples);
    juce::FloatVectorOperations::add (right, w0, w1, numSamples);
}

void BandEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = stereoPart (context);
    const int numSamples = (int) block.getNumSamples();
    const int channels = (int) block.getNumChannels();
    if (numSamples <= 0)
        return;

    // This takes the count. The mute is read directly because it has no counter.
    const bool controlsMoved = controlWatch.changed (controlChanges.get());
    const bool muted = isMuted(); // the mute has no counter
    if (neutral && ! controlsMoved && ! muted)
    {
        units[0]->process (juce::dsp::ProcessContextReplacing<float> (block));
        return;
    }

    if (controlsMoved)
        updateParameters();
    else
        dsp::setTargetIfChanged (muteGain, muted ? 0.0f : 1.0f);
    const bool bypassed = bypass.load();

    // The dry copy is taken before any stage and restored after output gain but before mute, so a
    // bypassed band still fades with its mute. Unit 1 still runs on the block in between.
    if (bypassed)
        for (int ch = 0; ch < channels; ++ch)
            dryCopy.copyFrom (ch, 0, block.getChannelPointer ((size_t) ch), numSamples);

    if (! restsAtUnity (inputGain))
        dsp::applyRamp (block, inputGain);

    units[0]->process (juce::dsp::ProcessContextReplacing<float> (block));

    if (channels == 2 && (widthActive || midGain.isSmoothing()))
        applyWidth (block, numSamples);

    // Pan and output gain at rest on 1 change nothing: one check settles them.
    if (! (restsAtUnity (panLeft) && restsAtUnity (panRight)))
        dsp::applyPan (block, panLeft, panRight);

    if (! restsAtUnity (outputGain))
        dsp::applyRamp (block, outputGain);

    if (bypassed)
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::copy (block.getChannelPointer ((size_t) ch), dryCopy.getReadPointer (ch), numSamples);

    if (! restsAtUnity (muteGain))
        dsp::applyRamp (block, muteGain);

    // Holds only if this block left nothing to do but unit 1.
    neutral = ! bypassed && ! widthActive && ! midGain.isSmoothing() && ! sideGain.isSmoothing()
              && restsAtUnity (inputGain) && restsAtUnity (outputGain) && restsAtUnity (panLeft)
              && restsAtUnity (panRight) && restsAtUnity (muteGain);
}

} // namespace mbfx::engine
