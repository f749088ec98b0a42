#pragma once

namespace mbfx::gui
{

// Layouts turn a fraction of a size into whole pixels by dropping the fraction (toward zero, as
// a cast does), so that the same fractions give the same pixels in every panel.
inline int truncToInt (float value) noexcept { return (int) value; }

} // namespace mbfx::gui
