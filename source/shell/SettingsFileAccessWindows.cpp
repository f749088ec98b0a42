#include "shell/SettingsFileAccess.h"

#if JUCE_WINDOWS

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

bool isReadOnly (const juce::File&)
{
    return false;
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
    return temporary.overwriteTargetFileWithTemporary();
}

bool renameFile (const juce::File& from, const juce::File& to)
{
    return from.moveFileTo (to);
}

} // namespace mbfx::shell::settings_files

#endif
