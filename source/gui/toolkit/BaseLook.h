#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::gui
{
// The look every widget look of the editor derives from. Text asks for a weight by giving a
// keyword as the font's typeface name ("Thin", "Light", "Regular", "Medium", "SemiBold",
// "Bold", "Black", "Numb"); this look maps the keyword to one of the embedded faces. Installed
// as the framework's default look (installAsDefaultLook), the mapping reaches every text the
// framework renders, and its popup menus, alerts and bubbles become the editor's.
//
// Looks are shared by every widget of their kind (juce::SharedResourcePointer), so a look
// keeps nothing between paint calls. Message thread only.
class BaseLook : public juce::LookAndFeel_V4
{
public:
    BaseLook() = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    juce::Font getSliderPopupFont (juce::Slider& slider) override;

    void drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                   juce::Image& cachedImage) override;
};

// Makes look the framework's default look and empties the typeface cache, which would
// otherwise keep serving the fallback face for any keyword looked up before. Call it before
// the editor measures any text. Also raises the cache above the number of keyword and style
// pairs in use, so that faces are not rebuilt from the font data over and over.
void installAsDefaultLook (BaseLook& look);
}
