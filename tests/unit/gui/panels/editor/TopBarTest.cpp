/*
 * Tests the editor's top bar: its buttons' texts, IDs, tooltips, connected edges and colours,
 * their layout by fractions of the bar's width, the preset name shown from a juce::Value, and what
 * each click does. StandaloneTopBarTest builds a bare TopBar with no editor above it, while
 * TopBarTest opens a full editor and reaches the bar through its main panel. Every click goes
 * through click(), which triggers the button and then drains the message queue, so the handlers
 * have run before each check. TopBarOnScreenTest also puts the editor on the desktop, because the
 * modal call-out box of the Save prompt needs a real window.
 */
#include "EditorTestSupport.h"

#include "gui/panels/editor/OverwritePrompt.h"
#include "gui/panels/editor/TopBar.h"

using namespace mbfx::gui;
using testing_support::getParam;
using testing_support::setParam;

namespace
{
    using Rect = juce::Rectangle<int>;

    // Clicks a button as the framework does, on the message loop, and runs what is queued.
    void click (juce::Button& button)
    {
        // triggerClick only posts the click, so the loop dispatches queued messages until none are
        // pending; this also runs any message the click handler itself posts.
        button.triggerClick();
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {}
    }

    class TopBarTest : public testing_support::EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            openEditor();
            // Fires the editor's restore step by hand, so every test starts from the state it sets
            // up without waiting for the timer to fire.
            editor->timerCallback (PluginEditor::restoreTimer);
        }

        TopBar& bar() { return editor->getMainPanel()->getTopBar(); }
    };

    class StandaloneTopBarTest : public testing_support::GuiTest
    {
    protected:
        // A bare bar with no editor as parent, so button handlers that act through the editor have
        // nothing to reach.
        TopBar topBar;
    };
}

TEST_F (StandaloneTopBarTest, ButtonsCarryTheirTextsIdsTooltipsEdgesAndColours)
{
    // Edge flags tell the look which sides join a neighbour; the arrows and Save join on both
    // sides, so they carry left | right.
    constexpr int left = juce::Button::ConnectedOnLeft, right = juce::Button::ConnectedOnRight;

    struct Case
    {
        juce::TextButton& button;
        const char* text;
        const char* id;
        const char* tooltip;
        int edges;
    };

    // One row per button in the order they appear across the bar, including the version label,
    // which is also a TextButton.
    const Case cases[] = {
        { topBar.versionLabel, "ver 1.2.0", "", "", right },
        { topBar.menuButton, "Menu", "menu", "Menu  :  opens the plugin menu", left },
        { topBar.presetButton, "Preset", "preset", "Preset  :  ", right },
        { topBar.previousButton, "<", "preset_left", "Preset Select Arrow  :  ", left | right },
        { topBar.nextButton, "<", "preset_right", "Preset Select Arrow  :  ", left | right },
        { topBar.saveButton, "Save", "save", "Save  :  overwrites current active preset", left | right },
        { topBar.saveAsButton, "Save as", "saveas", "Save as  :  creats a preset with a new name", left },
        { topBar.undoButton, "Undo", "undo", "Undo  :  negates the last edit", right },
        { topBar.redoButton, "Redo", "redo", "Redo  :  negates the last redo", left },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.button.getButtonText(), c.text);
        EXPECT_EQ (c.button.getComponentID(), c.id);
        EXPECT_EQ (c.button.getTooltip(), c.tooltip);
        EXPECT_EQ (c.button.getConnectedEdgeFlags(), c.edges);
        EXPECT_TRUE (c.button.isVisible());
        EXPECT_EQ (c.button.getParentComponent(), &topBar);
        // Every button shares the same preset look and the same four colours; only text, ID,
        // tooltip and edges differ from row to row.
        EXPECT_NE (dynamic_cast<PresetButtonLook*> (&c.button.getLookAndFeel()), nullptr);
        EXPECT_EQ (c.button.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xffccccccu);
        EXPECT_EQ (c.button.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff262624u);
        EXPECT_EQ (c.button.findColour (juce::TextButton::textColourOnId).getARGB(), 0xff202020u);
        EXPECT_EQ (c.button.findColour (juce::TextButton::textColourOffId).getARGB(), 0xffa9a9a9u);
    }

    // Both flags start true, so the checks below prove that getInterceptsMouseClicks wrote false
    // into each of them.
    bool childrenToo = true, self = true;
    topBar.versionLabel.getInterceptsMouseClicks (self, childrenToo);
    EXPECT_FALSE (self);
    EXPECT_FALSE (childrenToo);
    EXPECT_TRUE (topBar.isOpaque());
}

// The worked examples: the bar of a 1150 x 370 editor (909 x 19) and of one at scale 2.
TEST_F (StandaloneTopBarTest, LaysOutTheButtonsByRoundedFractionsOfItsWidth)
{
    // The bar width is 909 and the height 19; the button heights are 17 (and 16 for Undo and Redo)
    // after the 1-pixel inset of the inner area.
    topBar.setSize (909, 19);
    const std::pair<juce::Component*, Rect> cases[] = {
        { &topBar.versionLabel, { 2, 1, 100, 17 } },
        { &topBar.menuButton, { 216, 1, 53, 17 } },
        { &topBar.presetButton, { 299, 1, 250, 17 } },
        { &topBar.previousButton, { 549, 1, 24, 17 } },
        { &topBar.nextButton, { 573, 1, 24, 17 } },
        { &topBar.saveButton, { 597, 1, 61, 17 } },
        { &topBar.saveAsButton, { 658, 1, 81, 17 } },
        { &topBar.undoButton, { 785, 2, 58, 16 } },
        { &topBar.redoButton, { 843, 2, 58, 16 } },
    };
    for (const auto& [button, expected] : cases)
        EXPECT_EQ (button->getBounds(), expected) << button->getComponentID();
    // The inner area is the bar inset by one pixel on each side: 909 - 2 = 907 wide and 19 - 2 =
    // 17 high.
    EXPECT_EQ (topBar.getLayout().inner, Rect (1, 1, 907, 17));

    // The next arrow is the "<" mirrored about its own centre line; the previous one is not.
    const auto mirror = topBar.nextButton.getTransform();
    // The next button spans x 573 to 597 with its centre line at 585, so the mirror takes 573 to 2
    // * 585 - 573 = 597 and leaves 585 where it is.
    EXPECT_EQ (juce::Point<float> (573.0f, 5.0f).transformedBy (mirror), juce::Point<float> (597.0f, 5.0f));
    EXPECT_EQ (juce::Point<float> (585.0f, 9.0f).transformedBy (mirror), juce::Point<float> (585.0f, 9.0f));
    EXPECT_TRUE (topBar.previousButton.getTransform().isIdentity());
    // The width 24 is even, so the centre 12 is exact and the mirrored box covers the same pixels
    // as the unmirrored one.
    EXPECT_EQ (topBar.nextButton.getBoundsInParent(), Rect (573, 1, 24, 17)) << "mirrored in place";

    // Width 1817: gap 11, Preset from 600, Undo at (1571, 2, 116, 35).
    topBar.setSize (1817, 38);
    // At width 1817 the next button is 47 wide; w / 2 gives 23, so the mirror maps the right edge
    // x + 47 to x - 1, and the box moves one pixel to the left, as the check below shows.
    EXPECT_EQ (topBar.presetButton.getX(), 600);
    EXPECT_EQ (topBar.undoButton.getBounds(), Rect (1571, 2, 116, 35));
    EXPECT_EQ (topBar.redoButton.getBounds(), Rect (1687, 2, 116, 35));
    // The centre line is taken with w / 2 in whole pixels: an odd width (47) mirrors one pixel left.
    EXPECT_EQ (topBar.nextButton.getBoundsInParent(), topBar.nextButton.getBounds().translated (-1, 0));
}

TEST_F (StandaloneTopBarTest, ShowsTheLatestNonEmptyPresetName)
{
    // attachPresetName shows the value's current text at once; later changes reach the button
    // through asynchronous Value notifications, hence pumpUntil.
    juce::Value processorName (juce::var ("Lead"));
    topBar.attachPresetName (processorName);
    EXPECT_EQ (topBar.presetButton.getButtonText(), "Lead") << "shown at once";

    processorName = "Pad*";
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return topBar.presetButton.getButtonText() == "Pad*"; }));

    // Both changes are made before any message is pumped, so the bar ends on "Bass" whether or not
    // it ever sees the empty name in between.
    processorName = "";
    processorName = "Bass";
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return topBar.presetButton.getButtonText() == "Bass"; }));
    processorName = "";
    // Draining the queue fully, rather than waiting for a change, is needed here because the
    // expected result is that the text stays as it is.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {}
    EXPECT_EQ (topBar.presetButton.getButtonText(), "Bass") << "an empty name leaves the text";

    // An empty name at attach time keeps the button's default text "Preset".
    TopBar fresh;
    juce::Value empty (juce::var (""));
    fresh.attachPresetName (empty);
    EXPECT_EQ (fresh.presetButton.getButtonText(), "Preset");
}

TEST_F (StandaloneTopBarTest, WithoutAnEditorClicksDoNothing)
{
    // With no editor above the bar, each click must return quietly, and Save shows no prompt.
    topBar.setSize (909, 19);
    for (auto* button : { &topBar.menuButton, &topBar.presetButton, &topBar.previousButton, &topBar.nextButton,
                          &topBar.saveButton, &topBar.saveAsButton, &topBar.undoButton, &topBar.redoButton })
        click (*button);
    EXPECT_EQ (topBar.getOverwritePromptBox(), nullptr) << "without a parent the prompt is not shown";
}

TEST_F (TopBarTest, ShowsTheProcessorsPresetName)
{
    // The name set on the processor flows to the bar's preset button through the attached value,
    // asynchronously.
    processor->setPresetName ("Warm Pad");
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return bar().presetButton.getButtonText() == "Warm Pad"; }));
}

TEST_F (TopBarTest, SaveAsAndTheArrowsActThroughTheEditor)
{
    // The preset folder must exist and be the processor's preset location, as Save as opens its
    // chooser there and the arrows step through archives found there.
    const auto presets = home.folder.getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    processor->presetLocation = presets.getFullPathName();

    click (bar().saveAsButton);
    // saveChooserFolders records the folder of each save chooser that was asked for, so one entry
    // means one chooser in the preset folder.
    EXPECT_EQ (desktop.saveChooserFolders, juce::StringArray (presets.getFullPathName()));

    // One archive gives the arrows a preset to step to; each arrow starts the preset item timer,
    // and the test fires that timer and then the restore timer by hand.
    testing_support::writePresetArchive (presets.getChildFile ("One.zip"), "One.vopreset", "<x/>");
    for (auto* arrow : { &bar().nextButton, &bar().previousButton })
    {
        click (*arrow);
        EXPECT_TRUE (editor->isTimerRunning (PluginEditor::presetItemTimer)) << arrow->getComponentID();
        editor->timerCallback (PluginEditor::presetItemTimer);
        editor->timerCallback (PluginEditor::restoreTimer);
    }
}

// A knob gesture as a slider attachment makes it: one undoable transaction per gesture.
TEST_F (TopBarTest, UndoAndRedoActOnlyWhenThereIsAStep)
{
    auto& tree = *processor->getValueTreeState();
    auto& history = processor->undoManager;
    const juce::String id = "low_unit1_knob1";

    // History is cleared after the pending values are written, so no step from setup can be undone
    // by the clicks below.
    tree.copyState(); // writes pending parameter values into the tree
    history.clearUndoHistory();

    // With an empty history both buttons must leave the parameter at its default of 0.5.
    click (bar().undoButton);
    click (bar().redoButton);
    EXPECT_NEAR (getParam (*processor, id), 0.5f, 1.0e-6f) << "no history: nothing happens";

    // An attachment with the undo manager records the whole begin, set and end sequence as one
    // undoable transaction, as a slider does for one drag.
    juce::ParameterAttachment knob (
        *tree.getParameter (id), [] (float) {}, &history);
    knob.beginGesture();
    knob.setValueAsPartOfGesture (0.9f);
    knob.endGesture();
    // copyState again writes the new value into the tree before the history is checked.
    tree.copyState();
    ASSERT_TRUE (history.canUndo());

    // One undo restores 0.5 and empties the history; the second undo then has nothing to act on.
    click (bar().undoButton);
    EXPECT_NEAR (getParam (*processor, id), 0.5f, 1.0e-6f);
    EXPECT_FALSE (history.canUndo());
    click (bar().undoButton);
    EXPECT_NEAR (getParam (*processor, id), 0.5f, 1.0e-6f) << "nothing left to undo";

    // Redo brings back 0.9; a second redo finds no newer step and changes nothing.
    click (bar().redoButton);
    EXPECT_NEAR (getParam (*processor, id), 0.9f, 1.0e-6f);
    click (bar().redoButton);
    EXPECT_NEAR (getParam (*processor, id), 0.9f, 1.0e-6f) << "at the newest step";
}

TEST_F (TopBarTest, ThePromptLaysOutItsMessageAndButtons)
{
    // The prompt is built with its background and text colours; at 226 x 126 the message and the
    // two buttons take fixed places.
    OverwritePrompt prompt (bar(), "Overwrite existing file?", juce::Colour (0xff248984), juce::Colours::white);
    prompt.setSize (226, 126);

    EXPECT_EQ (prompt.getMessageArea(), Rect (18, 26, 190, 19));
    EXPECT_EQ (prompt.overwriteButton.getBounds(), Rect (22, 72, 74, 30));
    EXPECT_EQ (prompt.saveAsNewButton.getBounds(), Rect (130, 72, 74, 30));

    for (auto* button : { &prompt.overwriteButton, &prompt.saveAsNewButton })
    {
        EXPECT_NE (dynamic_cast<FlatButtonLook*> (&button->getLookAndFeel()), nullptr);
        EXPECT_TRUE (button->isOpaque());
        EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff248984u);
        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId).getARGB(), 0xffeeeeeeu);
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId).getARGB(), 0xff185b58u);
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId).getARGB(), 0xffeeeeeeu);
    }
    EXPECT_EQ (prompt.overwriteButton.getButtonText(), "Overwrite");
    EXPECT_EQ (prompt.saveAsNewButton.getButtonText(), "Save as new");
    EXPECT_TRUE (prompt.isOpaque());

    // The message is drawn in the text colour on the background.
    const auto image = prompt.createComponentSnapshot (prompt.getLocalBounds());
    // A corner pixel away from the text and buttons shows the background colour.
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff248984u);
    // The scan covers exactly the message area (x 18 to 208, y 26 to 45); more than 50 bright
    // pixels show the white text was drawn there.
    int textPixels = 0;
    for (int y = 26; y < 45; ++y)
        for (int x = 18; x < 208; ++x)
            textPixels += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (textPixels, 50);
}

TEST_F (TopBarTest, PromptChoicesGoToTheEditorAsSaveAndSaveAs)
{
    // No current file: "Overwrite" also asks for a name.
    const auto presets = home.folder.getChildFile ("Presets");
    processor->presetLocation = presets.getFullPathName();
    OverwritePrompt prompt (bar(), "Overwrite existing file?", juce::Colour (0xff248984), juce::Colours::white);

    // With no current preset file, Overwrite cannot rewrite anything, so it opens the save chooser
    // in the preset folder instead.
    click (prompt.overwriteButton);
    EXPECT_EQ (desktop.saveChooserFolders, juce::StringArray (presets.getFullPathName()));

    // With one, it rewrites it.
    const auto lead = presets.getChildFile ("Lead.zip");
    // Choosing Lead.zip makes it the current file, and the star marks the name as edited since it
    // was saved.
    editor->saveAsChosen (lead);
    processor->setPresetName ("Lead*");
    desktop.saveChooserFolders.clear();
    // Now Overwrite rewrites Lead.zip with no chooser, and the name loses its star.
    click (prompt.overwriteButton);
    EXPECT_TRUE (desktop.saveChooserFolders.isEmpty());
    EXPECT_EQ (processor->presetName.toString(), "Lead");

    // Save as new always asks for a name, so exactly one chooser follows.
    click (prompt.saveAsNewButton);
    EXPECT_EQ (desktop.saveChooserFolders.size(), 1);
}

//==============================================================================
namespace
{
    class TopBarOnScreenTest : public TopBarTest
    {
    protected:
        void SetUp() override
        {
            // GTEST_SKIP in SetUp returns before the base SetUp, so no editor is opened when there
            // is no display.
            if (! testing_support::hasDisplay())
                GTEST_SKIP() << "call-out boxes need a display";
            TopBarTest::SetUp();
            editor->setVisible (true);
            // The editor needs to be on the desktop before a call-out box over it can be shown and
            // made modal.
            editor->addToDesktop (0);
        }

        // Clicks Save and returns the prompt inside the call-out box, or nullptr when no box
        // opened or none of its children is an OverwritePrompt.
        OverwritePrompt* openPrompt()
        {
            click (bar().saveButton);
            auto* box = bar().getOverwritePromptBox();
            if (box == nullptr)
                return nullptr;
            for (auto* child : box->getChildren())
                if (auto* prompt = dynamic_cast<OverwritePrompt*> (child))
                    return prompt;
            return nullptr;
        }
    };
}

TEST_F (TopBarOnScreenTest, SaveOpensThePromptInACallOutBoxThatEachChoiceCloses)
{
    const auto presets = home.folder.getChildFile ("Presets");
    processor->presetLocation = presets.getFullPathName();
    // A current file is chosen first, so Overwrite can rewrite it without a chooser; the chooser
    // record is cleared afterwards so only the choices below count.
    editor->saveAsChosen (presets.getChildFile ("Lead.zip"));
    desktop.saveChooserFolders.clear();

    // The chooser record is never cleared inside the loop, so the order matters: Overwrite runs
    // first and expects 0, then Save as new expects 1.
    for (const bool overwrite : { true, false })
    {
        SCOPED_TRACE (overwrite ? "Overwrite" : "Save as new");
        processor->setPresetName ("Lead*");

        auto* prompt = openPrompt();
        ASSERT_NE (prompt, nullptr);
        auto* box = bar().getOverwritePromptBox();
        EXPECT_EQ (box->getParentComponent(), editor->getMainPanel());
        EXPECT_TRUE (box->isCurrentlyModal());
        EXPECT_EQ (prompt->getWidth(), 226);
        EXPECT_EQ (prompt->getHeight(), 126);
        EXPECT_NE (dynamic_cast<PresetButtonLook*> (&box->getLookAndFeel()), nullptr);
        EXPECT_EQ (box->findColour (juce::BubbleComponent::backgroundColourId).getARGB(), 0xff248984u);
        EXPECT_EQ (box->findColour (juce::BubbleComponent::outlineColourId).getARGB(), 0xffe7e7e7u);

        click (overwrite ? prompt->overwriteButton : prompt->saveAsNewButton);
        // The box closes asynchronously after a choice, so the messages are pumped until the bar
        // no longer holds it.
        ASSERT_TRUE (testing_support::pumpUntil ([this] { return bar().getOverwritePromptBox() == nullptr; }))
            << "the choice closes the box";

        EXPECT_EQ (processor->presetName.toString(), overwrite ? "Lead" : "Lead*");
        EXPECT_EQ (desktop.saveChooserFolders.size(), overwrite ? 0 : 1);
    }
}

TEST_F (TopBarOnScreenTest, ClosingTheEditorClosesAnOpenPrompt)
{
    ASSERT_NE (openPrompt(), nullptr);
    ASSERT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // Destroying the editor must also take down its modal box; a modal component left behind would
    // block every other editor.
    editor.reset();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0)
        << "no modal box is left to block other editors";
    // Pumping afterwards runs any message still queued for the deleted editor and its box.
    testing_support::pumpMessages (20);
}

TEST_F (TopBarOnScreenTest, MenuAndPresetButtonsOpenTheirMenus)
{
    const auto presets = home.folder.getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    testing_support::writePresetArchive (presets.getChildFile ("One.zip"), "One.vopreset", "<x/>");
    processor->presetLocation = presets.getFullPathName();

    // An open popup shows up as one more child of the editor, so the child count is used to see a
    // menu open and then close.
    const int before = editor->getNumChildComponents();
    click (bar().menuButton);
    EXPECT_EQ (editor->getNumChildComponents(), before + 1);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return editor->getNumChildComponents() == before; }));

    // The preset menu is filled from the preset folder, so the one archive written above gives one
    // preset path.
    click (bar().presetButton);
    EXPECT_EQ (editor->getNumChildComponents(), before + 1);
    EXPECT_EQ (editor->presetPaths.size(), 1);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return editor->getNumChildComponents() == before; }));
}
