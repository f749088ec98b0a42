#include "shell/SettingsFileAccess.h"

#if ! JUCE_WINDOWS

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mbfx::shell::settings_files
{

namespace
{
    // The system's path rules apply to raw paths; a juce::File would fold "a/link/../b" by its
    // text.
    std::string folderOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        return slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/")
                                                                           : path.substr (0, slash);
    }

    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto n = ::write (fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= (size_t) n;
        }
        return true;
    }
}

// The lock file is opened without following a link and used only when it is a regular file of
// this user: anything else in its place (a folder, a link, another user's file) means no lock,
// never a lock taken. An flock belongs to the open file, so it also excludes other instances of
// this process and ends with the process, however that ends.
WriteLock::WriteLock (const juce::File& lockPath, int patienceMs)
{
    fd = ::open (lockPath.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                 S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;

    struct stat info = {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
        return;

    // Tried at once, then after pauses that double, until the patience is spent.
    for (int waitedMs = 0, pauseMs = 1;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || waitedMs >= patienceMs)
            return;
        const int pause = juce::jmin (pauseMs, patienceMs - waitedMs);
        juce::Thread::sleep (pause);
        waitedMs += pause;
        pauseMs *= 2;
    }
}

// Closing the file releases the lock.
WriteLock::~WriteLock()
{
    if (fd >= 0)
        ::close (fd);
}

std::optional<juce::File> writeTarget (const juce::File& settingsFile)
{
    constexpr int maxLinks = 40; // as the system allows in one path
    const auto original = settingsFile.getFullPathName().toStdString();
    auto path = original;
    for (int link = 0;; ++link)
    {
        struct stat info = {};
        if (::lstat (path.c_str(), &info) != 0)
        {
            if (errno != ENOENT)
                return std::nullopt;
            break;
        }
        if (! S_ISLNK (info.st_mode))
            break;
        if (link == maxLinks)
            return std::nullopt;

        char target[PATH_MAX];
        const auto length = ::readlink (path.c_str(), target, sizeof (target));
        if (length <= 0 || (size_t) length >= sizeof (target))
            return std::nullopt;
        const std::string next (target, (size_t) length);
        path = next.front() == '/' ? next : folderOf (path) + "/" + next;
    }

    if (path == original)
        return settingsFile;

    // The folder as the system resolves it; the name as the last link gives it.
    const auto name = path.substr (path.rfind ('/') + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    char* folder = ::realpath (folderOf (path).c_str(), nullptr);
    if (folder == nullptr)
        return std::nullopt;
    std::string resolved (folder);
    std::free (folder);
    if (resolved.back() != '/')
        resolved += '/';
    return juce::File (juce::String::fromUTF8 ((resolved + name).c_str()));
}

// Kept from being written: no write permission at all (which the super-user would otherwise
// override), or none for this user.
bool mayReplace (const juce::File& target)
{
    const auto* path = target.getFullPathName().toRawUTF8();
    struct stat info = {};
    if (::stat (path, &info) != 0)
        return true;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::faccessat (AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// The bytes go beside the target (created anew, never through a link or onto a file already
// there) and are renamed over it. The new file keeps the permissions of the one it replaces.
bool replaceFile (const juce::File& target, const void* data, size_t size)
{
    const auto targetPath = target.getFullPathName().toStdString();
    struct stat old = {};
    const bool keepMode = ::stat (targetPath.c_str(), &old) == 0 && S_ISREG (old.st_mode);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temporary = targetPath + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).toStdString() + ".tmp";
        fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                     S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = (! keepMode || ::fchmod (fd, old.st_mode & 0777) == 0) && writeAll (fd, static_cast<const char*> (data), size)
              && ::fsync (fd) == 0;
    ok = ::close (fd) == 0 && ok;
    if (ok && std::rename (temporary.c_str(), targetPath.c_str()) == 0)
        return true;
    ::unlink (temporary.c_str());
    return false;
}

// Not File::moveFileTo: where renaming fails it copies, which opens the file (a pipe blocks for
// ever).
bool renameFile (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

} // namespace mbfx::shell::settings_files

#endif
