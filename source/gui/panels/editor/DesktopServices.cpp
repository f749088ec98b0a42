/*
 * Runs the desktop opener program as a child process for each target, and builds the editor's
 * desktop services on the system clipboard, one shared opener and the popups it is given.
 */
#include "gui/panels/editor/DesktopServices.h"

namespace mbfx::gui
{

DesktopOpener::~DesktopOpener()
{
    collectEnded();
}

juce::StringArray DesktopOpener::commandFor (const juce::String& target) const
{
    return { opener, target };
}

bool DesktopOpener::open (const juce::String& target)
{
    // Pruning first keeps the list from growing with every open.
    collectEnded();

    // Stream flags 0 capture none of the child's output, and on failure the unique pointer frees
    // the process.
    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (commandFor (target), 0))
        return false;

    started.add (process.release());
    return true;
}

// Walks backwards so that removing an entry does not skip the next one; the array deletes each
// ended process it removes.
void DesktopOpener::collectEnded()
{
    // Asking whether it still runs collects the exit status of a process that has ended.
    for (int i = started.size(); --i >= 0;)
        if (! started[i]->isRunning())
            started.remove (i);
}

DesktopServices::DesktopServices (EditorPopups& popups)
{
    getClipboardText = [] { return juce::SystemClipboard::getTextFromClipboard(); };
    setClipboardText = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };

    // Both lambdas share it, so it lives as long as either function does; the result of open is
    // dropped.
    auto opener = std::make_shared<DesktopOpener>();
    openFolder = [opener] (const juce::File& folder) { opener->open (folder.getFullPathName()); };
    openUrl = [opener] (const juce::URL& url) { opener->open (url.toString (true)); };

    // The popups are held by reference and must outlive these functions.
    showAlert = [&popups] (const juce::String& message) {
        popups.showMessageBox (juce::MessageBoxIconType::NoIcon, {}, message, { "OK" }, nullptr);
    };

    showWarning = [&popups] (const juce::String& message, juce::Component* associatedComponent) {
        popups.showMessageBox (juce::MessageBoxIconType::WarningIcon, {}, message, { "OK" }, associatedComponent);
    };

    // The wording of the framework's own file browser, which asks the same for the file chosen.
    confirmReplace = [&popups] (const juce::File& file, std::function<void (bool)> answer) {
        // Overwrite, the first button, gives a non-zero result and answers true; Cancel gives 0.
        popups.showMessageBox (juce::MessageBoxIconType::WarningIcon, "File already exists",
                               "There's already a file called: " + file.getFullPathName()
                                   + "\n\nAre you sure you want to overwrite it?",
                               { "Overwrite", "Cancel" }, nullptr, [answer] (int result) { answer (result != 0); });
    };
}

} // namespace mbfx::gui
