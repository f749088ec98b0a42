#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace mbfx::gui
{
// The eight LFO waveforms as open polylines in a 100 by 100 unit box (y down), indexed like
// the LFO waveform parameter: Sin, Tri, ExpLog, Up, UpC1, UpDown, RectUp, Rnd. Computed once;
// one instance per process, held through juce::SharedResourcePointer by the waveform button
// look. Read-only after construction.
class WaveformIconSet
{
public:
    static constexpr int numWaveforms = 8;

    WaveformIconSet();

    // The icon of a waveform index; the first one for an index outside 0..7.
    const juce::Path& icon (int index) const;

private:
    const std::array<juce::Path, numWaveforms> icons;
};
}
