/*
 * Turns a knob value v, normally 0..1, into the text its knob shows. Free rates and delay times
 * are mapped logarithmically and truncated, never rounded. Synced lengths and vowels are picked
 * from fixed tables by scaling v and truncating it to an index. Table lookups go through
 * entryOrEmpty, so an index outside a table gives an empty string instead of a read past its end.
 */
#include "gui/toolkit/KnobValueTexts.h"

#include "dsp/Mappings.h"

#include <cmath>

namespace mbfx::gui
{
namespace
{
    const char* const rateNoteLengths[] = {
        "16/1", "8/1", "4/1", "2/1D", "4/1T", "2/1", "1/1D", "2/1T", "1/1", "1/2D", "1/1T", "1/2", "1/4D", "1/2T",
        "1/4", "1/8D", "1/4T", "1/8", "1/16D", "1/8T", "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T", "1/64"
    };

    const char* const delayNoteLengths[] = {
        "1/1", "1/2D", "1/1T", "1/2", "1/4D", "1/2T", "1/4", "1/8D", "1/4T", "1/8", "1/16D",
        "1/8T", "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T", "1/64", "1/128D", "1/64T", "1/128"
    };

    const char* const vowelNames[] = { "A", "a", "ae", "E", "e", "i", "I", "o", "U", "u" };

    constexpr float kMinRateHz = 0.01f, kMaxRateHz = 20.0f;
    constexpr float kMinDelaySeconds = 0.03f, kMaxDelaySeconds = 1.0f;

    template<size_t size>
    juce::String entryOrEmpty (const char* const (&table)[size], long long index)
    {
        return index >= 0 && index < (long long) size ? juce::String (table[index]) : juce::String();
    }

    // The index as a whole number when the product is within reach of one; far outside the
    // table either way otherwise (a knob value is 0..1, but the framework may ask for any).
    long long indexOf (double product)
    {
        // A NaN, an infinity or a product of 2e9 gives -1, so the cast to long long never sees a
        // value it cannot hold.
        return std::isfinite (product) && std::abs (product) < 1.0e9 ? (long long) product : -1;
    }
}

juce::String rateText (double v, bool synced)
{
    if (synced)
        return syncRateText (v);

    const float a = std::log (kMinRateHz);
    const float b = std::log (kMaxRateHz);
    // This is exp of a linear blend of the two logs: v = 0 gives 0.01 Hz, v = 1 gives 20 Hz, and v
    // = 0.5 gives their geometric mean, about 0.4472 Hz.
    const float hz = std::exp (a + (b - a) * (float) v);
    // Flooring truncates, so 0.4472 Hz becomes 447 thousandths and reads "0.447 Hz".
    const float thousandths = std::floor (hz * 1000.0f);
    return juce::String (thousandths * 0.001) + " Hz";
}

juce::String syncRateText (double v)
{
    // The factor sits just under 27, so v = 1 gives 26.9999, which truncates to 26 ("1/64"), the
    // last index, while v = 0 gives 0 ("16/1").
    return entryOrEmpty (rateNoteLengths, indexOf (v * 26.9999));
}

juce::String delayTimeText (double v, bool synced)
{
    if (synced)
        return delaySyncText (v);

    const float seconds = dsp::mapLogRange ((float) v, kMinDelaySeconds, kMaxDelaySeconds);
    const float tenthsOfMs = std::floor (seconds * 10000.0f);
    return juce::String (tenthsOfMs * 0.1) + " ms";
}

juce::String delaySyncText (double v)
{
    // Larger values give longer notes.
    const float steps = std::floor ((float) v * 21.9999f);
    // The table is read backwards: v = 0 gives step 0 and index 21 ("1/128"), and v = 1 gives
    // floor (21.9999) = 21 and index 0 ("1/1").
    return entryOrEmpty (delayNoteLengths, 21 - indexOf (steps));
}

juce::String vowelText (double v)
{
    // With v = 1 the scaled value is 9.999999, which floors to 9 ("u"); a NaN fails the test below
    // and falls back to "A".
    const double i = std::floor (v * 9.999999);
    if (! (i >= 0.0))
        return vowelNames[0];
    return vowelNames[(int) juce::jmin (i, 9.0)];
}
}
