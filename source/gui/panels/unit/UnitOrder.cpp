/*
 * Reads and writes the "_"-joined text that stores a band's unit order and checks that an order is
 * a permutation of 0..4. unitOrderFromText splits the text with guiStateTokens, turns each token
 * into an int with guiStateTokenValue, and keeps the first five values only when isUnitOrder
 * accepts them; otherwise it returns the default order.
 */
#include "gui/panels/unit/UnitOrder.h"

#include <limits>

namespace mbfx::gui
{
bool isUnitOrder (const int* order)
{
    // One flag per unit index, so a second occurrence of a unit is caught, as in 0_1_1_3_4.
    bool seen[defaultUnitOrder.size()] {};
    for (size_t k = 0; k < defaultUnitOrder.size(); ++k)
    {
        const int u = order[k];
        // The range test comes before seen[u], so an index such as 7 or -1 never reads outside the
        // flags.
        if (u < 0 || u >= (int) defaultUnitOrder.size() || seen[u])
            return false;
        seen[u] = true;
    }
    return true;
}

UnitOrder unitOrderFromText (const juce::String& text)
{
    const auto tokens = guiStateTokens (text);
    // Extra tokens past the fifth are ignored; fewer than five fall back.
    if (tokens.size() < (int) defaultUnitOrder.size())
        return defaultUnitOrder;

    UnitOrder order {};
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = guiStateTokenValue (tokens[(int) k]);

    return isUnitOrder (order.data()) ? order : defaultUnitOrder;
}

juce::String unitOrderText (const UnitOrder& order)
{
    juce::StringArray parts;
    for (int u : order)
        parts.add (juce::String (u));
    return parts.joinIntoString ("_");
}

juce::StringArray guiStateTokens (const juce::String& text)
{
    return juce::StringArray::fromTokens (text, "_", "\"");
}

int guiStateTokenValue (const juce::String& token)
{
    auto p = token.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    // Saturating at one past the int maximum lets "-2147483648" come out exact, while
    // "99999999999" stops at 2147483648 and is then clamped to 2147483647.
    constexpr long long limit = (long long) std::numeric_limits<int>::max() + 1;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (limit, value * 10 + (long long) (*p - '0'));

    return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(),
                               (long long) std::numeric_limits<int>::max(),
                               negative ? -value : value);
}
}
