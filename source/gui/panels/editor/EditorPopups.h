#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace mbfx::gui
{

// What an editor opens beside its own window: menus that are desktop windows of their own, file
// choosers and message boxes. They belong to the editor: closeAll dismisses every menu and
// closes every chooser and box, at once and without touching another editor's; a result that
// arrives after that (an item, a file, a button) reaches nobody. The editor closes them when it
// goes and when its window goes off screen, so that none floats without it (nor opens while the
// window is off screen). A chooser or box
// takes the keyboard when its window shows (menus take keys through the editor's window, as the
// framework makes them). Message thread only.
class EditorPopups
{
public:
    EditorPopups() = default;
    ~EditorPopups();

    // Shows menu asynchronously as one of these popups; callback gets its result unless the
    // popups were closed before the result came.
    void showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                   std::function<void (int result)> callback);

    // Runs show, which opens a menu, and keeps the menu it opened.
    void keepMenuOpenedBy (const std::function<void()>& show);

    // True until the popups close: a result handler that must run anyway (to end a combo box's
    // popup) asks it before it changes anything.
    std::function<bool()> resultGuard() const;

    // Opens a file chooser owned here; chosen gets its choice (an empty file for a cancel)
    // unless the popups were closed first.
    void openChooser (const juce::String& title, const juce::File& initialFolder, const juce::String& patterns,
                      int flags, std::function<void (const juce::File& chosen)> chosen);

    // Shows a message box owned here with one button, or two (the first answers 1, the second
    // 0), placed as the framework places a box for associatedComponent; answer gets the button's
    // number unless the popups were closed first.
    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                         const juce::StringArray& buttons, juce::Component* associatedComponent,
                         std::function<void (int button)> answer = {});

    // Dismisses every menu and closes every chooser and box.
    void closeAll();

    // The editor's window went off screen (after it had shown) or came back: going, every popup
    // closes, and while it is off, one that opens closes at once (input handled late, such as a
    // click's release reopening a combo box's popup, may open one).
    void setOffScreen (bool isOffScreen);

    // Held while a result of a popup is delivered: a close inside it leaves the framework's
    // modal manager, which is delivering it, to finish the dismissed menus itself.
    struct Delivering
    {
        Delivering();
        ~Delivering();
    };

    // Menus, choosers and boxes open now.
    int getNumOpen() const;

    // The open message boxes and choosers (tests answer them).
    juce::Array<juce::AlertWindow*> getOpenMessageBoxes() const;
    juce::Array<juce::FileChooser*> getOpenChoosers() const;

private:
    class KeyboardWhenShown;

    struct Chooser
    {
        ~Chooser();
        std::unique_ptr<juce::FileChooser> chooser;
        std::unique_ptr<KeyboardWhenShown> keyboard;
        bool finished = false;
    };

    struct Box
    {
        ~Box();
        std::unique_ptr<juce::AlertWindow> window;
        std::unique_ptr<KeyboardWhenShown> keyboard;
        bool finished = false;
    };

    void removeFinished();
    void closeIfOffScreen();

    // Every result checks its token: closing replaces it, so a late result finds it expired.
    std::shared_ptr<bool> token = std::make_shared<bool> (true);

    juce::Array<juce::Component::SafePointer<juce::Component>> menus;
    std::vector<std::unique_ptr<Chooser>> choosers;
    std::vector<std::unique_ptr<Box>> boxes;
    bool offScreen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorPopups)
};

// The popups of component when it is an editor, else of the nearest editor that encloses it; nullptr outside an editor.
EditorPopups* findEditorPopups (juce::Component& component);

// Shows menu for opener: as a popup of the editor that encloses opener, or as a plain menu
// outside an editor.
void showEditorMenu (juce::Component& opener, juce::PopupMenu menu,
                     const juce::PopupMenu::Options& options, std::function<void (int result)> callback);

} // namespace mbfx::gui
