/*
 * Tests of the plugin editor. They cover its opening size from the stored scale and the resulting
 * main panel and bottom strip layout, the corner resizer and its constrainer, and storing the
 * window size through a timer. They also cover the colours and faces the editor installs on the
 * shared default look, the looks of the tooltip line and info icon, and the process-wide drag
 * auto-repeat when one of two editors goes. Each test writes the settings it needs before opening
 * the editor, and a loop that reopens resets the editor before its processor.
 */
#include "EditorTestSupport.h"
#include "ScreenPointer.h"
#include "TestHelpers.h"

#include <optional>

using namespace mbfx::gui;
using testing_support::EditorTest;

namespace
{
    class PluginEditorTest : public EditorTest
    {
    };

    // A part of an editor that repeats its drag while the button is held, as the framework's
    // combo boxes and text editors do.
    struct RepeatingDrag : juce::Component
    {
        // A press starts the framework's drag auto-repeat, which keeps sending mouseDrag every
        // kRepeatMs while the button is held, even with the pointer still; each call is counted in
        // drags.
        void mouseDown (const juce::MouseEvent&) override { beginDragAutoRepeat (kRepeatMs); }
        void mouseDrag (const juce::MouseEvent&) override { ++drags; }

        static constexpr int kRepeatMs = 20;
        int drags = 0;
    };

    // The stored scale written to the settings, the editor and main panel bounds it should give,
    // and the info icon and tooltip line bounds where a case checks them.
    struct OpeningCase
    {
        double storedScale;
        juce::Rectangle<int> editor, mainPanel;
        std::optional<juce::Rectangle<int>> infoIcon, tooltipLine;
    };
}

TEST_F (PluginEditorTest, OpensAtTheStoredScaleWithItsBottomStrip)
{
    // The stored scale is kept within 0.4..8; the strip is min(H * 0.061, H) high: 22 at 370,
    // 11 at 185 (icon 7 x 7 at (4, 176)), 9 at 148, 180 at 2960.
    const OpeningCase cases[] = {
        { 1.0, { 0, 0, 1150, 370 }, { 0, 0, 1150, 348 }, juce::Rectangle<int> (9, 352, 14, 14), juce::Rectangle<int> (30, 352, 805, 14) },
        { 0.5, { 0, 0, 575, 185 }, { 0, 0, 575, 174 }, juce::Rectangle<int> (4, 176, 7, 7), std::nullopt },
        { 0.1, { 0, 0, 460, 148 }, { 0, 0, 460, 139 }, std::nullopt, std::nullopt },
        { 12.0, { 0, 0, 9200, 2960 }, { 0, 0, 9200, 2780 }, std::nullopt, std::nullopt },
    };

    // Worked: the base size is 1150 x 370. A scale of 0.1 is raised to 0.4, giving 460 x 148, and
    // 12 is lowered to 8, giving 9200 x 2960. At 370 the strip is (int)22.57 = 22 high, so the
    // main panel ends at 348.
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("stored scale " + juce::String (c.storedScale).toStdString());
        // The editor goes before its processor. Both go so that the next openEditor builds a new
        // pair that reads the freshly written scale.
        editor.reset();
        processor.reset();
        testing_support::writeSettings ({ { "window_scalefactor", c.storedScale } });
        openEditor();

        EXPECT_EQ (editor->getLocalBounds(), c.editor);
        ASSERT_NE (editor->getMainPanel(), nullptr);
        EXPECT_EQ (editor->getMainPanel()->getBounds(), c.mainPanel);
        EXPECT_EQ (editor->getMainArea(), c.mainPanel);
        // Icon and tooltip bounds are checked only where a case gives them. At 0.5 only the icon
        // is checked; at the smallest and largest sizes neither is.
        if (c.infoIcon.has_value())
        {
            EXPECT_EQ (editor->getInfoLabel().getBounds(), *c.infoIcon);
        }
        if (c.tooltipLine.has_value())
        {
            EXPECT_EQ (editor->getTooltipLine().getBounds(), *c.tooltipLine);
        }
        // The strip is whatever part of the editor lies below the main panel.
        EXPECT_EQ (editor->getBottomStrip(),
                   c.editor.withTop (c.mainPanel.getBottom()));
    }
}

TEST_F (PluginEditorTest, CornerResizerLimitsTheSizeAndKeepsTheAspect)
{
    testing_support::writeSettings ({ { "resize_rightcorner", true } });
    openEditor();

    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are the base 1150 x 370 at the two scale bounds: 0.4 gives 460 x 148, and 8 gives
    // 9200 x 2960.
    EXPECT_EQ (constrainer->getMinimumWidth(), 460);
    EXPECT_EQ (constrainer->getMinimumHeight(), 148);
    EXPECT_EQ (constrainer->getMaximumWidth(), 9200);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2960);
    // The ratio is 1150 / 370 held as a float, so the expected value goes through the same float
    // rounding before the comparison.
    EXPECT_EQ (constrainer->getFixedAspectRatio(), (double) 3.108108f);

    const auto hasCorner = [this] {
        for (auto* child : editor->getChildren())
            if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
                return true;
        return false;
    };
    EXPECT_TRUE (hasCorner());

    // Dragging the corner goes through the constrainer.
    auto bounds = juce::Rectangle<int> (0, 0, 2000, 300);
    // Asks for 2000 x 300 while stretching only the bottom and right edges, as a corner drag does;
    // the constrainer must reshape it to the fixed ratio.
    constrainer->checkBounds (bounds, editor->getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true),
                              false, false, true, true);
    EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 3.108108, 0.01);

    // Turning the resizer off removes the corner component and makes the editor not resizable.
    editor->setCornerResizer (false);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_FALSE (hasCorner());
}

TEST_F (PluginEditorTest, WithoutTheCornerResizerTheHostCannotResize)
{
    testing_support::writeSettings ({ { "resize_rightcorner", false } });
    openEditor();
    EXPECT_FALSE (editor->isResizable());
}

TEST_F (PluginEditorTest, StoresTheWindowSizeOnlyWithTheCornerResizerOn)
{
    for (const bool cornerOn : { true, false })
    {
        SCOPED_TRACE (cornerOn ? "corner resizer on" : "corner resizer off");
        editor.reset();
        processor.reset();
        // The settings file is deleted first, so no value stored by an earlier case or test is
        // left over.
        testing_support::settingsOnDisk()->getFile().deleteFile();
        testing_support::writeSettings ({ { "resize_rightcorner", cornerOn },
                                          { "window_width", 838 },
                                          { "window_height", 497 },
                                          { "window_scalefactor", 1.0 } });
        openEditor();

        editor->setSize (1495, 480);
        // The size timer is fired by hand instead of waited for, and the callback stops its own
        // timer.
        editor->timerCallback (PluginEditor::windowSizeTimer);
        EXPECT_FALSE (editor->isTimerRunning (PluginEditor::windowSizeTimer));

        const auto stored = testing_support::settingsOnDisk();
        if (cornerOn)
        {
            EXPECT_EQ (stored->getIntValue ("window_width"), 1495);
            EXPECT_EQ (stored->getIntValue ("window_height"), 480);
            // With the resizer on, the stored scale is the new height over the base height: 480 /
            // 370.
            EXPECT_FLOAT_EQ ((float) stored->getDoubleValue ("window_scalefactor"), 480.0f / 370.0f);
        }
        else
        {
            // With the resizer off, the resize leaves the stored values as they were written.
            EXPECT_EQ (stored->getIntValue ("window_width"), 838);
            EXPECT_EQ (stored->getIntValue ("window_height"), 497);
            EXPECT_EQ (stored->getDoubleValue ("window_scalefactor"), 1.0);
        }
    }
}

TEST_F (PluginEditorTest, EveryResizeRestartsTheSizeStore)
{
    openEditor();
    // The timer is stopped first, so finding it running afterwards can only come from the resize.
    editor->stopTimer (PluginEditor::windowSizeTimer);

    editor->setSize (1200, 386);
    EXPECT_TRUE (editor->isTimerRunning (PluginEditor::windowSizeTimer));
    // With a restart on each resize, the size is stored 300 ms after the last of a run of resizes.
    EXPECT_EQ (editor->getTimerInterval (PluginEditor::windowSizeTimer), 300);
}

TEST_F (PluginEditorTest, SetsTheMenuAlertAndBubbleColoursOnTheDefaultLook)
{
    openEditor();

    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    // The editor's base look is now the process-wide default, so the colours below reach menus,
    // alert windows and bubbles created anywhere.
    ASSERT_EQ (&look, &baseLook.get());

    const std::pair<int, juce::uint32> colours[] = {
        { juce::TextButton::buttonColourId, 0x00000000 },
        { juce::TextButton::buttonOnColourId, 0x00000000 },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::TextButton::textColourOffId, 0xffffffff },
        { juce::PopupMenu::backgroundColourId, 0xff248984 },
        { juce::PopupMenu::textColourId, 0xffffffff },
        { juce::PopupMenu::highlightedTextColourId, 0xff1e726e },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffffffff },
        { juce::AlertWindow::textColourId, 0xffffffff },
        { juce::AlertWindow::backgroundColourId, 0xff248984 },
        { juce::BubbleComponent::backgroundColourId, 0xff248984 },
        { juce::BubbleComponent::outlineColourId, 0xffffffff },
    };

    // On failure the id is printed in hex, to show which colour differs.
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << std::hex << id;
}

TEST_F (PluginEditorTest, PaintsItsBackgroundAndTheTitleInTheEmbeddedFace)
{
    openEditor();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // Two background samples: one pixel below the top of the main panel, and one in the bottom
    // strip, which starts at 348.
    EXPECT_EQ (image.getPixelAt (575, 1).getARGB(), 0xff262624u) << "top margin of the main panel";
    EXPECT_EQ (image.getPixelAt (2, 360).getARGB(), 0xff262624u) << "bottom strip";

    // The title label draws its text: some pixels of its area differ from its background.
    auto& title = editor->getMainPanel()->getTitleLabel();
    EXPECT_EQ (title.getText(), "VU-ZODOVA2 deza");
    const auto area = title.getBounds();
    int textPixels = 0;
    // Any pixel in the title's bounds that differs from the background counts as drawn text; more
    // than 20 shows the text was painted.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getARGB() != 0xff262624u)
                ++textPixels;
    EXPECT_GT (textPixels, 20);

    testing_support::expectFace (title.getLookAndFeel().getLabelFont (title), { "label font", "Nunito Sans", "SemiBold" });
}

TEST_F (PluginEditorTest, TooltipLineAndInfoIconUseTheirLooksAndColours)
{
    openEditor();

    auto& tooltip = editor->getTooltipLine();
    EXPECT_EQ (tooltip.getName(), "tooltip");
    // The tooltip line starts empty.
    EXPECT_TRUE (tooltip.getText().isEmpty());
    EXPECT_NE (dynamic_cast<TooltipLabelLook*> (&tooltip.getLookAndFeel()), nullptr);
    EXPECT_EQ (tooltip.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (tooltip.findColour (juce::Label::textColourId).getARGB(), 0xffaaaaaau);
    EXPECT_EQ (tooltip.findColour (juce::Label::backgroundColourId).getARGB(), 0xff262624u);
    EXPECT_TRUE (tooltip.isOpaque());

    auto& info = editor->getInfoLabel();
    EXPECT_NE (dynamic_cast<InfoIconLook*> (&info.getLookAndFeel()), nullptr);
    EXPECT_FALSE (info.isEditable());
    EXPECT_TRUE (info.isOpaque());
    EXPECT_EQ (info.findColour (juce::Label::backgroundColourId).getARGB(), 0xff262624u);
}

// The editor installs the shared base look before anything measures text: a keyword looked up
// earlier, while the framework's own look was the default, resolves to the embedded face.
TEST (PluginEditorFonts, KeywordsResolveToTheEmbeddedFacesAlsoWhenMeasuredBeforeOpening)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const testing_support::ScopedPrivateHome home;
    // The framework's own look becomes the default and the typeface cache is emptied, so the test
    // starts with no editor look installed and no face left from an earlier test.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();

    const testing_support::FaceCase cases[] = {
        { "Medium", "Nunito Sans", "SemiBold" },
        { "SemiBold", "Nunito Sans", "SemiBold" },
        { "Black", "Nunito Sans", "Black" },
        { "Numb", "Open Sans", "Bold" },
        { "Caption", "Nunito Sans", "SemiBold" },
    };

    // Each keyword font is measured now, under the framework's look, so a face for it may already
    // be resolved and cached before the editor opens.
    for (const auto& c : cases)
        juce::Font (c.fontName, 12.0f, juce::Font::bold).getStringWidthFloat ("measured before the editor");

    {
        auto processor = testing_support::makePrepared();
        // Creating the editor installs the base look, and the same keywords must now give the
        // embedded faces.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());

        for (const auto& c : cases)
            testing_support::expectFace (juce::Font (c.fontName, 12.0f, juce::Font::bold), c);
    }

    // Restores the framework's look and empties the cache, so later tests do not inherit this
    // test's faces.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

// The framework's drag auto-repeat is one for the whole process. An editor that goes ends it,
// since a press in it may never see its release; another instance's editor in the middle of a
// drag keeps it.
TEST_F (PluginEditorTest, AnEditorThatGoesLeavesAnotherEditorsDragRepeating)
{
    // The pointer is moved and pressed through the system, so real mouse events reach the windows.
    testing_support::ScreenPointer pointer;
    if (! testing_support::hasDisplay() || ! pointer.isAvailable())
        GTEST_SKIP() << "needs an X display with the XTEST extension";

    openEditor();
    // The first editor, 370 high, sits at the top and the other at y 400, so the two windows do
    // not overlap.
    editor->setTopLeftPosition (0, 0);
    testing_support::showOnDesktop (*editor);

    auto otherProcessor = testing_support::makePrepared();
    std::unique_ptr<PluginEditor> other (dynamic_cast<PluginEditor*> (otherProcessor->createEditor()));
    ASSERT_NE (other, nullptr);
    RepeatingDrag part;
    other->addAndMakeVisible (part);
    part.setBounds (500, 100, 100, 100);
    other->setTopLeftPosition (0, 400);
    testing_support::showOnDesktop (*other);

    // Pressed and held in the other editor, the pointer still: the repeat drags.
    const auto centre = part.getScreenBounds().getCentre();
    // The x offset alternates between 0 and 1, so each move is a real motion, until the part
    // reports the pointer over it.
    int jiggle = 0;
    ASSERT_TRUE (testing_support::waitUntil ([&] { return part.isMouseOver(); },
                                             [&] {
                                                 pointer.moveTo (centre + juce::Point<int> (jiggle++ % 2, 0));
                                                 testing_support::pumpMessages (5);
                                             }));
    pointer.press();
    // Waits until the button is seen as down and at least one repeated drag has arrived with the
    // pointer still.
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return part.isMouseButtonDown() && part.drags > 0; })) << "no repeat";

    // The first editor goes while the other editor's drag is still repeating.
    editor.reset();
    const int before = part.drags;
    // At least three further drags after the first editor has gone show that the repeat kept
    // running.
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return part.drags > before + 2; }))
        << "the repeat ended with the editor that went";

    pointer.release();
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return ! part.isMouseButtonDown(); }));
    // The part, a local, is detached before the editor holding it is deleted.
    other->removeChildComponent (&part);
    other.reset();
}
