#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::gui
{

// Starts the desktop's file manager on a folder: the opener program runs without a shell, with
// the folder's full path as its one argument, so no character of a folder name is ever read as
// a command. Keeps the processes it started and collects those that have ended.
class FolderOpener
{
public:
    explicit FolderOpener (juce::String program = "xdg-open") : opener (std::move (program)) {}
    ~FolderOpener();

    // The program and its arguments for folder.
    juce::StringArray commandFor (const juce::File& folder) const;

    // False when the program could not be started.
    bool open (const juce::File& folder);

private:
    void collectEnded();

    const juce::String opener;
    juce::OwnedArray<juce::ChildProcess> started;

    JUCE_DECLARE_NON_COPYABLE (FolderOpener)
};

// What the editor asks of the desktop: the clipboard, the file manager, the web browser, message
// boxes and the save-as chooser. Each member starts with the real service; tests replace them.
// Message thread only.
struct DesktopServices
{
    DesktopServices();

    std::function<juce::String()> getClipboardText;
    std::function<void (const juce::String& text)> setClipboardText;

    // Shows an existing folder in the file manager.
    std::function<void (const juce::File& folder)> openFolder;

    std::function<void (const juce::URL& url)> openUrl;

    // A message box with no title and no icon, dismissed by its button.
    std::function<void (const juce::String& message)> showAlert;

    // Asks whether an existing file may be replaced; answer(true) when it may. The answer may
    // come later, or never when the box is closed with its owner.
    std::function<void (const juce::File& file, std::function<void (bool mayReplace)> answer)> confirmReplace;

    // When set, the save-as chooser hands its starting folder here instead of opening; the
    // choice then goes to the editor's saveAsChosen.
    std::function<void (const juce::File& initialFolder)> saveChooserHook;
};

} // namespace mbfx::gui
