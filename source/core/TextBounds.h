#pragma once

#include <juce_core/juce_core.h>

namespace mbfx::core
{

// A preset name (whole plug-in or unit) is a file name, and comes back from states, pasted
// text and files that may hold anything. File names take at most 255 bytes on Linux and macOS
// and 255 UTF-16 units (at most 765 bytes of UTF-8) on Windows; the bound leaves room for the
// modified mark. The XML writer's escapes make a text at most six times as long, so a kept name
// adds a few kilobytes at most to a saved state, far below every load cap.
constexpr size_t maxPresetNameBytes = 1024;

// The longest start of `text` whose UTF-8 form takes at most maxBytes bytes, cut where a
// character starts; `text` itself when it fits.
juce::String utf8Prefix (const juce::String& text, size_t maxBytes);

} // namespace mbfx::core
