#include "gui/panels/presets/FileAccess.h"

#include "core/GuardedXml.h"

#include <cstring>

#if ! JUCE_WINDOWS
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mbfx::gui
{

namespace
{
    constexpr int kTemporaryNameAttempts = 16;
    constexpr int kWriteBufferBytes = 16384;
}

bool FileAccess::isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info = {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

bool FileAccess::readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryOutputStream& content)
{
    juce::MemoryBlock read;
    if (maxBytes < 0 || ! core::readSmallRegularFile (file, (size_t) maxBytes, read))
        return false;

    content.write (read.getData(), read.getSize());
    return true;
}

bool FileAccess::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    const auto folder = target.getParentDirectory();
    if (! folder.createDirectory().wasOk())
        return false;

    // Hidden and without a preset extension, so that no preset list ever shows it.
    juce::File partial;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && partial == juce::File(); ++attempt)
    {
        const auto candidate = folder.getChildFile (".vo" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                                    + ".part");
        if (! candidate.exists())
            partial = candidate;
    }
    if (partial == juce::File())
        return false;

    {
        juce::FileOutputStream out (partial, kWriteBufferBytes);
        if (out.openedOk())
        {
            out.write (data, numBytes);
            out.flush();
        }
    }

    // The stream does not report a write that stops short (a full disk): read the file back.
    juce::MemoryBlock written;
    const bool complete = partial.loadFileAsData (written) && written.getSize() == numBytes
                          && (numBytes == 0 || std::memcmp (written.getData(), data, numBytes) == 0);

    // A rename replaces the old file in one step.
    if (complete && partial.replaceFileIn (target))
        return true;

    partial.deleteFile();
    return false;
}

bool FileAccess::isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsChar ('/')
           && ! name.containsChar (juce::File::getSeparatorChar());
}

juce::String FileAccess::canonicalPathOf (const juce::File& file)
{
#if JUCE_WINDOWS
    const auto target = file.getLinkedTarget();
    return target.exists() ? target.getFullPathName() : juce::String();
#else
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    const auto path = juce::String::fromUTF8 (resolved);
    std::free (resolved);
    return path;
#endif
}

} // namespace mbfx::gui
