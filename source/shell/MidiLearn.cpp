/*
 * Runs the right-click MIDI-learn menu: a click resolves to a learnable parameter ID, an async
 * popup offers learn and unlearn, and the chosen item opens or clears a learn window timed by the
 * Timer base.
 */
#include "shell/MidiLearn.h"

namespace mbfx::shell
{

MidiLearn::MidiLearn()
{
    // Leaves learnableIds empty, so showMidiLearnMenu returns without a menu until IDs are added
    // to the public list.
    buildLearnableIds();
}

MidiLearn::~MidiLearn()
{
    stopTimer();
}

// No control is learnable, so the list stays empty.
void MidiLearn::buildLearnableIds()
{
    learnableIds.clear();
}

// Ends the learn window learnWindowMs (5000 ms) after a Learn choice; stopping first makes it fire
// once.
void MidiLearn::timerCallback()
{
    stopTimer();
    learning = false;
}

void MidiLearn::showMidiLearnMenu (const juce::MouseEvent& e)
{
    auto* source = e.originalComponent;
    if (source == nullptr)
        return;

    auto id = source->getComponentID();
    // Falls back to the parent's ID, so a click on a child inside a learnable control still finds
    // it.
    if (! learnableIds.contains (id))
    {
        auto* parent = source->getParentComponent();
        id = parent != nullptr ? parent->getComponentID() : juce::String();
        if (! learnableIds.contains (id))
            return;
    }

    runLearnMenu (e, id);
}

juce::PopupMenu MidiLearn::createLearnMenu (const juce::String& parameterId) const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Midi Learn", true, false);
    menu.addItem (2, "Midi UnLearn", true, false);
    menu.addSeparator();

    // The CC number is the ID's index in ccAssignments; index 7 shows "Assigned CC: 7".
    const int cc = ccAssignments.indexOf (parameterId);
    menu.addItem (3, "Assigned CC: " + (cc >= 0 ? juce::String (cc) : juce::String ("---")), false, false);
    return menu;
}

void MidiLearn::runLearnMenu (const juce::MouseEvent& e, const juce::String& parameterId)
{
    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (e.originalComponent)
                       .withMinimumWidth (78)
                       .withStandardItemHeight (35)
                       .withMaximumNumColumns (4);

    // The menu may outlive this handler; the weak reference keeps a late answer harmless.
    juce::WeakReference<MidiLearn> self (this);
    createLearnMenu (parameterId).showMenuAsync (options, [self, parameterId] (int item) {
        if (auto* handler = self.get())
            handler->handleMenuResult (item, parameterId);
    });
}

void MidiLearn::handleMenuResult (int item, const juce::String& parameterId)
{
    if (item == 1)
    {
        learnTarget = parameterId;
        learning = true;
        startTimer (learnWindowMs);
    }
    else if (item == 2)
    {
        const int cc = ccAssignments.indexOf (parameterId);
        if (cc >= 0)
        {
            // Blanks the slot rather than removing it, so other IDs keep their indices and CC
            // numbers.
            ccAssignments.set (cc, {});
            learning = false;
            stopTimer();
        }
    }
}

} // namespace mbfx::shell
