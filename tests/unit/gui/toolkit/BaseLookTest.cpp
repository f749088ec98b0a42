/*
 * Tests the fixture's BaseLook: how typeface names map to embedded faces and stay cached, popup
 * menu item sizes and drawing colours, and the buttons, shortcuts, size, fonts and text of the
 * alert windows it creates. The faceCases table feeds all three font tests. buttonsOf and
 * buttonWithText find an alert's buttons, and the key press helpers give the shortcuts to check
 * against. Tests that build an alert window skip when no display is present.
 */
#include "GuiTestSupport.h"

#include <cmath>
#include <stdexcept>

using mbfx::gui::BaseLook;

namespace
{
    // Adds nothing of its own: the baseLook pointer the tests use and any setup come from
    // testing_support::GuiTest.
    class BaseLookTest : public testing_support::GuiTest
    {
    };

    using testing_support::FaceCase;
    using testing_support::expectFace;

    // The keyword given as typeface name selects the embedded face; any other name gets the
    // SemiBold face, the framework's default sans-serif name included.
    std::vector<FaceCase> faceCases()
    {
        // Each entry lists the name asked for, then the family and the style that expectFace
        // should find. "Numb" is the only entry that expects a family other than Nunito Sans.
        return {
            { "Thin", "Nunito Sans", "ExtraLight" },
            { "Light", "Nunito Sans", "Light" },
            { "Regular", "Nunito Sans", "Regular" },
            { "Medium", "Nunito Sans", "SemiBold" },
            { "SemiBold", "Nunito Sans", "SemiBold" },
            { "Bold", "Nunito Sans", "Bold" },
            { "Black", "Nunito Sans", "Black" },
            { "Numb", "Open Sans", "Bold" },
            { "semibold", "Nunito Sans", "SemiBold" },
            { "Helvetica", "Nunito Sans", "SemiBold" },
            { juce::Font::getDefaultSansSerifFontName(), "Nunito Sans", "SemiBold" },
        };
    }

    // Keeps only the alert's direct children that are TextButtons, in child order. Its other
    // children are skipped.
    std::vector<juce::TextButton*> buttonsOf (juce::AlertWindow& alert)
    {
        std::vector<juce::TextButton*> buttons;

        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (button);

        return buttons;
    }

    // Matches the button text exactly. Throwing fails the test when no button matches, instead of
    // handing back a null reference.
    juce::TextButton& buttonWithText (juce::AlertWindow& alert, const juce::String& text)
    {
        for (auto* button : buttonsOf (alert))
            if (button->getButtonText() == text)
                return *button;

        throw std::runtime_error ("no button " + text.toStdString());
    }

    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    const juce::KeyPress enter (juce::KeyPress::returnKey);

    // Builds a bare key with no modifiers whose key code is the character itself, so letter ('s')
    // is the lowercase key.
    juce::KeyPress letter (char c) { return juce::KeyPress ((int) c, 0, 0); }
}

// Bold and plain must give the same face, so the style flag plays no part in the mapping. A font
// given only a height, and so the default name, also ends on SemiBold.
TEST_F (BaseLookTest, KeywordsSelectTheEmbeddedFaces)
{
    for (const auto& c : faceCases())
    {
        expectFace (juce::Font (c.fontName, 14.0f, juce::Font::bold), c);
        expectFace (juce::Font (c.fontName, 14.0f, juce::Font::plain), c);
    }

    expectFace (juce::Font (14.0f), { "default font", "Nunito Sans", "SemiBold" });
}

TEST_F (BaseLookTest, FacesLookedUpBeforeTheInstallAreMappedAfterIt)
{
    // Resetting the default look and emptying the cache lets the measurements below fill the cache
    // with faces built without BaseLook. The check after installing shows those earlier entries
    // are not what later lookups get.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();

    for (const auto& c : faceCases())
        juce::Font (c.fontName, 14.0f, juce::Font::bold).getStringWidthFloat ("measured early");

    juce::Font().getStringWidthFloat ("measured early");

    mbfx::gui::installAsDefaultLook (*baseLook);

    for (const auto& c : faceCases())
        expectFace (juce::Font (c.fontName, 14.0f, juce::Font::bold), c);

    expectFace (juce::Font(), { "default font", "Nunito Sans", "SemiBold" });
}

// 11 cases in two styles make 22 pairs that must all stay cached at once.
TEST_F (BaseLookTest, EveryKeywordFaceStaysCachedOnceBuilt)
{
    // Looking every pair up twice: a cache smaller than the pairs in use would hand out a newly
    // built face the second time.
    std::vector<std::pair<juce::Font, juce::Typeface::Ptr>> firstLookups;

    for (const auto& c : faceCases())
        for (auto style : { juce::Font::bold, juce::Font::plain })
        {
            const juce::Font font (c.fontName, 14.0f, style);
            // Holding the Typeface::Ptr keeps the first face alive, so an equal pointer later can
            // only mean the same object, not a new face at a reused address.
            firstLookups.emplace_back (font, font.getTypefacePtr());
        }

    // A copy would share the face its original already holds; a new font asks the cache.
    for (const auto& [font, typeface] : firstLookups)
        EXPECT_EQ (juce::Font (font.getTypefaceName(), 14.0f, font.getStyleFlags()).getTypefacePtr(), typeface)
            << font.getTypefaceName() << " " << font.getTypefaceStyle();
}

TEST_F (BaseLookTest, PopupMenuItemSizes)
{
    int width = -1, height = -1;

    // For separators the standard height decides the size: 25 gives 50 by 2, and 0 below gives 50
    // by 10.
    baseLook->getIdealPopupMenuItemSize ("", true, 25, width, height);
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 2);

    baseLook->getIdealPopupMenuItemSize ("", true, 0, width, height);
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 10);

    // Without a standard height an item is 1.3 times the menu font high, and as wide as its text
    // plus twice that height.
    const juce::String text ("Open Preset Folder");
    const auto menuFont = baseLook->getPopupMenuFont();
    // For example, a menu font 16 high gives roundToInt (20.8) = 21, so the item is 21 high and
    // its text width plus 42 wide.
    const auto expectedHeight = juce::roundToInt (menuFont.getHeight() * 1.3f);

    baseLook->getIdealPopupMenuItemSize (text, false, 0, width, height);
    EXPECT_EQ (height, expectedHeight);
    EXPECT_EQ (width, (int) std::ceil (menuFont.getStringWidthFloat (text)) + 2 * expectedHeight);

    // With one, the item takes that height and the font shrinks to at most a 1.2th of it.
    baseLook->getIdealPopupMenuItemSize (text, false, 12, width, height);
    EXPECT_EQ (height, 12);
    // 12 / 1.2 = 10, so the text is measured at height 10, and the width adds 2 * 12 = 24.
    EXPECT_EQ (width, (int) std::ceil (menuFont.withHeight (10.0f).getStringWidthFloat (text)) + 24);
}

TEST_F (BaseLookTest, AlertWindowButtonsAndShortcuts)
{
    if (! testing_support::hasDisplay())
        GTEST_SKIP() << "alert windows are desktop windows";

    {
        // A single button gets command ID 0 and answers to both Escape and Return.
        std::unique_ptr<juce::AlertWindow> alert (baseLook->createAlertWindow (
            "Title", "Message", "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
        const auto buttons = buttonsOf (*alert);
        ASSERT_EQ (buttons.size(), 1u);
        EXPECT_EQ (buttons[0]->getCommandID(), 0);
        EXPECT_TRUE (buttons[0]->isRegisteredForShortcut (escape));
        EXPECT_TRUE (buttons[0]->isRegisteredForShortcut (enter));

        // The framework's button colours on the window are see-through.
        EXPECT_EQ (alert->findColour (juce::TextButton::buttonColourId).getARGB(), 0x00000000u);
        EXPECT_EQ (alert->findColour (juce::TextButton::buttonOnColourId).getARGB(), 0x00000000u);
    }

    {
        // Same first letter in another case: only the first button answers to it.
        std::unique_ptr<juce::AlertWindow> alert (baseLook->createAlertWindow (
            "Title", "Message", "Save", "skip", {}, juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
        ASSERT_EQ (buttonsOf (*alert).size(), 2u);

        auto& save = buttonWithText (*alert, "Save");
        EXPECT_EQ (save.getCommandID(), 1);
        EXPECT_TRUE (save.isRegisteredForShortcut (enter));
        EXPECT_TRUE (save.isRegisteredForShortcut (letter ('s')));

        auto& skip = buttonWithText (*alert, "skip");
        EXPECT_EQ (skip.getCommandID(), 0);
        EXPECT_TRUE (skip.isRegisteredForShortcut (escape));
        EXPECT_FALSE (skip.isRegisteredForShortcut (letter ('s')));
    }

    {
        // With three buttons the last one gets ID 0 and Escape, and no button takes Return.
        std::unique_ptr<juce::AlertWindow> alert (baseLook->createAlertWindow (
            "Title", "Message", "Yes", "No", "Cancel", juce::MessageBoxIconType::NoIcon, 3, nullptr));
        ASSERT_EQ (buttonsOf (*alert).size(), 3u);

        struct Case
        {
            const char* text;
            int result;
            juce::KeyPress shortcut;
        };

        for (const auto& c : { Case { "Yes", 1, letter ('y') }, Case { "No", 2, letter ('n') },
                               Case { "Cancel", 0, escape } })
        {
            auto& button = buttonWithText (*alert, c.text);
            EXPECT_EQ (button.getCommandID(), c.result) << c.text;
            EXPECT_TRUE (button.isRegisteredForShortcut (c.shortcut)) << c.text;
            EXPECT_FALSE (button.isRegisteredForShortcut (enter)) << c.text;
        }
    }
}

TEST_F (BaseLookTest, AlertWindowKeepsTheClassicSize)
{
    if (! testing_support::hasDisplay())
        GTEST_SKIP() << "alert windows are desktop windows";

    // The same alert as the framework's V2 look builds it; V4 would make it 50 pixels larger.
    const juce::String message ("Presets folder not found!");
    // Width and height are compared with LookAndFeel_V2 building the same alert, with the same
    // title, message, button and icon.
    std::unique_ptr<juce::AlertWindow> ours (baseLook->createAlertWindow (
        "Title", message, "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));

    juce::LookAndFeel_V2 classic;
    std::unique_ptr<juce::AlertWindow> reference (classic.createAlertWindow (
        "Title", message, "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));

    EXPECT_EQ (ours->getWidth(), reference->getWidth());
    EXPECT_EQ (ours->getHeight(), reference->getHeight());
}

TEST_F (BaseLookTest, AlertAndPopupFonts)
{
    // Exact values the look returns. The flags value is checked as a whole number.
    EXPECT_EQ (baseLook->getAlertWindowButtonHeight(), 28);
    EXPECT_EQ (baseLook->getAlertBoxWindowFlags(), 257);

    struct Case
    {
        juce::Font font;
        const char* keyword;
        float points;
    };

    // All three fonts use keyword typeface names and must be bold at the given point heights.
    const Case cases[] = {
        { baseLook->getAlertWindowTitleFont(), "Medium", 16.24f },
        { baseLook->getAlertWindowMessageFont(), "SemiBold", 16.8f },
        { baseLook->getAlertWindowFont(), "SemiBold", 12.6f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefaceName(), c.keyword);
        EXPECT_TRUE (c.font.isBold()) << c.keyword;
        EXPECT_NEAR (c.font.getHeightInPoints(), c.points, 1.0e-3f) << c.keyword;
    }

    juce::Slider slider;
    slider.setSize (40, 50);
    // For a 40 by 50 slider the popup uses the "Bold" keyword at height 14.
    const auto popupFont = baseLook->getSliderPopupFont (slider);
    EXPECT_EQ (popupFont.getTypefaceName(), "Bold");
    EXPECT_FLOAT_EQ (popupFont.getHeight(), 14.0f);
}

TEST_F (BaseLookTest, AlertTextIsOpaqueWhateverTheTextColourAlpha)
{
    if (! testing_support::hasDisplay())
        GTEST_SKIP() << "alert windows are desktop windows";

    // Opaque black background with white text at alpha 0x40 on the look itself, so the alert takes
    // these colours from it.
    baseLook->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff000000));
    baseLook->setColour (juce::AlertWindow::textColourId, juce::Colour (0x40ffffff));

    std::unique_ptr<juce::AlertWindow> alert (baseLook->createAlertWindow (
        "Presets folder not found!", "Message", "OK", {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
    // Removing the children keeps the button text from adding bright pixels.
    alert->removeAllChildren(); // the snapshot shows the box and its text only

    const auto image = alert->createComponentSnapshot (alert->getLocalBounds());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    // On black, text at a quarter alpha would stay below 0x41; opaque white text reaches 0xff.
    int brightest = 0;

    // Only green is scanned. On black, a quarter-alpha white could give at most about 0x40 in any
    // channel, so a maximum of at least 0xf0 shows the text was drawn opaque.
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            brightest = juce::jmax (brightest, (int) pixels.getPixelColour (x, y).getGreen());

    EXPECT_GE (brightest, 0xf0);
}

TEST_F (BaseLookTest, PopupMenuItemsTakeHighlightAndSeparatorFromTheDefaultLook)
{
    // The default look (the fixture's) and a menu's own look disagree on every colour.
    baseLook->setColour (juce::PopupMenu::textColourId, juce::Colour (0xffffffff));
    // The fixture's look uses white text and a green highlight. The menu look below uses red text
    // and a blue highlight, so each pixel shows which look it came from.
    baseLook->setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff00ff00));

    BaseLook menuLook;
    menuLook.setColour (juce::PopupMenu::textColourId, juce::Colour (0xffff0000));
    menuLook.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff0000ff));

    const juce::Rectangle<int> area (0, 0, 100, 24);

    const auto draw = [&] (bool separator, bool highlighted) {
        // An RGB image cleared to opaque black, so undrawn pixels read 0xff000000.
        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        // Arguments in order: separator, active, highlighted, not ticked, no submenu, text "MMMM",
        // no shortcut text, no icon, no text colour.
        menuLook.drawPopupMenuItem (g, area, separator, true, highlighted, false, false, "MMMM", {}, nullptr, nullptr);
        return image;
    };

    // Separator: the default look's text colour at alpha 0.3, on the row below the middle.
    const auto separator = draw (true, false).getPixelAt (50, 12);
    // White at alpha 0.3 on black gives 0.3 * 255 = 76.5, so 76 within 2 on red and green.
    EXPECT_NEAR (separator.getRed(), 76, 2);
    EXPECT_NEAR (separator.getGreen(), 76, 2);

    // Highlight: the default look's background fills the item but its 1-pixel rim.
    const auto highlighted = draw (false, true);
    // Pixel (1, 1) lies inside the rim and takes the default look's green. Pixel (0, 0) on the rim
    // stays black.
    EXPECT_EQ (highlighted.getPixelAt (1, 1).getARGB(), 0xff00ff00u);
    EXPECT_EQ (highlighted.getPixelAt (0, 0).getARGB(), 0xff000000u);

    // Plain text: the menu look's own text colour.
    const auto plain = draw (false, false);
    int reddest = 0, greenest = 0;

    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
        {
            reddest = juce::jmax (reddest, (int) plain.getPixelAt (x, y).getRed());
            greenest = juce::jmax (greenest, (int) plain.getPixelAt (x, y).getGreen());
        }

    // Strong red with no green at all means the text used the menu look's red. The default look's
    // white would have raised green.
    EXPECT_GE (reddest, 0xc0);
    EXPECT_EQ (greenest, 0);
}
