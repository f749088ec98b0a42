/*
 * Runs a feedback flanger on two channels. Per sample, the input plus the channel's previous
 * output times a signed feedback gain goes through a loop high-pass and low-pass into a ring, and
 * the output is an interpolated read from that ring. updateParameters steps the smoothers once per
 * block and sets the clock's rate; processSamples then renders the clock's modulation through the
 * curve table and turns depth, delay and feedback into per-block values. The ring, lastOutput and
 * sweepAmount carry over between blocks.
 */
#include "fxnodes/modulation/Flanger.h"

#include "dsp/Mappings.h"
#include "dsp/StateFlush.h"

namespace mbfx::nodes::modulation
{

Flanger::Flanger()
    : LfoNodeBase (kInputFactor, kOutputFactor)
{
    curveTable.initialise ([] (float x) { return dsp::curveClampedSquaredTriangle (x); }, 0.0f, 1.0f, 256);
}

Flanger::~Flanger() = default;

void Flanger::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const double fs = spec.sampleRate;

    line.setSize (2, ringLength);
    line.clear();
    prepareClock();

    rateSmoother.reset (fs, kRateRampSeconds);
    depthSmoother.reset (fs, kDepthRampSeconds);
    widthSmoother.reset (fs, kWidthRampSeconds);
    feedbackSmoother.reset (fs, kFeedbackRampSeconds);
    signSmoother.reset (fs, kSignRampSeconds);
    delaySmoother.reset (fs, kDelayRampSeconds);

    // The low-pass cutoff is held at kLoopLowpassRatio of the sample rate where kLoopLowpassHz
    // would lie above it.
    loopHighpass = {};
    loopLowpass = {};
    loopHighpass.setup (spec);
    loopLowpass.setup (spec);
    loopHighpass.setCutoff (kLoopHighpassHz);
    loopLowpass.setCutoff (juce::jmin (kLoopLowpassHz, kLoopLowpassRatio * (float) fs));

    // The first block after a prepare sets the clock's rate, as after construction.
    coefficientsPending = true;
}

void Flanger::reset()
{
    loopHighpass.resetStates();
    loopLowpass.resetStates();
}

void Flanger::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                const bool laneActive[5], int numSamples)
{
    // Width and the stereo offset step once per block; width on gives an offset of 0.35 of a
    // cycle.
    widthSmoother.setTargetValue (params.buttonValue (Toggle::width) > 0.0f ? 0.7f : 0.0f);
    clock.stereoOffset.store (0.5f * widthSmoother.getNextValue());

    signSmoother.setTargetValue (params.buttonValue (Toggle::invert) > 0.0f ? -1.0f : 1.0f);

    rateSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::rate, numSamples, 0.0001f, 0.999999f));

    // The clock's rate changes only while the rate ramps or while coefficientsPending is set, as
    // prepare leaves it.
    if (rateSmoother.isSmoothing() || coefficientsPending)
        setClockRateFromPosition (rateSmoother.getNextValue(), kRateMinHz, kRateMaxHz);

    depthSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::depth, numSamples, 0.00001f, 0.999999f));

    // laneActive is read here without a null check.
    if (laneActive[Knob::feedback])
        feedbackSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::feedback, numSamples, 0.0001f, 0.999999f));
    else
        feedbackSmoother.setTargetValue (juce::jlimit (0.0001f, 0.99999f, params.knobValue (Knob::feedback)));

    // Without a lane the Delay knob maps to 0.1..0.999999, while the lane path can go down to
    // 0.0001.
    if (laneActive[Knob::delay])
        delaySmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::delay, numSamples, 0.0001f, 0.999999f));
    else
        delaySmoother.setTargetValue (0.1f + 0.899999f * params.knobValue (Knob::delay));

    coefficientsPending = false;
}

void Flanger::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                              const bool[5], int numSamples)
{
    const int n = numSamples;

    const float f = feedbackSmoother.getNextValue();
    const float s = signSmoother.getNextValue();
    // Feedback 0 to 1 gives a gain magnitude of 0.3 to 0.985 (0.5 gives about 0.667); each of
    // these smoothers steps once per block.
    const float g = (0.3f + 0.685f * std::pow (f, 0.9f)) * s;

    renderModulation (curveTable, n);

    const float v = depthSmoother.getNextValue();
    const float d = 0.3f + 0.69f * v * v;
    // Depth 0 gives a range of 180 samples, depth 1 gives 1960.2.
    const float range = 2000.0f * d * d; // W, in samples

    const float u = delaySmoother.getNextValue();
    // At u = 0.5 and a range of 1960.2, base and sweep are 980.1 each; near u = 1 the base holds
    // at 1.
    const float base = juce::jmax (1.0f, range - range * u);
    const float sweep = range - base;

    float* ring[2] = { line.getWritePointer (0), line.getWritePointer (1) };
    float* io[2] = { block.getChannelPointer (0), block.getChannelPointer (1) };
    const float* mod[2] = { modulationChannel (0), modulationChannel (1) };

    auto& hp = loopHighpass;
    auto& lp = loopLowpass;
    // The masks wrap the indices only because ringLength is a power of two.
    constexpr int mask = ringLength - 1;

    for (int i = 0; i < n; ++i)
    {
        // sweepAmount glides per sample towards this block's sweep, keeping the factor kSweepGlide
        // of the gap.
        sweepAmount = (sweepAmount - sweep) * kSweepGlide + sweep;
        // Writing backwards puts older samples at higher indices, so writeIndex + n is n samples
        // back.
        writeIndex = (writeIndex + mask) & mask; // one step back, wrapping below 0

        for (int c = 0; c < 2; ++c)
        {
            // The previous sample's output closes the loop, so a read of the sample just written
            // stays causal.
            const float x = io[c][i] + g * lastOutput[c];

            ring[c][writeIndex] = lp.processLowpassSample (c, hp.processHighpassSample (c, x));

            // The base moves per block and the sweep amount only glides after it, so a fast
            // drop of the Delay knob can ask for more delay than the ring holds.
            const float delay = juce::jmin (mod[c][i] * sweepAmount + base, maxReadDelay);
            const int whole = (int) delay;
            const float fraction = delay - (float) whole;

            // a is whole samples back and b one sample older; fraction blends from a towards b.
            const float a = ring[c][(writeIndex + whole) & mask];
            const float b = ring[c][(writeIndex + whole + 1) & mask];
            const float y = a + (b - a) * fraction;

            lastOutput[c] = y;
            io[c][i] = y;
        }
    }

    const bool loopBroken = ! std::isfinite (hp.state[0]) || ! std::isfinite (hp.state[1])
                            || ! std::isfinite (lp.state[0]) || ! std::isfinite (lp.state[1])
                            || ! std::isfinite (lastOutput[0]) || ! std::isfinite (lastOutput[1]);
    if (loopBroken)
        clearLoopAfterBadSample();

    dsp::flushStateToZero (lastOutput[0]);
    dsp::flushStateToZero (lastOutput[1]);
}

void Flanger::clearLoopAfterBadSample() noexcept
{
    // A sample that is not finite has entered the feedback loop: left in the ring it would be
    // read back and fed around for good.
    line.clear();
    loopHighpass.resetStates();
    loopLowpass.resetStates();
    lastOutput[0] = lastOutput[1] = 0.0f;
}

// Values jump, and the clock takes its rate and offset now; sweepAmount keeps gliding from its old
// value.
void Flanger::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    widthSmoother.setCurrentAndTargetValue (toggleValues[Toggle::width] > 0.0f ? 0.7f : 0.0f);
    signSmoother.setCurrentAndTargetValue (toggleValues[Toggle::invert] > 0.0f ? -1.0f : 1.0f);
    rateSmoother.setCurrentAndTargetValue (juce::jlimit (0.0001f, 0.999999f, knobValues[Knob::rate]));
    depthSmoother.setCurrentAndTargetValue (juce::jlimit (0.00001f, 0.999999f, knobValues[Knob::depth]));
    feedbackSmoother.setCurrentAndTargetValue (juce::jlimit (0.0001f, 0.99999f, knobValues[Knob::feedback]));
    delaySmoother.setCurrentAndTargetValue (0.1f + 0.899999f * knobValues[Knob::delay]);

    setClockRateFromPosition (rateSmoother.getTargetValue(), kRateMinHz, kRateMaxHz);

    clock.stereoOffset.store (0.5f * widthSmoother.getTargetValue());
}

} // namespace mbfx::nodes::modulation
