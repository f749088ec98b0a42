#include "gui/panels/editor/EditorPopups.h"
#include "gui/toolkit/x11/NativeWindowState.h"

#include <algorithm>
#include <type_traits>

namespace mbfx::gui
{

// closeAll reaches the modal manager's private AsyncUpdater base through a cast; should the
// framework stop deriving it so, the cast would mean something else: the build stops here instead.
static_assert (std::is_base_of_v<juce::AsyncUpdater, juce::ModalComponentManager>,
               "the modal manager is no longer an AsyncUpdater: closeAll must finish dismissed menus another way");

namespace
{
    // The framework names the window of every menu so; anything else on the modal stack is
    // not a menu and is left alone.
    const char* const kMenuWindowName = "menu";

    // Results being delivered now, on the message thread.
    int delivering = 0;
}

EditorPopups::Delivering::Delivering() { ++delivering; }
EditorPopups::Delivering::~Delivering() { --delivering; }

// A dialog asks for the keyboard when it opens, and the window system refuses it while the
// window is not shown yet; a window manager shows a new window a moment after it is asked to
// (and may first put it in a frame of its own). Refused, the keyboard stayed with the host's
// window, where a key meant for the dialog (Escape) went instead (Carla hides the editor on
// Escape). Asked again once the window shows, while the dialog is in front, until it has kept
// the keyboard for a few looks (a host may take it back for its own window right after the
// window manager gave it: Carla does), or for a few seconds at most.
class EditorPopups::KeyboardWhenShown : private juce::Timer
{
public:
    explicit KeyboardWhenShown (juce::Component& dialog) : window (&dialog) { startTimer (kLookIntervalMs); }
    ~KeyboardWhenShown() override { stopTimer(); }

private:
    static constexpr int kLookIntervalMs = 50;
    static constexpr int kMaxLooks = 60;
    static constexpr int kLooksHeld = 6;

    void timerCallback() override
    {
        auto* dialog = window.getComponent();
        if (dialog == nullptr || ++looks > kMaxLooks)
        {
            stopTimer();
            return;
        }

        auto* peer = dialog->getPeer();
        if (! dialog->isCurrentlyModal() || ! dialog->isShowing() || peer == nullptr || ! isShownByWindowSystem (*peer))
            return;
        // The window's focus event then gives the dialog's own part the keys.
        if (peer->isFocused())
        {
            if (++looksHeld >= kLooksHeld)
                stopTimer();
            return;
        }
        looksHeld = 0;
        peer->grabFocus();
    }

    juce::Component::SafePointer<juce::Component> window;
    int looks = 0, looksHeld = 0;
};

// Here, where the keyboard's class is complete.
EditorPopups::Chooser::~Chooser() = default;
EditorPopups::Box::~Box() = default;

EditorPopups::~EditorPopups()
{
    closeAll();
}

void EditorPopups::showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                             std::function<void (int)> callback)
{
    keepMenuOpenedBy ([&] {
        menu.showMenuAsync (options, [wanted = resultGuard(), callback = std::move (callback)] (int result) {
            const Delivering scope;
            if (wanted() && callback)
                callback (result);
        });
    });
}

std::function<bool()> EditorPopups::resultGuard() const
{
    std::weak_ptr<bool> live = token;
    return [live] { return ! live.expired(); };
}

void EditorPopups::keepMenuOpenedBy (const std::function<void()>& show)
{
    menus.removeAllInstancesOf (nullptr);

    // A menu that opens enters the modal stack at once, in front.
    auto& modal = *juce::ModalComponentManager::getInstance();
    const int before = modal.getNumModalComponents();
    show();
    if (modal.getNumModalComponents() > before)
        if (auto* window = modal.getModalComponent (0); window != nullptr && window->getName() == kMenuWindowName)
            menus.add (window);
    closeIfOffScreen();
}

void EditorPopups::openChooser (const juce::String& title, const juce::File& initialFolder, const juce::String& patterns,
                                int flags, std::function<void (const juce::File&)> chosen)
{
    removeFinished();

    auto entry = std::make_unique<Chooser>();
    entry->chooser = std::make_unique<juce::FileChooser> (title, initialFolder, patterns, true);
    auto& chooser = *entry->chooser;
    auto* placed = entry.get();
    auto* done = &entry->finished;
    choosers.push_back (std::move (entry));

    // The entry lives while the token does: only a close drops unfinished entries, and a close
    // replaces the token.
    auto& modal = *juce::ModalComponentManager::getInstance();
    const int before = modal.getNumModalComponents();
    std::weak_ptr<bool> live = token;
    chooser.launchAsync (flags, [live, done, chosen = std::move (chosen)] (const juce::FileChooser& c) {
        const Delivering scope;
        if (live.expired())
            return;
        if (chosen)
            chosen (c.getResult());

        // Marked only now, so that nothing the choice opens removes this chooser under it.
        if (! live.expired())
            *done = true;
    });

    // The framework's own dialog enters the modal stack at once, in front; a chooser of the
    // desktop's (another process) has no window here.
    if (modal.getNumModalComponents() > before)
        if (auto* dialog = modal.getModalComponent (0))
            placed->keyboard = std::make_unique<KeyboardWhenShown> (*dialog);
    closeIfOffScreen();
}

void EditorPopups::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                   const juce::StringArray& buttons, juce::Component* associatedComponent,
                                   std::function<void (int)> answer)
{
    removeFinished();

    // The box the framework's own message boxes make, but owned here instead of deleting itself.
    auto& look = associatedComponent != nullptr ? associatedComponent->getLookAndFeel()
                                                : juce::LookAndFeel::getDefaultLookAndFeel();
    const auto first = buttons.isEmpty() ? juce::String ("OK") : buttons[0];
    auto entry = std::make_unique<Box>();
    entry->window.reset (look.createAlertWindow (title, message, first, buttons[1], {}, icon,
                                                 juce::jlimit (1, 2, buttons.size()), associatedComponent));
    if (entry->window == nullptr)
        return;

    auto& window = *entry->window;
    entry->keyboard = std::make_unique<KeyboardWhenShown> (window);
    auto* box = entry.get();
    boxes.push_back (std::move (entry));

    std::weak_ptr<bool> live = token;
    window.enterModalState (true, juce::ModalCallbackFunction::create ([live, box, answer = std::move (answer)] (int result) {
                                const Delivering scope;
                                if (live.expired())
                                    return;
                                box->window->setVisible (false);
                                if (answer)
                                    answer (result);
                                if (! live.expired())
                                    box->finished = true;
                            }),
                            false);
    closeIfOffScreen();
}

void EditorPopups::closeAll()
{
    token = std::make_shared<bool> (true);

    // Escape is how a menu dismisses itself and its open sub-menus; their result is 0. A menu
    // whose item was just chosen stays on screen until its result is delivered: hidden now.
    const auto open = menus;
    menus.clear();
    for (const auto& menu : open)
    {
        // Its look may go with the editor before the framework deletes the window.
        if (auto* window = menu.getComponent())
            window->setLookAndFeel (nullptr);
        if (auto* window = menu.getComponent(); window != nullptr && window->isCurrentlyModal (false))
            window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        if (auto* window = menu.getComponent())
            window->setVisible (false);
    }

    // A dismissed menu finishes, and its window goes, only when the framework's modal manager
    // next serves the message queue. A host may take the editor, the instance and the
    // framework's message thread away before that (a VST2 host removing the plug-in right after
    // closing its editor), and the menu would then finish against what is gone. Finished here,
    // while all it refers to exists. The manager's updater is a private base (checked at the top
    // of this file): the cast reaches it.
    if (delivering == 0 && juce::MessageManager::existsAndIsCurrentThread())
        if (auto* manager = juce::ModalComponentManager::getInstanceWithoutCreating())
            ((juce::AsyncUpdater*) manager)->handleUpdateNowIfNeeded();

    // A chooser's dialog and a box go with their objects.
    auto closingChoosers = std::move (choosers);
    auto closingBoxes = std::move (boxes);
    choosers.clear();
    boxes.clear();
    closingChoosers.clear();
    closingBoxes.clear();
}

void EditorPopups::setOffScreen (bool isOffScreen)
{
    offScreen = isOffScreen;
    closeIfOffScreen();
}

void EditorPopups::closeIfOffScreen()
{
    if (offScreen)
        closeAll();
}

void EditorPopups::removeFinished()
{
    choosers.erase (std::remove_if (choosers.begin(), choosers.end(), [] (const auto& c) { return c->finished; }),
                    choosers.end());
    boxes.erase (std::remove_if (boxes.begin(), boxes.end(), [] (const auto& b) { return b->finished; }), boxes.end());
}

int EditorPopups::getNumOpen() const
{
    int open = 0;
    for (const auto& menu : menus)
        if (auto* window = menu.getComponent(); window != nullptr && window->isCurrentlyModal (false))
            ++open;
    for (const auto& c : choosers)
        open += c->finished ? 0 : 1;
    for (const auto& b : boxes)
        open += b->finished ? 0 : 1;
    return open;
}

juce::Array<juce::AlertWindow*> EditorPopups::getOpenMessageBoxes() const
{
    juce::Array<juce::AlertWindow*> open;
    for (const auto& b : boxes)
        if (! b->finished)
            open.add (b->window.get());
    return open;
}

juce::Array<juce::FileChooser*> EditorPopups::getOpenChoosers() const
{
    juce::Array<juce::FileChooser*> open;
    for (const auto& c : choosers)
        if (! c->finished)
            open.add (c->chooser.get());
    return open;
}

} // namespace mbfx::gui
