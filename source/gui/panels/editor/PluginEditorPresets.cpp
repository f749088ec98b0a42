#include "gui/panels/presets/FileAccess.h"
#include "gui/panels/editor/PluginEditor.h"
#include "gui/panels/presets/PresetFile.h"

// Preset files: reading, Save and Save as, the preset menu and the preset arrows.
namespace mbfx::gui
{

namespace
{
    const char* const kEntryExtension = ".vopreset";
    const char* const kArchiveExtension = ".zip";
    const char* const kSaveFailedMessage = "The preset could not be saved.";

    // The extension of a file name: from its last "." on, or nothing.
    juce::String extensionOf (const juce::String& fileName)
    {
        const int dot = fileName.lastIndexOfChar ('.');
        return dot >= 0 ? fileName.substring (dot) : juce::String();
    }
}

void PluginEditor::loadPresetFile (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return;

    const auto xml = PresetFile::readStateXml (juce::File (path));
    if (xml == nullptr)
        return;

    // The state reader takes a value that is no finite number as a missing one. A foreign
    // element loads nothing and leaves the current preset file as it was.
    if (services.loadStateFromXml (xml.get()))
        services.setCurrentPresetPath (path);
}

//==============================================================================
void PluginEditor::savePreset (bool saveAs)
{
    const auto current = services.getCurrentPresetPath();

    if (saveAs || ! juce::File::isAbsolutePath (current))
    {
        auto folder = services.getLastSaveFolder();
        if (folder.isEmpty())
            folder = services.getPresetFolder();
        createSaveChooser (juce::File::isAbsolutePath (folder) ? FileAccess::folderForSaveChooser (juce::File (folder))
                                                               : juce::File());
        return;
    }

    const juce::File currentFile (current);
    if (! writePresetFile (currentFile.withFileExtension (kEntryExtension), currentFile.withFileExtension (kArchiveExtension)))
        desktop.showAlert (kSaveFailedMessage);
}

void PluginEditor::createSaveChooser (const juce::File& initialFolder)
{
    if (desktop.saveChooserHook)
    {
        desktop.saveChooserHook (initialFolder);
        return;
    }

    juce::Component::SafePointer<PluginEditor> self (this);
    popups.openChooser ("save preset as...", initialFolder, "*.vopreset; *.zip",
                        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                            | juce::FileBrowserComponent::warnAboutOverwriting,
                        [self] (const juce::File& chosen) {
                            if (self != nullptr)
                                self->saveAsChosen (chosen);
                        });
}

void PluginEditor::saveAsChosen (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto folder = chosen.getParentDirectory();
    auto fileName = chosen.getFileName();
    if (extensionOf (fileName) == kArchiveExtension)
        fileName = fileName.dropLastCharacters ((int) std::strlen (kArchiveExtension));

    if (! extensionOf (fileName).equalsIgnoreCase (kEntryExtension))
        fileName += kEntryExtension;

    const auto entryFile = folder.getChildFile (fileName);
    const auto archive = entryFile.withFileExtension (kArchiveExtension);

    // A chooser never returns a folder ("." or "..") or a bare extension (".zip"), but a typed
    // name can: nothing is written then, and certainly not beside the chosen folder.
    if (chosen.isDirectory() || PresetFile::presetNameOf (entryFile.getFullPathName()).isEmpty()
        || ! FileAccess::isPlainFileName (archive.getFileName()) || archive.getParentDirectory() != folder
        || ! folder.hasWriteAccess())
    {
        desktop.showAlert (kSaveFailedMessage);
        return;
    }

    // The chooser asked about the file chosen; the archive written may be another one.
    if (archive != chosen && archive.exists())
    {
        juce::Component::SafePointer<PluginEditor> self (this);
        desktop.confirmReplace (archive, [self, entryFile, archive] (bool mayReplace) {
            if (mayReplace && self != nullptr)
                self->savePresetAs (entryFile, archive);
        });
        return;
    }

    savePresetAs (entryFile, archive);
}

void PluginEditor::savePresetAs (const juce::File& entryFile, const juce::File& archive)
{
    services.setLastSaveFolder (entryFile.getParentDirectory().getFullPathName());
    if (writePresetFile (entryFile, archive))
        services.setCurrentPresetPath (archive.getFullPathName());
    else
        desktop.showAlert (kSaveFailedMessage);
}

bool PluginEditor::writePresetFile (const juce::File& entryFile, const juce::File& archive)
{
    const auto name = PresetFile::presetNameOf (entryFile.getFullPathName());

    // The file carries the new name; the processor takes it once the file is there, so a
    // failed save leaves the name (and its modified mark) as it was.
    auto state = services.createStateXml();
    if (state == nullptr)
        return false;
    state->setAttribute ("presetName", name);

    if (! PresetFile::writeArchive (archive, entryFile.getFileName(), *state))
        return false;

    services.setPresetName (name);
    return true;
}

//==============================================================================
void PluginEditor::showPresetMenu (juce::Button& presetButton)
{
    const auto folder = services.getPresetFolder();
    if (folder.isNotEmpty())
        MainMenu::showPresetMenu (getLocalBounds(), &presetButton, folder, services.getCurrentPresetPath(), this);

    presetButton.setState (juce::Button::buttonNormal);
    repaint();
}

void PluginEditor::stepPreset (bool next)
{
    const auto current = services.getCurrentPresetPath();
    collectPresetPaths (services.getPresetFolder());

    const int count = presetPaths.size();
    const int index = presetPaths.indexOf (current);
    int item = 0;

    if (current.isEmpty())
        item = next ? 1 : count;
    else if (count == 0)
        item = 0;
    else if (index < 0)
        item = 1;
    else if (next)
        item = index == count - 1 ? 1 : index + 2;
    else
        item = index == 0 ? count : index;

    if (item > 0 && item <= count)
        menuItemChosen (item);
}

} // namespace mbfx::gui
