#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::gui
{
// The unit-preset state of an effect-unit panel, which derives from it: the files of the last
// unit-preset menu, the current unit-preset name and the folder. A unit
// preset is a ".votnd" file holding one XML element "votnd" whose attributes are the unit's
// effect type and values; it loads into any unit. Message thread only.
class UnitPresetMenu
{
public:
    enum ItemId
    {
        saveItem = 1001,
        openFolderItem = 1002,
        setFolderItem = 1003,
        firstPresetItem = 1004 // item of preset path k: firstPresetItem + k
    };

    // A unit preset is well below a kilobyte; a file is whatever lies in the folder.
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;

    UnitPresetMenu() = default;
    virtual ~UnitPresetMenu() = default;

    // The panel stores the folder through its editor.
    virtual void presetFolderChanged() {}

    // The unit-preset folder of the panel's editor; empty without one.
    virtual juce::String getPresetFolder() { return {}; }

    // Clears the preset paths and lists the unit-preset folder into menu: every folder below
    // it as a sub-menu of the top level, then its own files, item IDs from firstPresetItem.
    // The folder is getPresetFolder(), or folder when that is empty; folder becomes its full
    // path ending in the separator. A folder that is not an absolute path lists nothing.
    void buildPresetMenu (juce::PopupMenu& menu, juce::String& folder);

    // The file of preset path `index` when it still exists as a file; else none.
    juce::File getPresetFile (int index) const;

    // Reads the file of preset path `index` and starts its load; a missing file or one that
    // holds no readable element does nothing.
    void loadPresetAtIndex (int index);

    // The root element of a unit-preset file; none when the file is missing, not a regular
    // file, larger than maxFileBytes, or holds no element (a document type declaration is
    // refused).
    static std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file);

    // A menu item's text: the file name up to its last "."; the whole file name when that "."
    // is its first character or there is none.
    static juce::String itemTextOf (const juce::String& path);

    // Full paths of the presets of the last menu, in menu order.
    juce::StringArray presetPaths;
    juce::Value currentPresetName { juce::var (juce::String()) };
    const juce::String extension { ".votnd" };
    juce::String presetFolder;
    juce::String lastSaveFolder;

protected:
    // Starts the load of a unit preset's tree (the panel's part).
    virtual void loadPresetTree (const juce::ValueTree& tree) = 0;

private:
    void addPresetItems (juce::PopupMenu& menu, const juce::Array<juce::File>& files);

    JUCE_DECLARE_NON_COPYABLE (UnitPresetMenu)
};
}
