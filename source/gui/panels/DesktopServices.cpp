/*
 * Gives each DesktopServices member a lambda that calls the matching JUCE service. All copies of
 * openFolder share one FolderOpener, which keeps each started child process until a later check
 * finds it has ended.
 */
#include "gui/panels/DesktopServices.h"

namespace mbfx::gui
{

FolderOpener::~FolderOpener()
{
    collectEnded();
}

juce::StringArray FolderOpener::commandFor (const juce::File& folder) const
{
    return { opener, folder.getFullPathName() };
}

bool FolderOpener::open (const juce::File& folder)
{
    // Ended processes are dropped on every call, so the list grows only by processes that are
    // still running.
    collectEnded();

    auto process = std::make_unique<juce::ChildProcess>();
    // Flags of 0 leave the child's output uncaptured. On failure the unique_ptr frees the process
    // object.
    if (! process->start (commandFor (folder), 0))
        return false;

    // Ownership passes to started, which deletes the process once it is removed.
    started.add (process.release());
    return true;
}

void FolderOpener::collectEnded()
{
    // Asking whether it still runs collects the exit status of a process that has ended.
    for (int i = started.size(); --i >= 0;)
        if (! started[i]->isRunning())
            started.remove (i);
}

DesktopServices::DesktopServices()
{
    getClipboardText = [] { return juce::SystemClipboard::getTextFromClipboard(); };
    setClipboardText = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };

    // Held by shared_ptr, so every copy of openFolder uses one opener and its processes live as
    // long as any copy does. The result of open is dropped.
    auto folderOpener = std::make_shared<FolderOpener>();
    openFolder = [folderOpener] (const juce::File& folder) { folderOpener->open (folder); };

    openUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    showAlert = [] (const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, {}, message);
    };

    // The wording of the framework's own file browser, which asks the same for the file chosen.
    confirmReplace = [] (const juce::File& file, std::function<void (bool)> answer)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "File already exists",
                                            "There's already a file called: " + file.getFullPathName()
                                                + "\n\nAre you sure you want to overwrite it?",
                                            "Overwrite", "Cancel", nullptr,
                                            juce::ModalCallbackFunction::create ([answer] (int result)
                                                                                 { answer (result != 0); }));
    };
}

} // namespace mbfx::gui
