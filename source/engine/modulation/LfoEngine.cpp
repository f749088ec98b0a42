#include "engine/modulation/LfoEngine.h"
#include "dsp/Mappings.h"
#include <cmath>

namespace mbfx::engine::mod
{

namespace
{
    using Ids = core::ParameterIds;
    using Field = LfoParams::Field;

    // The engine's own IDs cover the fields up to the saturation switch.
    constexpr int numOwnIds = (int) Field::saturate + 1;

    constexpr float kMinFreeRateHz = 0.01f;
    constexpr float kMaxFreeRateHz = 20.0f;
    constexpr float kSyncRateTrim = 1.0001f;
    constexpr float kMaxPhaseOffset = 0.9999f;

    constexpr float kJitterRateScale = 100.0f; // Hz at jitter 1
    constexpr float kJitterRateExponent = 2.5f;
    constexpr float kMinJitterRateHz = 0.0001f;
    constexpr float kJitterGainPerHz = 0.0066666f;

    constexpr float kSmoothCubeSeconds = 0.597f; // smoothing time at smooth 1, on top of the minimum
    constexpr float kSmoothMinSeconds = 0.003f;
    constexpr float kMinSmoothSamples = 10.0f;
}

//==============================================================================
LfoJitterSource::LfoJitterSource()
{
    random.setSeedRandomly();
}

void LfoJitterSource::prepare (const juce::dsp::ProcessSpec& spec)
{
    phaseBlock.setSize (1, (int) spec.maximumBlockSize);
    phaseBlock.clear();
    clock.prepare (spec);
    random.setSeedRandomly();
}

void LfoJitterSource::setAmount (float amount)
{
    const float r = juce::jmax (kJitterRateScale * std::pow (amount, kJitterRateExponent), kMinJitterRateHz);
    clock.rate.setTargetValue (r);
    gain = r * kJitterGainPerHz;
}

void LfoJitterSource::process (float* scratch, int numSamples)
{
    const int n = juce::jmin (numSamples, phaseBlock.getNumSamples());
    juce::dsp::AudioBlock<float> block (phaseBlock);
    clock.render (block, n);

    if (clock.phase < previousPhase)
    {
        oldValue = newValue;
        newValue = (random.nextFloat() - 0.5f) * 2.0f;
    }

    const float* p = phaseBlock.getReadPointer (0);
    const float from = oldValue;
    const float span = newValue - oldValue;
    for (int i = 0; i < n; ++i)
    {
        const float sum = scratch[i] + (from + span * p[i]);
        scratch[i] = std::isnan (sum) ? 0.0f : sum;
    }

    juce::FloatVectorOperations::multiply (scratch, gain, n);
    previousPhase = clock.phase;
}

//==============================================================================
LfoEngine::LfoEngine (LfoParams& paramBlock, int lfoIndex)
    : index (lfoIndex), params (&paramBlock)
{
    for (int f = 0; f < numOwnIds; ++f)
        ownIds.add (Ids::lfoEngineOwn (index, (Field) f));

    initialise();
}

LfoEngine::~LfoEngine() = default;

void LfoEngine::initialise()
{
    for (int w = 0; w < numTableWaves; ++w)
        shapeTables[w].initialise (makeShapeFunction (shapeTypeOfWave[w]), 0.0f, 1.0f, (size_t) tablePoints);

    saturationShaper.functionToUse = &juce::dsp::FastMathApproximations::tanh<float>;
}

void LfoEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const int maxBlock = (int) spec.maximumBlockSize;

    clockBlock.setSize (1, maxBlock);
    jitterScratch.setSize (1, maxBlock);
    jitterSource.prepare (spec);
    clock.prepare (spec);

    smoother.sampleRate = (float) spec.sampleRate;

    recomputeRate();
    reset();
}

void LfoEngine::reset()
{
    unsettle();
    previousPhase = 1.0f;
    clock.phase = 0.0f;
    jitterScratch.clear();
}

void LfoEngine::recomputeRate()
{
    recomputeRate (params->sync.load());
}

void LfoEngine::recomputeRate (bool syncToHost)
{
    clock.syncToHost = syncToHost;

    // The logarithms and the exponential only when the rate, the switch or the tempo changed.
    const float value = params->rate.load();
    if (! (value == rateValue && syncToHost == rateSync && clock.bpm == rateBpm))
    {
        rateValue = value;
        rateSync = syncToHost;
        rateBpm = clock.bpm;

        if (clock.syncToHost)
            rateHz = std::abs (getTempoSyncRate (value, clock.bpm) * kSyncRateTrim);
        else
            rateHz = std::abs (dsp::mapLogRangePrecise (value, kMinFreeRateHz, kMaxFreeRateHz));
    }

    clock.setRateNow (rateHz);
}

void LfoEngine::setTempo (float newBpm)
{
    unsettle();
    clock.setTempo (newBpm);
}

void LfoEngine::syncPhase (float ppqPosition)
{
    if (! clock.syncToHost)
        return;

    const float x = clock.invSampleRate * clock.rate.getTargetValue() * clock.samplesPerBeat * ppqPosition;
    const float p = x - std::floor (x);
    // A position that is not a number leaves the running phase alone.
    if (std::isfinite (p))
        clock.phase = p;
}

void LfoEngine::process (juce::dsp::AudioBlock<float>& out, float ppqPosition, bool isPlaying, int numSamples)
{
    unsettle();
    const int n = juce::jmin (numSamples, (int) out.getNumSamples(), clockBlock.getNumSamples());
    if (n <= 0 || out.getNumChannels() == 0)
        return;

    float* y = out.getChannelPointer (0);

    // The sync switch is read once: the phase sync below and the rate for the next block
    // follow the same setting.
    const bool sync = params->sync.load();

    if (isPlaying && sync)
        syncPhase (ppqPosition);

    const float phaseParam = params->phase.load();
    if (phaseParam != clock.phaseOffset)
        clock.phaseOffset = juce::jlimit (0.0f, kMaxPhaseOffset, phaseParam);

    // The phase ramp of this block (one channel, as the output has one); a new rate is taken
    // up by the next block. Phases known to lie in [0, 1] go to the table without clamping,
    // which would leave them as they are.
    const bool phasesInRange = clock.rendersInUnitRange();
    juce::dsp::AudioBlock<float> clockView (clockBlock);
    clock.render (clockView, n);
    params->rateChanged.store (false);
    recomputeRate (sync);

    const int wave = params->wave.load();
    if (wave == randomWave)
        renderRandomSteps (y, n);
    else if (phasesInRange)
        shapeTables[juce::jlimit (0, numTableWaves - 1, wave)].processUnchecked (clockBlock.getReadPointer (0), y, (size_t) n);
    else
        shapeTables[juce::jlimit (0, numTableWaves - 1, wave)].process (clockBlock.getReadPointer (0), y, (size_t) n);

    auto block = out.getSingleChannelBlock (0).getSubBlock (0, (size_t) n);

    if (params->invert.load())
    {
        block.negate();
        block.add (1.0f);
    }

    if (params->square.load())
        block.multiplyBy (block);

    if (params->saturate.load())
    {
        block.multiplyBy (2.0f);
        saturationShaper.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    // Jitter accumulates into its scratch, which only prepare and reset clear.
    const float jitter = params->jitter.load();
    if (jitter > 0.0f)
    {
        float* scratch = jitterScratch.getWritePointer (0);
        jitterSource.setAmount (jitter);
        jitterSource.process (scratch, n);
        juce::FloatVectorOperations::add (y, scratch, n);
    }

    const float offset = params->offset.load();
    if (offset != 0.0f)
        block.add (offset);

    const float smooth = params->smooth.load();
    if (smooth > 0.0f)
    {
        const float s = (smooth * smooth * smooth * kSmoothCubeSeconds + kSmoothMinSeconds) * smoother.sampleRate;
        const float c = 1.0f / juce::jmax (s, kMinSmoothSamples);
        smoother.riseCoefficient = c;
        smoother.fallCoefficient = c;
        smoother.process (block, n);
    }

    // Width around the centre, then the unipolar range.
    const float width = params->width.load();
    if (width != 1.0f)
    {
        block.multiplyBy (width);
        block.add ((1.0f - width) * 0.5f);
    }

    juce::FloatVectorOperations::clip (y, y, 0.0f, 1.0f, n);
}

bool LfoEngine::processUnreadInFull (juce::dsp::AudioBlock<float>& out, float ppqPosition, bool isPlaying,
                                     int numSamples, std::uint32_t changes)
{
    unsettle();

    // The conditions under which process leaves nothing but the clock changed.
    if (params->wave.load() == randomWave || params->jitter.load() > 0.0f || params->smooth.load() > 0.0f
        || clock.isRateRamping())
    {
        process (out, ppqPosition, isPlaying, numSamples);
        return true;
    }

    const int n = juce::jmin (numSamples, (int) out.getNumSamples(), clockBlock.getNumSamples());
    if (n <= 0 || out.getNumChannels() == 0)
        return false;

    // process's steps up to the rate for the next block, without the rendering.
    const bool sync = params->sync.load();
    if (isPlaying && sync)
        syncPhase (ppqPosition);

    const float phaseParam = params->phase.load();
    if (phaseParam != clock.phaseOffset)
        clock.phaseOffset = juce::jlimit (0.0f, kMaxPhaseOffset, phaseParam);

    clock.advance (n);
    params->rateChanged.store (false);
    recomputeRate (sync);
    if (std::isfinite (rateHz) && ! clock.isRateRamping())
        settle (changes);
    return false;
}

void LfoEngine::settle (std::uint32_t changes) noexcept
{
    unreadSettledAt[0] = changes;
    unreadSettledAt[1] = rateSync ? notSettled : changes;
    unreadStep = clock.rate.getCurrentValue() * clock.invSampleRate;
}

void LfoEngine::renderRandomSteps (float* out, int n)
{
    const float cur = clock.phase;

    if (previousPhase > cur)
    {
        random.setSeedRandomly();

        // The sample at which the phase wrapped: the phase gone past the wrap, in samples. A
        // standing clock (rate 0) gives no finite quotient; the new value then starts at once.
        const float samplesPast = std::fmod (cur, 1.0f) / (clock.invSampleRate * clock.rate.getTargetValue());
        int t = 0;
        if (samplesPast > 0.0f && std::isfinite (samplesPast))
            t = samplesPast >= (float) (n - 1) ? n - 1 : (int) samplesPast;

        const float v = random.nextFloat();
        juce::FloatVectorOperations::fill (out, v, n);
        juce::FloatVectorOperations::fill (out, heldRandomValue, t);
        heldRandomValue = v;
    }
    else
    {
        juce::FloatVectorOperations::fill (out, heldRandomValue, n);
    }

    previousPhase = cur;
}

//==============================================================================
void LfoEngine::parameterChanged (LfoParams& block, const juce::String& parameterID, float value)
{
    parameterChanged (block, (Field) block.ids.indexOf (parameterID), value);
}

void LfoEngine::parameterChanged (LfoParams& block, Field field, float value)
{
    switch (field)
    {
        case Field::wave: block.wave.exchange (dsp::choiceIndex (value)); break;
        case Field::rate:
            block.rate.exchange (value);
            block.rateChanged.exchange (true);
            break;
        case Field::sync:
            block.sync.exchange (value > 0.0f);
            block.rateChanged.exchange (true);
            break;
        case Field::phase: block.phase.exchange (value); break;
        case Field::invert: block.invert.exchange (value > 0.0f); break;
        case Field::offset: block.offset.exchange ((value - 0.5f) * 2.0f); break;
        case Field::jitter: block.jitter.exchange (value); break;
        case Field::square: block.square.exchange (value > 0.0f); break;
        case Field::saturate: block.saturate.exchange (value > 0.0f); break;
        case Field::width: block.width.exchange (value); break;
        case Field::smooth: block.smooth.exchange (value); break;
        default: return;
    }
    block.changes.bump();
}

void LfoEngine::buildParameterIds (LfoParams& block, int lfoIndex)
{
    block.ids.clear();
    for (int f = 0; f < Ids::numLfoControls; ++f)
        block.ids.add (Ids::lfo (lfoIndex, (Field) f));
}

void LfoEngine::ownParameterChanged (const juce::String& parameterID, float value)
{
    // Engine-side copies of a few settings; the parameter block replaces them every block.
    const auto field = (Field) ownIds.indexOf (parameterID);
    if (field == Field::sync)
    {
        clock.syncToHost = value > 0.5f;
        recomputeRate();

        // A settled state takes the new rate and switch: the shortcut then moves the clock as
        // the full pass would (a rate that is not a number leaves the shortcut's sum out of
        // range, so advance stops the clock as before).
        if (unreadSettledAt[0] != notSettled)
            settle ((std::uint32_t) unreadSettledAt[0]);
    }
    else if (field == Field::phase)
        clock.phaseOffset = juce::jlimit (0.0f, kMaxPhaseOffset, value);
    else if (field == Field::jitter)
        jitterSource.setAmount (value);
}

} // namespace mbfx::engine::mod
