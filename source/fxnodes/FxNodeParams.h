#pragma once

#include <array>
#include <atomic>

namespace mbfx::nodes
{

// The eight control values an effect node receives each block: knob1..knob4 (plain values
// 0..1) and button1..button4 (0 or 1). The effect-unit engine writes them from the parameter
// listener; the node loads each one once per block on the audio thread.
struct FxNodeParams
{
    std::atomic<float> knob1 { 0.0f }, knob2 { 0.0f }, knob3 { 0.0f }, knob4 { 0.0f };
    std::atomic<float> button1 { 0.0f }, button2 { 0.0f }, button3 { 0.0f }, button4 { 0.0f };

    static constexpr int numKnobs = 4;
    static constexpr int numButtons = 4;

    // Knob by zero-based index 0..3 (knob1..knob4); indices outside fall back to knob1.
    std::atomic<float>& knob (int index) noexcept
    {
        return index == 1 ? knob2 : index == 2 ? knob3 : index == 3 ? knob4 : knob1;
    }

    const std::atomic<float>& knob (int index) const noexcept
    {
        return index == 1 ? knob2 : index == 2 ? knob3 : index == 3 ? knob4 : knob1;
    }

    // Button by zero-based index 0..3 (button1..button4); indices outside fall back to button1.
    std::atomic<float>& button (int index) noexcept
    {
        return index == 1 ? button2 : index == 2 ? button3 : index == 3 ? button4 : button1;
    }

    const std::atomic<float>& button (int index) const noexcept
    {
        return index == 1 ? button2 : index == 2 ? button3 : index == 3 ? button4 : button1;
    }

    // Stores knob1..knob4 and button1..button4 from the arrays a node's setParametersNow
    // receives (the fifth knob value has no control here).
    void storeAll (const std::array<float, 5>& knobValues, const std::array<float, 4>& buttonValues) noexcept
    {
        for (int k = 0; k < 4; ++k)
        {
            knob (k).store (knobValues[(size_t) k]);
            button (k).store (buttonValues[(size_t) k]);
        }
    }
};

} // namespace mbfx::nodes
