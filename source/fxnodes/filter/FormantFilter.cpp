/*
 * Builds a three-band vowel formant filter from a table of formant frequencies and levels, and
 * runs its band-pass filters together. updateParameters turns the Vowel and Char controls into
 * three target centre frequencies and three level targets. These come from the table that
 * fillVowelFormantTable fills once in the constructor. processSamples copies the block into a work
 * buffer and runs FormantBand::processBands over all three bands at once, so each band's centre
 * glides towards its target. It then scales each band output by its smoothed level and sums them
 * into the block. Band states and glide frequencies persist between blocks; reset() returns them
 * to zero, so the centres glide up from 0 Hz again.
 */
#include "fxnodes/filter/FormantFilter.h"
#include "dsp/Decibels.h"
#include "dsp/Ramps.h"
#include "dsp/StateFlush.h"

namespace mbfx::nodes::filter
{

//==============================================================================
FormantBand::FormantBand()
    : tanTable ([] (float x) { return std::tan (x); }, 0.0f, 1.0f, 128)
{
    // Runs before prepare, so this uses the default rate of 44100 Hz; processBands recomputes
    // a1..a3 from the glide frequency anyway.
    setCoefficients (200.0f, 0.707f);
}

void FormantBand::prepare (double sampleRate)
{
    // The floor of 1000 Hz keeps invSr finite and the glide factor in processBands positive when
    // the rate is zero or tiny.
    sr = juce::jmax ((float) sampleRate, 1000.0f);
    invSr = 1.0f / sr;
    reset();
    // Smooth 0.5 gives a 30 ms glide until the node passes its own Smooth value.
    setSmoothing (0.5f);
}

void FormantBand::reset() noexcept
{
    glideFrequency = 0.0f;
    ic1[0] = ic1[1] = 0.0f;
    ic2[0] = ic2[1] = 0.0f;
}

float FormantBand::glideTimeForSmoothing (float s) noexcept
{
    // Piecewise and continuous at 0.5: s = 0 gives 2.4 ms, s = 0.25 gives 2.4 + 27.6 * 0.5 = 16.2
    // ms, both halves meet at 30 ms, and s = 1 gives 30 + 570 = 600 ms; the upper half follows a
    // power curve with exponent 1.9, so most of its growth lies near the top.
    if (s < 0.5f)
        return 0.0024f + 0.0276f * 2.0f * s;
    if (s == 0.5f)
        return 0.03f;
    return 0.03f + 0.57f * std::pow (2.0f * (s - 0.5f), 1.9f);
}

void FormantBand::setSmoothing (float s) noexcept
{
    glideTime = glideTimeForSmoothing (s);
}

void FormantBand::computeCoefficients (float frequencyHz, float k) noexcept
{
    // The clamp keeps the centre at or below sr / pi, well inside Nyquist.
    const float w = juce::jlimit (0.0f, 1.0f, frequencyHz * juce::MathConstants<float>::pi * invSr);
    // tan comes from a 128-point table over 0..1, and the clamp above keeps w inside it; at 1000
    // Hz and 48 kHz, w is about 0.0654 and g is nearly the same.
    const float g = tanTable.processSample (w);
    // k is the damping term, so setCoefficients passes 1 / Q while processBands passes its damping
    // value directly as k.
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void FormantBand::setCoefficients (float frequencyHz, float Q) noexcept
{
    computeCoefficients (frequencyHz, 1.0f / Q);
}

template<std::size_t N>
void FormantBand::processBands (FormantBand* const (&bands)[N], const float (&targetHz)[N], const float* const in[2],
                                float* const (&out)[N][2], float k, int channels, int n) noexcept
{
    // States, glides and coefficients in locals (the output stores could otherwise alias them),
    // and every band's and channel's recursion in one loop, so that they overlap.
    float c[N], f[N], s1[N][2], s2[N][2];
    for (std::size_t b = 0; b < N; ++b)
    {
        auto& band = *bands[b];
        // The per-sample glide factor is ln 2 divided by the glide length in samples, so after one
        // glide time the remaining distance is about (1 - c)^N ≈ one half. At 30 ms and 48 kHz
        // that is 1440 samples and c ≈ 0.00048; the jmax caps c at ln 2 when the glide is shorter
        // than one sample.
        c[b] = 0.693147f / juce::jmax (band.glideTime * band.sr, 1.0f);
        f[b] = band.glideFrequency;
        for (int ch = 0; ch < 2; ++ch)
        {
            s1[b][ch] = band.ic1[ch];
            s2[b][ch] = band.ic2[ch];
        }
    }

    // Only the first one or two channels are filtered, but both channels' states are loaded and
    // stored, so an unused channel's state passes through unchanged.
    const int used = juce::jmin (channels, 2);

    for (int j0 = 0; j0 < n; j0 += coefficientInterval)
    {
        // Each glide steps once per sample; the coefficients follow it at the first sample of
        // every coefficientInterval samples.
        float c1[N], c2[N], c3[N];
        for (std::size_t b = 0; b < N; ++b)
        {
            auto& band = *bands[b];
            // This is the glide step for sample j0. It runs before the coefficients are computed,
            // so they reflect the frequency after that step; the per-sample loop below skips its
            // own step at j0 to keep one step per sample.
            f[b] += (targetHz[b] - f[b]) * c[b];
            band.computeCoefficients (f[b], k);
            c1[b] = band.a1;
            c2[b] = band.a2;
            c3[b] = band.a3;
        }

        const int end = juce::jmin (n, j0 + coefficientInterval);

        for (int j = j0; j < end; ++j)
        {
            for (std::size_t b = 0; b < N; ++b)
                for (int ch = 0; ch < used; ++ch)
                {
                    // One filter step: d is the input minus the low-pass state, bp and lp are the
                    // band-pass and low-pass outputs, and each state becomes twice its output
                    // minus itself; only bp is written out.
                    const float d = in[ch][j] - s2[b][ch];
                    const float bp = c1[b] * s1[b][ch] + c2[b] * d;
                    const float lp = s2[b][ch] + c2[b] * s1[b][ch] + c3[b] * d;
                    s1[b][ch] = 2.0f * bp - s1[b][ch];
                    s2[b][ch] = 2.0f * lp - s2[b][ch];
                    out[b][ch][j] = bp;
                }

            // Glide steps for the remaining samples of the interval, 31 in a full one, which with
            // the step taken before the coefficients makes 32 steps per 32 samples.
            if (j != j0)
                for (std::size_t b = 0; b < N; ++b)
                    f[b] += (targetHz[b] - f[b]) * c[b];
        }
    }

    for (std::size_t b = 0; b < N; ++b)
    {
        auto& band = *bands[b];
        band.glideFrequency = f[b];
        for (int ch = 0; ch < 2; ++ch)
        {
            band.ic1[ch] = s1[b][ch];
            band.ic2[ch] = s2[b][ch];
            dsp::flushStateToZero (band.ic1[ch]);
            dsp::flushStateToZero (band.ic2[ch]);
        }
    }
}

// The template body lives in this file, so only these two band counts, 1 and 3, can be linked from
// other files.
template void FormantBand::processBands<1> (FormantBand* const (&)[1], const float (&)[1], const float* const[2],
                                            float* const (&)[1][2], float, int, int) noexcept;
template void FormantBand::processBands<3> (FormantBand* const (&)[3], const float (&)[3], const float* const[2],
                                            float* const (&)[3][2], float, int, int) noexcept;

//==============================================================================
namespace
{
    constexpr int numVowels = 10;
    constexpr int numSpeakers = 3;
    constexpr int frequencyRows = 0;                           // (F0, F1, F2, F3) per vowel and speaker
    // Offsets into the 200-float table: frequencies start at 0 (10 vowels x 3 speakers x 4 = 120
    // floats), amplitude rows in table order start at 120 (40 floats), and the knob-order copy
    // runs from 160 up to 200.
    constexpr int amplitudeRows = numVowels * numSpeakers * 4; // (0, L1, L2, L3) per table vowel
    constexpr int knobOrderAmplitudeRows = amplitudeRows + numVowels * 4;

    // Averages of men, women and children (Peterson and Barney 1952, Table II), in the table's
    // vowel order heed, hid, head, had, hod, hawed, hood, who'd, hud, heard.
    struct VowelRow
    {
        float f0[3], f1[3], f2[3], f3[3]; // man, woman, child
        float l1, l2, l3;                 // dB, all speakers
    };

    constexpr VowelRow vowelRows[numVowels] = {
        { { 136, 235, 272 }, { 270, 310, 370 }, { 2290, 2790, 3200 }, { 3010, 3310, 3730 }, -4, -24, -28 },  // heed
        { { 135, 232, 269 }, { 390, 430, 530 }, { 1990, 2480, 2730 }, { 2550, 3070, 3600 }, -3, -23, -27 },  // hid
        { { 130, 223, 260 }, { 530, 610, 690 }, { 1840, 2330, 2610 }, { 2480, 2990, 3570 }, -2, -17, -24 },  // head
        { { 127, 210, 251 }, { 660, 860, 1010 }, { 1720, 2050, 2320 }, { 2410, 2850, 3320 }, -1, -12, -22 }, // had
        { { 124, 212, 256 }, { 730, 850, 1030 }, { 1090, 1220, 1370 }, { 2440, 2810, 3170 }, -1, -5, -28 },  // hod
        { { 129, 216, 263 }, { 570, 590, 680 }, { 840, 920, 1060 }, { 2410, 2710, 3180 }, 0, -7, -34 },      // hawed
        { { 137, 232, 276 }, { 440, 470, 560 }, { 1020, 1160, 1410 }, { 2240, 2680, 3310 }, -1, -12, -34 },  // hood
        { { 141, 231, 274 }, { 300, 370, 430 }, { 870, 950, 1170 }, { 2240, 2670, 3260 }, -3, -19, -43 },    // who'd
        { { 130, 221, 261 }, { 640, 760, 850 }, { 1190, 1400, 1590 }, { 2390, 2780, 3360 }, -1, -10, -27 },  // hud
        { { 133, 218, 261 }, { 490, 500, 560 }, { 1350, 1640, 1820 }, { 1690, 1960, 2160 }, -5, -15, -20 },  // heard
    };

    // Vowel knob order: hud, hod, had, head, heard, heed, hid, hawed, hood, who'd.
    constexpr int tableVowelOfIndex[numVowels] = { 8, 4, 3, 2, 9, 0, 1, 5, 6, 7 };
}

// Writes every entry of the table: for each table vowel, the four frequencies of each speaker and
// its amplitude row, then the amplitude rows again, reordered through tableVowelOfIndex; entry 0
// of each amplitude row is always 0.
void fillVowelFormantTable (VowelFormantTable& table) noexcept
{
    for (int v = 0; v < numVowels; ++v)
    {
        const auto& row = vowelRows[v];

        for (int s = 0; s < numSpeakers; ++s)
        {
            // Vowel v and speaker s start at (v * 3 + s) * 4; for example, hud (8) for a woman (1)
            // starts at 100 and holds 221, 760, 1400, 2780.
            float* entry = table.data() + frequencyRows + (v * numSpeakers + s) * 4;
            entry[0] = row.f0[s];
            entry[1] = row.f1[s];
            entry[2] = row.f2[s];
            entry[3] = row.f3[s];
        }

        float* amplitudes = table.data() + amplitudeRows + v * 4;
        amplitudes[0] = 0.0f;
        amplitudes[1] = row.l1;
        amplitudes[2] = row.l2;
        amplitudes[3] = row.l3;
    }

    for (int i = 0; i < numVowels; ++i)
    {
        // Knob index i takes the levels of table vowel tableVowelOfIndex[i], so index 0 gets hud's
        // -1, -10 and -27 dB.
        const auto& row = vowelRows[tableVowelOfIndex[i]];
        float* amplitudes = table.data() + knobOrderAmplitudeRows + i * 4;
        amplitudes[0] = 0.0f;
        amplitudes[1] = row.l1;
        amplitudes[2] = row.l2;
        amplitudes[3] = row.l3;
    }
}

//==============================================================================
FormantFilter::FormantFilter()
{
    fillVowelFormantTable (vowelTable);

    for (auto& level : levels)
        level.setCurrentAndTargetValue (0.5f);

    smooth.setCurrentAndTargetValue (0.0f);
    outputGain.setCurrentAndTargetValue (0.0f);

    frame.inputScale = 0.25f;
    frame.outputScale = 4.0f;
    frame.outputGain = &outputGain;
}

FormantFilter::~FormantFilter() = default;

int FormantFilter::vowelIndexFor (float vowel) noexcept
{
    // Ten equal slices of 0..1: 0.5 gives floor(4.9999995) = 4, and 1.0 gives 9 rather than 10;
    // the clamp catches values outside 0..1.
    return juce::jlimit (0, numVowels - 1, (int) std::floor (vowel * 9.999999f));
}

int FormantFilter::speakerIndexFor (float character) noexcept
{
    // Thirds of 0..1: 0.34 gives floor(1.02) = 1 (woman), and 1.0 gives 2 (child).
    return juce::jlimit (0, numSpeakers - 1, (int) std::floor (character * 2.9999f));
}

int FormantFilter::tableVowelFor (int vowelIndex) noexcept
{
    return tableVowelOfIndex[juce::jlimit (0, numVowels - 1, vowelIndex)];
}

float FormantFilter::formantFrequency (int vowelIndex, int speaker, int formant) const noexcept
{
    const int v = tableVowelFor (vowelIndex);
    const int s = juce::jlimit (0, numSpeakers - 1, speaker);
    // Clamping the formant to 1..3 skips entry 0 (F0) of each group, so the fundamental is never
    // returned as a formant.
    return vowelTable[(size_t) (frequencyRows + (v * numSpeakers + s) * 4 + juce::jlimit (1, 3, formant))];
}

float FormantFilter::formantLevelDb (int vowelIndex, int formant) const noexcept
{
    const int i = juce::jlimit (0, numVowels - 1, vowelIndex);
    // Reads the knob-order amplitude copy, so the vowel index needs no mapping through
    // tableVowelFor here.
    return vowelTable[(size_t) (knobOrderAmplitudeRows + i * 4 + juce::jlimit (1, 3, formant))];
}

void FormantFilter::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    // Seven channels: two for the band input, four for the outputs of bands 2 and 3, and one spare
    // for band 1's second output on a mono block; the jmax keeps at least one sample even when the
    // maximum block size is zero.
    work.setSize (7, (int) juce::jmax ((juce::uint32) 1, spec.maximumBlockSize));
    work.clear();
    maxBlock = work.getNumSamples();

    for (auto& band : bands)
        band.prepare (spec.sampleRate);

    smooth.reset (spec.sampleRate, smoothSeconds);
    outputGain.reset (spec.sampleRate, outputGainSeconds);
    for (auto& level : levels)
        level.reset (spec.sampleRate, levelSeconds);
}

void FormantFilter::reset()
{
    for (auto& band : bands)
        band.reset();
}

void FormantFilter::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                      const bool laneActive[5], int numSamples)
{
    // Char and Vowel are reduced to whole indices, so a lane moving them changes the targets in
    // steps; the band glide smooths the centre frequencies and the level smoothers smooth the
    // weights.
    const int speaker = speakerIndexFor (readKnobWithLane (params, lanes, laneActive, Knob::character, numSamples, laneLow, laneHigh));
    const int vowel = vowelIndexFor (readKnobWithLane (params, lanes, laneActive, Knob::vowel, numSamples, laneLow, laneHigh));

    // Only the targets change here; the bands' centre frequencies move towards them in
    // processBands.
    for (int i = 0; i < 3; ++i)
        targetHz[(size_t) i] = formantFrequency (vowel, speaker, i + 1);

    for (int i = 0; i < 3; ++i)
        dsp::setTargetIfChanged (levels[(size_t) i], dsp::gainFromDecibels (formantLevelDb (vowel, i + 1)));

    dsp::setTargetIfChanged (smooth, readKnobWithLane (params, lanes, laneActive, Knob::smooth, numSamples, laneLow, laneHigh));
    dsp::setTargetIfChanged (outputGain, gainKnobToLinear (readKnobWithLane (params, lanes, laneActive, Knob::gain, numSamples, laneLow, laneHigh)));
}

void FormantFilter::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                    const bool[5], int numSamples)
{
    juce::dsp::AudioBlock<float> bandWork (work);
    const auto input = bandWork.getSubsetChannelBlock (0, 2).getSubBlock (0, (size_t) numSamples);
    const auto band1Out = bandWork.getSubsetChannelBlock (2, 2).getSubBlock (0, (size_t) numSamples);
    const auto band2Out = bandWork.getSubsetChannelBlock (4, 2).getSubBlock (0, (size_t) numSamples);

    // The band input is a copy, so band 1 can write its output over the block while the bands
    // still read the original samples.
    input.copyFrom (block);

    // Glide times are updated only while Smooth is ramping or a coefficient update is pending;
    // each update uses one value per block, taken at the block's start.
    if (smooth.isSmoothing() || coefficientsPending)
    {
        const float s = smooth.getNextValue();
        for (auto& band : bands)
            band.setSmoothing (s);
        coefficientsPending = false;
    }

    // The three bands in one pass over both input channels: band 1 straight into the block (its
    // input is the copy; a mono block's second channel goes to a spare work channel), bands 2
    // and 3 into the work channels; then each band's level, summed in band order.
    const float* in[2] = { input.getChannelPointer (0), input.getChannelPointer (1) };
    float* const out[3][2] = {
        { block.getChannelPointer (0), block.getNumChannels() > 1 ? block.getChannelPointer (1) : work.getWritePointer (6) },
        { band1Out.getChannelPointer (0), band1Out.getChannelPointer (1) },
        { band2Out.getChannelPointer (0), band2Out.getChannelPointer (1) }
    };
    FormantBand* const all[3] = { &bands[0], &bands[1], &bands[2] };
    const float targets[3] = { targetHz[0], targetHz[1], targetHz[2] };
    // Both channels are always filtered, and damping 0.17 is passed as k.
    FormantBand::processBands<3> (all, targets, in, out, damping, 2, numSamples);

    // Applies the level smoother sample by sample and advances it across the block, leaving band
    // 1's output times its level in the block.
    block.multiplyBy (levels[0]);

    for (size_t i = 1; i < 3; ++i)
    {
        const auto& bandOut = i == 1 ? band1Out : band2Out;
        bandOut.multiplyBy (levels[i]);
        block.add (bandOut);
    }
}

void FormantFilter::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    juce::ignoreUnused (toggleValues);

    const int vowel = vowelIndexFor (knobValues[Knob::vowel]);
    const int speaker = speakerIndexFor (knobValues[Knob::character]);

    // The bands' glide frequencies are left as they are, so the centres still glide towards the
    // new targets, now at the glide time of the new Smooth value.
    for (int i = 0; i < 3; ++i)
    {
        targetHz[(size_t) i] = formantFrequency (vowel, speaker, i + 1);
        levels[(size_t) i].setCurrentAndTargetValue (dsp::gainFromDecibels (formantLevelDb (vowel, i + 1)));
    }

    smooth.setCurrentAndTargetValue (knobValues[Knob::smooth]);
    for (auto& band : bands)
        band.setSmoothing (knobValues[Knob::smooth]);

    outputGain.setCurrentAndTargetValue (gainKnobToLinear (knobValues[Knob::gain]));
}

} // namespace mbfx::nodes::filter
