#include "engine/MainEngine.h"
#include "core/ParameterIds.h"
#include "dsp/Mappings.h"
#include "dsp/VectorClones.h"

namespace mbfx::engine
{

namespace
{
    using Ids = core::ParameterIds;

    // The band sum in one pass: the same additions as clearing and adding band after band.
    VO_AVX_CLONES void sumBands (float* out, const float* b0, const float* b1, const float* b2, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = ((0.0f + b0[i]) + b1[i]) + b2[i];
    }

    // Three resting bands (each its settled pass-through unit alone) and their sum in one pass,
    // both channels: every band sample gets its unit's mix, is kept (kl0 .. kr2: for the
    // meters, band by band, left and right) and joins the sum, with the operations of the
    // band, unit and sum passes in their order.
    VO_AVX_CLONES void mixAndSumRestingBands (float* __restrict outL, float* __restrict outR,
                                              const float* __restrict l0, const float* __restrict r0,
                                              const float* __restrict l1, const float* __restrict r1,
                                              const float* __restrict l2, const float* __restrict r2,
                                              float* __restrict kl0, float* __restrict kr0,
                                              float* __restrict kl1, float* __restrict kr1,
                                              float* __restrict kl2, float* __restrict kr2,
                                              const float* wet, const float* dry, int numSamples) noexcept
    {
        const float g0 = wet[0], g1 = wet[1], g2 = wet[2];
        const float h0 = dry[0], h1 = dry[1], h2 = dry[2];
        for (int i = 0; i < numSamples; ++i)
        {
            const float a0 = EffectUnit::mixPassThroughSample (l0[i], g0, h0);
            const float a1 = EffectUnit::mixPassThroughSample (l1[i], g1, h1);
            const float a2 = EffectUnit::mixPassThroughSample (l2[i], g2, h2);
            const float c0 = EffectUnit::mixPassThroughSample (r0[i], g0, h0);
            const float c1 = EffectUnit::mixPassThroughSample (r1[i], g1, h1);
            const float c2 = EffectUnit::mixPassThroughSample (r2[i], g2, h2);
            kl0[i] = a0;
            kr0[i] = c0;
            kl1[i] = a1;
            kr1[i] = c1;
            kl2[i] = a2;
            kr2[i] = c2;
            outL[i] = ((0.0f + a0) + a1) + a2;
            outR[i] = ((0.0f + c0) + c1) + c2;
        }
    }
}

MainEngine::MainEngine (core::SampleSink* meterLowLeft, core::SampleSink* meterLowRight,
                                            core::SampleSink* meterMidLeft, core::SampleSink* meterMidRight,
                                            core::SampleSink* meterHighLeft, core::SampleSink* meterHighRight,
                                            core::SampleSink* view,
                                            mod::ModAssignments* const records[numBandUnits])
    : bandMeters ({ meterLowLeft, meterLowRight, meterMidLeft, meterMidRight, meterHighLeft, meterHighRight }),
      signalView (view)
{
    if (records != nullptr)
        std::copy (records, records + numBandUnits, unitRecords);
    for (auto* record : unitRecords)
        if (record != nullptr)
            record->changes.chainTo (&assignmentChanges);

    for (int b = 0; b < numBands; ++b)
    {
        mod::ModAssignments* bandRecords[BandEngine::numUnits] {};
        if (records != nullptr)
            for (int u = 0; u < BandEngine::numUnits; ++u)
                bandRecords[u] = records[BandEngine::numUnits * b + u];
        auto* bandEngine = bandEngines.add (new BandEngine (b, bandRecords, &transport));
        for (int u = 0; u < BandEngine::numUnits; ++u)
            allUnits[BandEngine::numUnits * b + u] = bandEngine->getUnit (u);
    }

    for (int i = 0; i < numLfos; ++i)
        lfoEngines.add (new mod::LfoEngine (lfoParams[i], i));
    for (int j = 0; j < numEnvelopeFollowers; ++j)
        envEngines.add (new mod::EnvelopeFollower (envParams[j], j));
    macroEngine = std::make_unique<mod::MacroEngine> (macroParams.values);

    for (int i = 0; i < numLfos; ++i)
        mod::LfoEngine::buildParameterIds (lfoParams[i], i);
    for (int j = 0; j < numEnvelopeFollowers; ++j)
        mod::EnvelopeFollower::buildParameterIds (envParams[j], j);

    startTimer (meterTimerId, MeterCapture::pushIntervalMs);
}

MainEngine::~MainEngine()
{
    stopTimer (meterTimerId);
    for (auto* record : unitRecords)
        if (record != nullptr)
            record->changes.chainTo (nullptr);
    bandEngines.clear();
}

//==============================================================================
float MainEngine::lowMidCutoffFromPlain (float value)
{
    return dsp::lowMidCrossoverHz (value);
}

float MainEngine::midHighCutoffFromPlain (float value)
{
    return dsp::midHighCrossoverHz (value);
}

void MainEngine::parameterChanged (const juce::String& parameterID, float value)
{
    parameterChanged (ParameterAddress::of (parameterID), value);
}

void MainEngine::parameterChanged (const ParameterAddress& address, float value)
{
    using Kind = ParameterAddress::Kind;
    switch (address.kind)
    {
        case Kind::bandControl:
        case Kind::unitControl:
            if (juce::isPositiveAndBelow ((int) address.band, numBands))
                bandEngines[address.band]->parameterChanged (address, value);
            else if (address.kind == Kind::bandControl)
                masterControlChanged ((Ids::BandControl) address.control, value);
            // The master effect unit does not run.
            return;

        // Only LFO 1 and envelope follower 1 run; the other LFOs, follower 2 and the macros
        // have no parameters.
        case Kind::lfo:
            if (address.index == 0)
                mod::LfoEngine::parameterChanged (lfoParams[0], (Ids::LfoControl) address.control, value);
            return;
        case Kind::envelopeFollower:
            if (address.index == 0)
                envParams[0].setField (address.control, value);
            return;

        case Kind::crossover:
            if (address.index == 0)
                lowMidCutoff.store (lowMidCutoffFromPlain (value));
            else
                midHighCutoff.store (midHighCutoffFromPlain (value));
            return;
        case Kind::modulationWindow:
            displaySelection.store (dsp::choiceIndex (value));
            return;

        case Kind::macro:
        case Kind::modAssignment:   // the processor's assignment records
        case Kind::none:
            return;
    }
}

void MainEngine::masterControlChanged (Ids::BandControl control, float value)
{
    // The master mute does nothing; the bypass is the processor's.
    using Control = Ids::BandControl;
    if (control == Control::limit)
    {
        const bool isOn = value > 0.0f;
        limiterOn.store (isOn);
        latencyChanged.store (true);
        if (! isOn)
            limiterClearPending.store (true);
    }
    else if (control == Control::input)
        masterIn.store (value);
    else if (control == Control::output)
        masterOut.store (value);
    else if (control == Control::pan)
        masterPan.store (value);
    masterChanges.bump();
}

//==============================================================================
void MainEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    crossover.prepare (newSpec);
    for (auto* b : bandEngines)
        b->prepare (newSpec);

    const int maxBlock = (int) juce::jmax ((juce::uint32) 1, newSpec.maximumBlockSize);
    const int channels = (int) juce::jmax ((juce::uint32) 1, newSpec.numChannels);

    if (signalView != nullptr)
        signalView->prepare (maxBlock);

    modBuffer.prepare (maxBlock);
    modBuffer.lateRenderer = this;
    assignmentWatch.invalidate();
    masterWatch.invalidate();
    for (auto* unit : allUnits)
    {
        unit->modulationSource = modBuffer.block;
        unit->sourceBuffer = &modBuffer;
    }

    // The macro engine and the equaliser are never prepared.
    for (auto* lfo : lfoEngines)
        lfo->prepare (newSpec);
    for (auto* env : envEngines)
        env->prepare (newSpec);

    // The attack time is also the look-ahead: 1 ms of samples, the latency while the limiter is
    // on. A new sample rate changes it, so the host is told again.
    const int previousLookAhead = limiter.getLookAhead();
    limiter.prepare (newSpec);
    limiter.setAttack (kLimiterAttackSeconds);
    limiter.setRelease (kLimiterReleaseSeconds);
    limiter.setThreshold (kLimiterThresholdDb);
    if (limiter.getLookAhead() != previousLookAhead)
        latencyChanged.store (true);

    for (int b = 0; b < numBands; ++b)
    {
        bandBuffers[b].setSize (channels, maxBlock);
        for (int ch = 0; ch < 2; ++ch)
            bandChannels[b][ch] = bandBuffers[b].getWritePointer (juce::jmin (ch, channels - 1));
    }

    bandMeters.prepare (numBands * channels, maxBlock);
    unmeteredBands.setSize (numBands * 2, maxBlock);

    for (auto* r : { &inputGain, &outputGain, &panLeft, &panRight })
        r->reset (dsp::stepCount (newSpec.sampleRate, kGainRampSeconds));

    reset();
}

void MainEngine::reset()
{
    for (auto& buffer : bandBuffers)
        buffer.clear();
}

//==============================================================================
void MainEngine::updateMasterGains()
{
    dsp::setTargetIfChanged (inputGain, inputGainOf (masterIn.load(), dsp::gainFromPlain));
    dsp::setTargetIfChanged (outputGain, outputGainOf (masterOut.load(), dsp::gainFromPlain));

    dsp::setPanTargets (panLeft, panRight, masterPan.load());
}

void MainEngine::readTransport (bool& isPlaying)
{
    isPlaying = false;
    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr)
    {
        transportStopped = true;
        return;
    }

    // A host that leaves a field unset gets the defaults: 120 bpm, position 0, not playing.
    double hostTempo = kDefaultTempo;
    double position = 0.0;
    if (const auto info = hostPlayHead->getPosition())
    {
        if (const auto bpm = info->getBpm())
            hostTempo = *bpm;
        if (const auto ppq = info->getPpqPosition())
            position = *ppq;
        isPlaying = info->getIsPlaying();
    }

    transport.playPosition.store (isPlaying ? (float) position : -1.0f);

    const float newTempo = (float) hostTempo;
    if ((double) newTempo != tempo && newTempo > 0.0f)
    {
        tempo = newTempo;
        for (auto* unit : allUnits)
        {
            unit->pendingTempo.store (newTempo);
            unit->tempoPending.store (true);
        }
        lfoEngines[0]->setTempo (newTempo);
    }

    if (! isPlaying)
        transportStopped = true;
}

bool MainEngine::unitsReadSource (int source) const noexcept
{
    for (const auto* record : unitRecords)
        if (record != nullptr)
            for (int s = 0; s < mod::ModAssignments::numSlots; ++s)
                if (record->enabled[s].load (std::memory_order_relaxed) && record->source[s].load (std::memory_order_relaxed) == source)
                    return true;
    return false;
}

void MainEngine::renderLate (int channel) noexcept
{
    // Only LFO 1 waits; its state is still the one the block began with.
    if (channel != mod::ModSourceBuffer::lfo1Channel || ! modBuffer.unrendered[channel])
        return;

    auto lfoOut = modBuffer.channelView (channel, deferredLfo.numSamples);
    lfoEngines[0]->process (lfoOut, deferredLfo.position, deferredLfo.isPlaying, deferredLfo.numSamples);
    modBuffer.unrendered[channel] = false;
}

void MainEngine::feedSignalView (int numSamples, int selection, bool viewCapturing)
{
    if (! viewCapturing)
        return;

    if (juce::isPositiveAndBelow (selection, numDisplayChannels))
    {
        signalView->pushSamples (modBuffer.buffer.getReadPointer (selection), numSamples);
        displayFed = true;
    }
    else if (displayFed)
    {
        signalView->pushSamples (nullptr, 0);
        displayFed = false;
    }
}

void MainEngine::captureMeters (int numChannels, int numSamples)
{
    // Band by band, left and right (or the one channel) of each.
    const float* channels[numBands * 2];
    int numCaptured = 0;
    for (auto& band : bandBuffers)
        for (int ch = 0; ch < numChannels; ++ch)
            channels[numCaptured++] = band.getReadPointer (ch);
    bandMeters.capture (channels, numCaptured, numSamples);
}

void MainEngine::timerCallback (int timerID)
{
    if (timerID != meterTimerId)
        return;

    bandMeters.push();
    for (auto* unit : allUnits)
        unit->startRequestedRebuild();
}

//==============================================================================
void MainEngine::process (juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sideChain)
{
    const int numSamples = (int) main.getNumSamples();
    const int channels = juce::jmin ((int) main.getNumChannels(), (int) spec.numChannels, 2);
    if (numSamples <= 0 || channels <= 0)
        return;

    auto io = main.getSubsetChannelBlock (0, (size_t) channels);

    // The master gains' targets move only when a master control changes.
    if (masterWatch.changed (masterChanges.get()))
        updateMasterGains();

    bool isPlaying = false;
    readTransport (isPlaying);

    // The modulation runs before the input gain and feeds on the raw input. The follower
    // scales the block it listens to by 0.9 in place: the input here, unless its side-chain
    // switch is on. LFO 1's output is rendered here for a reader (an assignment or the signal
    // view). Otherwise its pass waits: a slot switched on meanwhile has it rendered when its
    // unit reads the lane (renderLate), and with no reader by the block's end only its clock
    // moves on.
    const int selection = displaySelection.load();
    const bool viewCapturing = signalView != nullptr && signalView->isCaptureEnabled();
    {
        constexpr int lfoChannel = mod::ModSourceBuffer::lfo1Channel;
        const float position = transport.playPosition.load();
        auto lfoOut = modBuffer.channelView (lfoChannel, numSamples);
        // The slots are scanned again only when some record has changed.
        if (assignmentWatch.changed (assignmentChanges.get()))
            lfoReadByUnits = unitsReadSource (lfoChannel + 1);
        if ((viewCapturing && selection == lfoChannel) || lfoReadByUnits)
        {
            lfoEngines[0]->process (lfoOut, position, isPlaying, numSamples);
            modBuffer.unrendered[lfoChannel] = false;
        }
        else
        {
            modBuffer.unrendered[lfoChannel] = true;
            deferredLfo = { position, isPlaying, numSamples };
        }

        auto envOut = modBuffer.channelView (mod::ModSourceBuffer::env1Channel, numSamples);
        envEngines[0]->process (envOut, io, sideChain, position, isPlaying, numSamples);
    }

    feedSignalView (numSamples, selection, viewCapturing);
    dsp::applyRamp (io, inputGain);

    const auto bandBlock = [&] (int b)
    {
        return juce::dsp::AudioBlock<float> (bandChannels[b], (size_t) channels, (size_t) numSamples);
    };
    // Stereo goes to the crossover's pass on the pointers held here (with one channel the band
    // pointers repeat the first, which only the block form handles).
    if (channels == 2)
    {
        crossover.processStereo (io.getChannelPointer (0), io.getChannelPointer (1), bandChannels, numSamples,
                                 lowMidCutoff.load(), midHighCutoff.load());
    }
    else
    {
        auto low = bandBlock (0), mid = bandBlock (1), high = bandBlock (2);
        crossover.process (io, low, mid, high, lowMidCutoff.load(), midHighCutoff.load(), numSamples);
    }

    // The first playing block after a stop resets the bands and their units.
    if (isPlaying && transportStopped)
    {
        for (auto* b : bandEngines)
            b->reset();
        transportStopped = false;
    }

    // Three stereo bands that would each run their settled pass-through unit alone take one
    // pass with the sum; the bands' and units' own checks are the ones made here.
    float wet[numBands], dry[numBands];
    bool resting = channels == 2;
    for (int b = 0; resting && b < numBands; ++b)
    {
        const auto* unit = bandEngines.getUnchecked (b)->restingUnit();
        resting = unit != nullptr && unit->restsSettled (wet[b], dry[b]);
    }
    // Their band blocks go straight into the band meters' capture (six channels, as stereo
    // blocks give it).
    float* const* meterChannels = nullptr;
    if (resting)
    {
        meterChannels = bandMeters.beginDirectCapture (numSamples);
        float* const* kept = meterChannels != nullptr ? meterChannels : unmeteredBands.getArrayOfWritePointers();
        mixAndSumRestingBands (io.getChannelPointer (0), io.getChannelPointer (1),
                               bandChannels[0][0], bandChannels[0][1], bandChannels[1][0], bandChannels[1][1],
                               bandChannels[2][0], bandChannels[2][1],
                               kept[0], kept[1], kept[2], kept[3], kept[4], kept[5], wet, dry, numSamples);
        if (meterChannels != nullptr)
            bandMeters.publish();
    }
    else
    {
        juce::dsp::AudioBlock<float> bands[numBands] = { bandBlock (0), bandBlock (1), bandBlock (2) };
        for (int b = 0; b < numBands; ++b)
            bandEngines[b]->process (juce::dsp::ProcessContextReplacing<float> (bands[b]));

        for (int ch = 0; ch < channels; ++ch)
            sumBands (io.getChannelPointer ((size_t) ch), bands[0].getChannelPointer ((size_t) ch),
                      bands[1].getChannelPointer ((size_t) ch), bands[2].getChannelPointer ((size_t) ch), numSamples);
    }

    // Every unit has read its lanes: an LFO 1 pass nobody asked for moves the clock on.
    if (modBuffer.unrendered[mod::ModSourceBuffer::lfo1Channel])
    {
        auto lfoOut = modBuffer.channelView (mod::ModSourceBuffer::lfo1Channel, deferredLfo.numSamples);
        modBuffer.unrendered[mod::ModSourceBuffer::lfo1Channel]
            = ! lfoEngines[0]->processUnread (lfoOut, deferredLfo.position, deferredLfo.isPlaying, deferredLfo.numSamples);
    }

    dsp::applyPan (io, panLeft, panRight);
    dsp::applyRamp (io, outputGain);

    // Switched off, the limiter's state is cleared once (a plain load first: it costs less
    // than the exchange every block).
    if (limiterOn.load())
        limiter.process (juce::dsp::ProcessContextReplacing<float> (io), numSamples);
    else if (limiterClearPending.load() && limiterClearPending.exchange (false))
        limiter.reset();

    if (! resting)
        captureMeters (channels, numSamples);
}

} // namespace mbfx::engine
