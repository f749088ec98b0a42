#include "engine/modulation/EnvelopeFollower.h"
#include "dsp/Decibels.h"
#include "dsp/RingRead.h"
#include "dsp/Ramps.h"
#include "dsp/Mappings.h"
#include "dsp/StateFlush.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

namespace mbfx::engine::mod
{

namespace
{
    constexpr float kMinFilterRate = 1000.0f;
    constexpr float kHighpassMinHz = 20.0f, kHighpassMaxHz = 1000.0f;
    constexpr float kLowpassPrepareMinHz = 200.0f, kLowpassGlideMinHz = 100.0f;
    constexpr float kLowpassMaxRatio = 0.409f, kLowpassMaxHz = 15000.0f;

    constexpr float kMaxDelaySeconds = 0.499f;
    constexpr float kDelayExponent = 1.5f;

    constexpr float kAttackRangeSeconds = 0.24f, kAttackMinSeconds = 0.01f;
    constexpr float kReleaseRangeSeconds = 0.785f, kReleaseMinSeconds = 0.015f;

    constexpr float kMaxGainDb = 16.0f;

    constexpr float kPostSmoothExponent = 0.1f;
    constexpr float kPostSmoothRange = 0.019909978f;
    constexpr float kPostSmoothBase = 0.98f;
}

//==============================================================================
void EnvelopeFollowerParams::setField (int k, float value)
{
    switch ((Field) k)
    {
        case Field::highpass: highpass.exchange (value); break;
        case Field::lowpass: lowpass.exchange (value); break;
        case Field::attack: attack.exchange (value); break;
        case Field::release: release.exchange (value); break;
        case Field::gain: gain.exchange (value); break;
        case Field::smooth: smoothing.exchange (value); break;
        case Field::amount: amount.exchange (value); break;
        case Field::delay: delay.exchange (value); break;
        case Field::invert: invert.exchange (value > 0.0f); break;
        case Field::sideChain: sideChain.exchange (value > 0.0f); break;
        default: return;
    }

    dirty.exchange (true);
}

//==============================================================================
FollowerTimeConstant::FollowerTimeConstant()
    : dsp::OnePoleTimeConstant (kDefaultSeconds, kDefaultSampleRate)
{
    FollowerTimeConstant::recompute();
}

void FollowerTimeConstant::recompute()
{
    coefficient = std::exp (-1.0f / (time * sampleRate));
}

//==============================================================================
EnvDelayLine::EnvDelayLine()
{
    ring.assign ((size_t) length + 1, 0.0f);
}

void EnvDelayLine::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    length = juce::jmax (1, (int) (0.5f * sampleRate));
    ring.assign ((size_t) length + 1, 0.0f);
    writePosition = 0;
    delay = juce::jmin (delay, length - 1);
}

void EnvDelayLine::setDelaySamples (int samples)
{
    // The ring holds length samples: longer delays would read positions written this pass.
    delay = juce::jlimit (0, length - 1, samples);
}

float EnvDelayLine::processSample (float x) noexcept
{
    ring[(size_t) writePosition] = x;
    const float y = ring[(size_t) dsp::ringIndexBehind (writePosition, delay, length)];
    if (++writePosition >= length)
        writePosition = 0;
    return y;
}

void EnvDelayLine::write (const float* x, int numSamples) noexcept
{
    // processSample's writes, a stretch up to the ring's end at a time.
    while (numSamples > 0)
    {
        const int run = juce::jmin (numSamples, length - writePosition);
        std::copy (x, x + run, ring.data() + writePosition);
        x += run;
        numSamples -= run;
        writePosition += run;
        if (writePosition >= length)
            writePosition = 0;
    }
}

//==============================================================================
EnvelopeFollower::EnvelopeFollower (EnvelopeFollowerParams& paramBlock, int followerIndex)
    : index (followerIndex), params (&paramBlock)
{
    resetRamps();
    // Until prepare, the ramps count steps at the base's default rate.
    delayTime.reset (dsp::stepCount (spec.sampleRate, kRampSeconds));
}

EnvelopeFollower::~EnvelopeFollower() = default;

void EnvelopeFollower::setRampSteps (int steps)
{
    for (auto* r : { &gainRamp, &amountRamp, &hpPosition, &lpPosition })
        r->reset (steps);
}

void EnvelopeFollower::resetRamps()
{
    gainRamp.setCurrentAndTargetValue (1.0f);
    amountRamp.setCurrentAndTargetValue (1.0f);
    hpPosition.setCurrentAndTargetValue (0.0f);
    lpPosition.setCurrentAndTargetValue (1.0f);
    delayTime.setCurrentAndTargetValue (0.0f);
    setRampSteps (dsp::stepCount (spec.sampleRate, kRampSeconds));
    readControls = ! parametersRead;
    updateOneLoopState();
}

void EnvelopeFollower::updateOneLoopState() noexcept
{
    oneLoopAllowed = delayLine.getDelaySamples() == 0 && ! gainRamp.isSmoothing() && ! amountRamp.isSmoothing();
    std::fill (std::begin (oneLoop.gain), std::end (oneLoop.gain), gainRamp.getTargetValue());
    std::fill (std::begin (oneLoop.amount), std::end (oneLoop.amount), amountRamp.getTargetValue());
}

void EnvelopeFollower::initialise()
{
    resetRamps();
}

float EnvelopeFollower::highpassCutoff (float position) const
{
    return dsp::mapLogRangePrecise (position, kHighpassMinHz, kHighpassMaxHz);
}

float EnvelopeFollower::lowpassCutoff (float position, float lowest) const
{
    const float fmax = juce::jmin (kLowpassMaxRatio * lowpass.sampleRate, kLowpassMaxHz);
    return dsp::mapLogRangePrecise (position, lowest, fmax);
}

void EnvelopeFollower::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    workBlock.setSize (2, (int) spec.maximumBlockSize);
    workBlock.clear();
    sumBlock = workBlock.getWritePointer (1);

    follower.setSampleRate ((float) spec.sampleRate);
    delayLine.prepare (juce::jmax ((float) spec.sampleRate, kMinFilterRate));

    // 22 steps at 44.1 kHz, 24 at 48 kHz; the delay always glides over four blocks.
    setRampSteps (dsp::stepCount (spec.sampleRate, kRampSeconds));
    delayTime.reset (kDelayRampSteps);
    for (auto* r : { &gainRamp, &amountRamp, &hpPosition, &lpPosition, &delayTime })
        r->setCurrentAndTargetValue (r->getTargetValue());

    const juce::dsp::ProcessSpec filterSpec { juce::jmax (spec.sampleRate, (double) kMinFilterRate), spec.maximumBlockSize, 1 };
    highpass.setup (filterSpec);
    lowpass.setup (filterSpec);
    highpass.setCutoff (highpassCutoff (hpPosition.getCurrentValue()));
    lowpass.setCutoff (lowpassCutoff (lpPosition.getTargetValue(), kLowpassPrepareMinHz));
    parametersRead = false;
    readControls = true;
    updateOneLoopState();

    reset();
}

void EnvelopeFollower::reset()
{
    workBlock.clear();
    envelope = 0.0f;
    highpass.resetStates();
    lowpass.resetStates();
}

void EnvelopeFollower::updateParameters()
{
    params->dirty.store (false);

    hpPosition.setTargetValue (params->highpass.load());
    lpPosition.setTargetValue (params->lowpass.load());

    // The mappings below are computed again only when their control moved.
    delayTime.setTargetValue (delaySecondsOf (params->delay.load(), [] (float v) { return std::pow (v, kDelayExponent) * kMaxDelaySeconds; }));
    const float delaySeconds = delayTime.getNextValue();
    const float delaySamples = delaySeconds * delayLine.getSampleRate();
    delayLine.setDelaySamples (delaySamples >= 1.0f ? juce::jmax (0, (int) juce::jmin (delaySamples, 1.0e9f) - 1) : 0);

    const float attack = attackSecondsOf (params->attack.load(), [] (float v) { return dsp::expCurve01 (v) * kAttackRangeSeconds + kAttackMinSeconds; });
    if (! (attack == follower.getAttackTime()))
        follower.setAttackTime (attack);
    const float release = releaseSecondsOf (params->release.load(), [] (float v) { return dsp::expCurve01 (v) * kReleaseRangeSeconds + kReleaseMinSeconds; });
    if (! (release == follower.getReleaseTime()))
        follower.setReleaseTime (release);

    gainRamp.setTargetValue (gainOf (params->gain.load() * kMaxGainDb, [] (float db) { return dsp::gainFromDecibels (db); }));

    amountRamp.setTargetValue (params->amount.load());

    const float s = params->smoothing.load();
    if (s == 0.0f)
    {
        postA = 0.0f;
        postB = 1.0f;
    }
    else
    {
        postA = postSmoothingOf (s, [] (float v) { return std::pow (v, kPostSmoothExponent) * kPostSmoothRange + kPostSmoothBase; });
        postB = 1.0f - postA;
    }

    sideChain = params->sideChain.load();

    if (hpPosition.isSmoothing())
        highpass.setCutoff (highpassCutoff (hpPosition.getNextValue()));

    if (lpPosition.isSmoothing())
        lowpass.setCutoff (lowpassCutoff (lpPosition.getNextValue(), kLowpassGlideMinHz));

    readControls = ! parametersRead || hpPosition.isSmoothing() || lpPosition.isSmoothing() || delayTime.isSmoothing();
    updateOneLoopState();
}

// The block's last steps in one pass, with the vector library's operations per sample: gain,
// clip to 0..kClipMax (the SSE rule over the first multiple of four samples, where a NaN gives the
// upper limit, the scalar rule over the rest), amount and, inverted, y x -1 + 1.
inline float EnvelopeFollower::listen (float* left, float* right, int i) noexcept
{
    const float l = left[i] * kListenScale;
    const float r = right[i] * kListenScale;
    left[i] = l;
    right[i] = r;
    return (l + r) * kMonoSumGain;
}

inline void EnvelopeFollower::listen4 (float* left, float* right, float* w, int i, F4 scale, F4 sumGain) noexcept
{
    const F4 l = F4::load (left + i) * scale;
    const F4 r = F4::load (right + i) * scale;
    l.store (left + i);
    r.store (right + i);
    ((l + r) * sumGain).store (w + i);
}

inline float EnvelopeFollower::lastStep (float y, float gain, float amount, bool invert) noexcept
{
    const float x = dsp::lanes::clip (y * gain, 0.0f, kClipMax) * amount;
    return invert ? x * -1.0f + 1.0f : x;
}

inline auto EnvelopeFollower::lastSteps4 (F4 y, F4 gain, F4 amount, F4 clipMax, F4 zero, bool invert) noexcept -> F4
{
    const F4 x = dsp::lanes::clip (y * gain, zero, clipMax) * amount;
    return invert ? x * F4::splat (-1.0f) + F4::splat (1.0f) : x;
}

void EnvelopeFollower::scaleClipAndWeigh (float* y, int n, float gain, float amount, bool invert) noexcept
{
    const int vectorPart = n & ~3;
    const F4 g = F4::splat (gain), a = F4::splat (amount);
    const F4 lo = F4::splat (0.0f), hi = F4::splat (kClipMax);
    for (int i = 0; i < vectorPart; i += 4)
        lastSteps4 (F4::load (y + i), g, a, hi, lo, invert).store (y + i);
    for (int i = vectorPart; i < n; ++i)
        y[i] = lastStep (y[i], gain, amount, invert);
}

// The band-pass, rectifier and follower coefficients and states for one block, in locals.
struct EnvelopeFollower::Chain
{
    explicit Chain (const EnvelopeFollower& f) noexcept
        : attack (f.follower.getAttackCoefficient()), release (f.follower.getReleaseCoefficient()),
          highpassG (f.highpass.G), lowpassG (f.lowpass.G), a (f.postA), b (f.postB),
          highpassState (f.highpass.state[0]), lowpassState (f.lowpass.state[0]),
          y1 (f.fixedSmoothingState), env (f.envelope), post (f.postState)
    {
    }

    // A sample that is not finite counts as silence after the band-pass, so it cannot sit in
    // the delay line and the followers for the next half second.
    float bandLevel (float x) noexcept
    {
        const float band = dsp::OnePoleTpt::lowpassStep (dsp::OnePoleTpt::highpassStep (x, highpassState, highpassG),
                                                         lowpassState, lowpassG);
        const float level = std::abs (band);
        return std::isfinite (level) ? level : 0.0f;
    }

    float follow (float rectified) noexcept
    {
        y1 = kFixedSmoothing * rectified + (1.0f - kFixedSmoothing) * y1;
        const float t = kFollowerDrive * y1;
        // A branch rather than a selected coefficient: the coefficients stay in memory, and
        // the choice leaves the envelope's chain of dependent operations.
        if (t > env)
            env = attack * (env - t) + t;
        else
            env = release * (env - t) + t;

        post = b * env + a * post;
        return post;
    }

    void storeInto (EnvelopeFollower& f) noexcept
    {
        // The filters run one channel: their second states stay at the zero of their reset.
        dsp::flushStateToZero (highpassState);
        dsp::flushStateToZero (lowpassState);
        dsp::flushStateToZero (env);
        f.highpass.state[0] = highpassState;
        f.lowpass.state[0] = lowpassState;
        f.envelope = env;
        f.fixedSmoothingState = y1;
        f.postState = post;
    }

    const float attack, release, highpassG, lowpassG, a, b;
    float highpassState, lowpassState, y1, env, post;
};

void EnvelopeFollower::process (juce::dsp::AudioBlock<float>& out, juce::dsp::AudioBlock<float>& main,
                                juce::dsp::AudioBlock<float>& sideChainBlock, float, bool, int numSamples)
{
    const int n = juce::jmin (numSamples, (int) out.getNumSamples(), workBlock.getNumSamples());
    if (n <= 0 || out.getNumChannels() == 0)
        return;

    // The controls are read again after a change, after a prepare and while a glide runs;
    // otherwise every value updateParameters sets stands as it is.
    if (params->dirty.load() || readControls)
        readControlsAndProcess (out.getChannelPointer (0), main, sideChainBlock, n);
    else
        followBlock (out.getChannelPointer (0), sideChain ? sideChainBlock : main, n);
}

void EnvelopeFollower::readControlsAndProcess (float* y, juce::dsp::AudioBlock<float>& main,
                                               juce::dsp::AudioBlock<float>& sideChainBlock, int n)
{
    parametersRead = true;
    updateParameters();
    followBlock (y, sideChain ? sideChainBlock : main, n);
}

// The listened block is attenuated in place; an absent source (no channels, as with a missing
// side-chain bus) is heard as silence. Band-pass, rectifier, delay, follower and post smoothing
// run in one pass: the recursions of the five stages then overlap instead of running one after
// another.
inline void EnvelopeFollower::followBlock (float* y, juce::dsp::AudioBlock<float>& source, int n) noexcept
{
    // The usual block: a stereo source that fills it, no delay, a block that fits before the
    // ring's end, and gain and amount at rest. Every step of the separate passes then runs in
    // one loop, four samples at a time, each sample with the operations of those passes in
    // their order: the SSE listen and last steps over the first multiple of four samples, the
    // scalar ones over the rest. The source is written before the band-pass reads the sum, and
    // a shared left and right channel is read before it is written, as in the passes.
    if (! (oneLoopAllowed && source.getNumChannels() == 2 && (int) source.getNumSamples() >= n
           && n <= delayLine.spaceBeforeEnd()))
    {
        processSeparately (y, source, n);
        return;
    }

    Chain chain (*this);
    float* left = source.getChannelPointer (0);
    float* right = source.getChannelPointer (1);
    float* rectified = delayLine.nextWrite();
    float* w = sumBlock;
    const int vectorPart = n & ~3;
    const auto run = [&] (auto invertTag) {
        constexpr bool invert = decltype (invertTag)::value;
        for (int i = 0; i < vectorPart; i += 4)
        {
            listen4 (left, right, w, i, F4::loadAligned (oneLoop.listenScale), F4::loadAligned (oneLoop.sumGain));
            for (int k = i; k < i + 4; ++k)
            {
                const float rk = chain.bandLevel (w[k]);
                rectified[k] = rk;
                y[k] = chain.follow (rk);
            }
            lastSteps4 (F4::load (y + i), F4::loadAligned (oneLoop.gain), F4::loadAligned (oneLoop.amount),
                        F4::loadAligned (oneLoop.clipMax), F4::loadAligned (oneLoop.zero), invert)
                .store (y + i);
        }
        for (int i = vectorPart; i < n; ++i)
        {
            const float rk = chain.bandLevel (listen (left, right, i));
            rectified[i] = rk;
            y[i] = lastStep (chain.follow (rk), oneLoop.gain[0], oneLoop.amount[0], invert);
        }
    };
    if (params->invert.load())
        run (std::true_type {});
    else
        run (std::false_type {});
    delayLine.advance (n);
    chain.storeInto (*this);
}

void EnvelopeFollower::processSeparately (float* y, juce::dsp::AudioBlock<float>& source, int n) noexcept
{
    Chain chain (*this);
    const int available = juce::jmin (n, (int) source.getNumSamples());
    const int sourceChannels = available > 0 ? (int) source.getNumChannels() : 0;

    float* w = sumBlock;
    if (sourceChannels == 2)
    {
        // Scaling, sum and sum gain in one pass, with the operations of the three passes.
        // Explicit vectors: left and right may share memory, which the compiler would otherwise
        // check for every block; a shared channel is read before it is written either way.
        float* left = source.getChannelPointer (0);
        float* right = source.getChannelPointer (1);
        const int vectorPart = available & ~3;
        const F4 scale = F4::splat (kListenScale), sumGain = F4::splat (kMonoSumGain);
        for (int i = 0; i < vectorPart; i += 4)
            listen4 (left, right, w, i, scale, sumGain);
        for (int i = vectorPart; i < available; ++i)
            w[i] = listen (left, right, i);
    }
    else if (sourceChannels > 2)
    {
        source.getSubBlock (0, (size_t) available).multiplyBy (kListenScale);
        juce::FloatVectorOperations::add (w, source.getChannelPointer (0), source.getChannelPointer (1), available);
        juce::FloatVectorOperations::multiply (w, kMonoSumGain, available);
    }
    else if (sourceChannels == 1)
    {
        source.getSubBlock (0, (size_t) available).multiplyBy (kListenScale);
        juce::FloatVectorOperations::copy (w, source.getChannelPointer (0), available);
    }
    const int filled = sourceChannels > 0 ? available : 0;
    if (filled < n)
        juce::FloatVectorOperations::clear (w + filled, n - filled);

    if (delayLine.getDelaySamples() == 0)
    {
        // Without delay the line gives back what it takes: the loop reads no ring, and the
        // block joins the ring for a delay set later, written in place unless it wraps.
        const bool inPlace = n <= delayLine.spaceBeforeEnd();
        float* rectified = inPlace ? delayLine.nextWrite() : workBlock.getWritePointer (0);
        for (int i = 0; i < n; ++i)
        {
            const float r = chain.bandLevel (w[i]);
            rectified[i] = r;
            y[i] = chain.follow (r);
        }
        if (inPlace)
            delayLine.advance (n);
        else
            delayLine.write (rectified, n);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            y[i] = chain.follow (delayLine.processSample (chain.bandLevel (w[i])));
    }
    lastSteps (y, n);
    updateOneLoopState();
    chain.storeInto (*this);
}

// Gain, clip to 0..kClipMax, amount and inversion over the followed block.
void EnvelopeFollower::lastSteps (float* y, int n) noexcept
{
    if (! gainRamp.isSmoothing() && ! amountRamp.isSmoothing())
    {
        scaleClipAndWeigh (y, n, gainRamp.getTargetValue(), amountRamp.getTargetValue(), params->invert.load());
        return;
    }

    if (gainRamp.isSmoothing())
        for (int i = 0; i < n; ++i)
            y[i] *= gainRamp.getNextValue();
    else
        juce::FloatVectorOperations::multiply (y, gainRamp.getTargetValue(), n);

    juce::FloatVectorOperations::clip (y, y, 0.0f, kClipMax, n);

    if (amountRamp.isSmoothing())
        for (int i = 0; i < n; ++i)
            y[i] *= amountRamp.getNextValue();
    else
        juce::FloatVectorOperations::multiply (y, amountRamp.getTargetValue(), n);

    if (params->invert.load())
    {
        juce::FloatVectorOperations::negate (y, y, n);
        juce::FloatVectorOperations::add (y, 1.0f, n);
    }
}

void EnvelopeFollower::buildParameterIds (EnvelopeFollowerParams& block, int followerIndex)
{
    block.ids.clear();
    for (int f = 0; f < EnvelopeFollowerParams::numFields; ++f)
        block.ids.add (core::ParameterIds::envelopeFollower (followerIndex, (EnvelopeFollowerParams::Field) f));
}

} // namespace mbfx::engine::mod
