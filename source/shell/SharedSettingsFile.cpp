#include "shell/SharedSettingsFile.h"

#include "core/GuardedXml.h"
#include "shell/SettingsFileAccess.h"
#include "shell/SettingsFileFormat.h"

#include <mutex>

namespace mbfx::shell
{

namespace
{
    // How long a write waits for another instance's write to end: a write takes milliseconds, and
    // a lock held for longer (a hung instance) must not stall the editor. The last try, when the
    // instance ends, waits a little longer.
    constexpr int writeLockPatienceMs = 20;
    constexpr int closeLockPatienceMs = 200;

    // Serialises every instance's writes in this process, so that they never wait for each
    // other's lock.
    std::mutex& processWriteMutex()
    {
        static std::mutex m;
        return m;
    }
}

void SharedSettingsFile::open (const juce::File& settingsFile)
{
    file = settingsFile;
}

SharedSettingsFile::Contents SharedSettingsFile::read() const
{
    return read (file);
}

SharedSettingsFile::Contents SharedSettingsFile::read (const juce::File& settingsFile)
{
    Contents contents;
    if (settingsFile == juce::File() || ! settingsFile.exists())
        return contents;

    contents.status = Status::unreadable;
    juce::MemoryBlock data;
    if (! core::readSmallRegularFile (settingsFile, settings_format::maxFileBytes, data))
        return contents;

    // An empty file holds no settings that a write could lose.
    if (data.getSize() == 0)
    {
        contents.status = Status::absent;
        return contents;
    }

    if (auto entries = settings_format::parse (data.getData(), data.getSize()))
    {
        static_cast<settings_format::Entries&> (contents) = std::move (*entries);
        contents.status = Status::readable;
    }
    return contents;
}

juce::File SharedSettingsFile::unreadableCopyName (const juce::File& settingsFile)
{
    const auto copy = settingsFile.getSiblingFile (settingsFile.getFileName() + ".unreadable");
    return copy.exists() ? copy.getNonexistentSibling (false) : copy;
}

juce::File SharedSettingsFile::lockFile (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

bool SharedSettingsFile::write (const juce::StringPairArray& changes, const juce::StringPairArray& missing)
{
    const std::lock_guard<std::mutex> inProcess (processWriteMutex());
    auto now = read();
    for (int i = 0; i < changes.size(); ++i)
    {
        const auto& key = changes.getAllKeys()[i];
        pendingChanges.set (key, changes.getAllValues()[i]);
        const bool held = now.values.containsKey (key);
        pendingBases[key] = { held, held ? now.values[key] : juce::String(), settings_format::revisionOf (now, key) };
    }
    pendingMissing = missing;
    pending = true;
    return writePending (std::move (now), writeLockPatienceMs);
}

void SharedSettingsFile::closeFiles()
{
    if (pending)
    {
        const std::lock_guard<std::mutex> inProcess (processWriteMutex());
        writePending (read(), closeLockPatienceMs);
    }
    pendingChanges.clear();
    pendingBases.clear();
    pending = false;
}

void SharedSettingsFile::dropOvertakenChanges (const Contents& now)
{
    for (int i = pendingChanges.size(); --i >= 0;)
    {
        const auto key = pendingChanges.getAllKeys()[i];
        if (! now.values.containsKey (key))
            continue;

        const auto found = pendingBases.find (key);
        const auto base = found != pendingBases.end() ? found->second : Base();
        // A key without a revision was only added because the file lacked it, or last written by
        // a version that keeps no revisions: only its value can tell.
        const auto revision = settings_format::revisionOf (now, key);
        const bool changedLater = (revision != 0 && revision != base.revision) || (base.held && now.values[key] != base.value);
        if (changedLater)
        {
            pendingChanges.remove (i);
            pendingBases.erase (key);
        }
    }
}

settings_format::Entries SharedSettingsFile::withPending (const Contents& now) const
{
    settings_format::Entries result { now.values, now.revisions };
    auto& values = result.values;
    const auto& missingKeys = pendingMissing.getAllKeys();
    for (int i = 0; i < missingKeys.size(); ++i)
        if (! values.containsKey (missingKeys[i]))
            values.set (missingKeys[i], pendingMissing.getAllValues()[i]);

    for (int i = 0; i < pendingChanges.size(); ++i)
    {
        const auto& key = pendingChanges.getAllKeys()[i];
        const auto& value = pendingChanges.getAllValues()[i];
        if (! now.values.containsKey (key) || now.values[key] != value)
            result.revisions[key] = settings_format::nextRevision (settings_format::revisionOf (now, key));
        values.set (key, value);
    }
    return result;
}

bool SharedSettingsFile::writePending (Contents now, int lockPatienceMs)
{
    if (! isOpen())
        return false;

    auto done = [this] {
        pendingChanges.clear();
        pendingBases.clear();
        pending = false;
        return true;
    };

    // A file that already holds every change needs no lock: it is only ever replaced whole, so
    // it reads whole.
    dropOvertakenChanges (now);
    if (now.status == Status::readable && withPending (now).values == now.values)
        return done();

    if (! file.getParentDirectory().createDirectory())
        return false;
    const settings_files::WriteLock lock (lockFile (file), lockPatienceMs);
    if (! lock.isHeld())
        return false;

    const auto target = settings_files::writeTarget (file);
    if (! target.has_value() || ! settings_files::mayReplace (*target))
        return false;

    now = read (*target);
    dropOvertakenChanges (now);
    if (now.status == Status::unreadable)
    {
        // Kept beside under another name rather than replaced: it may hold the user's folders.
        if (target->isDirectory() || ! settings_files::renameFile (*target, unreadableCopyName (*target)))
            return false;
        now = {};
    }

    const auto entries = withPending (now);
    if (now.status == Status::readable && entries.values == now.values)
        return done();

    if (! target->getParentDirectory().createDirectory())
        return false;

    const auto text = settings_format::print (entries);
    ++replaceAttempts;
    if (! settings_files::replaceFile (*target, text.getData(), text.getSize()))
        return false;

    return done();
}

} // namespace mbfx::shell
