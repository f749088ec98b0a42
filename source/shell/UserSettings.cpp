#include "shell/UserSettings.h"

#include "core/GuardedXml.h"
#include "core/NumberText.h"
#include "core/TextBounds.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mbfx::shell
{

namespace
{
    juce::File documentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    // The framework's XML properties format.
    constexpr const char* fileTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";
    constexpr const char* nameAttribute = "name";
    constexpr const char* valueAttribute = "val";

    // A settings file holds eight short values (two of them folder paths) in well under a KB.
    // Anything far beyond these is not one of ours.
    constexpr size_t maxFileBytes = 64 * 1024;
    constexpr int maxAttributes = 1024;

    // Elements in the whole text: a settings file has a dozen; the count also bounds the depth.
    constexpr int maxElements = 128;

    // How long a write waits for another instance's write to end: a write takes milliseconds, and
    // a lock held for longer (a hung instance) must not stall the editor. The last try, when the
    // instance ends, waits a little longer.
    constexpr int writeLockPatienceMs = 20;
    constexpr int closeLockPatienceMs = 200;

    core::XmlTextLimits textLimits()
    {
        core::XmlTextLimits limits;
        limits.maxBytes = maxFileBytes;
        limits.maxAttributes = maxAttributes;
        limits.maxElements = maxElements;
        return limits;
    }

    // The document element of checked text; none when the text fails a check or does not parse.
    std::unique_ptr<juce::XmlElement> parseChecked (const char* utf8, size_t length)
    {
        return core::parseGuardedXml (utf8, length, textLimits());
    }

    // A value that is itself XML is stored as a child element, as the framework's properties
    // file does.
    std::unique_ptr<juce::XmlElement> valueAsElement (const juce::String& value)
    {
        if (! value.trimStart().startsWithChar ('<'))
            return {};
        const auto utf8 = value.toStdString();
        return parseChecked (utf8.data(), utf8.size());
    }

    // Serialises every instance's writes in this process, so that they never wait for each
    // other's lock.
    std::mutex& processWriteMutex()
    {
        static std::mutex m;
        return m;
    }

#if JUCE_WINDOWS
    // One lock per user: settings files of one user share it, other users' never do.
    juce::String lockName()
    {
        return "VI-Razarov.VU-ZODOVA2 deza.settings."
               + juce::String::toHexString (juce::SystemStats::getLogonName().hashCode64());
    }

    class WriteLock
    {
    public:
        WriteLock (const juce::File&, int patienceMs) : held (lock.enter (patienceMs)) {}
        ~WriteLock()
        {
            if (held)
                lock.exit();
        }
        bool isHeld() const { return held; }

    private:
        juce::InterProcessLock lock { lockName() };
        bool held;
    };
#else
    // The lock of the writes to one settings file, held while this object lives. The lock file
    // is opened without following a link and used only when it is a regular file of this user:
    // anything else in its place (a folder, a link, another user's file) means no lock, never a
    // lock taken. An flock belongs to the open file, so it also excludes other instances of this
    // process and ends with the process, however that ends.
    class WriteLock
    {
    public:
        WriteLock (const juce::File& lockPath, int patienceMs)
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
        ~WriteLock()
        {
            if (fd >= 0)
                ::close (fd);
        }

        WriteLock (const WriteLock&) = delete;
        WriteLock& operator= (const WriteLock&) = delete;

        bool isHeld() const { return held; }

    private:
        int fd = -1;
        bool held = false;
    };

    // The system's path rules apply to raw paths; a juce::File would fold "a/link/../b" by its
    // text.
    std::string folderOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        return slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/")
                                                                           : path.substr (0, slash);
    }

    // The file that a write replaces: the settings file itself, or the file its symbolic links
    // lead to (which need not exist yet). None when the links loop or cannot be read.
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

    // A file the user keeps from being written: no write permission at all (which the super-user
    // would otherwise override), or none for this user.
    bool isReadOnly (const juce::File& target)
    {
        const auto* path = target.getFullPathName().toRawUTF8();
        struct stat info = {};
        if (::stat (path, &info) != 0)
            return false;
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::faccessat (AT_FDCWD, path, W_OK, AT_EACCESS) != 0;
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

    // Writes the bytes beside the target (created anew, never through a link or onto a file
    // already there) and renames them over it, so no reader ever sees half a file. The new file
    // keeps the permissions of the one it replaces.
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
#endif

    bool renameFile (const juce::File& from, const juce::File& to)
    {
#if JUCE_WINDOWS
        return from.moveFileTo (to);
#else
        // Not File::moveFileTo: where renaming fails it copies, which opens the file (a pipe
        // blocks for ever).
        return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
#endif
    }

    // Stored numbers go through the one number reader: text that is no number reads as 0 (the
    // framework's rule), a number that is not finite counts as missing.
    std::optional<double> storedNumber (const juce::String& text)
    {
        const auto value = core::leadingNumber (text);
        if (! value.has_value())
            return 0.0;
        if (! std::isfinite (*value))
            return std::nullopt;
        return value;
    }

    int storedInt (const juce::String& text, int defaultValue)
    {
        const auto value = storedNumber (text);
        if (! value.has_value())
            return defaultValue;
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(),
                                   std::trunc (*value));
    }

    bool storedBool (const juce::String& text, bool defaultValue)
    {
        return storedInt (text, defaultValue ? 1 : 0) != 0;
    }
}

//==============================================================================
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
    if (! core::readSmallRegularFile (settingsFile, maxFileBytes, data))
        return contents;

    // An empty file holds no settings that a write could lose.
    if (data.getSize() == 0)
    {
        contents.status = Status::absent;
        return contents;
    }

    const auto xml = parseChecked (static_cast<const char*> (data.getData()), data.getSize());
    // The framework's test of the tag, without its assertion on a different case.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (fileTag))
        return contents;

    for (auto* e : xml->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);
        if (name.isNotEmpty())
            contents.values.set (name, e->getFirstChildElement() != nullptr
                                           ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                           : e->getStringAttribute (valueAttribute));
    }
    contents.status = Status::readable;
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
    pendingChanges.addArray (changes);
    pendingMissing = missing;
    pending = true;
    return writePending (writeLockPatienceMs);
}

void SharedSettingsFile::closeFiles()
{
    if (pending)
        writePending (closeLockPatienceMs);
    pendingChanges.clear();
    pending = false;
}

juce::StringPairArray SharedSettingsFile::withPending (const juce::StringPairArray& fileValues) const
{
    auto values = fileValues;
    const auto& missingKeys = pendingMissing.getAllKeys();
    for (int i = 0; i < missingKeys.size(); ++i)
        if (! values.containsKey (missingKeys[i]))
            values.set (missingKeys[i], pendingMissing.getAllValues()[i]);
    values.addArray (pendingChanges);
    return values;
}

bool SharedSettingsFile::writePending (int lockPatienceMs)
{
    if (! isOpen())
        return false;

    const std::lock_guard<std::mutex> inProcess (processWriteMutex());

    auto done = [this] {
        pendingChanges.clear();
        pending = false;
        return true;
    };

    // A file that already holds every change needs no lock: it is only ever replaced whole, so
    // it reads whole.
    if (const auto now = read(); now.status == Status::readable && withPending (now.values) == now.values)
        return done();

    if (! file.getParentDirectory().createDirectory())
        return false;
    const WriteLock lock (lockFile (file), lockPatienceMs);
    if (! lock.isHeld())
        return false;

#if JUCE_WINDOWS
    const std::optional<juce::File> target = file;
#else
    const auto target = writeTarget (file);
    if (! target.has_value() || isReadOnly (*target))
        return false;
#endif

    auto now = read (*target);
    if (now.status == Status::unreadable)
    {
        // Kept beside under another name rather than replaced: it may hold the user's folders.
        if (target->isDirectory() || ! renameFile (*target, unreadableCopyName (*target)))
            return false;
        now = {};
    }

    const auto values = withPending (now.values);
    if (now.status == Status::readable && values == now.values)
        return done();

    if (! target->getParentDirectory().createDirectory())
        return false;

    juce::XmlElement doc (fileTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, values.getAllKeys()[i]);
        if (auto child = valueAsElement (values.getAllValues()[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

#if JUCE_WINDOWS
    if (! doc.writeTo (*target, {}))
        return false;
#else
    juce::MemoryOutputStream text;
    doc.writeTo (text, {});
    if (! replaceFile (*target, text.getData(), text.getDataSize()))
        return false;
#endif

    return done();
}

//==============================================================================
juce::var SharedValueSource::getValue() const
{
    const juce::ScopedLock sl (lock);
    return value;
}

void SharedValueSource::setValue (const juce::var& newValue)
{
    {
        const juce::ScopedLock sl (lock);
        if (value.equalsWithSameType (newValue))
            return;
        value = newValue;
    }

    // Not sendChangeMessage here: it reads the listener list, which only the message thread
    // may touch; the update tells the listeners from there.
    notifier.triggerAsyncUpdate();
}

UserSettings::UserSettings()
    : fxUnitPresetLocation (defaultFxUnitPresetFolder())
{
}

UserSettings::~UserSettings()
{
    settings.closeFiles();
}

juce::PropertiesFile::Options UserSettings::settingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "VU-ZODOVA2 deza";
    o.filenameSuffix = "ini";
    o.folderName = "VI-Razarov";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::String UserSettings::defaultPresetFolder()
{
    return documentsFolder().getChildFile ("VI-Razarov/VU-ZODOVA2_deza").getFullPathName();
}

juce::String UserSettings::defaultFxUnitPresetFolder()
{
    return documentsFolder().getChildFile ("VI-Razarov/VA-VADERA2_VeVazi").getFullPathName();
}

float UserSettings::clampScale (double scale)
{
    // NaN compares false both ways; it falls to the lower bound like other unreadable values.
    if (! (scale >= minScale))
        return minScale;
    return (float) juce::jmin (scale, (double) maxScale);
}

void UserSettings::loadSettings()
{
    settings.open (settingsOptions().getDefaultFile());
    const auto stored = settings.read().values;

    auto valueOf = [&stored] (const char* key, const juce::String& defaultValue) {
        return stored.containsKey (key) ? stored[key] : defaultValue;
    };
    auto intOf = [&stored] (const char* key, int defaultValue) {
        return stored.containsKey (key) ? storedInt (stored[key], defaultValue) : defaultValue;
    };
    auto boolOf = [&stored] (const char* key, bool defaultValue) {
        return stored.containsKey (key) ? storedBool (stored[key], defaultValue) : defaultValue;
    };

    presetLocation = valueOf ("presetLocation", defaultPresetFolder());
    fxUnitPresetLocation = valueOf ("presetLocation_fxunit", fxUnitPresetLocation);
    openGlOn = boolOf ("openglonoff", false);
    const int width = intOf ("window_width", defaultWindowWidth);
    const int height = intOf ("window_height", defaultWindowHeight);
    const auto scale = stored.containsKey ("window_scalefactor") ? storedNumber (stored["window_scalefactor"])
                                                                 : std::nullopt;
    scaleFactor = clampScale (scale.value_or (1.0));
    resizeRightCorner = boolOf ("resize_rightcorner", true);
    setWindowSize (width, height);
    resizeWidthMode = boolOf ("resize_widthmode", false);

    knownTexts = currentTexts();
}

juce::StringPairArray UserSettings::currentTexts() const
{
    // As the framework's properties file stores these values.
    const bool sizeSet = windowWidth >= 1;
    juce::StringPairArray texts (false);
    texts.set ("presetLocation", presetLocation.toString());
    texts.set ("presetLocation_fxunit", fxUnitPresetLocation);
    texts.set ("openglonoff", juce::var (openGlOn).toString());
    texts.set ("window_width", juce::var (sizeSet ? windowWidth : defaultWindowWidth).toString());
    texts.set ("window_height", juce::var (sizeSet ? windowHeight : defaultWindowHeight).toString());
    texts.set ("window_scalefactor", juce::var ((double) clampScale (scaleFactor)).toString());
    texts.set ("resize_rightcorner", juce::var (resizeRightCorner).toString());
    texts.set ("resize_widthmode", juce::var (resizeWidthMode).toString());
    return texts;
}

void UserSettings::saveSettings()
{
    if (! settings.isOpen())
        return;

    // Only what this instance changed goes over the file's present values; keys the file lacks
    // are added from this instance.
    const auto texts = currentTexts();
    juce::StringPairArray changes (false);
    for (int i = 0; i < texts.size(); ++i)
    {
        const auto& key = texts.getAllKeys()[i];
        const auto& text = texts.getAllValues()[i];
        if (! knownTexts.containsKey (key) || knownTexts[key] != text)
            changes.set (key, text);
    }

    settings.write (changes, texts);
    knownTexts = texts;
}

void UserSettings::choosePresetFolder (gui::EditorPopups& popups)
{
    const auto start = juce::File (presetLocation.toString()).getParentDirectory();

    if (folderChooserHook)
    {
        folderChooserHook (start);
        return;
    }

    juce::WeakReference<MidiLearn> self (this);
    popups.openChooser ("Select Preset Folder of ZU-ZUROZE2", start, juce::String(),
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                        [self] (const juce::File& chosen) {
                            if (auto* s = dynamic_cast<UserSettings*> (self.get()))
                                s->presetFolderChosen (chosen);
                        });
}

void UserSettings::presetFolderChosen (const juce::File& folder)
{
    if (folder == juce::File())
        return;

    presetLocation = folder.getFullPathName();
    saveSettings();
}

void UserSettings::markPresetModified()
{
    auto text = presetName.toString();
    if (text.containsChar ('*'))
        return;
    if (text.isEmpty())
        text = "Preset";
    // Within the bound a load keeps, so that the marked name saves and loads back as it is.
    presetName = core::utf8Prefix (text, core::maxPresetNameBytes - 1) + "*";
}

void UserSettings::setScaleFactor (float scale)
{
    if (scale != scaleFactor || std::isnan (scale) || std::isnan (scaleFactor))
    {
        scaleFactor = scale;
        saveSettings();
    }
}

void UserSettings::setResizeRightCorner (bool on)
{
    if (on != resizeRightCorner)
    {
        resizeRightCorner = on;
        saveSettings();
    }
}

void UserSettings::setWindowSize (int width, int height)
{
    if (width != windowWidth)
    {
        windowWidth = width;
        windowHeight = height;
    }
}

std::pair<int, int> UserSettings::getWindowSize() const
{
    if (windowWidth < 1)
        return { defaultWindowWidth, defaultWindowHeight };
    return { windowWidth, windowHeight };
}

} // namespace mbfx::shell
