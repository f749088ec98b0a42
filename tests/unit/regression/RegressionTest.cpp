// Output digests of every effect type (through its node) and of the whole processor, compared
// with the digests stored in RegressionData.h. They pin the current sound, so that a change
// meant to leave it alone (a refactor, an optimisation that only reorders float operations)
// can show that it did.
//
// Every case renders 0.75 s at 48 kHz in blocks of 64, 512 and 17 samples in turn, from fresh
// objects, with no timer callback, thread or clock involved, and changes its controls halfway.
// Its digest holds, per channel, the RMS over the whole render and over each quarter, the
// peak, the sum and twelve samples at fixed positions.
//
// Tolerances: the levels (RMS values, and the sum against length x RMS) within 3e-6 relative,
// so that a gain off by 1e-5 fails; the peak and the samples, against the channel's RMS, within
// 1e-4, as a mere reordering moves single samples by some 1e-6 of the signal. Float-sensitive
// cases get 100 times more: a delay line's read position thousands of samples long rounds in
// steps of about 5e-4 samples, and a quantizer or a level detector turns a rounding change into
// a step, so a reordering alone moves their output by up to 1e-3 (measured with a build that
// contracts multiply-adds, -mfma -ffp-contract=fast). Every value also passes within 1e-9
// absolute. MBFX_REGRESSION_EXACT=1 instead holds every value to the stored precision, for
// changes that should keep every operation as it is (renaming, moving code).
//
// When a change of the sound is intended, regenerate the data in the same commit:
//   MBFX_REGRESSION_WRITE=$PWD/tests/unit/regression/RegressionData.h build/test/tests/mbfx_unit_tests --gtest_filter='Regression.*'
// The file is rewritten with the digests of the cases that ran; cases filtered out keep their
// stored digests. In this mode nothing is compared.
//
// Left out on purpose: the LFO's random wave and jitter, and the Lofi node's noise-shaped mode,
// draw from generators seeded from the clock, so they have no fixed output.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "NodeTestHarness.h"
#include "ProcessorFixture.h"
#include "core/TransportState.h"
#include "RegressionData.h"

using namespace mbfx::shell;
using namespace mbfx::nodes;
using namespace mbfx::dsp;

namespace
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kNumSamples = 36000;
    constexpr int kBlockSizes[] = { 64, 512, 17 };
    constexpr int kMaxBlockSize = 512;
    constexpr float kNodeTempo = 135.0f;

    // Relative tolerances of the levels and of the peak and samples; see the head of the file.
    constexpr double kLevelTolerance = 3.0e-6;
    constexpr double kShapeTolerance = 1.0e-4;
    constexpr double kFloatSensitiveFactor = 100.0;
    constexpr double kAbsoluteTolerance = 1.0e-9;
    constexpr double kExactTolerance = 1.0e-9;

    //==============================================================================
    // Digest layout, per channel: whole RMS, four quarter RMS values, peak, sum, samples.
    constexpr int kNumQuarters = 4;
    constexpr int kNumProbes = 12;
    constexpr int kValuesPerChannel = 1 + kNumQuarters + 1 + 1 + kNumProbes;
    constexpr int kRmsSlot = 0, kFirstQuarterSlot = 1, kPeakSlot = 5, kSumSlot = 6, kFirstProbeSlot = 7;
    static_assert (kValuesPerChannel * 2 == regression_data::numValues, "RegressionData.h has another layout");

    using Digest = std::array<double, regression_data::numValues>;

    int probeIndex (int k) { return 1000 + 2917 * k; }

    std::string valueName (int slot)
    {
        const int channel = slot / kValuesPerChannel;
        const int s = slot % kValuesPerChannel;
        std::ostringstream name;
        name << (channel == 0 ? "left " : "right ");
        if (s == kRmsSlot)
            name << "RMS";
        else if (s < kPeakSlot)
            name << "RMS of quarter " << (s - kFirstQuarterSlot + 1);
        else if (s == kPeakSlot)
            name << "peak";
        else if (s == kSumSlot)
            name << "sum";
        else
            name << "sample " << probeIndex (s - kFirstProbeSlot);
        return name.str();
    }

    Digest digestOf (const juce::AudioBuffer<float>& out)
    {
        Digest d {};
        const int n = out.getNumSamples();

        for (int ch = 0; ch < 2; ++ch)
        {
            double* v = d.data() + ch * kValuesPerChannel;
            const float* x = out.getReadPointer (ch);

            double sumSquares = 0.0, sum = 0.0, peak = 0.0;
            for (int q = 0; q < kNumQuarters; ++q)
            {
                const int begin = n * q / kNumQuarters, end = n * (q + 1) / kNumQuarters;
                double quarterSquares = 0.0;
                for (int i = begin; i < end; ++i)
                {
                    quarterSquares += (double) x[i] * (double) x[i];
                    sum += (double) x[i];
                    peak = std::max (peak, (double) std::abs (x[i]));
                }
                v[kFirstQuarterSlot + q] = std::sqrt (quarterSquares / (end - begin));
                sumSquares += quarterSquares;
            }

            v[kRmsSlot] = std::sqrt (sumSquares / n);
            v[kPeakSlot] = peak;
            v[kSumSlot] = sum;
            for (int k = 0; k < kNumProbes; ++k)
                v[kFirstProbeSlot + k] = (double) x[probeIndex (k)];
        }

        return d;
    }

    bool exactMode()
    {
        const char* exact = std::getenv ("MBFX_REGRESSION_EXACT");
        return exact != nullptr && *exact != 0 && *exact != '0';
    }

    double toleranceFor (const Digest& expected, int slot, bool floatSensitive)
    {
        const int s = slot % kValuesPerChannel;
        const double own = std::abs (expected[(size_t) slot]);
        if (exactMode())
            return std::max (1.0e-12, kExactTolerance * own);

        const double rms = expected[(size_t) (slot - s + kRmsSlot)];
        const double factor = floatSensitive ? kFloatSensitiveFactor : 1.0;
        double relative = kLevelTolerance * own;
        if (s == kSumSlot)
            relative = kLevelTolerance * std::max (own, rms * kNumSamples);
        else if (s == kPeakSlot || s >= kFirstProbeSlot)
            relative = kShapeTolerance * std::max (own, rms);

        return std::max (kAbsoluteTolerance, factor * relative);
    }

    //==============================================================================
    // Input: both channels in bursts (two loud segments of 50 ms, one quiet), offset between
    // the channels; the left a logarithmic sweep 80 Hz .. 6 kHz over the render plus noise, the
    // right a sine stepping through six frequencies plus other noise.
    juce::AudioBuffer<float> makeInput()
    {
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        constexpr int burst = 2400;
        const double seconds = kNumSamples / kSampleRate;
        const double f0 = 80.0, f1 = 6000.0, k = std::log (f1 / f0);
        const double steps[] = { 110.0, 330.0, 660.0, 1320.0, 2640.0, 5280.0 };

        juce::AudioBuffer<float> in (2, kNumSamples);
        juce::Random noiseLeft (11), noiseRight (29);
        double stepPhase = 0.0;

        for (int i = 0; i < kNumSamples; ++i)
        {
            const double t = i / kSampleRate;
            const double envLeft = (i / burst) % 3 == 2 ? 0.08 : 1.0;
            const double envRight = ((i + burst / 2) / burst) % 3 == 2 ? 0.08 : 1.0;

            const double sweepPhase = twoPi * f0 * seconds / k * (std::exp (k * t / seconds) - 1.0);
            const double left = 0.45 * std::sin (sweepPhase) + 0.15 * (2.0 * noiseLeft.nextFloat() - 1.0);

            stepPhase += twoPi * steps[(i / 6000) % 6] / kSampleRate;
            const double right = 0.4 * std::sin (stepPhase) + 0.2 * (2.0 * noiseRight.nextFloat() - 1.0);

            in.setSample (0, i, (float) (envLeft * left));
            in.setSample (1, i, (float) (envRight * right));
        }

        return in;
    }

    // Side-chain: a 70 Hz tone, loud and nearly silent in turns of 4000 samples.
    std::vector<float> makeSideChain()
    {
        std::vector<float> sc ((size_t) kNumSamples);
        for (int i = 0; i < kNumSamples; ++i)
            sc[(size_t) i] = (float) ((i / 4000) % 2 == 0 ? 0.8 : 0.04)
                             * (float) std::sin (juce::MathConstants<double>::twoPi * 70.0 * i / kSampleRate);
        return sc;
    }

    // Calls block (start, n) for the fixed block pattern, and halfway (once) before the first
    // block that starts at or after the middle.
    template<typename BlockFn, typename HalfwayFn>
    void forEachBlock (BlockFn&& block, HalfwayFn&& halfway)
    {
        bool changed = false;
        for (int start = 0, b = 0; start < kNumSamples; ++b)
        {
            const int n = std::min (kBlockSizes[b % 3], kNumSamples - start);
            if (! changed && start >= kNumSamples / 2)
            {
                halfway();
                changed = true;
            }
            block (start, n);
            start += n;
        }
    }

    //==============================================================================
    // Node cases. Lanes: each bit of laneMask switches on one of the five lanes below.
    constexpr unsigned kAllLanes = 0x1f;

    struct NodeCase
    {
        const char* name;
        EffectType type;
        std::array<float, 4> knobs, buttons;
        std::array<float, 4> knobsHalfway, buttonsHalfway;
        unsigned laneMask;
        bool hostTransport; // a playing host position for nodes that align with it
    };

    float laneValue (int lane, long long i)
    {
        const double t = (double) i / kSampleRate;
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        switch (lane)
        {
            case 0: return (float) (0.35 * std::sin (twoPi * 2.3 * t));
            case 1: return (float) (0.3 * std::sin (twoPi * 3.7 * t + 1.0));
            case 2: return (float) (0.25 * (1.0 - 4.0 * std::abs (std::fmod (1.9 * t, 1.0) - 0.5)));
            case 3: return (i / 1500) % 2 == 0 ? 0.2f : -0.2f;
            default: return (float) (0.2 + 0.1 * std::sin (twoPi * 1.3 * t));
        }
    }

    // One case per type with its lanes off (synced types free-running), one with every lane
    // on (synced types at the tempo); each changes the controls that shape the type halfway.
    const NodeCase nodeCases[] = {
        { "Node00_PassThrough_Plain", EffectType::passThrough, { 0.5f, 0.5f, 0.5f, 0.5f }, { 0, 0, 0, 0 }, { 0.2f, 0.8f, 0.5f, 0.5f }, { 1, 0, 1, 0 }, 0, false },
        { "Node00_PassThrough_Lanes", EffectType::passThrough, { 0.3f, 0.3f, 0.3f, 0.3f }, { 1, 1, 1, 1 }, { 0.7f, 0.7f, 0.7f, 0.7f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node01_SimpleDelay_Free", EffectType::simpleDelay, { 0.35f, 0.7f, 0.6f, 0.8f }, { 0, 0, 0, 0 }, { 0.45f, 0.7f, 0.6f, 0.55f }, { 0, 0, 0, 0 }, 0, false },
        { "Node01_SimpleDelay_SyncedLanes", EffectType::simpleDelay, { 0.45f, 0.3f, 0.5f, 0.3f }, { 1, 0, 1, 1 }, { 0.5f, 0.3f, 0.75f, 0.3f }, { 1, 0, 1, 1 }, kAllLanes, false },

        { "Node02_PingPongDelay_Free", EffectType::pingPongDelay, { 0.3f, 0.4f, 0.6f, 0.8f }, { 0, 0, 0, 0 }, { 0.4f, 0.25f, 0.6f, 0.8f }, { 0, 0, 0, 0 }, 0, false },
        { "Node02_PingPongDelay_SyncedLanes", EffectType::pingPongDelay, { 0.45f, 0.5f, 0.55f, 0.35f }, { 1, 1, 0, 1 }, { 0.45f, 0.4f, 0.7f, 0.35f }, { 1, 1, 0, 1 }, kAllLanes, false },

        { "Node03_ReverseDelay_Free", EffectType::reverseDelay, { 0.4f, 0.7f, 0.5f, 0.8f }, { 0, 0, 0, 0 }, { 0.5f, 0.7f, 0.5f, 0.6f }, { 0, 0, 0, 0 }, 0, false },
        { "Node03_ReverseDelay_SyncedLanes", EffectType::reverseDelay, { 0.5f, 0.3f, 0.5f, 0.3f }, { 1, 0, 1, 1 }, { 0.55f, 0.3f, 0.7f, 0.3f }, { 1, 0, 1, 1 }, kAllLanes, false },

        { "Node04_MultiTapDelay_Free", EffectType::multiTapDelay, { 0.35f, 0.6f, 0.55f, 0.8f }, { 0, 0, 0, 0 }, { 0.45f, 0.3f, 0.55f, 0.8f }, { 0, 0, 0, 0 }, 0, false },
        { "Node04_MultiTapDelay_SyncedLanes", EffectType::multiTapDelay, { 0.45f, 0.4f, 0.5f, 0.35f }, { 1, 1, 0, 1 }, { 0.5f, 0.6f, 0.65f, 0.35f }, { 1, 0, 0, 1 }, kAllLanes, false },

        { "Node05_Haas_Plain", EffectType::haasDelay, { 0.4f, 0.0f, 0.5f, 0.0f }, { 0, 0, 0, 0 }, { 0.2f, 0.0f, 0.5f, 0.0f }, { 0, 0, 0, 0 }, 0, false },
        { "Node05_Haas_Lanes", EffectType::haasDelay, { 0.0f, 0.6f, 0.8f, 0.0f }, { 0, 0, 0, 0 }, { 0.0f, 0.3f, 0.8f, 0.0f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node06_StateVariableFilter_Plain", EffectType::stateVariableFilter, { 0.25f, 0.5f, 0.6f, 0.0f }, { 0, 0, 0, 0 }, { 0.8f, 0.3f, 0.6f, 0.0f }, { 0, 0, 0, 0 }, 0, false },
        { "Node06_StateVariableFilter_Lanes", EffectType::stateVariableFilter, { 1.0f, 0.4f, 0.85f, 0.0f }, { 0, 0, 0, 0 }, { 0.5f, 0.6f, 0.85f, 0.0f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node07_HighLowPass_Plain", EffectType::highLowPass, { 0.3f, 0.6f, 0.5f, 0.0f }, { 0, 0, 0, 0 }, { 0.5f, 0.45f, 0.5f, 0.0f }, { 0, 0, 0, 0 }, 0, false },
        { "Node07_HighLowPass_Lanes", EffectType::highLowPass, { 0.2f, 0.7f, 0.8f, 0.0f }, { 0, 0, 0, 0 }, { 0.35f, 0.5f, 0.8f, 0.0f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node08_FormantFilter_Plain", EffectType::formantFilter, { 0.2f, 0.3f, 0.5f, 0.4f }, { 0, 0, 0, 0 }, { 0.7f, 0.3f, 0.5f, 0.4f }, { 0, 0, 0, 0 }, 0, false },
        { "Node08_FormantFilter_Lanes", EffectType::formantFilter, { 0.55f, 0.7f, 0.8f, 0.6f }, { 0, 0, 0, 0 }, { 0.3f, 0.7f, 0.2f, 0.6f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node09_CombFilter_Plain", EffectType::combFilter, { 0.3f, 0.6f, 0.7f, 0.5f }, { 0, 0, 0, 0 }, { 0.45f, 0.6f, 0.7f, 0.3f }, { 0, 0, 0, 0 }, 0, false },
        { "Node09_CombFilter_CrossLanes", EffectType::combFilter, { 0.5f, 0.4f, 0.6f, 0.7f }, { 0, 0, 1, 0 }, { 0.5f, 0.55f, 0.8f, 0.7f }, { 0, 0, 1, 0 }, kAllLanes, false },

        { "Node10_Chorus_Plain", EffectType::chorus, { 0.4f, 0.6f, 0.1f, 0.9f }, { 0, 0, 0, 0 }, { 0.6f, 0.6f, 0.1f, 0.7f }, { 0, 0, 0, 0 }, 0, false },
        { "Node10_Chorus_WideLanes", EffectType::chorus, { 0.55f, 0.8f, 0.2f, 0.8f }, { 0, 1, 0, 0 }, { 0.55f, 0.5f, 0.2f, 0.8f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node11_Flanger_Plain", EffectType::flanger, { 0.45f, 0.6f, 0.7f, 0.4f }, { 0, 0, 0, 0 }, { 0.45f, 0.6f, 0.4f, 0.6f }, { 0, 0, 0, 0 }, 0, false },
        { "Node11_Flanger_WideNegativeLanes", EffectType::flanger, { 0.5f, 0.7f, 0.6f, 0.5f }, { 0, 1, 1, 0 }, { 0.6f, 0.7f, 0.6f, 0.5f }, { 0, 1, 0, 0 }, kAllLanes, false },

        { "Node12_Phaser_Plain", EffectType::phaser, { 0.45f, 0.7f, 0.6f, 0.5f }, { 0, 0, 0, 0 }, { 0.6f, 0.7f, 0.3f, 0.5f }, { 0, 0, 0, 0 }, 0, false },
        { "Node12_Phaser_WideHighpassLanes", EffectType::phaser, { 0.5f, 0.8f, 0.5f, 0.4f }, { 0, 1, 0, 1 }, { 0.5f, 0.5f, 0.5f, 0.6f }, { 0, 1, 0, 0 }, kAllLanes, false },

        { "Node13_TremoloPan_Free", EffectType::tremoloPan, { 0.6f, 0.7f, 0.1f, 0.9f }, { 0, 0, 0, 0 }, { 0.7f, 0.3f, 0.1f, 0.9f }, { 0, 0, 0, 0 }, 0, false },
        { "Node13_TremoloPan_SyncedTriangleLanes", EffectType::tremoloPan, { 0.6f, 0.5f, 0.2f, 0.8f }, { 1, 1, 0, 0 }, { 0.7f, 0.8f, 0.2f, 0.8f }, { 1, 1, 0, 0 }, 0x1e, true },

        { "Node14_PitchShifter_Plain", EffectType::pitchShifter, { 0.7f, 0.3f, 0.5f, 0.0f }, { 0, 0, 0, 0 }, { 0.6f, 0.45f, 0.5f, 0.0f }, { 0, 0, 0, 0 }, 0, false },
        { "Node14_PitchShifter_DetuneLanes", EffectType::pitchShifter, { 0.6f, 0.4f, 0.7f, 0.0f }, { 1, 1, 0, 0 }, { 0.65f, 0.35f, 0.7f, 0.0f }, { 1, 0, 0, 0 }, kAllLanes, false },

        { "Node15_FrequencyShifter_Plain", EffectType::frequencyShifter, { 0.65f, 0.0f, 0.5f, 0.0f }, { 0, 0, 0, 0 }, { 0.4f, 0.0f, 0.5f, 0.0f }, { 0, 0, 0, 0 }, 0, false },
        { "Node15_FrequencyShifter_Lanes", EffectType::frequencyShifter, { 0.3f, 0.7f, 0.8f, 0.0f }, { 0, 0, 0, 0 }, { 0.6f, 0.4f, 0.8f, 0.0f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node16_LoFi_Plain", EffectType::loFi, { 0.4f, 0.6f, 0.1f, 0.8f }, { 0, 0, 0, 0 }, { 0.3f, 0.45f, 0.1f, 0.8f }, { 0, 0, 0, 0 }, 0, false },
        { "Node16_LoFi_Lanes", EffectType::loFi, { 0.3f, 0.35f, 0.2f, 0.7f }, { 0, 0, 0, 0 }, { 0.5f, 0.8f, 0.2f, 0.7f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node17_Overdrive_Plain", EffectType::overdrive, { 0.7f, 0.1f, 0.8f, 0.8f }, { 0, 0, 0, 0 }, { 0.9f, 0.1f, 0.6f, 0.8f }, { 0, 0, 0, 0 }, 0, false },
        { "Node17_Overdrive_Lanes", EffectType::overdrive, { 0.5f, 0.3f, 0.7f, 0.6f }, { 0, 0, 0, 0 }, { 0.3f, 0.3f, 0.7f, 0.9f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node18_Clipper_Plain", EffectType::clipper, { 0.7f, 0.1f, 0.8f, 0.8f }, { 0, 0, 0, 0 }, { 0.9f, 0.1f, 0.6f, 0.8f }, { 0, 0, 0, 0 }, 0, false },
        { "Node18_Clipper_Lanes", EffectType::clipper, { 0.5f, 0.3f, 0.7f, 0.6f }, { 0, 0, 0, 0 }, { 0.3f, 0.3f, 0.7f, 0.9f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node19_Compressor_Plain", EffectType::compressor, { 0.3f, 0.3f, 0.5f, 0.5f }, { 0, 0, 0, 0 }, { 0.5f, 0.6f, 0.2f, 0.5f }, { 0, 0, 0, 0 }, 0, false },
        { "Node19_Compressor_HighRatioLanes", EffectType::compressor, { 0.25f, 0.2f, 0.6f, 0.7f }, { 1, 0, 0, 0 }, { 0.4f, 0.2f, 0.6f, 0.7f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node20_Gate_Plain", EffectType::gate, { 0.5f, 0.3f, 0.4f, 0.5f }, { 0, 0, 0, 0 }, { 0.7f, 0.6f, 0.2f, 0.5f }, { 0, 0, 0, 0 }, 0, false },
        { "Node20_Gate_Lanes", EffectType::gate, { 0.6f, 0.5f, 0.5f, 0.3f }, { 0, 0, 0, 0 }, { 0.4f, 0.5f, 0.5f, 0.8f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node21_EnvelopeShaper_Plain", EffectType::envelopeShaper, { 0.8f, 0.3f, 0.5f, 0.0f }, { 0, 0, 0, 0 }, { 0.2f, 0.8f, 0.5f, 0.0f }, { 0, 0, 0, 0 }, 0, false },
        { "Node21_EnvelopeShaper_Lanes", EffectType::envelopeShaper, { 0.2f, 0.9f, 0.6f, 0.0f }, { 0, 0, 0, 0 }, { 0.9f, 0.1f, 0.6f, 0.0f }, { 0, 0, 0, 0 }, kAllLanes, false },

        { "Node22_Reverb_Plain", EffectType::plateReverb, { 0.2f, 0.6f, 0.4f, 0.5f }, { 0, 0, 0, 0 }, { 0.2f, 0.9f, 0.7f, 0.5f }, { 0, 0, 0, 0 }, 0, false },
        { "Node22_Reverb_Lanes", EffectType::plateReverb, { 0.4f, 0.5f, 0.6f, 0.7f }, { 0, 0, 0, 0 }, { 0.1f, 0.3f, 0.2f, 0.7f }, { 0, 0, 0, 0 }, kAllLanes, false },
    };

    // Types whose output a reordering of float operations moves far beyond the rounding (see the
    // head of the file): the fractional delay lines of the delays, Haas, comb, chorus and
    // flanger, the frequency shifter's running oscillator, the Lofi quantizer and the
    // compressor's detector.
    bool isFloatSensitiveType (EffectType type)
    {
        for (auto sensitive : { EffectType::simpleDelay, EffectType::pingPongDelay, EffectType::reverseDelay,
                                EffectType::multiTapDelay, EffectType::haasDelay, EffectType::combFilter,
                                EffectType::chorus, EffectType::flanger, EffectType::frequencyShifter,
                                EffectType::loFi, EffectType::compressor })
            if (type == sensitive)
                return true;
        return false;
    }

    juce::AudioBuffer<float> renderNode (const NodeCase& c)
    {
        juce::ScopedNoDenormals noDenormals;

        // The host position, read by nodes that align their clock with the host.
        std::unique_ptr<mbfx::core::TransportState> transport;
        if (c.hostTransport)
            transport = std::make_unique<mbfx::core::TransportState>();

        nodetest::NodeRunner runner (createEffectNode (c.type), kSampleRate, kMaxBlockSize, kNodeTempo, transport.get());
        runner.setKnobs (c.knobs);
        runner.setButtons (c.buttons);
        for (int lane = 0; lane < 5; ++lane)
            if ((c.laneMask >> lane) & 1u)
                runner.setLane (lane, [lane] (long long i) { return laneValue (lane, i); });

        auto buffer = makeInput();
        forEachBlock ([&] (int start, int n) {
                          // Beats from a position that leaves the clock a phase error to take up.
                          if (transport != nullptr)
                              transport->playPosition = (float) (3.3 + start / kSampleRate * kNodeTempo / 60.0);
                          runner.processBlock (buffer, start, n); },
                      [&] {
                          runner.setKnobs (c.knobsHalfway);
                          runner.setButtons (c.buttonsHalfway);
                      });
        return buffer;
    }

    //==============================================================================
    // Processor cases: parameter settings (ID, plain value) before the prepare and halfway, and
    // optionally a playing host at a tempo.
    using Settings = std::vector<std::pair<const char*, float>>;

    struct ProcessorCase
    {
        const char* name;
        Settings settings, settingsHalfway;
        double hostBpm; // 0: no host position
        double hostStartBeats;
        bool floatSensitive; // LFO 1 moves the filter's cutoff per sample
    };

    // The mid band's unit 1 runs a state-variable filter with LFO 1 on its cutoff (lane 2) and
    // envelope follower 1 on its mix (lane 5), the follower listening to the side-chain.
    Settings modulatedUnit (Settings extra)
    {
        Settings s {
            { "mid_unit1_fxtype", 6.0f },
            { "mid_unit1_knob1", 0.3f },
            { "mid_unit1_knob2", 0.45f },
            { "mid_unit1_knob3", 0.7f },
            { "mid_unit1_slider", 0.6f },
            { "mid_unit1_modsrc21", 1.0f },
            { "mid_unit1_moddep21", 0.9f },
            { "mid_unit1_modsrc51", 5.0f },
            { "mid_unit1_moddep51", 0.2f },
            { "env_unit1_sc", 1.0f },
            { "env_unit1_atk", 0.3f },
            { "env_unit1_rel", 0.6f },
            { "xover_lowmid", 0.4f },
            { "xover_midhigh", 0.6f },
        };
        s.insert (s.end(), extra.begin(), extra.end());
        return s;
    }

    const ProcessorCase processorCases[] = {
        { "Processor_DefaultPatch", {}, { { "master_bandctrl_pan", 0.3f } }, 0.0, 0.0, false },
        { "Processor_Limiter",
          { { "master_bandctrl_lim", 1.0f }, { "master_bandctrl_in", 1.0f } },
          { { "master_bandctrl_in", 0.8f } },
          0.0,
          0.0,
          false },
        { "Processor_LfoSineFree_EnvelopeSideChain",
          modulatedUnit ({ { "lfo_unit1_wave", 0.0f }, { "lfo_unit1_rate", 0.6f } }),
          { { "lfo_unit1_rate", 0.7f }, { "mid_unit1_knob2", 0.3f } },
          0.0,
          0.0,
          true },
        { "Processor_LfoTriangleSynced_EnvelopeSideChain",
          modulatedUnit ({ { "lfo_unit1_wave", 1.0f }, { "lfo_unit1_rate", 0.55f }, { "lfo_unit1_sync", 1.0f } }),
          { { "lfo_unit1_rate", 0.65f }, { "mid_unit1_knob3", 0.4f } },
          128.0,
          0.0,
          true },
        { "Processor_LfoUpShaped_EnvelopeSideChain",
          modulatedUnit ({ { "lfo_unit1_wave", 3.0f }, { "lfo_unit1_rate", 0.65f }, { "lfo_unit1_ph", 0.25f }, { "lfo_unit1_inv", 1.0f }, { "lfo_unit1_squ", 1.0f }, { "lfo_unit1_sat", 1.0f }, { "lfo_unit1_smth", 0.3f }, { "lfo_unit1_wid", 0.7f }, { "lfo_unit1_offst", 0.6f } }),
          { { "lfo_unit1_smth", 0.1f }, { "lfo_unit1_ph", 0.5f } },
          0.0,
          0.0,
          true },
        { "Processor_LfoWave6Synced_EnvelopeSideChain",
          modulatedUnit ({ { "lfo_unit1_wave", 6.0f }, { "lfo_unit1_rate", 0.6f }, { "lfo_unit1_sync", 1.0f } }),
          { { "lfo_unit1_rate", 0.5f }, { "mid_unit1_slider", 0.8f } },
          96.0,
          2.5,
          true },
        { "Processor_LfoWave5Free_EnvelopeInput",
          modulatedUnit ({ { "lfo_unit1_wave", 5.0f }, { "lfo_unit1_rate", 0.55f }, { "env_unit1_sc", 0.0f }, { "env_unit1_hp", 0.2f }, { "env_unit1_lp", 0.8f }, { "env_unit1_gain", 0.4f }, { "env_unit1_smth", 0.2f }, { "env_unit1_amp", 0.8f }, { "env_unit1_delay", 0.3f }, { "env_unit1_inv", 1.0f } }),
          { { "env_unit1_rel", 0.2f }, { "lfo_unit1_rate", 0.45f } },
          0.0,
          0.0,
          true },
    };

    struct SteadyPlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setPpqPosition (beats);
            info.setIsPlaying (true);
            return info;
        }

        double bpm = 120.0, beats = 0.0;
    };

    void applySettings (PluginProcessor& p, const Settings& settings)
    {
        for (const auto& [id, value] : settings)
        {
            ASSERT_GE (p.parameterIds.indexOf (id), 0) << id;
            testing_support::setParam (p, id, value);
        }
    }

    juce::AudioBuffer<float> renderProcessor (const ProcessorCase& c)
    {
        SteadyPlayHead host;
        host.bpm = c.hostBpm;

        // Settings before the prepare, so that it builds the units' nodes at once instead of on
        // the message thread's timers.
        auto p = std::make_unique<PluginProcessor>();
        applySettings (*p, c.settings);
        if (c.hostBpm > 0.0)
            p->setPlayHead (&host);
        p->setRateAndBufferSizeDetails (kSampleRate, kMaxBlockSize);
        p->prepareToPlay (kSampleRate, kMaxBlockSize);

        const auto in = makeInput();
        const auto sideChain = makeSideChain();
        juce::AudioBuffer<float> out (2, kNumSamples);

        forEachBlock ([&] (int start, int n) {
                          host.beats = c.hostStartBeats + start / kSampleRate * c.hostBpm / 60.0;
                          juce::AudioBuffer<float> io (2, n);
                          for (int ch = 0; ch < 2; ++ch)
                              io.copyFrom (ch, 0, in, ch, start, n);
                          testing_support::processStereo (*p, io, sideChain.data() + start);
                          for (int ch = 0; ch < 2; ++ch)
                              out.copyFrom (ch, start, io, ch, 0, n); },
                      [&] { applySettings (*p, c.settingsHalfway); });

        p->setPlayHead (nullptr);
        return out;
    }

    //==============================================================================
    struct RegressionCase
    {
        std::string name;
        const NodeCase* node = nullptr;
        const ProcessorCase* processor = nullptr;
        bool floatSensitive = false;
    };

    void PrintTo (const RegressionCase& c, std::ostream* os) { *os << c.name; }

    std::vector<RegressionCase> allCases()
    {
        std::vector<RegressionCase> cases;
        for (const auto& c : nodeCases)
            cases.push_back ({ c.name, &c, nullptr, isFloatSensitiveType (c.type) });
        for (const auto& c : processorCases)
            cases.push_back ({ c.name, nullptr, &c, c.floatSensitive });
        return cases;
    }

    const regression_data::Row* storedRow (const std::string& name)
    {
        for (const auto& row : regression_data::rows)
            if (name == row.name)
                return &row;
        return nullptr;
    }

    //==============================================================================
    // Write mode: digests computed in this run, written over the stored ones.
    const char* writePath()
    {
        const char* path = std::getenv ("MBFX_REGRESSION_WRITE");
        return path != nullptr && *path != 0 ? path : nullptr;
    }

    std::map<std::string, Digest>& computedDigests()
    {
        static std::map<std::string, Digest> digests;
        return digests;
    }

    bool writeDataFile (const char* path)
    {
        std::ostringstream s;
        s << "#pragma once\n\n"
             "// Written by RegressionTest.cpp (MBFX_REGRESSION_WRITE): the output digests of the current code.\n"
             "// Per case and channel (left, then right): RMS, RMS of each quarter, peak, sum, twelve samples.\n\n"
             "namespace regression_data\n{\n"
             "    constexpr int numValues = "
          << regression_data::numValues << ";\n\n"
                                           "    struct Row\n    {\n        const char* name;\n        double values[numValues];\n    };\n\n"
                                           "    inline const Row rows[] = {\n";

        char number[40];
        for (const auto& c : allCases())
        {
            Digest d {};
            if (auto it = computedDigests().find (c.name); it != computedDigests().end())
                d = it->second;
            else if (auto* row = storedRow (c.name))
                std::copy (std::begin (row->values), std::end (row->values), d.begin());
            else
                continue;

            s << "        { \"" << c.name << "\", {";
            for (size_t i = 0; i < d.size(); ++i)
            {
                std::snprintf (number, sizeof (number), "%.10g", d[i]);
                s << (i % 6 == 0 ? "\n            " : " ") << number << (i + 1 < d.size() ? "," : "");
            }
            s << " } },\n";
        }
        s << "    };\n}\n";

        std::ofstream file (path, std::ios::trunc);
        file << s.str();
        return file.good();
    }

    //==============================================================================
    class Regression : public ::testing::TestWithParam<RegressionCase>
    {};

    TEST_P (Regression, Digest)
    {
        const auto& c = GetParam();
        const auto out = c.node != nullptr ? renderNode (*c.node) : renderProcessor (*c.processor);
        ASSERT_FALSE (HasFatalFailure());
        const auto actual = digestOf (out);

        if (const char* path = writePath())
        {
            computedDigests()[c.name] = actual;
            ASSERT_TRUE (writeDataFile (path)) << "cannot write " << path;
            return;
        }

        const auto* row = storedRow (c.name);
        ASSERT_NE (row, nullptr) << "case " << c.name << " has no stored digest: regenerate RegressionData.h "
                                                         "(MBFX_REGRESSION_WRITE, see RegressionTest.cpp)";
        Digest expected {};
        std::copy (std::begin (row->values), std::end (row->values), expected.begin());

        std::ostringstream mismatches;
        int count = 0;
        for (int slot = 0; slot < regression_data::numValues; ++slot)
        {
            const double want = expected[(size_t) slot], got = actual[(size_t) slot];
            const double tolerance = toleranceFor (expected, slot, c.floatSensitive);
            if (std::abs (got - want) <= tolerance)
                continue;

            if (++count <= 8)
                mismatches << "\n  " << valueName (slot) << ": expected " << std::setprecision (10) << want
                           << ", got " << got << " (difference " << std::setprecision (3) << (got - want)
                           << ", tolerance " << tolerance << ")";
        }

        EXPECT_EQ (count, 0) << "case " << c.name << ": " << count << " of " << regression_data::numValues
                             << " digest values changed" << mismatches.str();
    }

    INSTANTIATE_TEST_SUITE_P (, Regression, ::testing::ValuesIn (allCases()),
                              [] (const ::testing::TestParamInfo<RegressionCase>& testInfo) { return testInfo.param.name; });

    // Every stored digest belongs to a case, and no two cases share a name.
    TEST_F (Regression, StoredDigestsMatchTheCases)
    {
        std::map<std::string, int> names;
        for (const auto& c : allCases())
            EXPECT_EQ (++names[c.name], 1) << "case name used twice: " << c.name;

        for (const auto& row : regression_data::rows)
            EXPECT_EQ (names.count (row.name), 1u) << "stored digest of no case: " << row.name;
    }
}
