/*
 * Turns results of the main menu into editor actions. Scale items are taken by their offset from
 * the first scale item, fixed items are sent to the save, folder, link, window and clipboard
 * helpers, and any other id is treated as a preset item. Initialise works at once, while a paste
 * goes through requestPastedTextLoad and so gets the faded, deferred load.
 */
#include "gui/panels/editor/PluginEditor.h"

// What the main menu's items do.
namespace mbfx::gui
{

namespace
{
    // In width mode, Reset window size gives 1150 * 1.5 = 1725 x 370.
    constexpr float kWidthModeFactor = 1.5f;
    // Scale item n sets the scale to 0.5 + 0.1 * n; for example, n = 5 gives 1.0 and a window of
    // 1150 x 370.
    constexpr float kFirstScale = 0.5f, kScaleStep = 0.1f;
}

void PluginEditor::menuItemChosen (int id)
{
    using Id = MainMenuItemId;

    // Scale ids are handled before the switch, so the default branch treats only the ids that are
    // left as preset items.
    if (id >= Id::firstScale && id <= Id::lastScale)
    {
        applyScale (id - Id::firstScale);
        return;
    }

    switch (id)
    {
        case Id::save: savePreset (false); break;
        case Id::saveAsNew: savePreset (true); break;
        case Id::initialise: initialiseAllParameters(); break;
        case Id::setPresetFolder: services.choosePresetFolder (popups); break;
        case Id::openPresetFolder: openPresetFolder(); break;
        case Id::visitSite: openLink (0); break;
        case Id::manualPage: openLink (1); break;
        case Id::bugReport: openLink (2); break;
        case Id::about: showAbout(); break;
        case Id::resetWindowSize: resetWindowSize(); break;
        case Id::copyToClipboard: desktop.setClipboardText (services.getStateAsXmlText()); break;
        case Id::pasteFromClipboard: requestPastedTextLoad (desktop.getClipboardText()); break;
        case Id::cornerResizer: toggleCornerResizer(); break;
        // Any unmatched id, such as a preset number 1 and up, is treated as a preset load, and
        // that is refused while another load is busy.
        default: requestPresetItemLoad (id); break;
    }
}

void PluginEditor::showMainMenu (juce::Button& menuButton)
{
    MainMenu::showMainMenu (getLocalBounds(), &menuButton, services.isCornerResizerOn(), this);
    // Resets the button so it is not left drawn as pressed once the menu is open.
    menuButton.setState (juce::Button::buttonNormal);
}

// Not faded and not deferred: every parameter takes its default at once.
void PluginEditor::initialiseAllParameters()
{
    services.resetAllParameters();
    // With the path cleared, the next Save finds no absolute current path and asks for a name.
    services.setPresetName ("init*");
    services.setCurrentPresetPath ({});
}

void PluginEditor::openPresetFolder()
{
    if (mainPanel == nullptr)
        return;

    const auto path = services.getPresetFolder();
    // Only an absolute path to a folder that exists is opened; an empty or relative setting gives
    // the alert.
    if (juce::File::isAbsolutePath (path) && juce::File (path).exists())
        desktop.openFolder (juce::File (path));
    else
        desktop.showAlert ("Presets folder not found!");
}

void PluginEditor::openLink (int index)
{
    const auto url = linkUrls[index];
    // An empty entry opens nothing.
    if (url.isNotEmpty())
        desktop.openUrl (juce::URL (url));
}

void PluginEditor::resetWindowSize()
{
    // The resize that follows stores the size (timer 2).
    const float widthFactor = services.isWidthModeOn() ? kWidthModeFactor : 1.0f;
    setSize ((int) ((float) baseWidth * widthFactor), baseHeight);
}

void PluginEditor::toggleCornerResizer()
{
    const bool on = ! services.isCornerResizerOn();
    services.setCornerResizerOn (on);
    setCornerResizer (on);
    // Lays out again at once, because switching the resizer need not change the size and so may
    // not cause a resize.
    resized();
}

void PluginEditor::applyScale (int step)
{
    const float scale = (float) step * kScaleStep + kFirstScale;
    setSize ((int) ((float) baseWidth * scale), (int) ((float) baseHeight * scale));
    // The scale is stored after resizing, and it is saved only when it differs from the stored
    // one.
    services.setScaleFactor (scale);
}

juce::String PluginEditor::getFxUnitPresetFolder() const
{
    return services.getFxUnitPresetFolder();
}

void PluginEditor::setFxUnitPresetFolder (const juce::String& folder)
{
    services.setFxUnitPresetFolder (folder);
}

} // namespace mbfx::gui
