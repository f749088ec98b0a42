/*
 * Builds the unit panel's preset popup menu, runs the save and folder choosers, and converts a
 * unit's settings to and from a flat ValueTree of named numeric attributes that is saved as XML.
 * Opening the menu refreshes presetFolder from the editor. presetMenuItemChosen then sends each
 * chosen id to saving, folder handling or loading by index. Choosers report back through a
 * member-function pointer guarded by a SafePointer, so a panel deleted while a chooser is open
 * receives nothing. Loading happens in two stages: loadPresetTree sets the effect type, keeps a
 * copy of the tree and starts applyPresetTimer, and applyStoredPreset stops that timer, writes the
 * knob, toggle and mix values, then starts endLoadingTimer.
 */
#include "gui/panels/presets/FileAccess.h"
#include "gui/panels/editor/PluginEditor.h"
#include "gui/panels/presets/PresetFile.h"
#include "gui/panels/unit/UnitPanel.h"

#include "core/NumberText.h"

#include <cmath>

// Unit presets: the menu of the "Menu" button, saving, loading and the unit-preset folder.
namespace mbfx::gui
{
namespace
{
    // Both proportions scale with the panel's layoutArea width: a 1000-pixel-wide panel gives a
    // menu at least 90 pixels wide with items 80 pixels high.
    constexpr float kPresetMenuMinimumWidthProportion = 0.09f;
    constexpr float kPresetMenuItemHeightProportion = 0.08f;
    constexpr int kMenuColumns = 8;
    // A preset without a modulation depth attribute reads this depth, while missing main values
    // and sources read 0.
    constexpr double kMissingDepth = 0.5;
    // Saved toggles are 1.0 or 0.0; a stored value of exactly 0.5, or anything below it, loads as
    // off.
    constexpr double kToggleOnAbove = 0.5;

    // Attribute names of a knob column (k = 1..4) or of the mix, in KnobValues order.
    std::array<juce::String, 5> valueNames (const juce::String& prefix, const juce::String& valueName)
    {
        // For prefix "knobUnit1" and value name "_mainknob" this yields knobUnit1_mainknob,
        // knobUnit1_modknob1_dep, knobUnit1_modknob1_src, knobUnit1_modknob2_dep and
        // knobUnit1_modknob2_src.
        return { prefix + valueName, prefix + "_modknob1_dep", prefix + "_modknob1_src", prefix + "_modknob2_dep",
                 prefix + "_modknob2_src" };
    }

    // k counts from 0 while the attribute names count from 1, so k = 0 reads the "knobUnit1"
    // attributes.
    std::array<juce::String, 5> knobValueNames (int k)
    {
        return valueNames ("knobUnit" + juce::String (k + 1), "_mainknob");
    }

    const std::array<juce::String, 5>& mixValueNames()
    {
        // The function-local static is built on first use and shared by every save and load after
        // that.
        static const auto names = valueNames ("sliderUnit", "_slider");
        return names;
    }

    // Uses the same 0-based to 1-based shift as knobValueNames: toggleName (0) is "button1".
    juce::String toggleName (int k) { return "button" + juce::String (k + 1); }

    // An attribute as a number: text that is no number reads 0; a missing attribute, and one
    // whose number is not finite, reads as `missing`.
    double readNumber (const juce::ValueTree& tree, const juce::String& name, double missing)
    {
        // getPropertyPointer gives null for an absent attribute, which is how a missing value is
        // told apart from an empty one.
        const auto* value = tree.getPropertyPointer (name);
        if (value == nullptr)
            return missing;

        const auto number = core::leadingNumber (value->toString());
        if (! number.has_value())
            return 0.0;
        // A parsed infinity or NaN is treated like an absent attribute, so a depth attribute
        // holding "inf" loads as kMissingDepth.
        return std::isfinite (*number) ? *number : missing;
    }

    KnobValues readValues (const juce::ValueTree& tree, const std::array<juce::String, 5>& names)
    {
        // The defaults follow the five-slot order from valueNames: main value 0, depth
        // kMissingDepth, source 0, depth kMissingDepth, source 0.
        return { readNumber (tree, names[0], 0.0), readNumber (tree, names[1], kMissingDepth),
                 readNumber (tree, names[2], 0.0), readNumber (tree, names[3], kMissingDepth),
                 readNumber (tree, names[4], 0.0) };
    }

    void writeValues (juce::ValueTree& tree, const std::array<juce::String, 5>& names, const KnobValues& values)
    {
        for (size_t i = 0; i < names.size(); ++i)
            tree.setProperty (names[i], values[i], nullptr);
    }
}

//==============================================================================
juce::PopupMenu UnitPanel::createPresetMenu()
{
    // A panel that is not inside a PluginEditor gets an empty menu and keeps its old presetFolder.
    juce::PopupMenu menu;
    auto* editor = findParentComponentOfClass<PluginEditor>();
    if (editor == nullptr)
        return menu;

    // Refreshed each time the menu is built, so "Open Preset Folder", "Set Preset Folder" and
    // saving start from the editor's current folder.
    presetFolder = editor->getFxUnitPresetFolder();

    menu.addItem (saveItem, "Save as...");
    menu.addSeparator();
    // presetMenuItemChosen turns any id at or above firstPresetItem into a preset index by
    // subtracting firstPresetItem.
    buildPresetMenu (menu, presetFolder);
    menu.addSeparator();
    menu.addItem (openFolderItem, "Open Preset Folder");
    menu.addItem (setFolderItem, "Set Preset Folder");
    return menu;
}

void UnitPanel::showPresetMenu()
{
    if (auto* editor = findParentComponentOfClass<PluginEditor>())
    {
        const auto width = (float) layoutArea.getWidth();
        const auto options = juce::PopupMenu::Options()
                                 .withMinimumWidth ((int) (width * kPresetMenuMinimumWidthProportion))
                                 .withStandardItemHeight ((int) (width * kPresetMenuItemHeightProportion))
                                 .withMaximumNumColumns (kMenuColumns)
                                 .withTargetComponent (&menuButton)
                                 .withParentComponent (editor);

        // The menu may outlive the panel: a result then goes nowhere.
        juce::Component::SafePointer<UnitPanel> self (this);
        // The menu is built when it is shown, so its preset list reflects the folder at that
        // moment.
        showEditorMenu (*editor, createPresetMenu(), options, [self] (int result) {
            if (self != nullptr)
                self->presetMenuItemChosen (result);
        });
    }

    // Runs whether or not a menu was shown, returning the button to its normal drawn state.
    menuButton.setState (juce::Button::buttonNormal);
}

void UnitPanel::presetMenuItemChosen (int resultId)
{
    // An id below firstPresetItem that matches no case falls to the default branch and does
    // nothing.
    switch (resultId)
    {
        case saveItem:
            savePreset();
            break;

        case openFolderItem:
        {
            // An empty folder is reported at once, before the editor's own setting is consulted.
            if (presetFolder.isEmpty())
            {
                showFolderNotFound();
                break;
            }

            // The editor's setting is preferred; the copy taken when the menu was built is used
            // only if the editor reports an empty path.
            auto path = getPresetFolder();
            if (path.isEmpty())
                path = presetFolder;

            auto* editor = findParentComponentOfClass<PluginEditor>();
            // Only an absolute path that exists is opened; relative paths and deleted folders get
            // the warning.
            if (editor != nullptr && juce::File::isAbsolutePath (path) && juce::File (path).exists())
                editor->desktop.openFolder (juce::File (path));
            else
                showFolderNotFound();
            break;
        }

        case setFolderItem:
        {
            // Starting in the parent shows the current folder as an entry in the chooser; a
            // relative or empty setting starts from a default File.
            const auto start = juce::File::isAbsolutePath (presetFolder) ? juce::File (presetFolder).getParentDirectory()
                                                                         : juce::File();
            launchChooser ("Select Preset Folder", start,
                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                           {}, &UnitPanel::presetFolderChosen);
            break;
        }

        default:
            // For example, id firstPresetItem + 3 loads the preset at index 3.
            if (resultId >= firstPresetItem)
                loadPresetAtIndex (resultId - firstPresetItem);
            break;
    }
}

void UnitPanel::showFolderNotFound()
{
    if (auto* editor = findParentComponentOfClass<PluginEditor>())
        editor->desktop.showWarning ("Preset folder not found", this);
}

void UnitPanel::showSaveFailed()
{
    if (auto* editor = findParentComponentOfClass<PluginEditor>())
        editor->desktop.showWarning ("The preset could not be saved.", this);
}

void UnitPanel::launchChooser (const juce::String& title, const juce::File& initialFolder, int chooserFlags,
                               const juce::String& patterns, void (UnitPanel::*completion) (const juce::File&))
{
    juce::Component::SafePointer<UnitPanel> self (this);
    // The member-function pointer is called on the panel only while it exists, which lets the save
    // and folder completions share one guard.
    auto choose = [self, completion] (const juce::File& chosen) {
        if (self != nullptr)
            (self.getComponent()->*completion) (chosen);
    };

    // The menu, and so every chooser, belongs to an editor.
    auto* editor = findParentComponentOfClass<PluginEditor>();
    if (editor == nullptr)
        return;

    // An installed hook takes precedence and receives only the title, start folder and callback;
    // the flags and patterns reach only the editor's own chooser.
    if (editor->desktop.unitChooserHook)
    {
        editor->desktop.unitChooserHook (title, initialFolder, choose);
        return;
    }

    editor->popups.openChooser (title, initialFolder, patterns, chooserFlags, choose);
}

void UnitPanel::presetFolderChosen (const juce::File& chosen)
{
    // A default-constructed File stands for a cancelled chooser and leaves the folder unchanged.
    if (chosen == juce::File())
        return;

    // The panel copy is set first because presetFolderChanged pushes this member to the editor.
    presetFolder = chosen.getFullPathName();
    presetFolderChanged();
}

juce::String UnitPanel::getPresetFolder()
{
    if (auto* editor = findParentComponentOfClass<PluginEditor>())
        return editor->getFxUnitPresetFolder();
    return {};
}

void UnitPanel::presetFolderChanged()
{
    if (auto* editor = findParentComponentOfClass<PluginEditor>())
        editor->setFxUnitPresetFolder (presetFolder);
}

//==============================================================================
void UnitPanel::savePreset()
{
    // Repeated saves go back to the folder of the last successful file choice; the first save
    // starts in the preset folder.
    const auto start = lastSaveFolder.isNotEmpty() ? lastSaveFolder : presetFolder;
    if (! juce::File::isAbsolutePath (start))
    {
        showFolderNotFound();
        return;
    }

    // Overwrite warnings come from the chooser flag; the pattern restricts the listing to files
    // ending in extension.
    launchChooser ("save preset as...", FileAccess::folderForSaveChooser (juce::File (start)),
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting,
                   "*" + extension, &UnitPanel::presetFileChosen);
}

void UnitPanel::presetFileChosen (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    auto path = chosen.getFullPathName();
    // The extension is appended when it is missing, and an existing extension is compared without
    // regard to case, so a name already ending in extension in other letter case is kept as typed.
    if (! chosen.getFileExtension().equalsIgnoreCase (extension))
        path += extension;

    const juce::File file (path);
    const auto name = PresetFile::presetNameOf (path);

    // A chooser never returns a folder ("." or "..") or a bare extension, but a typed name
    // can: nothing is written then, and certainly not beside the chosen folder.
    if (chosen.isDirectory() || name.isEmpty() || ! FileAccess::isPlainFileName (file.getFileName())
        || file.getParentDirectory() != chosen.getParentDirectory())
    {
        showSaveFailed();
        return;
    }

    // The folder is remembered before the enabled check and before the write, so a failed save
    // still moves the next chooser there.
    lastSaveFolder = file.getParentDirectory().getFullPathName();

    // A disabled panel refuses to save, but only after the chooser has been shown and the folder
    // remembered.
    if (! isEnabled())
    {
        showSaveFailed();
        return;
    }

    // The preset name is set on the XML element rather than on the tree, so createPresetTree
    // output itself never carries a presetname.
    auto xml = createPresetTree().createXml();
    xml->setAttribute ("presetname", name);

    // The framework's default text format, as XmlElement::writeTo writes a file.
    const auto text = xml->toString();
    // Any write failure leaves currentPresetName as it was and shows the save warning.
    if (! FileAccess::replaceWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8()))
    {
        showSaveFailed();
        return;
    }

    currentPresetName = name;
}

juce::ValueTree UnitPanel::createPresetTree() const
{
    juce::ValueTree tree ("votnd");
    // The type is stored as the selector's item index, which loadPresetTree clamps to the type
    // table on reading.
    tree.setProperty ("fxindex", typeSelector.getSelectedItemIndex(), nullptr);

    for (int k = 0; k < numKnobs; ++k)
    {
        writeValues (tree, knobValueNames (k), knobPanels[(size_t) k].getValues());
        // Toggles are written as 1.0 or 0.0, matching the kToggleOnAbove threshold used when
        // reading.
        tree.setProperty (toggleName (k), toggles[(size_t) k].getToggleState() ? 1.0 : 0.0, nullptr);
    }

    writeValues (tree, mixValueNames(), mix.getValues());
    return tree;
}

//==============================================================================
void UnitPanel::loadPresetTree (const juce::ValueTree& tree)
{
    // An invalid tree is ignored entirely: loadingFlag is not set and no timer starts.
    if (! tree.isValid())
        return;

    // Set before the type change, so the controls are already in loading state when the change is
    // delivered.
    loadingFlag = true;

    // Whatever the file holds, the type is one of the table's.
    const auto type = (int) juce::jlimit (0.0, (double) (nodes::EffectTypeTable::numTypes - 1), readNumber (tree, "fxindex", 0.0));
    // The type change is delivered asynchronously, and the values are held in storedPreset and
    // written after the applyPresetTimer delay rather than here.
    typeSelector.setSelectedItemIndex (type, juce::sendNotificationAsync);

    // A deep copy, so later changes to the caller's tree do not alter what applyStoredPreset
    // writes.
    storedPreset = tree.createCopy();
    startTimer (applyPresetTimer, applyPresetMs);
}

void UnitPanel::applyStoredPreset()
{
    // Stopped first so that one loadPresetTree call applies the stored values only once.
    stopTimer (applyPresetTimer);
    if (! storedPreset.isValid())
        return;

    // Set with change notification: the bindings write the parameters.
    mix.setValues (readValues (storedPreset, mixValueNames()));

    for (int k = 0; k < numKnobs; ++k)
    {
        knobPanels[(size_t) k].setValues (readValues (storedPreset, knobValueNames (k)));
        // A missing toggle attribute reads 0.0 and loads as off.
        toggles[(size_t) k].setToggleState (readNumber (storedPreset, toggleName (k), 0.0) > kToggleOnAbove,
                                            juce::sendNotification);
    }

    // The loading state is kept for endLoadingMs longer, after the values have been written.
    startTimer (endLoadingTimer, endLoadingMs);
}
}
