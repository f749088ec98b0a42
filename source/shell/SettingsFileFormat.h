#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <optional>

// The text of the settings file: the framework's XML properties format (a PROPERTIES element with
// one VALUE element per key), so that every version of the plug-in reads what another wrote.
//
// A key's VALUE element may also carry its revision ("rev"): how often a write of this plug-in
// changed that key's value. A later change of a key raises its revision, even one that puts back
// an earlier value, so a change made earlier can tell that it was overtaken. The framework's
// reader, and every earlier version of the plug-in, pass over the attribute; a file written by
// one of them has no revisions, and every key of such a file reads as revision 0.
namespace mbfx::shell::settings_format
{
using Revision = std::uint64_t;

// Revisions above this read as none, and the next revision after it is 1, so that counting up
// never overflows.
constexpr Revision maxRevision = 999'999'999'999'999'999ULL;

struct Entries
{
    juce::StringPairArray values { false };     // in file order
    std::map<juce::String, Revision> revisions; // keys with a revision above 0
};

// A settings file holds eight short values (two of them folder paths) in well under a KB.
// Anything far beyond this is not one of ours.
constexpr size_t maxFileBytes = 64 * 1024;

// The values and revisions of a settings file's text; none when the text is not one. The text is
// parsed only after its size, its markup and its attributes have been checked.
std::optional<Entries> parse (const void* text, size_t size);

// The text of a settings file that holds the values, in their order, with their revisions.
juce::MemoryBlock print (const Entries& entries);

// The revision of a key, 0 when it has none.
Revision revisionOf (const Entries& entries, const juce::String& key);

// The revision a new change of a key gets after `revision`.
Revision nextRevision (Revision revision);
} // namespace mbfx::shell::settings_format
