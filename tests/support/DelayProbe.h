#pragma once

// Measures the delay of a modulated delay line over time: a train of unit impulses goes in, and
// for each impulse the position of the largest output sample inside a window after it gives
// the delay in effect when the echo left the line. A model of the sweep can then be fitted to
// the readings (its start phase) and compared sample by sample; the sweep curves are in
// Measure.h.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace delayprobe
{
    struct Reading
    {
        int arrival; // sample index of the echo's peak
        int delay;   // arrival - impulse position
    };

    // Unit impulses in the chosen channels every `spacing` samples, the first at `first`.
    inline juce::AudioBuffer<float> impulseTrain (int numSamples, int first, int spacing,
                                                  bool left = true, bool right = true)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        b.clear();
        for (int t = first; t < numSamples; t += spacing)
        {
            if (left)
                b.setSample (0, t, 1.0f);
            if (right)
                b.setSample (1, t, 1.0f);
        }
        return b;
    }

    // For every impulse at or after fromSample whose window [t0 + lo, t0 + hi] lies inside
    // the buffer, the peak of |output| of the channel inside the window.
    inline std::vector<Reading> readDelays (const juce::AudioBuffer<float>& out, int channel,
                                            int first, int spacing, int lo, int hi, int fromSample)
    {
        std::vector<Reading> readings;
        for (int t0 = first; t0 + hi < out.getNumSamples(); t0 += spacing)
        {
            if (t0 < fromSample)
                continue;

            int best = t0 + lo;
            float bestValue = -1.0f;
            for (int t = t0 + lo; t <= t0 + hi; ++t)
            {
                const float v = std::abs (out.getSample (channel, t));
                if (v > bestValue)
                {
                    bestValue = v;
                    best = t;
                }
            }
            readings.push_back ({ best, best - t0 });
        }
        return readings;
    }

    struct FitError
    {
        double maxError = 0.0;
        double meanError = 0.0;
    };

    // Compares readings with a model delay (in samples) at the arrival time.
    inline FitError compare (const std::vector<Reading>& readings, const std::function<double (int arrival)>& model)
    {
        FitError e;
        for (const auto& r : readings)
        {
            const double err = std::abs ((double) r.delay - model (r.arrival));
            e.maxError = std::max (e.maxError, err);
            e.meanError += err;
        }
        if (! readings.empty())
            e.meanError /= (double) readings.size();
        return e;
    }

    // The start phase (0..1, in steps of 1/2000) for which model (phase0, arrival) fits best in
    // the mean.
    inline double fitStartPhase (const std::vector<Reading>& readings,
                                 const std::function<double (double phase0, int arrival)>& model)
    {
        double bestPhase = 0.0;
        double bestError = 1.0e30;
        for (int k = 0; k < 2000; ++k)
        {
            const double phase0 = k / 2000.0;
            const auto e = compare (readings, [&] (int t) { return model (phase0, t); });
            if (e.meanError < bestError)
            {
                bestError = e.meanError;
                bestPhase = phase0;
            }
        }
        return bestPhase;
    }
}
