/*
 * Builds and shows the main menu and the preset menu. Both open asynchronously, with sizes scaled
 * from the editor's width. Each passes a chosen id to menuItemChosen through a weak reference, so
 * a menu that closes after its MainMenu is gone does nothing. The preset menu lists each subfolder
 * as a submenu and then the root's own files. presetPaths maps each preset item id back to its
 * path and is rebuilt for every preset menu built.
 */
#include "gui/panels/MainMenu.h"
#include "gui/panels/PresetFile.h"

namespace mbfx::gui
{

namespace
{
    // For an editor 1000 pixels wide, the menu is at least 200 pixels wide and items are 24 pixels
    // high.
    constexpr float kMenuMinimumWidthProportion = 0.2f;
    constexpr float kMenuItemHeightProportion = 0.024f;
    // Scale item firstScale reads 50%, and each later id adds 10, so firstScale + 3 reads 80%.
    constexpr int kFirstScalePercent = 50, kScaleStepPercent = 10;

    struct ByPathIgnoringCase
    {
        // Returns a negative, zero or positive value as a's full path sorts before, equal to or
        // after b's, with case ignored.
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        }
    };

    juce::Array<juce::File> sortedByPath (juce::Array<juce::File> files)
    {
        ByPathIgnoringCase order;
        // True keeps paths that match apart from case in the order they were found.
        files.sort (order, true);
        return files;
    }
}

juce::PopupMenu MainMenu::buildMainMenu (bool cornerResizerOn)
{
    using Id = MainMenuItemId;

    juce::PopupMenu resize;
    // Both ends are included, so the submenu has lastScale - firstScale + 1 items.
    for (int id = Id::firstScale; id <= Id::lastScale; ++id)
        resize.addItem (id, juce::String (kFirstScalePercent + kScaleStepPercent * (id - Id::firstScale)) + "%");

    juce::PopupMenu menu;
    menu.addItem (Id::copyToClipboard, "Copy Preset to Clipboard");
    menu.addItem (Id::pasteFromClipboard, "Paste From Clipboard");
    menu.addSeparator();
    menu.addItem (Id::initialise, "Initialize All Param Values");
    menu.addSeparator();
    menu.addItem (Id::setPresetFolder, "Set Preset Folder Location");
    menu.addItem (Id::openPresetFolder, "Open Preset Folder");
    menu.addSeparator();
    // The tick shows whether the corner resizer is on now.
    menu.addItem (Id::cornerResizer, "Use Corner Resizer", true, cornerResizerOn);
    menu.addSubMenu ("Resize", resize);
    menu.addSeparator();
    menu.addItem (Id::resetWindowSize, "Reset Window Size");
    menu.addSeparator();
    menu.addItem (Id::visitSite, "Visit VI-Razarov");
    menu.addItem (Id::manualPage, "Go to Manual Page");
    menu.addItem (Id::bugReport, "Bug Report");
    menu.addSeparator();
    menu.addItem (Id::about, "About");
    return menu;
}

juce::PopupMenu::Options MainMenu::menuOptions (juce::Rectangle<int> editorBounds, juce::Component* target,
                                                juce::Component* parent, int maxColumns)
{
    const auto width = (float) editorBounds.getWidth();
    return juce::PopupMenu::Options()
        .withMinimumWidth ((int) (width * kMenuMinimumWidthProportion))
        .withStandardItemHeight ((int) (width * kMenuItemHeightProportion))
        .withMaximumNumColumns (maxColumns)
        .withTargetComponent (target)
        .withParentComponent (parent);
}

void MainMenu::showMainMenu (juce::Rectangle<int> editorBounds, juce::Component* targetButton, bool cornerResizerOn,
                             juce::Component* parent)
{
    // Without a parent component the menu is not shown at all.
    if (parent == nullptr)
        return;

    // The menu may outlive its handler: a result then goes nowhere.
    juce::WeakReference<MainMenu> self (this);
    buildMainMenu (cornerResizerOn)
        .showMenuAsync (menuOptions (editorBounds, targetButton, parent, mainMenuColumns),
                        [self] (int result)
                        {
                            // A result of 0 means the menu closed with nothing chosen.
                            if (result > 0 && self != nullptr)
                                self->menuItemChosen (result);
                        });
}

//==============================================================================
PresetFolderListing PresetFolderListing::of (const juce::File& root, const juce::String& wildcard)
{
    PresetFolderListing listing;
    // The search is recursive, so each subfolder at any depth becomes its own top-level submenu,
    // named only by its last path part. Symlinks are followed, but not into cycles.
    const auto subFolders = root.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, true, "*",
                                                 juce::File::FollowSymlinks::noCycles);
    // Each submenu holds only the files directly inside that subfolder, sorted by path.
    for (const auto& subFolder : sortedByPath (subFolders))
        listing.subFolders.push_back ({ subFolder, sortedByPath (subFolder.findChildFiles (juce::File::findFiles, false, wildcard)) });

    // The root's own files come after all the submenus.
    listing.files = sortedByPath (root.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, wildcard));
    return listing;
}

void MainMenu::buildPresetMenu (juce::PopupMenu& menu, juce::String& folder, const juce::String& currentPath)
{
    // A relative or empty folder adds nothing, and presetPaths stays as the caller left it.
    if (! juce::File::isAbsolutePath (folder))
        return;

    const juce::File root (folder);
    // The caller's string is rewritten with the full path of the root.
    folder = root.getFullPathName();

    const auto listing = PresetFolderListing::of (root, wildcard);
    for (const auto& subFolder : listing.subFolders)
    {
        juce::PopupMenu subMenu;
        addPresetItems (subMenu, subFolder.files, currentPath);
        menu.addSubMenu (subFolder.folder.getFileName(), subMenu);
    }

    addPresetItems (menu, listing.files, currentPath);
}

void MainMenu::addPresetItems (juce::PopupMenu& menu, const juce::Array<juce::File>& files, const juce::String& currentPath)
{
    for (const auto& file : files)
    {
        const auto path = file.getFullPathName();
        // An item's id is its index in presetPaths plus one, since 0 means no choice: the first
        // preset gets id 1 and maps to presetPaths[0]. A tick marks the path that equals
        // currentPath, ignoring case.
        menu.addItem (presetPaths.size() + 1, PresetFile::presetNameOf (path), true, path.equalsIgnoreCase (currentPath));
        presetPaths.add (path);
    }
}

juce::PopupMenu MainMenu::buildPresetMenuInto (juce::String folder, const juce::String& currentPath)
{
    // Cleared first, so every build numbers its items from 1 and ids from an older build no longer
    // map anywhere.
    presetPaths.clear();
    juce::PopupMenu menu;
    buildPresetMenu (menu, folder, currentPath);
    return menu;
}

juce::File MainMenu::getPresetFileForItem (int id, juce::String& path) const
{
    // An id outside 1..presetPaths.size() returns an empty File and leaves path untouched.
    if (id >= 1 && id <= presetPaths.size())
    {
        const auto& entry = presetPaths.getReference (id - 1);
        // The file may have been moved or deleted since the menu was built; in that case an empty
        // File is returned.
        if (juce::File::isAbsolutePath (entry) && juce::File (entry).existsAsFile())
        {
            path = entry;
            return juce::File (entry);
        }
    }
    return {};
}

void MainMenu::showPresetMenu (juce::Rectangle<int> editorBounds, juce::Component* presetButton, juce::String folder,
                               const juce::String& currentPath, juce::Component* parent)
{
    // An empty folder shows no menu.
    if (folder.isEmpty())
        return;

    juce::WeakReference<MainMenu> self (this);
    // folder is passed by value, so the path that buildPresetMenu rewrites does not reach this
    // caller.
    buildPresetMenuInto (folder, currentPath)
        .showMenuAsync (menuOptions (editorBounds, presetButton, parent, presetMenuColumns),
                        [self] (int result)
                        {
                            if (result > 0 && self != nullptr)
                                self->menuItemChosen (result);
                        });
}

} // namespace mbfx::gui
