/*
 * The editor's top bar of connected text buttons. Each click looks up the enclosing PluginEditor
 * and asks it to act, while Undo and Redo go straight to the processor's undo manager. Save first
 * opens an overwrite prompt in a call-out box, which the destructor closes if it is still open.
 * The preset button shows the processor's preset name through a Value listener. updateLayout works
 * out every rectangle as a fraction of the bar's width, and resized then applies them.
 */
#include "gui/panels/editor/TopBar.h"
#include "gui/panels/editor/OverwritePrompt.h"
#include "gui/panels/editor/PluginEditor.h"

#include <cmath>

namespace mbfx::gui
{

namespace
{
    const juce::Colour kButtonOnColour { 0xffcccccc };
    const juce::Colour kTextOnColour { 0xff202020 };
    const juce::Colour kTextOffColour { 0xffa9a9a9 };

    // These are fractions of the bar's width. For a bar 1000 wide, the gap is 6, Version 110, Menu
    // 58, Preset 275, each arrow 26, Save 67, Save as 89, and Undo and Redo 64 each.
    constexpr float kGapProportion = 0.006f;
    constexpr float kVersionProportion = 0.11f;
    constexpr float kMenuSpaceProportion = 0.125f;
    constexpr float kMenuProportion = 0.058f;
    constexpr int kPresetSpaceGaps = 6;
    constexpr float kPresetProportion = 0.275f;
    constexpr float kArrowProportion = 0.026f;
    constexpr float kSaveProportion = 0.067f;
    constexpr float kSaveAsProportion = 0.089f;
    constexpr float kUndoProportion = 0.064f;

    constexpr float kPromptWidthProportion = 0.25f;
    constexpr float kPromptHeightProportion = 0.14f;
    constexpr float kPromptOutlineShade = 0.9090909f;

    // These flags make adjoining buttons draw flat, joined edges.
    constexpr int kLeft = juce::Button::ConnectedOnLeft;
    constexpr int kRight = juce::Button::ConnectedOnRight;
}

TopBar::TopBar()
{
    setUpButton (versionLabel, "ver " + juce::String (JucePlugin_VersionString), {}, {}, kRight);
    // The version is drawn as a button but takes no clicks.
    versionLabel.setInterceptsMouseClicks (false, false);

    setUpButton (menuButton, "Menu", "menu", "Menu  :  opens the plugin menu", kLeft);
    setUpButton (presetButton, "Preset", "preset", "Preset  :  ", kRight);
    setUpButton (previousButton, "<", "preset_left", "Preset Select Arrow  :  ", kLeft | kRight);
    // This button also shows "<"; resized mirrors it so it points the other way.
    setUpButton (nextButton, "<", "preset_right", "Preset Select Arrow  :  ", kLeft | kRight);
    setUpButton (saveButton, "Save", "save", "Save  :  overwrites current active preset", kLeft | kRight);
    setUpButton (saveAsButton, "Save as", "saveas", "Save as  :  creats a preset with a new name", kLeft);
    setUpButton (undoButton, "Undo", "undo", "Undo  :  negates the last edit", kRight);
    setUpButton (redoButton, "Redo", "redo", "Redo  :  negates the last redo", kLeft);

    // Opaque is right here because paint fills the whole bar.
    setOpaque (true);
}

TopBar::~TopBar()
{
    presetName.removeListener (this);

    // An open prompt goes with the bar: a modal box left behind would block every other editor.
    if (auto* box = promptBox.getComponent())
    {
        // The box is only dismissed here and may outlive the bar, so it must not keep pointing at
        // the bar's look.
        box->setLookAndFeel (nullptr);
        box->exitModalState (0);
        box->setVisible (false);
    }

    // Every button drops the bar's look before that member is destroyed.
    for (auto* button : { &versionLabel, &menuButton, &presetButton, &previousButton, &nextButton, &saveButton,
                          &saveAsButton, &undoButton, &redoButton })
        button->setLookAndFeel (nullptr);
}

void TopBar::setUpButton (juce::TextButton& button, const juce::String& text, const juce::String& componentId,
                          const juce::String& tooltip, int connectedEdges)
{
    addAndMakeVisible (button);
    button.setButtonText (text);
    button.setComponentID (componentId);
    button.setTooltip (tooltip);
    button.setConnectedEdges (connectedEdges);
    button.setLookAndFeel (&presetButtonLook.get());
    button.setColour (juce::TextButton::buttonOnColourId, kButtonOnColour);
    // Colour 0 matches the bar background painted in paint, so the buttons blend into the bar.
    button.setColour (juce::TextButton::buttonColourId, (*colourScheme)[0]);
    button.setColour (juce::TextButton::textColourOnId, kTextOnColour);
    button.setColour (juce::TextButton::textColourOffId, kTextOffColour);
    button.addListener (this);
}

void TopBar::attachPresetName (const juce::Value& processorPresetName)
{
    // Removing the listener first means repeated attaches leave only one listener; the
    // valueChanged call shows the current name straight away.
    presetName.removeListener (this);
    presetName.referTo (processorPresetName);
    presetName.addListener (this);
    valueChanged (presetName);
}

void TopBar::valueChanged (juce::Value& value)
{
    const auto name = value.toString();
    // An empty name keeps the text the button already has, which starts as "Preset".
    if (name.isNotEmpty())
        presetButton.setButtonText (name);
}

void TopBar::buttonClicked (juce::Button* button)
{
    // Save opens its prompt before the editor lookup below.
    if (button == &saveButton)
    {
        showOverwritePrompt();
        return;
    }

    auto* editor = findParentComponentOfClass<PluginEditor>();
    // A bar outside an editor ignores clicks.
    if (editor == nullptr)
        return;

    if (button == &menuButton)
        editor->showMainMenu (menuButton);
    else if (button == &presetButton)
        editor->showPresetMenu (presetButton);
    else if (button == &previousButton)
        editor->stepPreset (false);
    else if (button == &nextButton)
        editor->stepPreset (true);
    else if (button == &saveAsButton)
        editor->menuItemChosen (MainMenuItemId::saveAsNew);
    else if (button == &undoButton)
        undoOrRedo (false);
    else if (button == &redoButton)
        undoOrRedo (true);
}

void TopBar::undoOrRedo (bool redo)
{
    auto* editor = findParentComponentOfClass<PluginEditor>();
    if (editor == nullptr)
        return;

    auto& history = editor->getProcessorServices().getUndoManager();
    // The checks make an empty history do nothing.
    if (redo && history.canRedo())
        history.redo();
    else if (! redo && history.canUndo())
        history.undo();
}

//==============================================================================
void TopBar::updateLayout()
{
    recordLayoutArea();
    const int width = layoutArea.getWidth();
    const int height = layoutArea.getHeight();

    // Widths are fractions of the bar's width, rounded to the nearest pixel (halves to even).
    const auto share = [width] (float proportion) { return juce::jmax ((int) std::nearbyint ((float) width * proportion), 0); };

    // The inner area is inset by 1 pixel on each side; buttons use its height from y = 1.
    layout.inner = { 1, 1, juce::jmax (width - 2, 0), juce::jmax (height - 2, 0) };
    const int h = layout.inner.getHeight();
    // The gap is at least 1 pixel, even on a very narrow bar.
    const int gap = juce::jmax (share (kGapProportion), 1);

    int x = 2;
    // Places a button at x and moves x past it, so buttons touch with no gap between them.
    const auto next = [&x, h] (int buttonWidth) {
        const juce::Rectangle<int> r { x, 1, buttonWidth, h };
        x += buttonWidth;
        return r;
    };

    layout.version = next (share (kVersionProportion));
    x += share (kMenuSpaceProportion);
    layout.menu = next (share (kMenuProportion));
    x += kPresetSpaceGaps * gap;
    layout.preset = next (share (kPresetProportion));
    layout.previous = next (share (kArrowProportion));
    layout.next = next (share (kArrowProportion));
    layout.save = next (share (kSaveProportion));
    layout.saveAs = next (share (kSaveAsProportion));

    const int undoWidth = share (kUndoProportion);
    // Undo and Redo sit side by side, ending 2 pixels plus one gap inside the right edge. For a
    // bar 1000 x 30, Undo is at x = 999 - 128 - 2 - 6 = 863, Redo at 927, and both are 27 high
    // from y = 2.
    layout.undo = { layout.inner.getRight() - 2 * undoWidth - 2 - gap, 2, undoWidth, juce::jmax (h - 1, 0) };
    layout.redo = layout.undo.translated (undoWidth, 0);
}

void TopBar::resized()
{
    updateLayout();

    versionLabel.setBounds (layout.version);
    menuButton.setBounds (layout.menu);
    presetButton.setBounds (layout.preset);
    previousButton.setBounds (layout.previous);

    // The same "<" glyph, mirrored about the button's own centre line.
    const auto& r = layout.next;
    // This maps x to 2c - x, where c is the button's centre. For a button from 632 to 658, c =
    // 645, so the same area is covered but flipped.
    nextButton.setTransform (juce::AffineTransform (-1.0f, 0.0f, (float) (2 * (r.getX() + r.getWidth() / 2)),
                                                    0.0f, 1.0f, 0.0f));
    nextButton.setBounds (r);

    saveButton.setBounds (layout.save);
    saveAsButton.setBounds (layout.saveAs);
    undoButton.setBounds (layout.undo);
    redoButton.setBounds (layout.redo);
}

void TopBar::paint (juce::Graphics& g)
{
    g.fillAll ((*colourScheme)[0]);
}

//==============================================================================
void TopBar::showOverwritePrompt()
{
    const auto& scheme = *colourScheme;
    auto prompt = std::make_unique<OverwritePrompt> (*this, "Overwrite existing file?", scheme[19], scheme[20]);

    const float innerWidth = (float) (getWidth() - 2);
    // The size follows the bar's inner width; an inner width of 1000 gives a 250 x 140 prompt.
    prompt->setSize ((int) (kPromptWidthProportion * innerWidth), (int) (kPromptHeightProportion * innerWidth));

    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const auto save = saveButton.getBounds();
    // The target is a Save-sized rectangle placed at Save's bottom-right corner, converted into
    // the parent's coordinates.
    const auto target = parent->getLocalArea (this, juce::Rectangle<int> (save.getRight(), save.getBottom(),
                                                                          save.getWidth(), save.getHeight()));

    // The box owns the prompt. promptBox keeps a pointer to it that can be checked, so the
    // destructor can close a box that is still open.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (prompt), target, parent);
    box.setLookAndFeel (&presetButtonLook.get());
    box.setColour (juce::BubbleComponent::backgroundColourId, scheme[19]);
    box.setColour (juce::BubbleComponent::outlineColourId, darkenedBy (scheme[20], kPromptOutlineShade));
    promptBox = &box;
}

} // namespace mbfx::gui
