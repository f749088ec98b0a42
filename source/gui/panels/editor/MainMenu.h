#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace mbfx::gui
{

// The results of the main menu, the Save prompt and the top bar's Save as, all handled by the
// editor's menuItemChosen. Items of the preset menu are 1 and up.
struct MainMenuItemId
{
    enum : int
    {
        save = 100000001,
        saveAsNew = 100000002,
        initialise = 100000003,
        setPresetFolder = 100000006,
        openPresetFolder = 100000007,
        visitSite = 100000008,
        manualPage = 100000009,
        bugReport = 100000010,
        about = 100000013,
        resetWindowSize = 100000014,
        copyToClipboard = 100000015,
        pasteFromClipboard = 100000016,
        cornerResizer = 100000018,
        firstScale = 100000019, // 50 %, then up in steps of 10 %
        lastScale = 100000034   // 200 %
    };
};

// What a preset menu lists of a folder: every folder below it at any depth, hidden ones skipped,
// each with its own files that match the wildcard, hidden ones included; then the folder's own
// files that match, hidden ones skipped. Folders and files are sorted by full path ignoring case,
// so a folder comes before the folders inside it. Only regular files are listed: a named pipe or
// a device would block whoever opens it.
//
// Each real folder is listed once, however many symbolic links lead to it: under its own path
// when it lies in the scan, else under the first link to it (breadth first, by name), so links
// that lead back into the scan are not followed again. The scan is bounded, so that any folder
// (a whole system folder, links that fan out) lists at once: folders at most maxDepth levels
// below the root, at most maxFolders folders listed and maxEntries folder entries (of any kind)
// read in all; what lies beyond a bound is left out.
struct PresetFolderListing
{
    static constexpr int maxDepth = 16;
    static constexpr int maxFolders = 1000;
    static constexpr int maxEntries = 10000;

    struct SubFolder
    {
        juce::File folder;
        juce::Array<juce::File> files;
    };

    std::vector<SubFolder> subFolders;
    juce::Array<juce::File> files;

    static PresetFolderListing of (const juce::File& root, const juce::String& wildcard);

    // True when a scan of root with wildcard now would give this listing again: the same scan,
    // and no folder it read has been modified since (a file added, removed or renamed in a
    // folder changes the folder's modification time). A scan of folders modified within the
    // file system's time resolution of it never counts as current.
    bool isCurrentFor (const juce::File& root, const juce::String& wildcard) const;

private:
    struct Stamp
    {
        juce::File folder;
        juce::Time modified;
    };

    juce::File scannedRoot;
    juce::String scannedWildcard;
    std::vector<Stamp> stamps;
    bool reusable = false;
};

// The main menu and the preset menu, and the state they share: the preset files of the last
// preset-menu scan, whose item k is the file of preset-menu item k. Every chosen item goes to
// menuItemChosen, which the editor implements. Message thread only.
class MainMenu
{
public:
    static constexpr int mainMenuColumns = 16;
    static constexpr int presetMenuColumns = 8;

    MainMenu() = default;
    virtual ~MainMenu() = default;

    virtual void menuItemChosen (int id) = 0;

    static juce::PopupMenu buildMainMenu (bool cornerResizerOn);

    // Shows the main menu at targetButton inside parent; nothing without a parent.
    void showMainMenu (juce::Rectangle<int> editorBounds, juce::Component* targetButton, bool cornerResizerOn,
                       juce::Component* parent);

    // Adds the preset files below folder to menu and to presetPaths: every folder below it, at
    // any depth, as a sub-menu of the top level named after the folder, then the folder's own
    // files (PresetFolderListing). Item IDs continue the path list's numbering; the item of
    // currentPath is ticked. Replaces folder by its full path. The last scan is reused while
    // none of its folders has changed.
    void buildPresetMenu (juce::PopupMenu& menu, juce::String& folder, const juce::String& currentPath);

    // Clears the path list and returns the preset menu of folder.
    juce::PopupMenu buildPresetMenuInto (juce::String folder, const juce::String& currentPath);

    // Clears the path list and fills it as buildPresetMenuInto would, without a menu.
    void collectPresetPaths (const juce::String& folder);

    // The file of preset item id when it still exists as a file (path set to it); else none.
    juce::File getPresetFileForItem (int id, juce::String& path) const;

    void showPresetMenu (juce::Rectangle<int> editorBounds, juce::Component* presetButton, juce::String folder,
                         const juce::String& currentPath, juce::Component* parent);

    // How both menus open: at least a fifth of the editor wide, items 0.024 of its width high.
    static juce::PopupMenu::Options menuOptions (juce::Rectangle<int> editorBounds, juce::Component* target,
                                                 juce::Component* parent, int maxColumns);

    // Flat list of the preset files of the last scan; item k is entry k - 1.
    juce::StringArray presetPaths;

    // The pattern of preset files.
    const juce::String wildcard { "*.zip" };

    // The maker's site, the manual page and the bug-report page, in this order. None is
    // provided, so the three link items open nothing.
    const juce::StringArray linkUrls;

private:
    void addPresetItems (juce::PopupMenu& menu, const juce::Array<juce::File>& files, const juce::String& currentPath);

    // The listing of root: the last one while it is current, else a new scan.
    const PresetFolderListing& listingOf (const juce::File& root);

    std::optional<PresetFolderListing> lastListing;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainMenu)
};

} // namespace mbfx::gui
