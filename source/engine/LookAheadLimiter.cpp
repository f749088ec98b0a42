/*
 * Limits peaks with a short look-ahead. Per sample, processChunk takes the larger magnitude of up
 * to two channels and floors it at the threshold. It holds that peak for the look-ahead length and
 * smooths it with a one-pole envelope, using the attack coefficient while rising and the release
 * coefficient while falling. The gain is threshold / envelope. The input then passes through a
 * 1024-sample ring, so it comes out L samples late. process runs long calls in pieces and
 * multiplies the delayed signal by the gain. The hold, peak, envelope and write position carry
 * over from chunk to chunk and from call to call.
 */
#include "engine/LookAheadLimiter.h"
#include "dsp/Decibels.h"
#include <algorithm>
#include <cmath>

namespace mbfx::engine
{

namespace
{
    constexpr float kDetectorFallback = 0.97f;
    constexpr float kFastEnvelopeFallback = 0.009f;
    // The coefficient is 0.01^(1 / (time x rate)): at 1 ms and 44.1 kHz that is 44.1 samples, so
    // about 0.90 per sample.
    constexpr float kFastEnvelopeTarget = 0.01f; // remaining distance after the time setting
    constexpr float kDefaultSampleRate = 44100.0f;
    constexpr float kConstructionSampleRate = 1000.0f;
    constexpr float kDefaultAttackSeconds = 0.001f;
    constexpr float kDefaultReleaseSeconds = 0.01f;
}

LimiterTimeConstant::LimiterTimeConstant (float seconds, float newSampleRate)
    : dsp::OnePoleTimeConstant (seconds, newSampleRate <= 0.0f ? kDefaultSampleRate : newSampleRate)
{
    // Qualified: while the base is constructed the exp form sets the first coefficient, whatever
    // the subclass.
    LimiterTimeConstant::recompute();
}

void LimiterTimeConstant::recompute()
{
    const double c = std::exp (-1.0 / ((double) time * (double) sampleRate));
    coefficient = std::isfinite (c) ? (float) c : kDetectorFallback;
}

void LookAheadLimiter::FastEnvelope::recompute()
{
    const float c = std::pow (kFastEnvelopeTarget, 1.0f / (time * sampleRate));
    coefficient = std::isfinite (c) ? c : kFastEnvelopeFallback;
}

//==============================================================================
LookAheadLimiter::LookAheadLimiter()
{
    attack.setSampleRate (kConstructionSampleRate);
    attack.setTime (kDefaultAttackSeconds);
    release.setSampleRate (kConstructionSampleRate);
    release.setTime (kDefaultReleaseSeconds);
    // At the construction rate of 1000 Hz, 1 ms gives a look-ahead of 1 sample.
    lookAhead = (int) (attack.getSampleRate() * kDefaultAttackSeconds);
    reset();
}

void LookAheadLimiter::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    attack.setSampleRate ((float) spec.sampleRate);
    release.setSampleRate ((float) spec.sampleRate);

    // Every work block is at least ringSize long, so capacity in process is never below 1024.
    const int samples = juce::jmax ((int) spec.maximumBlockSize, ringSize);
    copyBlock.setSize (2, samples);
    delayBlock.setSize ((int) juce::jmax ((juce::uint32) 1, spec.numChannels), samples);
    gainBlock.setSize (1, samples);
    peakBlock.setSize (1, samples);
    magnitudeBlock.setSize (2, samples);
    reset();
}

void LookAheadLimiter::setAttack (float seconds)
{
    // The ring holds 1024 samples: a look-ahead outside 1..1023 would read the wrong pass.
    const float samples = attack.getSampleRate() * seconds;
    // The look-ahead uses attack's current sample rate, so call prepare first. For example, 1 ms
    // at 44.1 kHz gives 44 samples, and 50 ms gives 2205, capped to 1023.
    lookAhead = samples >= 1.0f ? (samples < (float) maxLookAhead ? (int) samples : maxLookAhead) : 1;
    attack.setTime (seconds);
}

void LookAheadLimiter::setRelease (float seconds)
{
    release.setTime (seconds);
}

void LookAheadLimiter::setThreshold (float db)
{
    thresholdDb = db;
    thresholdGain = dsp::gainFromDecibels (db);
}

void LookAheadLimiter::reset()
{
    for (auto* b : { &copyBlock, &delayBlock, &gainBlock, &peakBlock, &magnitudeBlock })
        b->clear();
    holdCounter = 0;
    writeIndex = 0;
    // Starting at the threshold makes the first gain thr / thr = 1.
    heldPeak = thresholdGain;
    envelope = thresholdGain;
}

void LookAheadLimiter::process (const juce::dsp::ProcessContextReplacing<float>& context, int numSamples)
{
    const auto& block = context.getOutputBlock();
    const int capacity = gainBlock.getNumSamples();
    const int total = juce::jmin (numSamples, (int) block.getNumSamples());
    const int channels = juce::jmin ((int) block.getNumChannels(), 2, delayBlock.getNumChannels());

    if (capacity <= 0 || channels <= 0)
        return;

    // The work blocks hold at least the prepared block size; longer calls run in pieces.
    for (int start = 0; start < total; start += capacity)
    {
        // For example, with a capacity of 1024 and a total of 2500, the pieces are 1024, 1024 and
        // 452.
        const int n = juce::jmin (capacity, total - start);
        processChunk (block.getSubBlock ((size_t) start, (size_t) n), channels, n);

        // When bypassed, processChunk has still delayed the block and advanced the envelope; only
        // the gain is not applied, so the latency stays the same.
        if (! context.isBypassed)
            for (int j = 0; j < channels; ++j)
                juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) j) + start,
                                                       gainBlock.getReadPointer (0), n);
    }

    // An infinite peak leaves the envelope without a value; start it over from the threshold.
    if (! std::isfinite (envelope) || ! std::isfinite (heldPeak))
    {
        envelope = thresholdGain;
        heldPeak = thresholdGain;
    }
}

void LookAheadLimiter::processChunk (const juce::dsp::AudioBlock<float>& block, int channels, int n)
{
    for (int j = 0; j < channels; ++j)
    {
        copyBlock.copyFrom (j, 0, block.getChannelPointer ((size_t) j), n);
        juce::FloatVectorOperations::abs (magnitudeBlock.getWritePointer (j), copyBlock.getReadPointer (j), n);
    }

    float* peak = peakBlock.getWritePointer (0);
    if (channels == 2)
        juce::FloatVectorOperations::max (peak, magnitudeBlock.getReadPointer (0), magnitudeBlock.getReadPointer (1), n);
    else
        juce::FloatVectorOperations::copy (peak, magnitudeBlock.getReadPointer (0), n);

    const float thr = thresholdGain;
    const int L = lookAhead;
    const float attackCoefficient = attack.getCoefficient();
    const float releaseCoefficient = release.getCoefficient();
    float* gain = gainBlock.getWritePointer (0);

    // The envelope's state in locals: the gain stores could otherwise alias it.
    int hold = holdCounter;
    float held = heldPeak;
    float env = envelope;

    for (int i = 0; i < n; ++i)
    {
        // Flooring at thr keeps held, and so the envelope, at or above the threshold, which keeps
        // the gain at or below 1.
        const float p = juce::jmax (thr, peak[i]);

        // A peak is held for L samples and then replaced by the current value; a higher peak
        // replaces it at once.
        if (++hold >= L || p > held)
        {
            held = p;
            hold = 0;
        }

        const float k = held > env ? attackCoefficient : releaseCoefficient;
        // The envelope moves toward held by 1 - k of the gap. For example, with k 0.90, env 1 and
        // held 2, the new env is 1.10.
        env = k * (env - held) + held;
        // Only a threshold of silence lets the envelope reach 0; the gain is 0 then too.
        gain[i] = env > 0.0f ? thr / env : 0.0f;
    }

    holdCounter = hold;
    heldPeak = held;
    envelope = env;

    // The look-ahead delay: each output sample is the input of L samples before. A stretch of
    // at most L samples that does not wrap the ring reads only places written before it.
    int w = writeIndex;

    for (int i = 0; i < n;)
    {
        // The mask works because ringSize is a power of two.
        const int r = (w - L) & indexMask;
        // Neither index wraps inside a stretch. For example, with w 1020 and L 44, r is 976 and
        // count is at most 4; after that w wraps to 0.
        const int count = juce::jmin (n - i, L, ringSize - w, ringSize - r);

        for (int j = 0; j < channels; ++j)
        {
            float* ring = delayBlock.getWritePointer (j);
            std::copy (ring + r, ring + r + count, block.getChannelPointer ((size_t) j) + i);
            std::copy (copyBlock.getReadPointer (j) + i, copyBlock.getReadPointer (j) + i + count, ring + w);
        }

        w = (w + count) & indexMask;
        i += count;
    }

    writeIndex = w;
}

} // namespace mbfx::engine
