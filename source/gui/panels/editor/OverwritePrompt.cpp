/*
 * Builds the Save prompt's two buttons, lays out the message line and the button pair from the
 * recorded area, and turns a button click into a menu choice for the editor. setUpButton gives
 * each button the shared flat look, colours from the scheme and a command ID, and buttonChosen
 * reads that ID back to tell the two buttons apart. The choice travels through the owning top bar,
 * held by a safe pointer, to the editor above it. The enclosing call-out box is then dismissed.
 */
#include "gui/panels/editor/OverwritePrompt.h"
#include "gui/toolkit/PixelTruncation.h"
#include "gui/panels/editor/PluginEditor.h"
#include "gui/toolkit/LookDrawing.h"

namespace mbfx::gui
{

namespace
{
    const juce::Colour kButtonColour { 0xffeeeeee };
    constexpr float kButtonTextShade = 0.6666667f;

    constexpr float kMessageInsetProportion = 0.15f;
    constexpr float kMessageTopProportion = 0.21f;
    constexpr float kMessageHeightProportion = 0.155f;
    constexpr float kButtonInsetProportion = 0.1f;
    constexpr float kButtonGapProportion = 0.3f;
    constexpr float kButtonTopProportion = 0.1f;
    constexpr float kButtonWidthProportion = 0.41f;
    constexpr float kMessagePointHeightProportion = 0.9f;
    constexpr float kMessageMinimumScale = 0.1f;

}

OverwritePrompt::OverwritePrompt (TopBar& ownerBar, const juce::String& messageText, juce::Colour background,
                                  juce::Colour text)
    : message (messageText), backgroundColour (background), textColour (text), owner (&ownerBar)
{
    setUpButton (overwriteButton, "Overwrite", overwriteCommand);
    setUpButton (saveAsNewButton, "Save as new", saveAsNewCommand);
    setOpaque (true);
}

OverwritePrompt::~OverwritePrompt()
{
    // Clears the buttons' pointers to the shared flat look before the members are destroyed.
    overwriteButton.setLookAndFeel (nullptr);
    saveAsNewButton.setLookAndFeel (nullptr);
}

void OverwritePrompt::setUpButton (juce::TextButton& button, const juce::String& text, Command command)
{
    addAndMakeVisible (button);
    button.setButtonText (text);
    button.setLookAndFeel (&flatButtonLook.get());
    button.setOpaque (true);

    // Scheme entry 19 is the accent: the fill of a button that is on, and, darkened, the text of a
    // button that is off.
    const auto accent = (*colourScheme)[19];
    button.setColour (juce::TextButton::buttonOnColourId, accent);
    button.setColour (juce::TextButton::buttonColourId, kButtonColour);
    button.setColour (juce::TextButton::textColourOffId, darkenedBy (accent, kButtonTextShade));
    button.setColour (juce::TextButton::textColourOnId, kButtonColour);

    // Only tells the two buttons apart: there is no command manager.
    button.setCommandToTrigger (nullptr, command, false);
    button.addListener (this);
}

void OverwritePrompt::buttonChosen (juce::Button* button)
{
    // Any ID other than the two commands is ignored, so a call from another button does nothing.
    const int command = button->getCommandID();
    if (command != overwriteCommand && command != saveAsNewCommand)
        return;

    // If the top bar is gone or has no editor above it, the choice is dropped, but the box below
    // is still dismissed.
    if (owner != nullptr)
        if (auto* editor = owner->findParentComponentOfClass<PluginEditor>())
            editor->menuItemChosen (command == overwriteCommand ? MainMenuItemId::save : MainMenuItemId::saveAsNew);

    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

//==============================================================================
void OverwritePrompt::updateLayout()
{
    recordLayoutArea();
    const int width = layoutArea.getWidth();
    const int height = layoutArea.getHeight();
    const auto ofHeight = [height] (float proportion) { return truncToInt ((float) height * proportion); };

    const int inset = ofHeight (kMessageInsetProportion);
    messageArea = { inset, ofHeight (kMessageTopProportion), juce::jmax (width - 2 * inset, 0),
                    juce::jmax (ofHeight (kMessageHeightProportion), 0) };

    // The buttons start one row below the message area, clamped to the last row, and free is the
    // height left above the bottom row. For a height of 200: the message starts at 42 and is 31
    // high, so its bottom is 73. That gives top 74 and free 125; the gap is then 37, and the
    // button row sits at y 111 with a height of 51.
    const int top = juce::jmin (messageArea.getBottom() + 1, height - 1);
    const int free = juce::jmax ((height - 1) - (messageArea.getBottom() + 1), 0);

    const int sideInset = truncToInt ((float) width * kButtonInsetProportion);
    const int gap = truncToInt ((float) free * kButtonGapProportion);
    const juce::Rectangle<int> buttons { sideInset, top + gap, juce::jmax (width - 2 * sideInset, 0), juce::jmax (free - 2 * gap, 0) };

    // The drop is a tenth of the row height: a row 51 high gives a drop of 5, so the buttons are
    // 46 high. The left button is 41% of the row width, and the second is the same rectangle moved
    // flush to the row's right edge.
    const int drop = juce::jmin (truncToInt ((float) buttons.getHeight() * kButtonTopProportion), buttons.getHeight());
    const juce::Rectangle<int> left { buttons.getX(), buttons.getY() + drop,
                                      juce::jmax (truncToInt ((float) buttons.getWidth() * kButtonWidthProportion), 0),
                                      buttons.getHeight() - drop };

    // Clearing and then adding twice always leaves exactly two entries, which resized reads as
    // indices 0 and 1.
    buttonAreas.clearQuick();
    buttonAreas.add (left);
    buttonAreas.add (left.withX (buttons.getRight() - left.getWidth()));
}

void OverwritePrompt::resized()
{
    updateLayout();
    overwriteButton.setBounds (buttonAreas[0]);
    saveAsNewButton.setBounds (buttonAreas[1]);
}

void OverwritePrompt::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (textColour);
    // The point height is 90% of the message area's height; the text is kept to one line and may
    // be squeezed to a tenth of its width to fit.
    g.setFont (drawing::keywordFont ("SemiBold", kMessagePointHeightProportion * (float) messageArea.getHeight()));
    g.drawFittedText (message, messageArea, juce::Justification::centred, 1, kMessageMinimumScale);
}

} // namespace mbfx::gui
