/*
 * Loads the user's settings from the shared settings file into plain members, and saves them back
 * by comparing each key's text with the text it had at the last load or save. Only keys whose text
 * differs are sent as changes. Every key is also offered for any key the file lacks. `knownTexts`
 * is the shared state between these two steps, so `loadSettings` must run before a save can tell
 * what this instance changed. The file also defines the lock-guarded value behind the preset name
 * and the preset folder chooser, whose result arrives later through `presetFolderChosen`.
 */
#include "shell/UserSettings.h"

#include "core/NumberText.h"
#include "core/TextBounds.h"

#include <cmath>
#include <limits>
#include <optional>

namespace mbfx::shell
{

namespace
{
    juce::File documentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    // Stored numbers go through the one number reader: text that is no number reads as 0 (the
    // framework's rule), a number that is not finite counts as missing.
    std::optional<double> storedNumber (const juce::String& text)
    {
        // A result with no value means the text holds no number, which the framework would read as
        // 0.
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
        // Truncates toward zero, then clamps into int range: 1.9 becomes 1, -1.9 becomes -1, and
        // 1e12 becomes the largest int.
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(),
                                   std::trunc (*value));
    }

    bool storedBool (const juce::String& text, bool defaultValue)
    {
        // Any nonzero number reads as true, so "1" and "2" are both on, while "0" and text without
        // a number are off.
        return storedInt (text, defaultValue ? 1 : 0) != 0;
    }
}

juce::var SharedValueSource::getValue() const
{
    const juce::ScopedLock sl (lock);
    return value;
}

void SharedValueSource::setValue (const juce::var& newValue)
{
    {
        const juce::ScopedLock sl (lock);
        // A value equal in both content and type changes nothing and sends no notice.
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
    // Gives pending writes one last, slightly longer try before the instance goes.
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
    // For example, 10 becomes 8.0, 0.1 becomes 0.4, and 1.5 stays 1.5.
    return (float) juce::jmin (scale, (double) maxScale);
}

void UserSettings::loadSettings()
{
    settings.open (settingsOptions().getDefaultFile());
    const auto stored = settings.read().values;

    auto valueOf = [&stored] (const char* key, const juce::String& defaultValue) {
        // A key the file lacks takes the default; a key that is present but empty keeps its empty
        // text.
        return stored.containsKey (key) ? stored[key] : defaultValue;
    };
    auto intOf = [&stored] (const char* key, int defaultValue) {
        return stored.containsKey (key) ? storedInt (stored[key], defaultValue) : defaultValue;
    };
    auto boolOf = [&stored] (const char* key, bool defaultValue) {
        return stored.containsKey (key) ? storedBool (stored[key], defaultValue) : defaultValue;
    };

    presetLocation = valueOf ("presetLocation", defaultPresetFolder());
    // The default here is the folder the constructor already set.
    fxUnitPresetLocation = valueOf ("presetLocation_fxunit", fxUnitPresetLocation);
    openGlOn = boolOf ("openglonoff", false);
    const int width = intOf ("window_width", defaultWindowWidth);
    const int height = intOf ("window_height", defaultWindowHeight);
    const auto scale = stored.containsKey ("window_scalefactor") ? storedNumber (stored["window_scalefactor"])
                                                                 : std::nullopt;
    // A missing or non-finite scale falls back to 1.0 before clamping.
    scaleFactor = clampScale (scale.value_or (1.0));
    resizeRightCorner = boolOf ("resize_rightcorner", true);
    // The width and height are read first but stored only here, through `setWindowSize`.
    setWindowSize (width, height);
    resizeWidthMode = boolOf ("resize_widthmode", false);

    // These are this instance's own texts rather than the stored ones, so values that load
    // corrected, such as a scale of 20 that becomes 8, are not written back by a save that changes
    // nothing else.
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

    // `texts` is passed as the missing keys, so keys the file lacks are filled from this instance
    // while its other keys stay as the file holds them.
    settings.write (changes, texts);
    // This is updated even when the write fails: `SharedSettingsFile` keeps failed changes pending
    // and retries them itself.
    knownTexts = texts;
}

void UserSettings::choosePresetFolder (gui::EditorPopups& popups)
{
    // The chooser starts in the parent of the current preset folder.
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
                            // The weak reference is empty once the instance is gone, so a late
                            // answer does nothing.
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
    // A '*' anywhere in the name counts as already marked.
    if (text.containsChar ('*'))
        return;
    if (text.isEmpty())
        text = "Preset";
    // Within the bound a load keeps, so that the marked name saves and loads back as it is.
    presetName = core::utf8Prefix (text, core::maxPresetNameBytes - 1) + "*";
}

void UserSettings::setScaleFactor (float scale)
{
    // Any NaN counts as a change and is saved; `currentTexts` writes it clamped to 0.4.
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
    // A width below 1 reads as unset and gives the default size.
    if (windowWidth < 1)
        return { defaultWindowWidth, defaultWindowHeight };
    return { windowWidth, windowHeight };
}

} // namespace mbfx::shell
