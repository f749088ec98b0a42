#include "engine/MainEngine.h"
#include "dsp/Mappings.h"

namespace mbfx::engine
{

MainEngine::MainEngine (dsp::SampleSink* meterLowLeft, dsp::SampleSink* meterLowRight,
                                            dsp::SampleSink* meterMidLeft, dsp::SampleSink* meterMidRight,
                                            dsp::SampleSink* meterHighLeft, dsp::SampleSink* meterHighRight,
                                            dsp::SampleSink* view,
                                            mod::ModAssignments* const records[numBandUnits])
    : bandMeters { meterLowLeft, meterLowRight, meterMidLeft, meterMidRight, meterHighLeft, meterHighRight },
      signalView (view)
{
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

    buildParameterIdLists();
    for (int i = 0; i < numLfos; ++i)
        mod::LfoEngine::buildParameterIds (lfoParams[i], i);
    for (int j = 0; j < numEnvelopeFollowers; ++j)
        mod::EnvelopeFollower::buildParameterIds (envParams[j], j);

    // The audio thread starts the meter timer; creating its record now keeps that start free
    // of allocation.
    startTimer (meterTimerId, 1000000);
    stopTimer (meterTimerId);
}

MainEngine::~MainEngine()
{
    stopTimer (meterTimerId);
    bandEngines.clear();
}

void MainEngine::buildParameterIdLists()
{
    for (int n = 1; n <= 4; ++n)
        for (auto* s : { "_wave", "_rate", "_sync", "_ph", "_inv", "_offst", "_jit", "_squ", "_sat", "_wid", "_smth" })
            modulationIds.add ("lfo_unit" + juce::String (n) + s);
    for (int n = 1; n <= 2; ++n)
        for (auto* s : { "_hp", "_lp", "_atk", "_rel", "_gain", "_smth", "_amp", "_delay", "_inv", "_sc" })
            modulationIds.add ("env_unit" + juce::String (n) + s);
    for (int n = 1; n <= 4; ++n)
        modulationIds.add ("macro" + juce::String (n));

    crossoverIds.addArray ({ "xover_lowmid", "xover_midhigh" });
    masterIds.addArray ({ "master_bandctrl_lim", "master_bandctrl_mute", "master_bandctrl_byp",
                          "master_bandctrl_in", "master_bandctrl_pan", "master_bandctrl_out" });

    auto addUnitIds = [] (juce::StringArray& list, const juce::String& prefix)
    {
        list.add (prefix + "onoff");
        list.add (prefix + "fxtype");
        list.add (prefix + "slider");
        for (int k = 1; k <= 4; ++k)
        {
            list.add (prefix + "knob" + juce::String (k));
            list.add (prefix + "button" + juce::String (k));
        }
    };

    addUnitIds (masterUnitIds, "master_fx_");

    const char* const bandNames[numBands] = { "low", "mid", "high" };
    for (int b = 0; b < numBands; ++b)
    {
        const juce::String name (bandNames[b]);
        for (auto* c : { "_lim", "_mute", "_solo", "_byp", "_in", "_wid", "_pan", "_out" })
            bandListIds[b].add (name + "_bandctrl" + c);
        for (int u = 1; u <= BandEngine::numUnits; ++u)
            addUnitIds (bandListIds[b], name + "_unit" + juce::String (u) + "_");
    }

    bandIds.addArray (masterUnitIds);
    for (auto& list : bandListIds)
        bandIds.addArray (list);
}

//==============================================================================
float MainEngine::lowMidCutoffFromPlain (float value)
{
    return dsp::mapLogRangePrecise (value, 50.0f, 1300.0f);
}

float MainEngine::midHighCutoffFromPlain (float value)
{
    return dsp::mapLogRangePrecise (value, 1400.0f, 14000.0f);
}

void MainEngine::parameterChanged (const juce::String& parameterID, float value)
{
    if (bandIds.contains (parameterID))
    {
        if (bandListIds[1].contains (parameterID))
            bandEngines[1]->parameterChanged (parameterID, value);
        else if (masterUnitIds.contains (parameterID))
            return;   // the master effect unit does not run
        else if (bandListIds[2].contains (parameterID))
            bandEngines[2]->parameterChanged (parameterID, value);
        else if (bandListIds[0].contains (parameterID))
            bandEngines[0]->parameterChanged (parameterID, value);
        return;
    }

    if (modulationIds.contains (parameterID))
    {
        // Only LFO 1 and envelope follower 1 run; the other LFOs, follower 2 and the macros
        // have no parameters.
        if (lfoParams[0].ids.contains (parameterID))
            mod::LfoEngine::parameterChanged (lfoParams[0], parameterID, value);
        else
            envParams[0].setField (envParams[0].ids.indexOf (parameterID), value);
        return;
    }

    if (masterIds.contains (parameterID))
    {
        if (parameterID == "master_bandctrl_lim")
        {
            const bool isOn = value > 0.0f;
            limiterOn.store (isOn);
            latencyChanged.store (true);
            if (! isOn)
                limiterClearPending.store (true);
        }
        else if (parameterID == "master_bandctrl_in")
            masterIn.store (value);
        else if (parameterID == "master_bandctrl_out")
            masterOut.store (value);
        else if (parameterID == "master_bandctrl_pan")
            masterPan.store (value);
        return;
    }

    if (parameterID == "xover_lowmid")
        lowMidCutoff.store (lowMidCutoffFromPlain (value));
    else if (parameterID == "xover_midhigh")
        midHighCutoff.store (midHighCutoffFromPlain (value));
    else if (parameterID == "mod_wndwsel")
        displaySelection.store (dsp::choiceIndex (value));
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
    for (auto* unit : allUnits)
        unit->modulationSource = modBuffer.block;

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

    for (auto& buffer : bandBuffers)
        buffer.setSize (channels, maxBlock);

    {
        const juce::ScopedLock sl (meterCaptureLock);
        meterCapture.setSize (numBands * channels, maxBlock);
        meterCapture.clear();
        meterCaptureLength = 0;
    }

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
    dsp::setTargetIfChanged (inputGain, dsp::gainFromPlain (masterIn.load()));
    dsp::setTargetIfChanged (outputGain, dsp::gainFromPlain (masterOut.load()));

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

void MainEngine::feedSignalView (int numSamples)
{
    if (signalView == nullptr || ! signalView->isCaptureEnabled())
        return;

    const int selection = displaySelection.load();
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
    if (! meterHandOff.beginWrite())
        return;

    meterCaptureLength = numSamples;
    if (numChannels == 2)
    {
        for (int b = 0; b < numBands; ++b)
            for (int ch = 0; ch < 2; ++ch)
                meterCapture.copyFrom (2 * b + ch, 0, bandBuffers[b], ch, 0, numSamples);
    }
    else
    {
        for (int b = 0; b < numBands; ++b)
            meterCapture.copyFrom (b, 0, bandBuffers[b], 0, 0, numSamples);
    }
    meterHandOff.publish();

    // Started only when idle: restarting it every block would hold the push off for as long as
    // blocks shorter than the interval keep coming.
    if (! isTimerRunning (meterTimerId))
        startTimer (meterTimerId, meterTimerIntervalMs);
}

void MainEngine::timerCallback (int timerID)
{
    stopTimer (timerID);
    if (timerID != meterTimerId)
        return;

    const juce::ScopedLock sl (meterCaptureLock);
    if (! meterHandOff.beginRead())
        return;

    const int length = juce::jmin (meterCaptureLength.load(), meterCapture.getNumSamples());
    const bool sixChannels = meterCapture.getNumChannels() >= 6;
    for (int k = 0; k < 6; ++k)
    {
        const int channel = sixChannels ? k : k / 2;
        if (bandMeters[k] != nullptr && channel < meterCapture.getNumChannels())
            bandMeters[k]->pushSamples (meterCapture.getReadPointer (channel), length);
    }

    meterHandOff.finishRead();
}

//==============================================================================
void MainEngine::process (juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sideChain)
{
    const int numSamples = (int) main.getNumSamples();
    const int channels = juce::jmin ((int) main.getNumChannels(), (int) spec.numChannels, 2);
    if (numSamples <= 0 || channels <= 0)
        return;

    auto io = main.getSubsetChannelBlock (0, (size_t) channels);

    // 1. Gain and pan targets.
    updateMasterGains();

    // 2. Transport and tempo hand-over.
    bool isPlaying = false;
    readTransport (isPlaying);

    // 3. Modulation: LFO 1 into channel 0, envelope follower 1 into channel 4. The follower
    //    scales the block it listens to by 0.9 in place: the input here, unless its side-chain
    //    switch is on.
    {
        const float position = transport.playPosition.load();
        auto lfoOut = modBuffer.channelView (mod::ModSourceBuffer::lfo1Channel, numSamples);
        lfoEngines[0]->process (lfoOut, position, isPlaying, numSamples);
        auto envOut = modBuffer.channelView (mod::ModSourceBuffer::env1Channel, numSamples);
        envEngines[0]->process (envOut, io, sideChain, position, isPlaying, numSamples);
    }

    // 4. Signal view.
    feedSignalView (numSamples);

    // 5. Input gain.
    dsp::applyRamp (io, inputGain);

    // 6. Split into the three bands.
    juce::dsp::AudioBlock<float> bands[numBands] = {
        juce::dsp::AudioBlock<float> (bandBuffers[0]).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) numSamples),
        juce::dsp::AudioBlock<float> (bandBuffers[1]).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) numSamples),
        juce::dsp::AudioBlock<float> (bandBuffers[2]).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) numSamples)
    };
    crossover.process (io, bands[0], bands[1], bands[2], lowMidCutoff.load(), midHighCutoff.load(), numSamples);

    // 7. The first playing block after a stop resets the bands and their units.
    if (isPlaying && transportStopped)
    {
        for (auto* b : bandEngines)
            b->reset();
        transportStopped = false;
    }

    // 8. Band engines, in place.
    for (int b = 0; b < numBands; ++b)
        bandEngines[b]->process (juce::dsp::ProcessContextReplacing<float> (bands[b]));

    // 9. Sum.
    io.clear();
    for (auto& band : bands)
        io.add (band);

    // 10. Master pan, 11. output gain.
    dsp::applyPan (io, panLeft, panRight);
    dsp::applyRamp (io, outputGain);

    // 12. Limiter: processes io while on; switched off, its state is cleared once.
    if (limiterOn.load())
        limiter.process (juce::dsp::ProcessContextReplacing<float> (io), numSamples);
    else if (limiterClearPending.exchange (false))
        limiter.reset();

    // 13. Band meters.
    captureMeters (channels, numSamples);
}

} // namespace mbfx::engine
