#include "shell/PluginProcessor.h"
#include "gui/panels/editor/PluginEditor.h"
#include "gui/panels/unit/UnitOrder.h"
#include "core/ParameterIds.h"
#include "dsp/Ramps.h"

#include <optional>
#include "dsp/lanes/Lanes.h"

namespace mbfx::shell
{

namespace
{
    using Ids = core::ParameterIds;
    using Address = engine::ParameterAddress;

    // The rows of the band rules' controls by rule case: low mute, low solo, mid mute, ... high solo.
    constexpr int ruleRows[] { ParameterTable::lowMuteRow, ParameterTable::lowSoloRow, ParameterTable::midMuteRow,
                               ParameterTable::midSoloRow, ParameterTable::highMuteRow, ParameterTable::highSoloRow };
    constexpr int numRuleCases = (int) std::size (ruleRows);

    // The rule case of a band's mute or solo, otherwise -1.
    int ruleCaseOf (const Address& address)
    {
        using Control = Ids::BandControl;
        const auto control = (Control) address.control;
        if (address.kind != Address::Kind::bandControl || ! juce::isPositiveAndBelow ((int) address.band, Ids::numBands)
            || (control != Control::mute && control != Control::solo))
            return -1;
        return 2 * address.band + (control == Control::solo ? 1 : 0);
    }

    // The band rules on six flags (mutes low to high, then solos) for a change of rule case
    // `ruleCase` to `on`: write (case, on) is told of every other control they change, in order.
    template<typename Write>
    void applyBandRule (bool* flags, int ruleCase, bool on, Write&& write)
    {
        bool* mute = flags;
        bool* solo = flags + 3;
        const int band = ruleCase / 2;

        if ((ruleCase % 2) == 0)
        {
            if (on != mute[band])
            {
                mute[band] = on;
                if (solo[band])
                {
                    solo[band] = false;
                    write (2 * band + 1, false);
                }
            }
        }
        else if (on != solo[band])
        {
            for (int o = 0; o < 3; ++o)
                if (o != band && solo[o])
                {
                    solo[o] = false;
                    write (2 * o + 1, false);
                }

            solo[band] = on;

            if (mute[band])
            {
                mute[band] = false;
                write (2 * band, false);
            }

            for (int o = 0; o < 3; ++o)
                if (o != band)
                {
                    mute[o] = on;
                    write (2 * o, on);
                }
        }
    }

    // The place of a rule case's control among the six flags.
    constexpr int flagOf (int ruleCase) { return (ruleCase % 2) * 3 + ruleCase / 2; }

    // Whether some order of changes through the rules leaves these flags: at most one band
    // soloed, and that band not muted.
    bool rulesCanLeave (const bool* flags)
    {
        int soloed = 0;
        for (int band = 0; band < 3; ++band)
            if (flags[3 + band])
            {
                ++soloed;
                if (flags[band])
                    return false;
            }
        return soloed <= 1;
    }

    // The assignment record of a unit: unit u of band b at 5 b + u, the master's last.
    int recordOf (const Address& address)
    {
        constexpr int numUnits = engine::BandEngine::numUnits;
        return juce::isPositiveAndBelow ((int) address.band, Ids::numBands) ? numUnits * address.band + address.unit
                                                                            : PluginProcessor::masterRecord;
    }
}

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::mono(), true))
{
    engine::mod::ModAssignments* bandRecords[engine::MainEngine::numBandUnits];
    for (int i = 0; i < engine::MainEngine::numBandUnits; ++i)
        bandRecords[i] = &modAssignBlocks[i];

    engine = std::make_unique<engine::MainEngine> (&meters[2], &meters[3], &meters[4], &meters[5],
                                                   &meters[6], &meters[7], &signalView, bandRecords);

    // The tree's own timer starts with it and runs on the message thread, where it walks the
    // parameters that are still being added: hold the message thread while they are.
    const juce::MessageManagerLock messageThread;

    isInitialised = false;
    valueTreeState = std::make_unique<juce::AudioProcessorValueTreeState> (*this, &undoManager);
    createParametersAndState();
    applyPendingBandRules();

    // The bands follow their mute parameters directly (the rules only ever set parameters).
    for (int b = 0; b < engine->getNumBandEngines(); ++b)
        if (auto* bandEngine = engine->getBandEngine (b))
            bandEngine->setMuteSource (rawValueAt (ruleRows[2 * b]));
    isInitialised = true;

    loadSettings();
    cacheBusLayout();
    juce::MultiTimer::startTimer (outputMeterTimerId, engine::MeterCapture::pushIntervalMs);
}

PluginProcessor::~PluginProcessor()
{
    // Hosts release an instance from any thread (the plug-in wrappers already hold the message
    // thread here): no timer or async callback is half-way through what goes, and none starts.
    // A VST3 host that releases the edit controller after the component has the wrapper shut
    // the framework down first: then no thread dispatches messages any more, none can run a
    // callback of ours, and a wait for the message thread would never end.
    std::optional<juce::MessageManagerLock> messageThread;
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
        if (! messageManager->hasStopMessageBeenSent())
            messageThread.emplace();

    serviceWake.cancel();
    for (int id : { presetFadeTimerId, outputMeterTimerId, bandRulesTimerId })
        juce::MultiTimer::stopTimer (id);
    // The signal view goes after this body, when the message thread runs again: its repaint
    // timer stops here, while no callback of it can be running.
    signalView.stopTimer();

    // Parameter listeners must not reach a half-destroyed processor.
    if (valueTreeState != nullptr)
        for (const auto& id : parameterIds)
            valueTreeState->removeParameterListener (id, this);

    engine.reset();
    cancelUiMirrorUpdate();
    valueTreeState.reset();
    settings.closeFiles();
}

//==============================================================================
bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const int in = layouts.getMainInputChannels();
    return (in == 1 || in == 2) && layouts.getMainOutputChannels() == 2;
}

void PluginProcessor::cacheBusLayout()
{
    mainInputChannels.store (getChannelCountOfBus (true, 0), std::memory_order_relaxed);
    mainOutputChannels.store (getChannelCountOfBus (false, 0), std::memory_order_relaxed);
    auto* scBus = getBus (true, 1);
    const bool sideChainOn = scBus != nullptr && scBus->isEnabled() && getChannelCountOfBus (true, 1) > 0;
    sideChainChannel.store (sideChainOn ? getChannelIndexInProcessBlockBuffer (true, 1, 0) : -1, std::memory_order_relaxed);
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    cacheBusLayout();
    if (prepared && sampleRate == processSpec.sampleRate
        && (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock) <= processSpec.maximumBlockSize)
        return;

    processSpec.sampleRate = sampleRate;
    processSpec.numChannels = 2;
    processSpec.maximumBlockSize = juce::jmax (processSpec.maximumBlockSize, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock));

    const int maxBlock = (int) processSpec.maximumBlockSize;
    dryBuffer.setSize (2, maxBlock);
    dryBuffer.clear();
    outputMeters.prepare (2, maxBlock);
    sideChainBuffer.setSize (1, maxBlock);
    sideChainBuffer.clear();
    // Every latency the plug-in reports is a look-ahead of the limiter.
    bypassDelay.prepare (engine::LookAheadLimiter::maxLookAhead);

    engine->prepare (processSpec);

    outputGain.reset (sampleRate, outputFadeSeconds);
    outputGain.setCurrentAndTargetValue (1.0f);
    outputGainTarget = 1.0f;

    prepared = true;
}

void PluginProcessor::pollEngineLatency()
{
    if (! engine->latencyChanged.exchange (false))
        return;

    const int samples = engineLatency();
    if (samples == reportedLatency.load (std::memory_order_relaxed))
        return;
    // The value before the request: whoever takes the request reads this value or a newer one.
    reportedLatency.store (samples, std::memory_order_release);
    latencyRequest.request();
    if (timerThread.isCurrentThread())
        setRequestedLatency();
    else
        // Not the next tick of timer 4: a message of its own, once per change. Its post takes
        // the message queue's lock for a moment on the audio thread (the queue has room, so it
        // allocates nothing), where setLatencySamples would take the processor's listener lock,
        // post the wrapper's own message and write fields of the framework's that host threads
        // read without a lock.
        serviceWake.runSoon();
}

int PluginProcessor::engineLatency() const noexcept
{
    return engine->isLimiterOn() ? engine->getLookAheadSamples() : 0;
}

void PluginProcessor::setRequestedLatency()
{
    if (! latencyRequest.take())
        return;
    const int samples = reportedLatency.load (std::memory_order_acquire);
    if (samples != getLatencySamples())
        setLatencySamples (samples);
}

void PluginProcessor::reportLatencyAtOnce()
{
    // The engine's flag stays for the next block, whose bypass delay follows it; that block's
    // request then finds the host told already. A request still waiting holds an older latency:
    // taken after this, it would tell the host that one again.
    latencyRequest.drop();
    if (const int samples = engineLatency(); samples != getLatencySamples())
        setLatencySamples (samples);
}

int PluginProcessor::bypassDelaySamples() const noexcept
{
    return reportedLatency.load (std::memory_order_relaxed);
}

int PluginProcessor::bypassKeepDepth (int delay) const noexcept
{
    return juce::jmax (engine->getLookAheadSamples(), delay);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (! prepared || buffer.getNumChannels() < 2)
    {
        buffer.clear();
        return;
    }

    processBlockThroughEngine (buffer, false);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (! prepared || buffer.getNumChannels() < 2)
    {
        // Nothing to delay by yet: the input passes, the other output channels are silent, as
        // the framework's bypass leaves them.
        const int numOutputs = juce::jmin (mainOutputChannels.load (std::memory_order_relaxed), buffer.getNumChannels());
        for (int ch = mainInputChannels.load (std::memory_order_relaxed); ch < numOutputs; ++ch)
            buffer.clear (ch, 0, buffer.getNumSamples());
        return;
    }

    processBlockThroughEngine (buffer, true);
}

void PluginProcessor::processBlockThroughEngine (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    pollEngineLatency();

    if (! firstBlockDone)
    {
        firstBlockDone = true;
        engine->setPlayHead (getPlayHead());
    }

    // The chunks write through the channel pointers, so the buffer no longer counts as cleared.
    float* const* channels = buffer.getArrayOfWritePointers();

    // Hosts may exceed the announced block size; every buffer here is sized for that maximum.
    // A block that fits is its own chunk.
    const int n = buffer.getNumSamples();
    const int maxBlock = (int) processSpec.maximumBlockSize;
    if (n <= 0)
        return;
    if (n <= maxBlock)
    {
        processChunk (buffer, n, hostBypassed);
    }
    else
    {
        for (int start = 0; start < n; start += maxBlock)
        {
            juce::AudioBuffer<float> chunk (channels, buffer.getNumChannels(), start, juce::jmin (maxBlock, n - start));
            processChunk (chunk, chunk.getNumSamples(), hostBypassed);
        }
    }

    // The output meters' block and any timer start asked for wait for timer 4.
    serviceWake.wake();
}

void PluginProcessor::processChunk (juce::AudioBuffer<float>& buffer, int n, bool hostBypassed)
{
    // The main output bus comes first in the buffer.
    float* const* mainChannels = buffer.getArrayOfWritePointers();
    const int numMain = mainOutputChannels.load (std::memory_order_relaxed);

    // The side-chain gets its own copy: with a mono main input it shares a channel with the
    // main output, and a disabled side-chain bus gives the engine silence.
    auto* sc = sideChainBuffer.getWritePointer (0);
    const int sideChain = sideChainChannel.load (std::memory_order_relaxed);
    if (juce::isPositiveAndBelow (sideChain, buffer.getNumChannels()))
        juce::FloatVectorOperations::copy (sc, mainChannels[sideChain], n);
    else
        juce::FloatVectorOperations::clear (sc, n);

    if (mainInputChannels.load (std::memory_order_relaxed) == 1)
        juce::FloatVectorOperations::copy (mainChannels[1], mainChannels[0], n);

    const bool bypassed = hostBypassed || masterBypass.load();
    const int delay = bypassDelaySamples();
    const int depth = bypassKeepDepth (delay);
    if (bypassed)
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (ch), mainChannels[ch], n);
    else
        bypassDelay.keep (mainChannels, n, depth);

    {
        juce::dsp::AudioBlock<float> mainBlock (mainChannels, (size_t) numMain, (size_t) n);
        juce::dsp::AudioBlock<float> scBlock (sideChainBuffer.getArrayOfWritePointers(),
                                              (size_t) sideChainBuffer.getNumChannels(), (size_t) n);
        engine->process (mainBlock, scBlock);
    }

    if (hostBypassed)
    {
        const float* dry[2] = { dryBuffer.getReadPointer (0), dryBuffer.getReadPointer (1) };
        bypassDelay.process (dry, mainChannels, n, delay, depth);
        return;
    }

    dsp::setTargetIfChanged (outputGain, outputGainTarget.load());

    if (! bypassed && ! outputGain.isSmoothing() && outputGain.getTargetValue() != 0.0f)
    {
        // The output meters' capture is written by the same pass (nothing, while they are read).
        float* const* meterChannels = outputMeters.beginDirectCapture (n);
        finishChunk (buffer, mainChannels, n, meterChannels);
        if (meterChannels != nullptr)
            outputMeters.publish();
        return;
    }

    juce::AudioBuffer<float> main (mainChannels, numMain, n);
    if (bypassed)
    {
        const float* dry[2] = { dryBuffer.getReadPointer (0), dryBuffer.getReadPointer (1) };
        bypassDelay.process (dry, mainChannels, n, delay, depth);
    }
    else
    {
        buffer.applyGain (0, n, bypassOffGain);
    }

    if (outputGain.isSmoothing())
    {
        outputGain.applyGain (main, n);
    }
    else
    {
        const float g = outputGain.getTargetValue();
        if (g == 0.0f)
            main.clear (0, n);
        else if (g != 1.0f)
            main.applyGain (0, n, g);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* d = main.getWritePointer (ch);
        juce::FloatVectorOperations::clip (d, d, -clipLimit, clipLimit, n);
    }

    outputMeters.capture (main.getArrayOfReadPointers(), 2, n);
}

void PluginProcessor::finishChunk (juce::AudioBuffer<float>& buffer, float* const* mainChannels, int n,
                                   float* const* meterChannels)
{
    // The steps of processChunk's general path in one pass per main channel, each sample
    // taking the same operations in the same order: the gain of 0.98 (every host channel gets
    // it), the output gain at rest unless it is 1, and the framework's clip (dsp::lanes::clip:
    // its rule differs between lanes and single samples for a NaN). Each result also goes to the
    // meters' channel of its main channel, when they are given.
    const float g = outputGain.getTargetValue();
    const bool scaled = g != 1.0f;
    const int vectorPart = n & ~3;
    float* out[2] = { mainChannels[0], mainChannels[1] };

    using dsp::lanes::F4;
    const F4 offGain = F4::splat (bypassOffGain), gain = F4::splat (g);
    const F4 hi = F4::splat (clipLimit), lo = F4::splat (-clipLimit);

    for (int ch = 0; ch < 2; ++ch)
    {
        float* d = out[ch];
        // Without meters the second store repeats the first.
        float* meter = meterChannels != nullptr ? meterChannels[ch] : d;
        for (int i = 0; i < vectorPart; i += 4)
        {
            F4 x = F4::load (d + i) * offGain;
            if (scaled)
                x = x * gain;
            x = dsp::lanes::clip (x, lo, hi);
            x.store (d + i);
            x.store (meter + i);
        }
        for (int i = vectorPart; i < n; ++i)
        {
            float x = d[i] * bypassOffGain;
            if (scaled)
                x *= g;
            d[i] = dsp::lanes::clip (x, -clipLimit, clipLimit);
            meter[i] = d[i];
        }
    }

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* d = buffer.getWritePointer (ch);
        if (d != out[0] && d != out[1])
            juce::FloatVectorOperations::multiply (d, bypassOffGain, n);
    }
}

void PluginProcessor::timerCallback (int timerID)
{
    timerThread.markCurrentThread();

    // Timer 4 keeps running until it has had nothing to do for a while; every other timer gives
    // one call per start.
    if (timerID == outputMeterTimerId)
    {
        runService();
        if (serviceWake.mayStop())
        {
            juce::MultiTimer::stopTimer (outputMeterTimerId);
            // Another host thread may serve the messages by the time anything wakes the service.
            timerThread.clear();
        }
        return;
    }

    juce::MultiTimer::stopTimer (timerID);

    if (timerID == presetFadeTimerId)
    {
        const juce::ScopedLock sl (stateLock);
        if (stateLoads.load() == loadsAtMarkStart.load())
            markPresetModified();
    }
    else if (timerID == bandRulesTimerId)
        applyPendingBandRules();
}

void PluginProcessor::runService()
{
    outputMeters.push();
    setRequestedLatency();
    startRequestedTimers();
}

void PluginProcessor::serviceNow()
{
    timerThread.markCurrentThread();
    serviceWake.markAwake();
    if (! juce::MultiTimer::isTimerRunning (outputMeterTimerId))
        juce::MultiTimer::startTimer (outputMeterTimerId, engine::MeterCapture::pushIntervalMs);
    runService();
}

void PluginProcessor::startTimerFromAnyThread (int timerID, int intervalMs, core::TimerStartRequest& request)
{
    if (timerThread.isCurrentThread())
    {
        if (timerID == presetFadeTimerId)
            loadsAtMarkStart = stateLoads.load();
        juce::MultiTimer::startTimer (timerID, intervalMs);
    }
    else
    {
        request.request();
        serviceWake.wake();
    }
}

void PluginProcessor::startRequestedTimers()
{
    if (bandRulesRequest.take())
        juce::MultiTimer::startTimer (bandRulesTimerId, 1);

    // The signal view's repaint after the engine's feed handed points over.
    signalView.startRequestedTimers();

    // Under the state lock, as a load drops a waiting request and stops timer 2 under it: a
    // change made before the load never marks the loaded preset.
    if (presetMarkRequest.isPending())
    {
        const juce::ScopedLock sl (stateLock);
        if (presetMarkRequest.take())
        {
            loadsAtMarkStart = stateLoads.load();
            juce::MultiTimer::startTimer (presetFadeTimerId, presetMarkDelayMs);
        }
    }
}

//==============================================================================
void PluginProcessor::beginPresetFade()
{
    if (outputGainTarget.load() != 0.0f)
        setOutputGainTarget (0.0f);
    isLoading = true;
}

void PluginProcessor::endPresetFade()
{
    setOutputGainTarget (1.0f);
}

void PluginProcessor::clearLoadFlag()
{
    // Under the state lock: a host load running on another thread keeps its flag to its end.
    const juce::ScopedLock sl (stateLock);
    isLoading = false;
}

void PluginProcessor::setPresetName (const juce::String& name)
{
    const juce::ScopedLock sl (stateLock);
    presetName = name;
}

void PluginProcessor::setCurrentPresetPath (const juce::String& path)
{
    // Written into the state XML, which host calls read on other threads.
    const juce::ScopedLock sl (stateLock);
    lastPresetFolder = path;
}

juce::String PluginProcessor::getCurrentPresetPath() const
{
    const juce::ScopedLock sl (stateLock);
    return lastPresetFolder;
}

void PluginProcessor::setOutputGainTarget (float target)
{
    outputGainTarget = target;
    // Before the first prepare no block advances the ramp, so the value jumps at once.
    if (! prepared)
        outputGain.setCurrentAndTargetValue (target);
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new gui::PluginEditor (*this, editorServices, meters[0], meters[1], meters[2], meters[3],
                                  meters[4], meters[5], meters[6], meters[7], signalView, fxOrderTable);
}

//==============================================================================
void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Decoded through a table built once per process: the audio thread may be the caller.
    const auto address = Address::of (parameterID);
    if (const int ruleCase = ruleCaseOf (address); ruleCase >= 0)
    {
        // A full queue only happens while the message thread stalls under a flood of changes:
        // the parameter keeps its new value, and the rules run again over all six controls once
        // the queue is empty, so the flags still end in agreement with the parameters.
        if (! pendingBandChanges.push (ruleCase))
            bandRulesResync.store (true);
        startTimerFromAnyThread (bandRulesTimerId, 1, bandRulesRequest);
    }
    else if (address.kind == Address::Kind::modAssignment)
    {
        modAssignBlocks[recordOf (address)].assignmentChanged (address.control, newValue);
    }
    else if (address.kind == Address::Kind::bandControl && address.band == Ids::masterBand
             && (Ids::BandControl) address.control == Ids::BandControl::bypass)
    {
        masterBypass.exchange (newValue > 0.0f);
    }
    else
    {
        engine->parameterChanged (address, newValue);
        // The limiter switched on the message thread (its button in the editor): the host hears
        // of the new latency before this returns, so one that aligns its tracks only while the
        // transport stands still has it before the user can press play. A switch made elsewhere,
        // or inside a load, is taken by the next block.
        if (engine->latencyChanged.load (std::memory_order_relaxed) && ! isLoading.load() && timerThread.isCurrentThread())
            reportLatencyAtOnce();
    }

    if (! isLoading.load() && isInitialised)
        startTimerFromAnyThread (presetFadeTimerId, presetMarkDelayMs, presetMarkRequest);
}

void PluginProcessor::bandControlChanged (int ruleCase, float newValue)
{
    if (! juce::isPositiveAndBelow (ruleCase, numRuleCases))
        return;
    applyBandRule (bandMuteSoloFlags, ruleCase, newValue > 0.0f,
                   [this] (int changed, bool on) { setParameterValue (ruleRows[changed], on ? 1.0f : 0.0f); });
}

void PluginProcessor::settleLoadedBandControls()
{
    bool loaded[6] {};
    for (int c = 0; c < numRuleCases; ++c)
        if (auto* value = rawValueAt (ruleRows[c]))
            loaded[flagOf (c)] = value->load() > 0.0f;

    if (! rulesCanLeave (loaded))
    {
        // No user gets here: the rules take the values in row order, from no mute and no solo.
        bool settled[6] {};
        for (int c = 0; c < numRuleCases; ++c)
            applyBandRule (settled, c, loaded[flagOf (c)], [] (int, bool) {});
        for (int c = 0; c < numRuleCases; ++c)
            if (const bool on = settled[flagOf (c)]; on != loaded[flagOf (c)])
                setParameterValue (ruleRows[c], on ? 1.0f : 0.0f);
        std::copy (std::begin (settled), std::end (settled), std::begin (loaded));
    }

    std::copy (std::begin (loaded), std::end (loaded), bandMuteSoloFlags);
}

void PluginProcessor::applyPendingBandRules()
{
    const juce::ScopedLock sl (stateLock);

    // A rule's own parameter change calls back in here; the running loop takes those entries
    // after the current rule has finished, so no rule acts on a flag another one changed under it.
    if (applyingBandRules || holdingBandRules)
        return;
    const juce::ScopedValueSetter<bool> applying (applyingBandRules, true);

    // One change at a time, in the order they were made; a rule's own parameter changes queue
    // behind it and run here too. Each runs with the parameter's value now: a change that a
    // later one (or a state load) has overtaken then changes nothing. A change whose push has not
    // finished yet waits: its thread starts timer 5 (or asks for it) once the push is done.
    for (;;)
    {
        int ruleCase = 0;
        if (! pendingBandChanges.pop (ruleCase))
        {
            if (! bandRulesResync.exchange (false))
                return;

            // Some change was lost to a full queue: every control once, in row order.
            for (int c = 0; c < numRuleCases; ++c)
                if (auto* value = rawValueAt (ruleRows[c]))
                    bandControlChanged (c, value->load());
            continue;
        }
        if (! juce::isPositiveAndBelow (ruleCase, numRuleCases))
            continue;
        if (auto* value = rawValueAt (ruleRows[ruleCase]))
            bandControlChanged (ruleCase, value->load());
    }
}

void PluginProcessor::setFxOrder (int band, const int order[5])
{
    // Anything but a permutation of the five units would name units that do not exist.
    if (order == nullptr || ! gui::isUnitOrder (order))
        order = gui::defaultUnitOrder.data();

    juce::StringArray parts;
    for (int i = 0; i < 5; ++i)
        parts.add (juce::String (order[i]));
    const auto text = parts.joinIntoString ("_");

    setUiProperty ("fxOrder" + juce::String (band + 1), text);

    if (juce::isPositiveAndBelow (band, engine->getNumBandEngines()))
        engine->getBandEngine (band)->setOrder (order);
}

} // namespace mbfx::shell

//==============================================================================
// The plug-in wrappers find the processor through this global function.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mbfx::shell::PluginProcessor();
}
