#include "shell/UserSettings.h"

namespace mbfx::shell
{

namespace
{
    juce::File documentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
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
    folderChooser.reset();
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
    settings.setStorageParameters (settingsOptions());
    auto* file = settings.getUserSettings();
    if (file == nullptr)
        return;

    presetLocation = file->getValue ("presetLocation", defaultPresetFolder());
    fxUnitPresetLocation = file->getValue ("presetLocation_fxunit", fxUnitPresetLocation);
    openGlOn = file->getBoolValue ("openglonoff", false);
    const int width = file->getIntValue ("window_width", defaultWindowWidth);
    const int height = file->getIntValue ("window_height", defaultWindowHeight);
    scaleFactor = clampScale (file->getDoubleValue ("window_scalefactor", 1.0));
    resizeRightCorner = file->getBoolValue ("resize_rightcorner", true);
    setWindowSize (width, height);
    resizeWidthMode = file->getBoolValue ("resize_widthmode", false);
}

void UserSettings::saveSettings()
{
    auto* file = settings.getUserSettings();
    if (file == nullptr)
        return;

    const bool sizeSet = windowWidth >= 1;
    file->setValue ("presetLocation", presetLocation.toString());
    file->setValue ("presetLocation_fxunit", fxUnitPresetLocation);
    file->setValue ("openglonoff", openGlOn);
    file->setValue ("window_width", sizeSet ? windowWidth : defaultWindowWidth);
    file->setValue ("window_height", sizeSet ? windowHeight : defaultWindowHeight);
    file->setValue ("window_scalefactor", (double) clampScale (scaleFactor));
    file->setValue ("resize_rightcorner", resizeRightCorner);
    file->setValue ("resize_widthmode", resizeWidthMode);
    file->saveIfNeeded();
}

void UserSettings::choosePresetFolder()
{
    const auto start = juce::File (presetLocation.toString()).getParentDirectory();

    if (folderChooserHook)
    {
        folderChooserHook (start);
        return;
    }

    folderChooser = std::make_unique<juce::FileChooser> ("Select Preset Folder of ZU-ZUROZE2", start, juce::String());
    juce::WeakReference<MidiLearn> self (this);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [self] (const juce::FileChooser& chooser)
                                {
                                    if (auto* s = dynamic_cast<UserSettings*> (self.get()))
                                        s->presetFolderChosen (chooser.getResult());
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
