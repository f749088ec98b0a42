#include "shell/UserSettings.h"

#include "core/GuardedXml.h"
#include "core/NumberText.h"

#include <cmath>
#include <cstdio>
#include <mutex>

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

    // How long a write waits for another instance's write to end (a write takes milliseconds).
    constexpr int lockTimeoutMs = 2000;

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

    // Serialises every instance's writes in this process: the inter-process lock excludes other
    // processes only.
    std::mutex& processWriteMutex()
    {
        static std::mutex m;
        return m;
    }

    // One lock per user: settings files of one user (even under another home folder, as in
    // tests) share it, other users' never do.
    juce::String lockName()
    {
        return "VI-Razarov.VU-ZODOVA2 deza.settings."
               + juce::String::toHexString (juce::SystemStats::getLogonName().hashCode64());
    }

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

bool SharedSettingsFile::write (const juce::StringPairArray& changes, const juce::StringPairArray& missing)
{
    pendingChanges.addArray (changes);
    pendingMissing = missing;
    return writeLocked();
}

void SharedSettingsFile::closeFiles()
{
    if (pendingChanges.size() > 0)
        writeLocked();
}

bool SharedSettingsFile::writeLocked()
{
    if (! isOpen())
        return false;

    const std::lock_guard<std::mutex> inProcess (processWriteMutex());
    juce::InterProcessLock lock (lockName());
    if (! lock.enter (lockTimeoutMs))
        return false;
    struct Exit
    {
        juce::InterProcessLock& l;
        ~Exit() { l.exit(); }
    } exitLock { lock };

    auto now = read();
    if (now.status == Status::unreadable)
    {
        // Kept beside under another name rather than replaced: it may hold the user's folders.
        if (file.isDirectory() || ! renameFile (file, unreadableCopyName (file)))
            return false;
        now = {};
    }

    auto values = now.values;
    const auto& missingKeys = pendingMissing.getAllKeys();
    for (int i = 0; i < missingKeys.size(); ++i)
        if (! values.containsKey (missingKeys[i]))
            values.set (missingKeys[i], pendingMissing.getAllValues()[i]);
    values.addArray (pendingChanges);

    if (now.status == Status::readable && values == now.values)
    {
        pendingChanges.clear();
        return true;
    }

    if (! file.getParentDirectory().createDirectory())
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

    // Written beside and renamed over the file, so no reader ever sees half a file.
    if (! doc.writeTo (file, {}))
        return false;

    pendingChanges.clear();
    return true;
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
    presetName = text + "*";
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
