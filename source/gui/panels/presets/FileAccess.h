#pragma once

#include <juce_core/juce_core.h>

namespace mbfx::gui
{

// Reading and replacing the user's preset files. A file in a preset folder, or dropped on the
// editor, is whatever someone put there: a named pipe or a device would block an open for ever,
// and a huge file would be read whole. Only regular files of a bounded size are read, and a
// replaced file is complete before it takes the old one's place. Message thread only.
namespace FileAccess
{
    // True when file is a regular file (links followed): never a folder, pipe, socket or device.
    bool isRegularFile (const juce::File& file);

    // Appends the content of file to content when it is a regular file of at most maxBytes.
    // False, with nothing read, when it is not one or cannot be opened; false also when it grew
    // beyond maxBytes while being read. The file is opened without waiting and its type checked
    // again on the open file, so that a pipe put in its place in between does not block.
    bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryOutputStream& content);

    // Replaces target with data (creating missing parent folders). The data is written to a new
    // hidden file beside target, read back, and then renamed into target's place: a write that
    // fails or stops short (a full disk) leaves an existing target as it was and no file behind.
    // The hidden file's name is short, so any target name the file system accepts can be written.
    // False when it failed.
    bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

    // True when name is the name of a file in a folder: not empty, not "." or "..", and without
    // a path separator.
    bool isPlainFileName (const juce::String& name);

    // The path of an existing file or folder with every symbolic link and "." or ".." resolved;
    // empty when it cannot be resolved. Two paths name the same folder when these are equal.
    juce::String canonicalPathOf (const juce::File& file);

    // The folder a save chooser is to open on. A chooser takes a folder that does not exist for
    // a file name in its parent, so a save would land beside the intended folder (on a new
    // install nothing has made the default preset folders yet): a missing folder is created
    // with its parents. When that fails, the nearest existing folder above it; an empty file
    // when there is none. A path longer than the system accepts is never created.
    juce::File folderForSaveChooser (const juce::File& folder);
}

} // namespace mbfx::gui
