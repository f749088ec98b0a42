#include "dsp/TempoSync.h"

#include <cmath>

namespace mbfx::dsp
{

namespace
{
    // Note lengths as 240 x beats / 4: triplets x 0.666, dotted x 1.5; seconds = c / bpm.
    // Index 0 is the whole note.
    constexpr float noteLengthNumerators[tempoSyncSecondsCount] = {
        240.0f, 180.0f, 159.84f, 120.0f, 90.0f, 79.92f, 60.0f, 45.0f, 39.96f, 30.0f, 22.5f,
        19.98f, 15.0f, 11.25f, 9.99f, 7.5f, 5.625f, 4.995f, 3.75f, 2.8125f, 2.4975f, 1.875f
    };

    const char* const noteLengthNames[tempoSyncSecondsCount] = {
        "1/1", "1/2D", "1/1T", "1/2", "1/4D", "1/2T", "1/4", "1/8D", "1/4T", "1/8", "1/16D",
        "1/8T", "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T", "1/64", "1/128D", "1/64T", "1/128"
    };

    constexpr float dotted = 0.6666669845581055f; // one cycle per 1.5 notes
    constexpr float triplet = 1.5f;               // one cycle per 2/3 note

    struct RateEntry
    {
        float wholeNotes;
        float factor;
    };

    // Cycle length in whole notes and the factor applied to the rate.
    constexpr RateEntry rateEntries[tempoSyncRateCount] = {
        { 16.0f, 1.0f }, { 8.0f, 1.0f }, { 4.0f, 1.0f }, { 2.0f, dotted }, { 4.0f, triplet }, { 2.0f, 1.0f }, { 1.0f, dotted }, { 2.0f, triplet }, { 1.0f, 1.0f }, { 0.5f, dotted }, { 1.0f, triplet }, { 0.5f, 1.0f }, { 0.25f, dotted }, { 0.5f, triplet }, { 0.25f, 1.0f }, { 0.125f, dotted }, { 0.25f, triplet }, { 0.125f, 1.0f }, { 0.0625f, dotted }, { 0.125f, triplet }, { 0.0625f, 1.0f }, { 0.03125f, dotted }, { 0.0625f, triplet }, { 0.03125f, 1.0f }, { 0.015625f, dotted }, { 0.03125f, triplet }, { 0.015625f, 1.0f }
    };

    const char* const rateNames[tempoSyncRateCount] = {
        "16/1", "8/1", "4/1", "2/1D", "4/1T", "2/1", "1/1D", "2/1T", "1/1", "1/2D", "1/1T",
        "1/2", "1/4D", "1/2T", "1/4", "1/8D", "1/4T", "1/8", "1/16D", "1/8T", "1/16", "1/32D",
        "1/16T", "1/32", "1/64D", "1/32T", "1/64"
    };
}

float tempoSyncSeconds (float x, float bpm) noexcept
{
    // The range test on the float comes first so that no value outside int range is converted.
    const float position = 21.0f - std::floor (x * 21.9999f);

    if (! (position >= 0.0f && position < (float) tempoSyncSecondsCount) || ! (bpm > 0.0f))
        return 0.0f;

    return noteLengthNumerators[(int) position] / bpm;
}

float tempoSyncRateHz (float x, float bpm) noexcept
{
    // Conversion toward zero: products down to -1 (exclusive) still give index 0.
    const float position = x * 26.9999f;

    if (! (position > -1.0f && position < (float) tempoSyncRateCount) || ! (bpm > 0.0f))
        return 0.0f;

    const auto& entry = rateEntries[(int) position];
    const float wholeNoteSeconds = (60.0f / bpm) * 4.0f;
    return (1.0f / (wholeNoteSeconds * entry.wholeNotes)) * entry.factor;
}

const char* tempoSyncSecondsName (int index) noexcept
{
    return index >= 0 && index < tempoSyncSecondsCount ? noteLengthNames[index] : "";
}

const char* tempoSyncRateName (int index) noexcept
{
    return index >= 0 && index < tempoSyncRateCount ? rateNames[index] : "";
}

} // namespace mbfx::dsp
