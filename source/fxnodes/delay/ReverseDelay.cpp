#include "fxnodes/delay/ReverseDelay.h"
#include "dsp/FastRounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/lanes/Lanes.h"

namespace mbfx::nodes::delay
{

ReverseDelay::ReverseDelay()
    : FeedbackDelayBase (kLoop)
{
    auto* t = windowTable.getWritePointer (0);
    for (int i = 0; i < kWindowTableSize; ++i)
        t[i] = std::pow (std::abs (std::sin (juce::MathConstants<float>::pi * (float) i / 1023.0f)), 0.9f);
    t[kWindowTableSize] = 0.0f;
}

ReverseDelay::~ReverseDelay() = default;

int ReverseDelay::reverseBufferSamplesFor (double sampleRate) noexcept
{
    // A segment of length len stores at 0..len-1 and reads at 1..len; the right segment reaches
    // floor(1.3 fs) (+1 for rounding).
    const int nominal = (int) sampleRate + kExtraReverseSamples;
    const int longestSegment = (int) (sampleRate * (double) 1.3f) + 1;
    return juce::jmax (nominal, longestSegment + 2);
}

void ReverseDelay::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    FeedbackDelayBase::prepare (newSpec);

    reverseSamples = reverseBufferSamplesFor (newSpec.sampleRate);
    reverseBuffer.setSize (2, reverseSamples);
    reverseBuffer.clear();
    segmentPos[0] = segmentPos[1] = 0;
}

void ReverseDelay::reset()
{
    FeedbackDelayBase::reset();
    rings.reader[0].lastTime = rings.reader[1].lastTime = 0.0f;
    segmentPos[0] = segmentPos[1] = 0;
}

void ReverseDelay::updateDelayTimes (const FxNodeParams& params) noexcept
{
    const bool synced = params.buttonValue (Toggle::sync) > 0.0f;
    const float offsetKnob = params.knobValue (Knob::offset);
    const float left = timeFromKnob (params.knobValue (Knob::time), synced, bpm);
    storeTimes (left, left * offsetRatio (offsetKnob));
    offsetActive = offsetKnob != 0.5f;
}

void ReverseDelay::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                     const bool laneActive[5], int numSamples)
{
    updateDelayTimes (params);

    dsp::setTargetIfChanged (crossFeedback, params.buttonValue (Toggle::crossFeedback));
    setFeedbackTarget (lanes, params, laneActive, numSamples, kFeedbackLaneMin, kFeedbackLaneMax, 0.01f, 1.0f);

    float v = params.knobValue (Knob::cutoff);
    if (laneActive[Knob::cutoff])
        v = 0.0001f + 0.99979997f * (v + laneMaximum (lanes, Knob::cutoff, numSamples));
    tone.setTonePosition (v, params.buttonValue (Toggle::highpass) > 0.0f);

    finishParameterUpdate();
}

void ReverseDelay::renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5],
                                     int numSamples) noexcept
{
    float* t0 = glide.channel (0);
    float* t1 = glide.channel (1);
    const float left = times[0], right = times[1];

    // Right time with lane 2 taken linearly (0.3 x the lane), before lane 1 acts on both.
    if (laneActive[Knob::offset])
    {
        const float* m = laneData (lanes, Knob::offset);
        for (int j = 0; j < numSamples; ++j)
            t1[j] = juce::jlimit (kMinTimeSeconds, kMaxTimeSeconds, right + 0.3f * m[j]);
    }
    else
    {
        juce::FloatVectorOperations::fill (t1, right, numSamples);
    }

    if (laneActive[Knob::time])
        addFirstLaneToTimes (lanes, numSamples, left, t0, t1, kMaxTimeSeconds);
    else
        juce::FloatVectorOperations::fill (t0, left, numSamples);

    glide.glide (numSamples);
}

void ReverseDelay::windowed4 (float* x, const float* mirrored, int first, float inverse, int count) const noexcept
{
    // The scalar loop's operations on four places at a time. Phases are never negative and
    // stay below kWindowSpan, far below 2^22, where floorFast is the truncation: the truncating
    // conversion and back gives it to the bit. The index is held to the table as jlimit holds
    // it (in float, exact for these whole numbers).
    const float* table = windowTable.getReadPointer (0);
    using namespace dsp::lanes;
    const F4 scale = F4::splat (inverse), span = F4::splat (kWindowSpan);
    const F4 lastIndex = F4::splat ((float) (kWindowTableSize - 1));
    auto place = Ints<4>::splat (first) + Ints<4>::set (0, 1, 2, 3);

    for (int i = 0; i < count; i += 4)
    {
        const F4 phase = toFloat (place) * scale * span;
        const F4 below = toFloat (truncate (phase));

        alignas (16) std::int32_t k[4];
        truncate (min (lastIndex, max (F4::zero(), below))).storeAligned (k);
        const F4 low = F4::set (table[k[0]], table[k[1]], table[k[2]], table[k[3]]);
        const F4 high = F4::set (table[k[0] + 1], table[k[1] + 1], table[k[2] + 1], table[k[3] + 1]);
        const F4 window = low + (high - low) * (phase - below);

        // mirrored[-p] for the four places, read as one run and turned round.
        const int p = first + i;
        const F4 behind = F4::load (mirrored - p - 3);
        (window * shuffle<3, 2, 1, 0> (behind, behind)).store (x + i);

        place = place + Ints<4>::splat (4);
    }
}

int ReverseDelay::segmentLength (float time) const noexcept
{
    const auto y = (float) ((double) time * (double) rings.sampleRate);
    const float below = std::floor (y);

    if (! (below >= 1.0f))
        return 1;

    return below >= (float) (reverseSamples - 1) ? reverseSamples - 1 : (int) below;
}

void ReverseDelay::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                                   const bool laneActive[5], int numSamples)
{
    const float w = writeGain.nextForBlock();
    const float g = nextFeedbackGain();

    renderDelayTimes (lanes, laneActive, numSamples);

    const float xf = crossFeedback.getNextValue();

    const bool timeChanged = times[0] != previousLeftTime;
    previousLeftTime = times[0];

    const int length[2] = { segmentLength (times[0]), segmentLength (times[1]) };
    const float inverse[2] = { 1.0f / (float) length[0], 1.0f / (float) length[1] };

    const int channels = juce::jmin (2, (int) block.getNumChannels());
    const float* table = windowTable.getReadPointer (0);
    float* io[2] = { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };
    float* recorded[2] = { reverseBuffer.getWritePointer (0), reverseBuffer.getWritePointer (1) };

    // The reversed signal replaces the input (it does not depend on the loop, so the loop then
    // runs over the whole block). A time change restarts the left segment at the block's start.
    if (timeChanged && numSamples > 0)
        segmentPos[0] = 0;

    // While the offset is inactive both channels follow the left segment; the right position
    // advances also while unused, held at the buffer length, which any segment restarts from
    // exactly as from a larger count.
    const int used = offsetActive && channels > 1 ? 2 : 1;

    for (int j = 0; j < numSamples;)
    {
        // A stretch ends where a segment ends and, within a segment, where its first half ends:
        // in the first half a sample reads from the second (written in the segment before), in
        // the second half from the first (already written, its own place at the middle), so
        // within a stretch all writes may come before all reads.
        int run = numSamples - j;
        for (int s = 0; s < used; ++s)
        {
            if (segmentPos[s] >= length[s])
                segmentPos[s] = 0;

            const int middle = (length[s] + 1) / 2;
            const int p = segmentPos[s];
            run = juce::jmin (run, p < middle ? middle - p : length[s] - p);
        }

        for (int c = 0; c < channels; ++c)
        {
            const int s = used > 1 ? c : 0;
            const int first = segmentPos[s];
            float* ring = recorded[c];
            float* x = io[c] + j;

            std::copy (x, x + run, ring + first);

            const float* mirrored = ring + length[s];
            const int vectorRun = referencePath ? 0 : run & ~3;
            windowed4 (x, mirrored, first, inverse[s], vectorRun);
            for (int i = vectorRun; i < run; ++i)
            {
                const int p = first + i;
                const float phase = (float) p * inverse[s] * kWindowSpan;
                const float below = dsp::floorFast (phase);
                const int k = juce::jlimit (0, kWindowTableSize - 1, (int) below);
                const float window = table[k] + (table[k + 1] - table[k]) * (phase - below);

                x[i] = window * mirrored[-p];
            }
        }

        for (auto& position : segmentPos)
            position = juce::jmin (position + run, reverseSamples);
        j += run;
    }

    runLoop (block, numSamples, g, w, xf);
}

} // namespace mbfx::nodes::delay
