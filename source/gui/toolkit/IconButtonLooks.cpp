/*
 * Paints the single-icon buttons. Each paint clips to the button and returns when that clip is
 * empty. It fills the body in the ButtonColours body colour and ignores the backgroundColour
 * argument. It then fills one icon path, fitted to the button or to an inset area, in either the
 * text or the lit text colour. Which of those two colours is used depends on the kind: hover for
 * the arrows, toggle state for lock and power, and pressed state for random and menu. Lock, random
 * and power add a one-pixel hover frame, and the menu button adds a translucent white veil.
 */
#include "gui/toolkit/IconButtonLooks.h"

#include "gui/toolkit/LookDrawing.h"

namespace mbfx::gui
{
using drawing::ButtonColours;

namespace
{
    constexpr juce::uint32 kLockHoverFrame = 0xffcccccc;
    constexpr juce::uint32 kHoverFrame = 0xffaaaaaa;
    constexpr juce::uint32 kMenuHoverVeil = 0x30ffffff;

    // The button less one pixel on every side.
    juce::Rectangle<float> insetByOne (const juce::Component& c)
    {
        // With a width of 10 the result is 8 wide, and a button narrower than two pixels gives
        // zero size rather than a negative one.
        return { 1.0f, 1.0f, (float) juce::jmax (c.getWidth() - 2, 0), (float) juce::jmax (c.getHeight() - 2, 0) };
    }

    // The button less a margin of 8 % of its height, at least one pixel.
    juce::Rectangle<float> innerArea (const juce::Component& c)
    {
        const auto w = (float) c.getWidth();
        const auto h = (float) c.getHeight();
        // For a 100 by 50 button, m = 4 and the area is 92 by 42. For a height of 10, 0.8 is
        // raised to 1.
        const auto m = juce::jmax (0.08f * h, 1.0f);
        return { m, m, juce::jmax (w - 2.0f * m, 0.0f), juce::jmax (h - 2.0f * m, 0.0f) };
    }

    void drawHoverFrame (juce::Graphics& g, const juce::Component& c, juce::uint32 colour)
    {
        g.setColour (juce::Colour (colour));
        // drawRect draws inside the rectangle, so the frame takes the outer pixel ring of the
        // button.
        g.drawRect (c.getLocalBounds(), 1);
    }

    // Only buttonDown counts; a button that is merely hovered reads as not pressed.
    bool isPressed (const juce::Button& button) { return button.getState() == juce::Button::buttonDown; }
}

//==============================================================================
void CollapseArrowLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                              bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    drawing::fillWidget (g, button, ButtonColours (button).body);
}

void CollapseArrowLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    g.setColour (highlighted ? palette.textOn : palette.text);
    // A toggled (collapsed) unit shows the right-pointing triangle, an open one the down triangle.
    drawing::fillFitted (g, button.getToggleState() ? icons->triangleRight : icons->triangleDown,
                         insetByOne (button));
}

//==============================================================================
void ArrowButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                            bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    drawing::fillWidget (g, button, ButtonColours (button).body);
}

void ArrowButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    g.setColour (highlighted ? palette.textOn : palette.text);
    drawing::fillFitted (g, icons->upDownArrow, insetByOne (button));
}

//==============================================================================
void LockButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool highlighted, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    const auto locked = button.getToggleState();

    drawing::fillWidget (g, button, palette.body);
    g.setColour (locked ? palette.textOn : palette.text);
    // Unlike the other looks, the padlock is fitted to the whole button with no inset.
    drawing::fillFitted (g, locked ? icons->padlockClosed : icons->padlockOpen, button.getLocalBounds().toFloat());

    // The frame is drawn after the icon so that it sits on top of it.
    if (highlighted)
        drawHoverFrame (g, button, kLockHoverFrame);
}

//==============================================================================
void RandomClearButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool highlighted, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    const auto inner = innerArea (button);

    drawing::fillWidget (g, button, palette.body);
    g.setColour (isPressed (button) ? palette.textOn : palette.text);
    // The inner area shrinks by 1 % of its height and is then rounded to whole pixels. For a 100
    // by 50 button, 92 by 42 loses 0.42 per side and rounds back to 92 by 42 at 4, 4.
    drawing::fillFitted (g, button.getButtonText() == "R" ? icons->die : icons->eraser,
                         inner.reduced (0.01f * inner.getHeight()).toNearestInt().toFloat());

    if (highlighted)
        drawHoverFrame (g, button, kHoverFrame);
}

//==============================================================================
void MenuButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool highlighted, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    drawing::fillWidget (g, button, ButtonColours (button).body);

    // The veil is a second fill over the body, so the hover state only lightens the button.
    if (highlighted)
        drawing::fillWidget (g, button, juce::Colour (kMenuHoverVeil));
}

void MenuButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    const auto inner = innerArea (button);

    g.setColour (isPressed (button) ? palette.textOn : palette.text);
    // The menu icon gets a wider inset of 3.5 % of the inner height: for a 50-pixel-high button
    // that is 42 x 0.035 = 1.47 per side, left unrounded.
    drawing::fillFitted (g, icons->menuBars, inner.reduced (0.035f * inner.getHeight()));
}

//==============================================================================
void PowerButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    const auto inner = innerArea (button);

    drawing::fillWidget (g, button, palette.body);
    g.setColour (button.getToggleState() ? palette.textOn : palette.text);
    // The power icon is lit while the button is toggled, independent of hover, which only adds the
    // frame.
    drawing::fillFitted (g, icons->power, inner.reduced (0.01f * inner.getHeight()));

    if (highlighted)
        drawHoverFrame (g, button, kHoverFrame);
}
}
