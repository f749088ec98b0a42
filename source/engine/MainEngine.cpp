#include "engine/MainEngine.h"
#include "core/ParameterIds.h"
#include "dsp/Mappings.h"
#include "dsp/lanes/Lanes.h"

namespace mbfx::engine
{

namespace
{
    using Ids = core::ParameterIds;

    using PassThroughMix = EffectUnit::PassThroughMix;

    // The band sum in one pass: the same additions as clearing and adding band after band. On
    // the widest lanes the processor has (runWidest), vectorised by the compiler. Out of line, as
    // the resting pass below: inlined, their four-lane loops cost process about 80 instructions a
    // block (heavy patch, blocks of 32).
    [[gnu::noinline]] void sumBands (float* out, const float* b0, const float* b1, const float* b2, int numSamples) noexcept
    {
        dsp::lanes::runWidest (
            true, [] (auto, float* o, const float* x, const float* y, const float* z, int n) {
                for (int i = 0; i < n; ++i)
                    o[i] = ((0.0f + x[i]) + y[i]) + z[i];
            },
            out, b0, b1, b2, numSamples);
    }

    // Three resting bands, both channels: each band sample gets its unit's mix, is kept (for the
    // meters; kept[2 b + ch]) and joins the sum, with the operations of the unit and sum passes in
    // their order. Each pointer is a channel of its own.
    template<int W>
    void mixKeepAndSum (float* const* out, float* const (*bands)[2], float* const* kept,
                        const PassThroughMix* mixes, int n) noexcept
    {
        using L = dsp::lanes::Lanes<W>;
        const auto gain = L::splat (EffectUnit::kPassThroughGain);
        L wet[3], dry[3];
        for (int b = 0; b < 3; ++b)
        {
            wet[b] = L::splat (mixes[b].wet);
            dry[b] = L::splat (mixes[b].dry);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            float* const o = out[ch];
            const float* const x0 = bands[0][ch];
            const float* const x1 = bands[1][ch];
            const float* const x2 = bands[2][ch];
            float* const k0 = kept[ch];
            float* const k1 = kept[2 + ch];
            float* const k2 = kept[4 + ch];
            int i = 0;
            for (; i + W <= n; i += W)
            {
                const auto a0 = PassThroughMix::apply (L::load (x0 + i), wet[0], dry[0], gain);
                const auto a1 = PassThroughMix::apply (L::load (x1 + i), wet[1], dry[1], gain);
                const auto a2 = PassThroughMix::apply (L::load (x2 + i), wet[2], dry[2], gain);
                a0.store (k0 + i);
                a1.store (k1 + i);
                a2.store (k2 + i);
                (((L::zero() + a0) + a1) + a2).store (o + i);
            }
            for (; i < n; ++i)
            {
                const float a0 = mixes[0](x0[i]);
                const float a1 = mixes[1](x1[i]);
                const float a2 = mixes[2](x2[i]);
                k0[i] = a0;
                k1[i] = a1;
                k2[i] = a2;
                o[i] = ((0.0f + a0) + a1) + a2;
            }
        }
    }

    [[gnu::noinline]] void mixKeepAndSumStereo (float* const* out, float* const (*bands)[2], float* const* kept,
                                                const PassThroughMix* mixes, int numSamples) noexcept
    {
        dsp::lanes::runWidest (
            true, [] (auto width, float* const* o, float* const(*b)[2], float* const* k, const PassThroughMix* m, int n) {
                mixKeepAndSum<decltype (width)::value> (o, b, k, m, n);
            },
            out, bands, kept, mixes, numSamples);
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
    serviceWake.cancel();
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
        case Kind::modAssignment: // the processor's assignment records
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

    runService();
    if (serviceWake.mayStop())
        stopTimer (meterTimerId);
}

void MainEngine::runService()
{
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

    const auto bandBlock = [&] (int b) {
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

    // Three stereo bands that would each be their unit's settled pass-through mix alone take
    // one pass with the sum; the bands report the mixes.
    PassThroughMix mixes[numBands];
    bool resting = channels == 2;
    for (int b = 0; resting && b < numBands; ++b)
        resting = bandEngines.getUnchecked (b)->restsSettled (mixes[b]);
    // Their band blocks go straight into the band meters' capture (six channels, as stereo
    // blocks give it).
    float* const* meterChannels = nullptr;
    if (resting)
    {
        meterChannels = bandMeters.beginDirectCapture (numSamples);
        float* const* kept = meterChannels != nullptr ? meterChannels : unmeteredBands.getArrayOfWritePointers();
        float* const out[2] = { io.getChannelPointer (0), io.getChannelPointer (1) };
        mixKeepAndSumStereo (out, bandChannels, kept, mixes, numSamples);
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
        modBuffer.unrendered[mod::ModSourceBuffer::lfo1Channel] = ! lfoEngines[0]->processUnread (lfoOut, deferredLfo.position, deferredLfo.isPlaying, deferredLfo.numSamples);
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

    // The band meters' block, and any rebuild a unit asked for, wait for timer 0.
    serviceWake.wake();
}

} // namespace mbfx::engine
