#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// What the settings file's writes need of the file system, for each platform: the lock that
// orders the writes of every instance in every process, and replacing the file whole.
namespace mbfx::shell::settings_files
{
// The lock of the writes to one settings file, held while this object lives. A lock that cannot
// be had is never taken as had.
class WriteLock
{
public:
    WriteLock (const juce::File& lockPath, int patienceMs);
    ~WriteLock();

    WriteLock (const WriteLock&) = delete;
    WriteLock& operator= (const WriteLock&) = delete;

    bool isHeld() const { return held; }

private:
#if JUCE_WINDOWS
    std::unique_ptr<juce::InterProcessLock> lock;
#else
    int fd = -1;
#endif
    bool held = false;
};

// The file that a write replaces: the settings file itself, or the file its symbolic links lead
// to (which need not exist yet). None when the links loop or cannot be read.
std::optional<juce::File> writeTarget (const juce::File& settingsFile);

// Whether a write may replace the file now: not while the user keeps it from being written, nor
// on Windows while another program holds it open so that it cannot be replaced. Asked before
// anything is written, so that such a file costs a write nothing.
bool mayReplace (const juce::File& target);

// Replaces the target with the bytes so that no reader ever sees half a file. One try: a write
// that fails stays pending for the next one.
bool replaceFile (const juce::File& target, const void* data, size_t size);

// Renames a file without ever opening it.
bool renameFile (const juce::File& from, const juce::File& to);
} // namespace mbfx::shell::settings_files
