#pragma once

#include <cstddef>

// The band mute and solo controls as the state and host tests name them, in row order.
namespace testing_support::mutesolo
{
    enum Control : size_t
    {
        lowMute,
        lowSolo,
        midMute,
        midSolo,
        highMute,
        highSolo
    };

    inline constexpr int rows[] = { 1, 2, 40, 41, 79, 80 };
    inline constexpr const char* ids[] = { "low_bandctrl_mute", "low_bandctrl_solo", "mid_bandctrl_mute",
                                           "mid_bandctrl_solo", "high_bandctrl_mute", "high_bandctrl_solo" };
}
