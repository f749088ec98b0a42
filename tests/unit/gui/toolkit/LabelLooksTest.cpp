#include "GuiTestSupport.h"
#include "LookPainting.h"

#include "gui/toolkit/LabelLooks.h"

#include <functional>

using namespace mbfx::gui;
using namespace testing_support;

namespace
{
    const juce::Colour kLabelBackground (0xff262624);
    const juce::Colour kLabelText (0xffff0000);

    struct LabelStyle
    {
        juce::Colour background = kLabelBackground;
        juce::Colour text = kLabelText;
        juce::Justification justification = juce::Justification::centred;
        bool enabled = true;
    };

    class LabelLooksTest : public GuiTest
    {
    protected:
        // The label painted by its look alone, with a transparent margin around it. A disabled
        // label is disabled through its parent, as a label on a disabled panel is.
        static juce::Image paintLabel (juce::LookAndFeel& look, const juce::String& text, int w, int h,
                                       const LabelStyle& style = {}, int margin = 0)
        {
            juce::Component parent;
            juce::Label label;
            parent.addAndMakeVisible (label);
            parent.setEnabled (style.enabled);
            label.setLookAndFeel (&look);
            label.setText (text, juce::dontSendNotification);
            label.setSize (w, h);
            label.setColour (juce::Label::backgroundColourId, style.background);
            label.setColour (juce::Label::textColourId, style.text);
            label.setJustificationType (style.justification);

            auto image = paintWithMargin (w, h, margin, [&] (juce::Graphics& g) { look.drawLabel (g, label); });
            label.setLookAndFeel (nullptr);
            return image;
        }

        // What the text looks are defined to draw: the background, then the text on one line in
        // the font, colour, rectangle, justification and minimum scale given.
        static juce::Image paintExpected (const juce::String& text, int w, int h, juce::Font font, juce::Colour colour,
                                          juce::Rectangle<int> area, juce::Justification justification,
                                          float minimumScale)
        {
            return paint (w, h, [&] (juce::Graphics& g) {
                g.fillAll (kLabelBackground);
                g.setColour (colour);
                g.setFont (font);
                g.drawFittedText (text, area, justification, 1, minimumScale);
            });
        }

        static int highestAlpha (const juce::Image& image)
        {
            int alpha = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());
            return alpha;
        }

        static int countTextPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour text)
        {
            return area.getWidth() * area.getHeight() - countPixelsUnlike (image, area, text, 8);
        }

        juce::SharedResourcePointer<LogoLabelLook> logoLook;
        juce::SharedResourcePointer<CrossoverLabelLook> crossoverLook;
        juce::SharedResourcePointer<SectionLabelLook> sectionLook;
        juce::SharedResourcePointer<SliderLabelLook> sliderLook;
        juce::SharedResourcePointer<TooltipLabelLook> tooltipLook;
        juce::SharedResourcePointer<InfoIconLook> infoLook;
        juce::SharedResourcePointer<EqLabelLook> eqLook;
    };

    juce::Font plainFont (const char* keyword, float height) { return juce::Font (keyword, height, juce::Font::bold); }

    juce::Font pointFont (const char* keyword, float points)
    {
        return juce::Font (keyword, 1.0f, juce::Font::bold).withPointHeight (points);
    }
}

TEST_F (LabelLooksTest, TextLooksDrawOneLineInTheirFontAndRectangle)
{
    const auto left = juce::Justification::centredLeft;
    const auto right = juce::Justification::centredRight;
    const juce::String longTip = "Save  :  overwrites current active preset, and a great deal more besides that";

    const struct
    {
        const char* name;
        juce::LookAndFeel& look;
        juce::String text;
        int w, h;
        juce::Justification justification;
        juce::Font font;
        juce::Rectangle<int> area;
        juce::Justification drawnJustification;
        float minimumScale;
    } cases[] = {
        { "logo", *logoLook, "VU-ZODOVA2 deza", 138, 18, left, plainFont ("Bold", 0.97f * 18.0f), { 0, 0, 138, 18 }, left, 0.5f },
        { "crossover", *crossoverLook, "1234 Hz", 60, 12, right, plainFont ("Bold", 12.0f), { 0, 0, 60, 12 }, right, 0.5f },
        { "section", *sectionLook, "Low Band", 90, 16, left, plainFont ("Bold", 1.01f * 16.0f), { 0, 0, 90, 16 }, left, 0.5f },
        { "section squeezed", *sectionLook, longTip, 90, 16, left, plainFont ("Bold", 1.01f * 16.0f), { 0, 0, 90, 16 }, left, 0.5f },
        // The slider caption centres whatever the label asks.
        { "slider", *sliderLook, "Mix", 40, 12, left, plainFont ("SemiBold", 1.05f * 12.0f), { 0, 0, 40, 12 }, juce::Justification::centred, 0.5f },
        // Point height round(0.88 x 14) = 12, inside a one-pixel border.
        { "tooltip", *tooltipLook, "Save  :  overwrites current active preset", 805, 14, left, pointFont ("Medium", 12.0f), { 1, 1, 803, 12 }, left, 0.1f },
        { "tooltip squeezed", *tooltipLook, longTip, 120, 14, left, pointFont ("Medium", 12.0f), { 1, 1, 118, 12 }, left, 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LabelStyle style;
        style.justification = c.justification;

        const auto drawn = paintLabel (c.look, c.text, c.w, c.h, style);
        const auto expected = paintExpected (c.text, c.w, c.h, c.font, kLabelText, c.area, c.drawnJustification,
                                             c.minimumScale);
        EXPECT_EQ (countDifferences (drawn, expected), 0);
        EXPECT_GT (countTextPixels (drawn, drawn.getBounds(), kLabelText), 0);
    }

    // The minimum scale matters: a tenth squeezes the long tip where half would cut it short.
    EXPECT_GT (countDifferences (paintLabel (*tooltipLook, longTip, 120, 14, { kLabelBackground, kLabelText, left }),
                                 paintExpected (longTip, 120, 14, pointFont ("Medium", 12.0f), kLabelText,
                                                { 1, 1, 118, 12 }, left, 0.5f)),
               0);
}

TEST_F (LabelLooksTest, TrailingBlanksAreNotDrawnButTheTextKeepsThem)
{
    // Centred: a drawn trailing blank would move the caption to the left.
    EXPECT_EQ (countDifferences (paintLabel (*sliderLook, "Attack ", 60, 12), paintLabel (*sliderLook, "Attack", 60, 12)), 0);
    EXPECT_EQ (countDifferences (paintLabel (*sectionLook, "Mod ", 60, 16), paintLabel (*sectionLook, "Mod", 60, 16)), 0);

    juce::Label label;
    label.setLookAndFeel (&sliderLook.get());
    label.setText ("Attack ", juce::dontSendNotification);
    label.setSize (60, 12);
    paint (60, 12, [&] (juce::Graphics& g) { sliderLook->drawLabel (g, label); });
    EXPECT_EQ (label.getText(), "Attack ");
    label.setLookAndFeel (nullptr);
}

TEST_F (LabelLooksTest, SliderCaptionAlphaFollowsTheEnabledStateOnly)
{
    // On a clear background the drawn alpha is the text's: the slider caption forces 0xff or
    // 0x59, the other text looks keep the colour's own.
    const juce::Colour translucent (0x80ffffff);
    const juce::Colour clear (0x00000000);

    const struct
    {
        const char* name;
        juce::LookAndFeel& look;
        bool enabled;
        int alpha;
    } cases[] = {
        { "slider enabled", *sliderLook, true, 0xff },
        { "slider disabled", *sliderLook, false, 0x59 },
        { "section enabled", *sectionLook, true, 0x80 },
        { "section disabled", *sectionLook, false, 0x80 },
        { "logo disabled", *logoLook, false, 0x80 },
        { "tooltip disabled", *tooltipLook, false, 0x80 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = paintLabel (c.look, "Width", 60, 20, { clear, translucent, juce::Justification::centred, c.enabled });
        EXPECT_NEAR (highestAlpha (image), c.alpha, 1);
    }

    // Enabled, the caption is opaque whatever the alpha of its colour.
    const auto opaque = paintLabel (*sliderLook, "Width", 60, 20, { clear, juce::Colour (0x20ffffff) });
    EXPECT_EQ (highestAlpha (opaque), 0xff);
}

TEST_F (LabelLooksTest, EqualiserLabelsShowTheirIcons)
{
    // A 60 x 30 label. The fork fits into the label inset by 5.1 (0.17 h): 20 x 9 units scaled by
    // 2.2 to 44 x 19.8, centred at x 8 .. 52; its stem runs at y 15, its branches at 5.1 and
    // 24.9. The peak fits into the whole label: its bounds, control points included, are 120 x 63
    // units, scaled by 30 / 63; the baseline lies at y 15, the bumps reach y 7.5 and 22.5 at the
    // middle, the baseline's ends run from x 1.4 to 13.3 and from 46.7 to 58.6. Strokes are 2 wide.
    constexpr int w = 60, h = 30;

    const struct
    {
        const char* text;
        std::vector<juce::Point<int>> stroked, clear;
    } cases[] = {
        { "low", { { 45, 14 }, { 45, 15 }, { 15, 5 }, { 15, 24 } }, { { 15, 14 }, { 45, 5 }, { 45, 24 }, { 40, 8 } } },
        { "high", { { 15, 14 }, { 15, 15 }, { 45, 5 }, { 45, 24 } }, { { 45, 14 }, { 15, 5 }, { 15, 24 }, { 40, 8 } } },
        { "mid", { { 6, 14 }, { 53, 14 }, { 30, 7 }, { 30, 22 } }, { { 30, 14 }, { 6, 5 }, { 6, 24 }, { 53, 24 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto image = paintLabel (*eqLook, c.text, w, h);

        for (const auto p : c.stroked)
            EXPECT_TRUE (nearColour (image.getPixelAt (p.x, p.y), kLabelText, 24)) << p.toString() << " "
                                                                                   << image.getPixelAt (p.x, p.y).toDisplayString (true);
        for (const auto p : c.clear)
            EXPECT_EQ (image.getPixelAt (p.x, p.y), kLabelBackground) << p.toString();
    }

    // "high" is "low" turned half a turn.
    const auto low = paintLabel (*eqLook, "low", w, h);
    const auto high = paintLabel (*eqLook, "high", w, h);
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (! nearColour (low.getPixelAt (x, y), high.getPixelAt (w - 1 - x, h - 1 - y), 40))
                ++mismatches;
    EXPECT_LE (mismatches, 4);

    // The text is never written, and any other text shows only the background.
    for (const auto* other : { "", "Low", "band", "lowmid" })
        EXPECT_EQ (countPixelsUnlike (paintLabel (*eqLook, other, w, h), { 0, 0, w, h }, kLabelBackground), 0) << other;
}

TEST_F (LabelLooksTest, InformationIconIsALightDiscWithAnItalicICutOut)
{
    // 92 x 92: the icon (924 x 922.7 units) at about a tenth. Its dot sits near (49, 22), its stem
    // crosses (44, 55); the disc's rim runs 46 from its centre.
    const LabelStyle style { kLabelBackground, juce::Colour (0xff00ff00) };
    const auto image = paintLabel (*infoLook, "ignored text", 92, 92, style);
    const juce::Colour icon (0xffcccccc);

    for (const auto p : { juce::Point<int> (20, 46), juce::Point<int> (70, 46), juce::Point<int> (46, 85), juce::Point<int> (46, 6) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), icon) << p.toString();

    for (const auto p : { juce::Point<int> (49, 21), juce::Point<int> (43, 55), juce::Point<int> (1, 1), juce::Point<int> (90, 90) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), kLabelBackground) << p.toString();

    EXPECT_EQ (countTextPixels (image, image.getBounds(), juce::Colour (0xff00ff00)), 0) << "the text is never drawn";

    // At the editor's icon size the sign is still drawn in its colour.
    const auto small = paintLabel (*infoLook, {}, 14, 14, style);
    EXPECT_GT (countTextPixels (small, small.getBounds(), icon), 20);
}

TEST_F (LabelLooksTest, TooSmallOrEmptyLabelsDrawNothingOutside)
{
    // A fork target with no width would be the identity fit, drawing the fork at its own size
    // (x 40 .. 60, y 10.5 .. 19.5) inside this 100 x 400 label: it draws nothing instead.
    EXPECT_EQ (countPixelsUnlike (paintLabel (*eqLook, "low", 100, 400), { 0, 0, 100, 400 }, kLabelBackground), 0);
    EXPECT_EQ (countPixelsUnlike (paintLabel (*eqLook, "high", 100, 400), { 0, 0, 100, 400 }, kLabelBackground), 0);

    // A tooltip at most 2 pixels wide or high has no text rectangle; an empty tip draws only
    // the background.
    for (const auto& [w, h] : { std::pair { 2, 14 }, std::pair { 200, 2 }, std::pair { 200, 14 } })
    {
        const auto text = w == 200 && h == 14 ? juce::String() : juce::String ("Save  :  overwrites");
        EXPECT_EQ (countPixelsUnlike (paintLabel (*tooltipLook, text, w, h), { 0, 0, w, h }, kLabelBackground), 0)
            << w << " x " << h;
    }

    constexpr int margin = 6;
    const std::pair<int, int> sizes[] = { { 0, 0 }, { 0, 20 }, { 20, 0 }, { 1, 1 }, { 2, 3 }, { 3, 40 }, { 40, 1 } };
    const std::pair<const char*, juce::LookAndFeel*> looks[] = {
        { "logo", &logoLook.get() },
        { "crossover", &crossoverLook.get() },
        { "section", &sectionLook.get() },
        { "slider", &sliderLook.get() },
        { "tooltip", &tooltipLook.get() },
        { "info", &infoLook.get() },
        { "eq", &eqLook.get() },
    };

    for (const auto& [name, look] : looks)
        for (const auto* text : { "low", "mid", "high", "Master" })
            for (const auto& [w, h] : sizes)
            {
                SCOPED_TRACE (juce::String (name) + " \"" + text + "\" " + juce::String (w) + " x " + juce::String (h));
                const auto image = paintLabel (*look, text, w, h, {}, margin);
                EXPECT_EQ (countPixelsOutside (image, w, h, margin), 0);
                if (w == 0 || h == 0)
                {
                    EXPECT_EQ (highestAlpha (image), 0);
                }
            }
}

TEST_F (LabelLooksTest, TooltipFontIsTheLabelsOwn)
{
    juce::Label label;
    label.setFont (juce::Font ("Regular", 17.0f, juce::Font::plain));
    EXPECT_EQ (tooltipLook->getLabelFont (label), label.getFont());
}
