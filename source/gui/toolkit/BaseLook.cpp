/*
 * Implements the editor's base look: it maps font typeface-name keywords to embedded font data and
 * repaints bubbles, alert windows, popup menus, slider popups and call-out boxes.
 * getTypefaceForFont is the central method: the other methods ask for a weight by building a font
 * whose typeface name is a keyword, and any other name falls back to the semibold face.
 * installAsDefaultLook makes this look the framework's default and resets the typeface cache, so
 * faces looked up before installation are not reused. Alert windows are created by the V2 base
 * class but painted here, with the icon drawn at a fixed offset and the text moved right by a
 * fixed gap.
 */
#include "gui/toolkit/BaseLook.h"

#include <FontData.h>

namespace mbfx::gui
{
namespace
{
    // Keyword and style pairs in use come to about a dozen; the framework keeps ten.
    constexpr int kTypefaceCacheSize = 32;

    // Horizontal gap kept to the left of alert text when an icon is drawn; without an icon the
    // text uses the full area.
    constexpr int kAlertIconSpacePixels = 80;

    // The weight comes from the keyword alone; the bold flag only makes each keyword and bold pair
    // its own entry in the framework's typeface cache.
    juce::Font keywordFont (const char* keyword, float height)
    {
        return { keyword, height, juce::Font::bold };
    }

    // Each call builds a new typeface from the embedded bytes; the framework's typeface cache,
    // sized in installAsDefaultLook, keeps this from happening on every draw.
    juce::Typeface::Ptr typefaceFromData (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
}

juce::Typeface::Ptr BaseLook::getTypefaceForFont (const juce::Font& font)
{
    struct Face
    {
        const char* keyword;
        const char* data;
        int size;
    };

    // "Medium" and "SemiBold" share the same data, and "Numb" takes a bold face from a different
    // embedded family.
    const Face faces[] = {
        { "Thin", FontData::NunitoSansExtraLight_ttf, FontData::NunitoSansExtraLight_ttfSize },
        { "Light", FontData::NunitoSansLight_ttf, FontData::NunitoSansLight_ttfSize },
        { "Regular", FontData::NunitoSansRegular_ttf, FontData::NunitoSansRegular_ttfSize },
        { "Medium", FontData::NunitoSansSemiBold_ttf, FontData::NunitoSansSemiBold_ttfSize },
        { "SemiBold", FontData::NunitoSansSemiBold_ttf, FontData::NunitoSansSemiBold_ttfSize },
        { "Bold", FontData::NunitoSansBold_ttf, FontData::NunitoSansBold_ttfSize },
        { "Black", FontData::NunitoSansBlack_ttf, FontData::NunitoSansBlack_ttfSize },
        { "Numb", FontData::OpenSansBold_ttf, FontData::OpenSansBold_ttfSize },
    };

    const auto name = font.getTypefaceName();

    // Matching is exact and case-sensitive, and the font's style flags play no part, so a bold
    // font named "Light" still gets the light face.
    for (const auto& face : faces)
        if (name == face.keyword)
            return typefaceFromData (face.data, face.size);

    // Every unlisted name, including the framework's default sans-serif name, gets the semibold
    // face.
    return typefaceFromData (FontData::NunitoSansSemiBold_ttf, FontData::NunitoSansSemiBold_ttfSize);
}

void BaseLook::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                           const juce::Rectangle<float>& body)
{
    juce::Path bubble;
    // The body is inset half a pixel so the 1-pixel outline stays inside it. Corner size is
    // min(15, 20% of width, 20% of height): a 60 by 30 body gets min(15, 12, 6) = 6.
    bubble.addBubble (body.reduced (0.5f), body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, 2.0f,
                      juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    // A translucent fill followed by an opaque 1-pixel outline.
    g.setColour (juce::Colour (0x90303030));
    g.fillPath (bubble);
    g.setColour (juce::Colour (0xffdddddd));
    g.strokePath (bubble, juce::PathStrokeType (1.0f));
}

juce::AlertWindow* BaseLook::createAlertWindow (const juce::String& title, const juce::String& message,
                                                const juce::String& button1, const juce::String& button2,
                                                const juce::String& button3, juce::MessageBoxIconType iconType,
                                                int numButtons, juce::Component* associatedComponent)
{
    // The V2 creation: V4's enlarges the window by 50 pixels and moves the buttons.
    auto* alert = juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                           numButtons, associatedComponent);
    // Transparent button fills let the alert's buttons draw only what their look adds over the
    // window background.
    alert->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    alert->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    return alert;
}

void BaseLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                             juce::TextLayout& textLayout)
{
    const auto width = alert.getWidth();
    const auto height = alert.getHeight();
    const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
    // Integer division before the cast: a height of 101 gives 50.0.
    const auto halfHeight = (float) (height / 2);

    // A horizontal gradient that ends past the right edge: at width 400 it reaches the brightest
    // colour only at x = 480, so the window never shows the full brightening.
    g.setGradientFill (juce::ColourGradient (background, 0.0f, halfHeight, background.brighter (0.1f),
                                             (float) (int) (1.2f * (float) width), halfHeight, false));
    g.fillAll();

    g.setColour (background.brighter (0.5f));
    // 1-pixel border in a brighter shade of the background.
    g.drawRect (0, 0, width, height, 1);

    int iconSpace = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // The icon is at most 130 pixels. With extra components or more than two buttons it is
        // also limited to the text height plus 50, so height 200 with three buttons and text
        // height 40 gives min(130, 90) = 90.
        auto iconSize = juce::jmin (130, height + 20);

        if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
            iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);

        // The negative origin moves the icon up and left by a tenth of its size, partly outside
        // the window: size 130 starts at (-13, -13).
        const juce::Rectangle<int> iconRect (iconSize / -10, iconSize / -10, iconSize, iconSize);
        const auto r = iconRect.toFloat();

        juce::Path icon;
        juce::uint32 colour;
        juce::juce_wchar character;

        // Warnings get a rounded triangle; info and question icons get a circle, told apart by
        // colour and character.
        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            colour = 0x55ff5555;
            character = '!';
            icon.addTriangle (r.getCentreX(), r.getY(), r.getRight(), r.getBottom(), r.getX(), r.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            const bool info = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon;
            colour = info ? 0x605555ff : 0x40b69900;
            character = info ? 'i' : '?';
            icon.addEllipse (r);
        }

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font (juce::Font::getDefaultSansSerifFontName(), r.getHeight() * 0.9f,
                                          juce::Font::bold),
                              juce::String::charToString (character), r.getX(), r.getY(), r.getWidth(),
                              r.getHeight(), juce::Justification::centred, 1);
        // The character's outline is appended to the shape's path so both are filled in one call.
        glyphs.createPath (icon);

        // Even-odd filling makes the glyph a hole in the triangle or circle.
        icon.setUsingNonZeroWinding (false);
        g.setColour (juce::Colour (colour));
        g.fillPath (icon);

        iconSpace = kAlertIconSpacePixels;
    }

    // The layout's runs carry the colour they were laid out with, which the graphics colour
    // does not override: the opaque text colour is set on them.
    const auto textColour = alert.findColour (juce::AlertWindow::textColourId).withAlpha ((juce::uint8) 0xff);

    for (int line = 0; line < textLayout.getNumLines(); ++line)
        for (auto* run : textLayout.getLine (line).runs)
            run->colour = textColour;

    g.setColour (textColour);
    // The text area moves right by iconSpace and narrows by the same amount, so with no icon it is
    // unchanged.
    textLayout.draw (g, juce::Rectangle<int> (textArea.getX() + iconSpace, textArea.getY(),
                                              textArea.getWidth() - iconSpace, textArea.getHeight())
                            .toFloat());
}

int BaseLook::getAlertBoxWindowFlags()
{
    // Alerts appear on the taskbar and get a drop shadow.
    return juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow;
}

int BaseLook::getAlertWindowButtonHeight()
{
    // The alert fonts below scale from this height: title 0.58 × 28 = 16.24 points, message 16.8,
    // button text 12.6.
    return 28;
}

juce::Font BaseLook::getAlertWindowTitleFont()
{
    return keywordFont ("Medium", 10.0f).withPointHeight (0.58f * (float) getAlertWindowButtonHeight());
}

juce::Font BaseLook::getAlertWindowMessageFont()
{
    return keywordFont ("SemiBold", 10.0f).withPointHeight (0.6f * (float) getAlertWindowButtonHeight());
}

juce::Font BaseLook::getAlertWindowFont()
{
    return keywordFont ("SemiBold", 10.0f).withPointHeight (0.45f * (float) getAlertWindowButtonHeight());
}

void BaseLook::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // Fills with this look's colour; the size arguments are not needed because fillAll covers the
    // clip.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void BaseLook::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                  bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                  const juce::String& text, const juce::String& shortcutKeyText,
                                  const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Separator and highlight follow the default look, so that every menu of the editor shares
    // them; the plain text colour is this look's own.
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // The 1-pixel line sits at the vertical middle: for a 9-pixel row, 4 pixels are removed
        // and the line is drawn at y = 4.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (defaultLook.findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // Only active items get the highlight fill; inactive items are drawn at half alpha whether or
    // not they are highlighted.
    if (isHighlighted && isActive)
    {
        g.setColour (defaultLook.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (defaultLook.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // Text inset is min(5, width / 20), so narrow items lose less room.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    // Font height is 70% of the item height, truncated to a whole number and capped at the row
    // height: a 30-pixel item gives a 28-pixel row and a 21-pixel font.
    auto font = keywordFont ("SemiBold", (float) (int) ((float) area.getHeight() * 0.7f));

    if (font.getHeight() > (float) r.getHeight())
        font.setHeight ((float) r.getHeight());

    g.setFont (font);

    // A square column on the left is always reserved, even without an icon or tick, so every
    // item's text starts at the same x.
    const auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), r.getHeight())).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        // The tick is scaled into the icon column with a fifth of its width removed on each side.
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f),
                                                         true));
    }

    if (hasSubMenu)
    {
        // The arrow size comes from getPopupMenuFont's ascent rather than the item font, and the
        // arrow's width is taken from the right of the text area.
        const auto arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowHeight).getX();
        const auto y = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, y - arrowHeight * 0.5f);
        arrow.lineTo (x + arrowHeight * 0.6f, y);
        arrow.lineTo (x, y + arrowHeight * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    // A 3-pixel gap on the right before the text is fitted.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        // Shortcut text is 75% of the item font, slightly condensed, drawn right-aligned in the
        // row with its top 30% trimmed.
        g.drawText (shortcutKeyText, r.withTrimmedTop ((int) (0.3f * (float) r.getHeight())),
                    juce::Justification::centredRight, true);
    }
}

void BaseLook::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                          int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Separators are 50 pixels wide and a tenth of the standard item height tall, or 10 pixels
        // when no standard height is set.
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    if (standardMenuItemHeight > 0)
    {
        // With a standard height the font is capped at height / 1.2: a standard height of 24
        // limits the font to 20.
        if (font.getHeight() > (float) standardMenuItemHeight / 1.2f)
            font.setHeight ((float) standardMenuItemHeight / 1.2f);

        idealHeight = standardMenuItemHeight;
    }
    else
    {
        // Without a standard height the row is 1.3 times the font height.
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }

    // The width adds twice the item height to the text width: 80 pixels of text at height 20 gives
    // 120.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + idealHeight * 2;
}

juce::Font BaseLook::getSliderPopupFont (juce::Slider& slider)
{
    // Bold keyword face at 28% of the slider height, rounded: a 50-pixel slider gives 14.
    return keywordFont ("Bold", (float) juce::roundToInt ((float) slider.getHeight() * 0.28f));
}

void BaseLook::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                         juce::Image& cachedImage)
{
    // The shadow is rendered only while cachedImage is null; later paints reuse the image the
    // framework hands back.
    if (cachedImage.isNull())
    {
        cachedImage = { juce::Image::ARGB, box.getWidth(), box.getHeight(), true };
        juce::Graphics shadowGraphics (cachedImage);
        juce::DropShadow (juce::Colour (0xff000000), 8, { 0, 2 }).drawForPath (shadowGraphics, path);
    }

    // An opaque colour makes drawImageAt draw the shadow image at full opacity, since the image is
    // drawn with the current colour's alpha.
    g.setColour (juce::Colour (0xff000000));
    g.drawImageAt (cachedImage, 0, 0);

    g.setColour (box.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (path);
    g.setColour (box.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (path, juce::PathStrokeType (2.5f));
}

void installAsDefaultLook (BaseLook& look)
{
    // The framework stores only the pointer, so look must outlive its time as the default.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    juce::Typeface::setTypefaceCacheSize (kTypefaceCacheSize);
    // The size is set before clearing, so the emptied cache refills under the larger limit.
    juce::Typeface::clearTypefaceCache();
}
}
