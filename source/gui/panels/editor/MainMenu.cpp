/*
 * Builds the editor's main menu and its preset menu, and scans a preset folder for the latter.
 * PresetFolderListing::of walks the folder tree breadth first within fixed bounds and stamps each
 * folder it reads with its modification time; MainMenu::listingOf keeps one listing and rescans
 * only when the root, the wildcard or a stamp has changed. Building the preset menu fills
 * presetPaths in the same pass, so an item's ID is its index there plus one. Both menus send every
 * chosen item to menuItemChosen through a weak reference, so a result that arrives after the
 * MainMenu is gone is dropped.
 */
#include "gui/panels/editor/MainMenu.h"
#include "gui/panels/editor/EditorPopups.h"
#include "gui/panels/presets/FileAccess.h"
#include "gui/panels/presets/PresetFile.h"

#include <algorithm>
#include <deque>
#include <set>

namespace mbfx::gui
{

namespace
{
    // Menu sizes follow the editor's width, so the menus scale with the window; scale items start
    // at 50 % and rise 10 % per ID, so firstScale + 15 gives 200 %.
    constexpr float kMenuMinimumWidthProportion = 0.2f;
    constexpr float kMenuItemHeightProportion = 0.024f;
    constexpr int kFirstScalePercent = 50, kScaleStepPercent = 10;

    struct ByPathIgnoringCase
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        }
    };

    // Sorts a copy; passing true keeps paths that differ only in case in the order they arrived.
    juce::Array<juce::File> sortedByPath (juce::Array<juce::File> files)
    {
        ByPathIgnoringCase order;
        files.sort (order, true);
        return files;
    }
}

// Each scale ID maps to a percentage by its offset from firstScale, e.g. firstScale + 3 is
// labelled 80%.
juce::PopupMenu MainMenu::buildMainMenu (bool cornerResizerOn)
{
    using Id = MainMenuItemId;

    juce::PopupMenu resize;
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
    // For a 1000-pixel-wide editor the menu is at least 200 wide with items 24 high; truncation
    // rounds both down.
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
    // Without a parent there is no editor to own the menu, so nothing opens.
    if (parent == nullptr)
        return;

    // The menu may outlive its handler: a result then goes nowhere.
    juce::WeakReference<MainMenu> self (this);
    showEditorMenu (*parent, buildMainMenu (cornerResizerOn),
                    menuOptions (editorBounds, targetButton, parent, mainMenuColumns), [self] (int result) {
                        // A result of 0 means the menu was dismissed without a choice, so only
                        // positive results are passed on.
                        if (result > 0 && self != nullptr)
                            self->menuItemChosen (result);
                    });
}

//==============================================================================
namespace
{
    // Folder modification times are kept to the millisecond or coarser (two seconds on some
    // file systems): a folder changed this close to a scan may change again unseen.
    const juce::RelativeTime kTimeResolution = juce::RelativeTime::seconds (2.0);

    // One folder waiting to be read, with its depth below the scan's root (the root is 0).
    struct PendingFolder
    {
        juce::File folder;
        juce::String canonicalPath; // empty for a link not yet resolved
        int depth = 0;
    };
}

PresetFolderListing PresetFolderListing::of (const juce::File& root, const juce::String& wildcard)
{
    PresetFolderListing listing;
    listing.scannedRoot = root;
    listing.scannedWildcard = wildcard;
    // Taken before any folder is read, so a folder modified during the scan counts as recent in
    // the reusable check below.
    const auto started = juce::Time::getCurrentTime();

    // Real folders are read breadth first; links wait until no real folder is left, so that a
    // folder inside the scan is listed under its own path, not under a link to it.
    std::deque<PendingFolder> folders, links;
    std::set<juce::String> visited;
    // A root that cannot be resolved or is not a folder lists nothing, but its own time is still
    // stamped so that a change to it makes the listing stale.
    if (const auto rootPath = FileAccess::canonicalPathOf (root); rootPath.isNotEmpty() && root.isDirectory())
    {
        visited.insert (rootPath);
        folders.push_back ({ root, rootPath, 0 });
    }
    else
    {
        listing.stamps.push_back ({ root, root.getLastModificationTime() });
    }

    // One budget for the entries of every folder together, not per folder.
    int entriesLeft = maxEntries;
    while (entriesLeft > 0)
    {
        PendingFolder next;
        if (! folders.empty())
        {
            next = std::move (folders.front());
            folders.pop_front();
        }
        else if (! links.empty())
        {
            next = std::move (links.front());
            links.pop_front();
            // A link is resolved only when no real folder is queued; one that cannot be resolved
            // or leads to a folder already seen is dropped without using any of the entry budget.
            next.canonicalPath = FileAccess::canonicalPathOf (next.folder);
            if (next.canonicalPath.isEmpty() || ! visited.insert (next.canonicalPath).second)
                continue;
        }
        else
        {
            break;
        }

        const bool isRoot = next.depth == 0;
        // The root is always read; once maxFolders sub-folders are listed, the scan stops before
        // reading another.
        if (! isRoot && (int) listing.subFolders.size() >= maxFolders)
            break;

        listing.stamps.push_back ({ next.folder, next.folder.getLastModificationTime() });

        juce::Array<juce::File> files, childFolders;
        for (const auto& entry : juce::RangedDirectoryIterator (next.folder, false, "*", juce::File::findFilesAndDirectories))
        {
            // With one entry left, the next entry brings the count to 0 and is kept; the one after
            // that brings it to -1, so the loop ends and the outer while stops too.
            if (--entriesLeft < 0)
                break;

            const auto file = entry.getFile();
            if (entry.isDirectory())
            {
                // A folder at maxDepth is itself listed, but nothing inside it is queued.
                if (! entry.isHidden() && next.depth < maxDepth)
                    childFolders.add (file);
            }
            else if ((! isRoot || ! entry.isHidden()) && file.getFileName().matchesWildcard (wildcard, true)
                     && FileAccess::isRegularFile (file))
            {
                files.add (file);
            }
        }

        // Children are queued in name order, which decides which of several links to one folder is
        // read first.
        for (const auto& child : sortedByPath (childFolders))
        {
            if (child.isSymbolicLink())
            {
                // Links are stored unresolved (empty canonical path) and resolved only when
                // dequeued.
                links.push_back ({ child, {}, next.depth + 1 });
                continue;
            }

            // A real folder inside a resolved one is resolved by its name.
            const auto canonicalPath = juce::File (next.canonicalPath).getChildFile (child.getFileName()).getFullPathName();
            if (visited.insert (canonicalPath).second)
                folders.push_back ({ child, canonicalPath, next.depth + 1 });
        }

        // A sub-folder is recorded even when none of its files match, so it still gets a menu
        // entry.
        if (isRoot)
            listing.files = sortedByPath (files);
        else
            listing.subFolders.push_back ({ next.folder, sortedByPath (files) });
    }

    // Replaces the breadth-first order with full-path order ignoring case.
    std::sort (listing.subFolders.begin(), listing.subFolders.end(), [] (const SubFolder& a, const SubFolder& b) { return ByPathIgnoringCase::compareElements (a.folder, b.folder) < 0; });

    // Reusable only if every stamped folder was last modified more than two seconds before the
    // scan started; one modified a second before makes the next listingOf rescan.
    listing.reusable = std::all_of (listing.stamps.begin(), listing.stamps.end(),
                                    [&started] (const Stamp& s) { return s.modified < started - kTimeResolution; });
    return listing;
}

bool PresetFolderListing::isCurrentFor (const juce::File& root, const juce::String& wildcard) const
{
    // Each stamp must match its folder's current time exactly; any difference forces a rescan.
    return reusable && root == scannedRoot && wildcard == scannedWildcard
           && std::all_of (stamps.begin(), stamps.end(),
                           [] (const Stamp& s) { return s.folder.getLastModificationTime() == s.modified; });
}

const PresetFolderListing& MainMenu::listingOf (const juce::File& root)
{
    // Only one listing is kept, so switching between roots rescans each time.
    if (! lastListing.has_value() || ! lastListing->isCurrentFor (root, wildcard))
        lastListing = PresetFolderListing::of (root, wildcard);
    return *lastListing;
}

void MainMenu::buildPresetMenu (juce::PopupMenu& menu, juce::String& folder, const juce::String& currentPath)
{
    // A relative folder adds nothing and leaves folder as it was.
    if (! juce::File::isAbsolutePath (folder))
        return;

    const juce::File root (folder);
    folder = root.getFullPathName();

    const auto& listing = listingOf (root);
    // Sub-menus are all at the top level and labelled with the folder's last name only, so folders
    // with the same name at different depths get the same label.
    for (const auto& subFolder : listing.subFolders)
    {
        juce::PopupMenu subMenu;
        addPresetItems (subMenu, subFolder.files, currentPath);
        menu.addSubMenu (subFolder.folder.getFileName(), subMenu);
    }

    addPresetItems (menu, listing.files, currentPath);
}

void MainMenu::collectPresetPaths (const juce::String& folder)
{
    // Must add paths in the same order as buildPresetMenu (sub-folders first, then root files) so
    // that item IDs map to the same files.
    presetPaths.clear();
    if (! juce::File::isAbsolutePath (folder))
        return;

    const auto& listing = listingOf (juce::File (folder));
    for (const auto& subFolder : listing.subFolders)
        for (const auto& file : subFolder.files)
            presetPaths.add (file.getFullPathName());
    for (const auto& file : listing.files)
        presetPaths.add (file.getFullPathName());
}

void MainMenu::addPresetItems (juce::PopupMenu& menu, const juce::Array<juce::File>& files, const juce::String& currentPath)
{
    for (const auto& file : files)
    {
        const auto path = file.getFullPathName();
        // The ID is the path's index plus one: the third path added gets ID 3 and index 2. The
        // tick compares paths ignoring case.
        menu.addItem (presetPaths.size() + 1, PresetFile::presetNameOf (path), true, path.equalsIgnoreCase (currentPath));
        presetPaths.add (path);
    }
}

juce::PopupMenu MainMenu::buildPresetMenuInto (juce::String folder, const juce::String& currentPath)
{
    // Clearing first makes the IDs of this menu start at 1.
    presetPaths.clear();
    juce::PopupMenu menu;
    buildPresetMenu (menu, folder, currentPath);
    return menu;
}

juce::File MainMenu::getPresetFileForItem (int id, juce::String& path) const
{
    // IDs outside 1..size, relative entries and files that no longer exist give a default File and
    // leave path untouched.
    if (id >= 1 && id <= presetPaths.size())
    {
        const auto& entry = presetPaths.getReference (id - 1);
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
    // An empty folder opens no menu; a relative one opens an empty menu, since buildPresetMenu
    // adds nothing for it.
    if (folder.isEmpty())
        return;

    auto menu = buildPresetMenuInto (folder, currentPath);
    const auto options = menuOptions (editorBounds, presetButton, parent, presetMenuColumns);
    juce::WeakReference<MainMenu> self (this);
    const auto chosen = [self] (int result) {
        if (result > 0 && self != nullptr)
            self->menuItemChosen (result);
    };

    // With a parent the menu becomes a popup of the enclosing editor and closes with it; without
    // one it is a plain asynchronous menu.
    if (parent != nullptr)
        showEditorMenu (*parent, menu, options, chosen);
    else
        menu.showMenuAsync (options, chosen);
}

} // namespace mbfx::gui
