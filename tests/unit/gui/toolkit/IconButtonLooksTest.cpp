/*
 * Draws each icon button look into an image through a plain juce::TextButton and checks chosen
 * pixels, counts of pixels near a colour, or the number of pixels that differ between two
 * drawings. paintButton builds a new button for every call, sets its toggle and mouse state, draws
 * it with the shared look and then resets the look, so an image depends only on look, caption,
 * size and state. The looks are held through juce::SharedResourcePointer, so each fixture refers
 * to the one shared instance of every look type. The colour set kColours is the reference for
 * every colour expectation in the file.
 */
#include "GuiTestSupport.h"
#include "LookPainting.h"

#include "gui/toolkit/IconButtonLooks.h"

using namespace mbfx::gui;
using namespace testing_support;

// The fixtures keep short names that other look tests of the room also use.
namespace iconButtonLooksTest
{

    namespace
    {
        // One colour set styles every button here; the tests read it back as body, text and
        // textOn, so changing a colour here changes what each expectation looks for.
        const ButtonColours kColours { juce::Colour (0xff373736), juce::Colour (0xff3cb37a), juce::Colour (0xff0000ff),
                                       juce::Colour (0xffff0000) };

        // Requested mouse and toggle state for one drawing; down takes precedence over
        // highlighted, and either flag makes the draw call treat the button as hovered.
        struct ButtonState
        {
            bool toggled = false;
            bool highlighted = false;
            bool down = false;
        };

        class IconButtonLooksTest : public GuiTest
        {
        protected:
            // Returns a w x h image of one button drawn by look, with caption as its text; the
            // button is local, so no state carries over from one call to the next.
            static juce::Image paintButton (juce::LookAndFeel& look, const juce::String& caption, int w, int h,
                                            ButtonState state = {})
            {
                juce::TextButton button;
                styleButton (button, look, caption, w, h, kColours);
                button.setToggleState (state.toggled, juce::dontSendNotification);

                // With both flags set the button is put in buttonDown, which matches the
                // isButtonDown argument given to drawButton below; with neither set it keeps its
                // default state.
                if (state.down)
                    button.setState (juce::Button::buttonDown);
                else if (state.highlighted)
                    button.setState (juce::Button::buttonOver);

                auto image = paint (w, h, [&] (juce::Graphics& g) {
                    // The highlight argument is also true while down, so a pressed button is drawn
                    // as hovered as well.
                    drawButton (g, look, button, state.highlighted || state.down, state.down);
                });
                // Clears the button's look before the button is destroyed at the end of the
                // function, so the button is no longer tied to the shared look.
                button.setLookAndFeel (nullptr);
                return image;
            }

            // Takes the area's pixel count minus the pixels countPixelsUnlike reports at tolerance
            // 24; for example, a 12 x 12 area with 140 unlike pixels gives 4.
            static int countPixelsLike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
            {
                return area.getWidth() * area.getHeight() - countPixelsUnlike (image, area, colour, 24);
            }

            // One reference per look type; each is shared with every other holder of the same type
            // while it is held.
            juce::SharedResourcePointer<LockButtonLook> lockLook;
            juce::SharedResourcePointer<RandomClearButtonLook> randomClearLook;
            juce::SharedResourcePointer<PowerButtonLook> powerLook;
            juce::SharedResourcePointer<MenuButtonLook> menuLook;
            juce::SharedResourcePointer<CollapseArrowLook> collapseLook;
            juce::SharedResourcePointer<ArrowButtonLook> arrowLook;
        };
    }

    TEST_F (IconButtonLooksTest, LockShowsTheClosedPadlockExactlyWhileToggled)
    {
        // 70 x 85 fits the closed padlock at a tenth of its units. At (14, 34) its left shackle leg
        // runs into the body; the open padlock, fitted the same way, leaves a gap there.
        constexpr int w = 70, h = 85;
        // (10, 60) lies inside the padlock body in both drawings; the frame probe (0, h / 2) is
        // the middle of the left edge.
        const juce::Point<int> leftLeg (14, 34), body (10, 60);
        const auto frame = juce::Colour (0xffcccccc);

        // Toggled rows expect textOn at both probes. Untoggled rows expect the body colour at the
        // leg, because the open shackle leaves a gap there, and the text colour on the body. The
        // frame appears only while highlighted or down.
        const struct
        {
            ButtonState state;
            juce::Colour leg, body;
            bool frameShown;
        } cases[] = {
            { { true, false }, kColours.textOn, kColours.textOn, false },
            { { true, true }, kColours.textOn, kColours.textOn, true },
            { { false, false }, kColours.body, kColours.text, false },
            { { false, true }, kColours.body, kColours.text, true },
            { { true, false, true }, kColours.textOn, kColours.textOn, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("toggled " + juce::String ((int) c.state.toggled) + " highlighted "
                          + juce::String ((int) c.state.highlighted));
            const auto image = paintButton (*lockLook, "", w, h, c.state);
            EXPECT_EQ (image.getPixelAt (leftLeg.x, leftLeg.y), c.leg);
            EXPECT_EQ (image.getPixelAt (body.x, body.y), c.body);
            // The frame check compares a boolean, so the pixel must be exactly the frame colour
            // when a frame is expected and any other colour when it is not.
            EXPECT_EQ (image.getPixelAt (0, h / 2) == frame, c.frameShown);
        }

        // Inside the frame the pointer changes nothing.
        const juce::Rectangle<int> inside (1, 1, w - 2, h - 2);

        // For each toggle state the hovered and unhovered drawings must agree everywhere except
        // the outer one-pixel border, where the frame is drawn.
        for (const auto toggled : { false, true })
            EXPECT_EQ (countDifferences (paintButton (*lockLook, "", w, h, { toggled, false }),
                                         paintButton (*lockLook, "", w, h, { toggled, true }), inside),
                       0);
    }

    TEST_F (IconButtonLooksTest, RandomizeIsRecognisedByItsCaptionAlone)
    {
        // Only the exact caption "R" gives the die; every other caption tried, whether empty,
        // lower case, longer or unrelated, must match the "C" drawing pixel for pixel.
        const auto die = paintButton (*randomClearLook, "R", 24, 24);
        const auto eraser = paintButton (*randomClearLook, "C", 24, 24);
        EXPECT_GT (countDifferences (die, eraser), 0);

        for (const auto* caption : { "", "r", "Random", "X" })
            EXPECT_EQ (countDifferences (paintButton (*randomClearLook, caption, 24, 24), eraser), 0) << caption;
    }

    TEST_F (IconButtonLooksTest, IconColoursFollowEachLooksRule)
    {
        // The middle 12 x 12 square of a 24 x 24 button, where the icon is drawn.
        const juce::Rectangle<int> icon (6, 6, 12, 12);

        // Each row states whether the icon is drawn in textOn; the second expectation asks for the
        // text colour exactly when textOn is absent, so an icon that mixes both colours fails. The
        // power rows show that pressing alone does not light it, and the arrow rows show that
        // toggling alone does not.
        const struct
        {
            const char* name;
            juce::LookAndFeel& look;
            ButtonState state;
            bool textOn;
        } cases[] = {
            // Randomize, initialize and menu buttons light up while pressed.
            { "randomize", *randomClearLook, {}, false },
            { "randomize", *randomClearLook, { true, false, false }, false },
            { "randomize", *randomClearLook, { false, true, true }, true },
            { "menu", *menuLook, { true, false, false }, false },
            { "menu", *menuLook, { false, true, true }, true },
            // The power button while toggled.
            { "power", *powerLook, {}, false },
            { "power", *powerLook, { true, false, false }, true },
            { "power", *powerLook, { false, true, true }, false },
            // The arrows while the pointer is over them, not when toggled.
            { "collapse", *collapseLook, { true, false, false }, false },
            { "collapse", *collapseLook, { false, true, false }, true },
            { "up/down", *arrowLook, { true, false, false }, false },
            { "up/down", *arrowLook, { false, true, false }, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " toggled " + juce::String ((int) c.state.toggled) + " highlighted "
                          + juce::String ((int) c.state.highlighted) + " down " + juce::String ((int) c.state.down));
            const auto image = paintButton (c.look, "", 24, 24, c.state);
            // countPixelsLike with tolerance 24, so anti-aliased edges of another colour do not
            // count as textOn.
            EXPECT_EQ (countPixelsLike (image, icon, kColours.textOn) > 0, c.textOn);
            EXPECT_EQ (countPixelsLike (image, icon, kColours.text) > 0, ! c.textOn);
        }
    }

    // Pixel (0, 12) is on the left edge, halfway down a 24 x 24 button. Without hover every look
    // leaves it in the body colour; with hover it must be within 1 of the row's edge colour.
    TEST_F (IconButtonLooksTest, HoverMarks)
    {
        // The menu look's hover tint: white at alpha 0x30 laid over the body colour. The collapse
        // row expects the body colour unchanged, so that look puts no mark on this edge.
        const auto veil = kColours.body.overlaidWith (juce::Colour (0x30ffffff));

        const struct
        {
            const char* name;
            juce::LookAndFeel& look;
            juce::Colour edge;
        } cases[] = {
            { "randomize", *randomClearLook, juce::Colour (0xffaaaaaa) },
            { "power", *powerLook, juce::Colour (0xffaaaaaa) },
            { "menu", *menuLook, veil },
            { "collapse", *collapseLook, kColours.body },
        };

        for (const auto& c : cases)
        {
            EXPECT_EQ (paintButton (c.look, "", 24, 24).getPixelAt (0, 12), kColours.body) << c.name;
            EXPECT_TRUE (nearColour (paintButton (c.look, "", 24, 24, { false, true }).getPixelAt (0, 12), c.edge, 1)) << c.name;
        }
    }

    TEST_F (IconButtonLooksTest, CollapseArrowPointsRightWhileToggled)
    {
        // Fitted into a square, the right-pointing triangle is taller than wide, the other wider.
        const auto extentOf = [] (const juce::Image& image) {
            // Bounding box of every pixel within 24 of the text colour; the box starts empty and
            // takes the first matching pixel as its seed.
            juce::Rectangle<int> extent;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (nearColour (image.getPixelAt (x, y), kColours.text, 24))
                        extent = extent.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : extent.getUnion ({ x, y, 1, 1 });

            return extent;
        };

        const auto right = extentOf (paintButton (*collapseLook, "", 40, 40, { true, false }));
        const auto down = extentOf (paintButton (*collapseLook, "", 40, 40, { false, false }));
        // The 3 / 2 ratio is integer arithmetic: a right-pointing triangle 12 pixels wide must be
        // more than 18 tall.
        EXPECT_GT (right.getHeight(), right.getWidth() * 3 / 2);
        EXPECT_GT (down.getWidth(), down.getHeight() * 3 / 2);
    }

} // namespace iconButtonLooksTest
