/*
 * Builds a unit-preset popup menu from a folder, keeps the full path of each listed file in menu
 * order, and loads the preset behind a chosen item. buildPresetMenu fills presetPaths so that item
 * ID firstPresetItem + k stands for presetPaths[k], and getPresetFile and loadPresetAtIndex
 * resolve k back to a file. A file is read in full into memory and parsed before its tree is
 * handed to the panel's loadPresetTree, and only then is its "presetname" attribute taken as the
 * current name.
 */
#include "gui/panels/presets/UnitPresetMenu.h"

#include "gui/panels/presets/FileAccess.h"
#include "gui/panels/editor/MainMenu.h"
#include "gui/panels/presets/PresetFile.h"

#include "core/TextBounds.h"

namespace mbfx::gui
{
void UnitPresetMenu::buildPresetMenu (juce::PopupMenu& menu, juce::String& folder)
{
    // Cleared first, so even an early return below leaves no stale items; item IDs then restart at
    // firstPresetItem.
    presetPaths.clear();

    auto path = getPresetFolder();
    if (path.isEmpty())
        path = folder;

    // Never a scan from the root or from the host's working folder.
    if (! juce::File::isAbsolutePath (path))
        return;

    const juce::File root (path);
    // Written back through the reference, so the caller sees the resolved folder, such as
    // "/p/presets/".
    folder = root.getFullPathName();
    if (! folder.endsWith (juce::File::getSeparatorString()))
        folder += juce::File::getSeparatorString();

    const auto listing = PresetFolderListing::of (root, "*" + extension);
    for (const auto& subFolder : listing.subFolders)
    {
        juce::PopupMenu subMenu;
        // Sub-folder items take IDs from the same running count, so sub-menus come before the
        // top-level files in presetPaths.
        addPresetItems (subMenu, subFolder.files);
        menu.addSubMenu (subFolder.folder.getFileName(), subMenu);
    }

    addPresetItems (menu, listing.files);
}

void UnitPresetMenu::addPresetItems (juce::PopupMenu& menu, const juce::Array<juce::File>& files)
{
    for (const auto& file : files)
    {
        const auto path = file.getFullPathName();
        menu.addItem (firstPresetItem + presetPaths.size(), itemTextOf (path));
        presetPaths.add (path);
    }
}

juce::String UnitPresetMenu::itemTextOf (const juce::String& path)
{
    const auto name = path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    const int dot = name.lastIndexOfChar ('.');
    // Examples: "x.votnd" gives "x", ".votnd" gives ".votnd" because its dot is at 0, and "x"
    // without a dot gives "x".
    return dot >= 1 ? name.substring (0, dot) : name;
}

juce::File UnitPresetMenu::getPresetFile (int index) const
{
    // Also covers an ID from a menu built before the last clear.
    if (! juce::isPositiveAndBelow (index, presetPaths.size()))
        return {};

    const auto& path = presetPaths.getReference (index);
    if (! juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);
    return file.existsAsFile() ? file : juce::File();
}

std::unique_ptr<juce::XmlElement> UnitPresetMenu::readPresetXml (const juce::File& file)
{
    // Never a pipe or a device, which would block the open or the read.
    juce::MemoryOutputStream content;
    if (! FileAccess::readRegularFile (file, maxFileBytes, content))
        return {};

    return PresetFile::parseXmlText (content.toString());
}

void UnitPresetMenu::loadPresetAtIndex (int index)
{
    const auto file = getPresetFile (index);
    // A default juce::File is the "none" value that getPresetFile returns.
    if (file == juce::File())
        return;

    const auto xml = readPresetXml (file);
    if (xml == nullptr)
        return;

    loadPresetTree (juce::ValueTree::fromXml (*xml));
    // Set only after the tree load has started, and cut to core::maxPresetNameBytes of UTF-8.
    currentPresetName = core::utf8Prefix (xml->getStringAttribute ("presetname"), core::maxPresetNameBytes);
}
}
