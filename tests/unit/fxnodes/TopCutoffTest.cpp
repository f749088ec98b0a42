#include <gtest/gtest.h>

#include <functional>

#include "NodeTestHarness.h"
#include "dsp/OnePoleTpt.h"
#include "fxnodes/reverb/PlateReverb.h"

using namespace mbfx::nodes::reverb;
using namespace mbfx::nodes;
using namespace mbfx::dsp;

// A cutoff range whose top lies close under Nyquist (20 kHz at 44.1 kHz is 0.454 fs, 15 kHz at
// 32 kHz 0.469 fs) reaches that top exactly; only a top at Nyquist itself (every range here at
// 22.05 kHz) is held just under it, at 0.49 fs. Each case puts a node's filter at the top of its
// range and compares the response at one frequency with the filter's own formula.

using nodetest::gainAt;

namespace
{
    constexpr auto svfType = EffectType::stateVariableFilter, lofiType = EffectType::loFi, reverbType = EffectType::plateReverb;

    // Lo-fi at 16 bits without sample-and-hold, HP knob 0 and LP knob 1.
    double lofiGain (double fs, double f)
    {
        auto runner = nodetest::NodeRunner::ofType (lofiType, fs, 256);
        runner.setKnobs ({ 1.0f, 1.0f, 0.0f, 1.0f });
        return gainAt (runner, f, fs, 0.8); // measured from 0.4 s on, after the 0.3 s fade-in
    }

    // Its expected gain: 0.9 in, 1.11 out, the high-pass at position 0.00001 of 20 Hz ..
    // min (fs/2, 5 kHz), the low-pass at position 0.999999 of 100 Hz .. min (fs/2, 20 kHz), at the
    // cutoffs the filters run at.
    double lofiExpected (double fs, double f, double lowpassHz)
    {
        const double highpassHz = nodetest::logRange (0.00001, 20.0, std::min (fs / 2, 5000.0));
        return 0.9 * 1.11 * measure::onePoleHighpass (f, highpassHz, fs) * measure::onePoleLowpass (f, lowpassHz, fs);
    }

    double lofiTopHz (double fs) { return nodetest::logRange (0.999999, 100.0, std::min (fs / 2, 20000.0)); }

    // SVF low-pass (Type 0) with Cutoff 1 and Reso 0 (R = 0.97), once the cutoff glide has settled.
    double svfGain (double fs, double f)
    {
        auto runner = nodetest::NodeRunner::ofType (svfType, fs, 256);
        runner.setKnobs ({ 0.0f, 1.0f, 0.0f, 0.0f });
        auto settle = nodetest::silence ((int) fs);
        runner.process (settle, 256);
        return gainAt (runner, f, fs, 0.4);
    }

    double svfExpected (double fs, double f, double cutoffHz)
    {
        return std::abs (measure::svfLowpass (f, cutoffHz, fs, 0.97));
    }

    // The reverb tank's damping low-pass at HiDamp 0: a sine through a one-pole with the tank's
    // coefficient.
    double reverbDampingGain (double fs, double f)
    {
        auto runner = nodetest::NodeRunner::ofType (reverbType, fs, 64);
        runner.setKnobs ({ 0.0f, 0.5f, 0.0f, 0.0f });
        auto settle = nodetest::silence (64 * 100);
        runner.process (settle, 64);

        OnePoleTpt damping;
        damping.G = dynamic_cast<PlateReverb&> (runner.getNode()).getTank().getDampingCoefficient();
        const int n = (int) (0.2 * fs);
        auto tone = nodetest::sine (n, f, fs);
        damping.processLowpass (juce::dsp::AudioBlock<float> (tone), n);
        return measure::sineAmplitude (tone, 0, n / 2, n, f, fs);
    }

    // Damping cutoff at HiDamp 0: 200 + (min (fs/2, 15 kHz) - 200) x (FastExp (ln 8) - 1) / 7.
    double reverbTopHz (double fs)
    {
        const double delta = (juce::dsp::FastMathApproximations::exp (std::log (8.0f)) - 1.0f) / 7.0f;
        return 200.0 + (std::min (fs / 2, 15000.0) - 200.0) * delta;
    }
}

TEST (FxNodeTopCutoff, TopOfEachRangeGivesTheFiltersResponseAtItsCutoff)
{
    struct Case
    {
        const char* what;
        double fs, probeHz, expected;
        std::function<double (double fs, double f)> measure;
    };

    const double held22k = measure::heldCutoffRatio * 22050.0; // 10804.5 Hz

    const Case cases[] = {
        // The tops themselves: -3.02 dB at 20 kHz for the lo-fi (with its 0.999 overall gain),
        // 1 / (2 x 0.97) for the SVF, -3.01 dB at about 15 kHz for the reverb's damping.
        { "lo-fi low-pass, 20 kHz top at 44.1 kHz", 44100.0, 20000.0,
          lofiExpected (44100.0, 20000.0, lofiTopHz (44100.0)), lofiGain },
        { "SVF low-pass, 20 kHz top at 44.1 kHz", 44100.0, 20000.0,
          svfExpected (44100.0, 20000.0, 20000.0), svfGain },
        { "reverb damping, 15 kHz top at 32 kHz", 32000.0, 15000.0,
          measure::onePoleLowpass (15000.0, reverbTopHz (32000.0), 32000.0), reverbDampingGain },

        // At 22.05 kHz every one of these tops is Nyquist: the filters run at 0.49 fs instead.
        { "lo-fi low-pass, Nyquist top at 22.05 kHz", 22050.0, held22k,
          lofiExpected (22050.0, held22k, held22k), lofiGain },
        { "SVF low-pass, Nyquist top at 22.05 kHz", 22050.0, held22k,
          svfExpected (22050.0, held22k, held22k), svfGain },
        { "reverb damping, Nyquist top at 22.05 kHz", 22050.0, held22k,
          measure::onePoleLowpass (held22k, held22k, 22050.0), reverbDampingGain },
    };

    for (const auto& c : cases)
    {
        const double measured = c.measure (c.fs, c.probeHz);
        EXPECT_NEAR (measure::decibels (measured), measure::decibels (c.expected), 0.02)
            << c.what << ": expected " << measure::decibels (c.expected) << " dB at " << c.probeHz << " Hz";
    }
}
