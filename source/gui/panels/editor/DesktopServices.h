#pragma once

#include "gui/panels/editor/EditorPopups.h"

namespace mbfx::gui
{

// Hands a folder or a web address to the desktop's default handler: the opener program runs
// without a shell, with the target as its one argument, so no character of a folder name or
// address is ever read as a command. Keeps the processes it started and collects those that
// have ended.
class DesktopOpener
{
public:
    explicit DesktopOpener (juce::String program = "xdg-open") : opener (std::move (program)) {}
    ~DesktopOpener();

    // The program and its arguments for target.
    juce::StringArray commandFor (const juce::String& target) const;

    // False when the program could not be started.
    bool open (const juce::String& target);

private:
    void collectEnded();

    const juce::String opener;
    juce::OwnedArray<juce::ChildProcess> started;

    JUCE_DECLARE_NON_COPYABLE (DesktopOpener)
};

// What the editor asks of the desktop: the clipboard, the file manager, the web browser, message
// boxes and the save-as chooser. Each member starts with the real service; tests replace them.
// The message boxes belong to the popups given, so that they close with the editor. Message
// thread only.
struct DesktopServices
{
    explicit DesktopServices (EditorPopups& popups);

    std::function<juce::String()> getClipboardText;
    std::function<void (const juce::String& text)> setClipboardText;

    // Opens an existing folder (in the file manager) or file with the desktop's default handler.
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

    // A warning box with no title and one button "OK", associated with a component.
    std::function<void (const juce::String& message, juce::Component* associatedComponent)> showWarning;

    // When set, the effect-unit panels' save and folder choosers hand their title and starting
    // folder here instead of opening; choose(file) completes the chooser, an empty file cancels.
    std::function<void (const juce::String& title, const juce::File& initialFolder,
                        std::function<void (const juce::File& chosen)> choose)>
        unitChooserHook;
};

} // namespace mbfx::gui
