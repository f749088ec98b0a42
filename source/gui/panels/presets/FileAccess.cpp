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

    // The longest path Linux accepts (PATH_MAX, with its terminating zero); no existing folder
    // has a longer one.
    constexpr int kMaxPathBytes = 4096;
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

juce::File FileAccess::folderForSaveChooser (const juce::File& folder)
{
    if (folder == juce::File() || folder.isDirectory())
        return folder;

    // Bounded first: the settings may hold a path of thousands of levels, which would be
    // created level by level up to the system's limit.
    const auto path = folder.getFullPathName();
    const bool creatable = path.getNumBytesAsUTF8() < (size_t) kMaxPathBytes;
    if (creatable && folder.createDirectory().wasOk() && folder.isDirectory())
        return folder;

    auto candidate = creatable ? folder : juce::File (path.substring (0, kMaxPathBytes));
    while (! candidate.isDirectory())
    {
        const auto parent = candidate.getParentDirectory();
        if (parent == candidate)
            return {};
        candidate = parent;
    }
    return candidate;
}

} // namespace mbfx::gui
