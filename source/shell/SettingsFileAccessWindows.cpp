#include "shell/SettingsFileAccess.h"

#if JUCE_WINDOWS

#include <windows.h>

namespace mbfx::shell::settings_files
{

namespace
{
    // One lock per user: settings files of one user share it, other users' never do.
    juce::String lockName()
    {
        return "VI-Razarov.VU-ZODOVA2 deza.settings."
               + juce::String::toHexString (juce::SystemStats::getLogonName().hashCode64());
    }
}

WriteLock::WriteLock (const juce::File&, int patienceMs)
    : lock (std::make_unique<juce::InterProcessLock> (lockName()))
{
    held = lock->enter (patienceMs);
}

WriteLock::~WriteLock()
{
    if (held)
        lock->exit();
}

std::optional<juce::File> writeTarget (const juce::File& settingsFile)
{
    return settingsFile;
}

// The framework's own replacement would try such a file five times, a tenth of a second apart,
// at every save and when the editor closes.
bool mayReplace (const juce::File& target)
{
    const auto path = target.getFullPathName();
    const auto attributes = GetFileAttributesW (path.toWideCharPointer());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;

    // The access that a replacement needs, sharing the file as widely as it does.
    const auto handle = CreateFileW (path.toWideCharPointer(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle (handle);
    return true;
}

bool replaceFile (const juce::File& target, const void* data, size_t size)
{
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // Not the framework's overwriteTargetFileWithTemporary, which tries again after pauses.
    return temporary.getFile().replaceFileIn (target);
}

bool renameFile (const juce::File& from, const juce::File& to)
{
    return from.moveFileTo (to);
}

} // namespace mbfx::shell::settings_files

#endif
