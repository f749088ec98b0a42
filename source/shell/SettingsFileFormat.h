#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The text of the settings file: the framework's XML properties format (a PROPERTIES element with
// one VALUE element per key), so that every version of the plug-in reads what another wrote.
namespace mbfx::shell::settings_format
{
// A settings file holds eight short values (two of them folder paths) in well under a KB.
// Anything far beyond this is not one of ours.
constexpr size_t maxFileBytes = 64 * 1024;

// The values of a settings file's text, in file order; none when the text is not one. The text
// is parsed only after its size, its markup and its attributes have been checked.
std::optional<juce::StringPairArray> parse (const void* text, size_t size);

// The text of a settings file that holds the values, in their order.
juce::MemoryBlock print (const juce::StringPairArray& values);
} // namespace mbfx::shell::settings_format
