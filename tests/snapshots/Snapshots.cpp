// Writes PNG images of the editor and of each of its panels, at the base size and at twice it,
// into the folder given as the first argument, so that a person can look at them. Needs no
// display: components paint into images, with the embedded fonts. Runs in a private home, so
// the user's settings file neither sizes the editor nor gets written.

#include "gui/panels/strips/EqualiserPanel.h"
#include "gui/panels/modulation/ModulationDisplayPanel.h"
#include "gui/panels/editor/OverwritePrompt.h"
#include "gui/panels/editor/PluginEditor.h"
#include "shell/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }

    bool snapshot (juce::Component& component, const juce::File& folder, const juce::String& name, int scale)
    {
        if (component.getWidth() <= 0 || component.getHeight() <= 0)
        {
            std::fprintf (stderr, "snapshots: %s has no size at %dx\n", name.toRawUTF8(), scale);
            return false;
        }

        const auto file = folder.getChildFile (name + "@" + juce::String (scale) + "x.png");
        if (! writePng (component.createComponentSnapshot (component.getLocalBounds()), file))
        {
            std::fprintf (stderr, "snapshots: could not write %s\n", file.getFullPathName().toRawUTF8());
            return false;
        }
        std::printf ("%s\n", file.getFullPathName().toRawUTF8());
        return true;
    }

    // The signal display on its own, around a view of its own that has drawn 640 points of a
    // slow sine, as LFO 1 renders it, in the LFO colour.
    bool writeModulationDisplay (const juce::File& folder, int scale)
    {
        mbfx::gui::SignalView view;
        mbfx::gui::ModulationDisplayPanel display (view);
        display.setSize (289 * scale, 104 * scale);

        // The starting silence: half drawn by the first repaint, half handed over by the
        // display's thread, whose call is made here (the display is never on screen, so its
        // thread does not run).
        view.timerCallback();
        view.useTimeSlice();
        view.timerCallback();

        constexpr int pointsPerBlock = 16, step = mbfx::gui::SignalView::decimationStep;
        std::vector<float> block ((size_t) (pointsPerBlock * step), 0.0f);
        view.prepare ((int) block.size());
        view.setCaptureEnabled (true);
        for (int b = 0; b < 40; ++b)
        {
            for (int p = 0; p < pointsPerBlock; ++p)
                block[(size_t) (p * step)] = 0.5f + 0.4f * (float) std::sin ((b * pointsPerBlock + p) * 0.02);
            view.pushSamples (block.data(), (int) block.size());
            view.timerCallback();
        }
        return snapshot (display, folder, "mod-display", scale);
    }

    // The low band's unit panel with one type of each group, chosen as a user does (so that it
    // shows the type's defaults), with LFO 1 on knob 1 and envelope follower 1 on the mix.
    bool writeUnitPanels (mbfx::gui::MainPanel& main, const juce::File& folder, int scale)
    {
        const std::pair<int, const char*> types[] = { { 1, "delay" }, { 6, "filter" }, { 10, "modfx" }, { 14, "shifter" }, { 17, "nonlinear" }, { 19, "dynamics" }, { 22, "reverb" } };
        auto* unit = main.getBandPanel (0)->getUnitList()->getUnitPanel (0);
        unit->setLoadingFlag (false);

        bool ok = true;
        for (const auto& [type, group] : types)
        {
            unit->getTypeSelector().setSelectedItemIndex (type, juce::sendNotificationSync);
            unit->getKnobPanel (0).getSlot (0).setSource (1.0);
            unit->getKnobPanel (0).getSlot (0).setDepth (0.8);
            unit->getMix().getSlot (1).setSource (5.0);
            unit->getMix().getSlot (1).setDepth (0.3);
            ok = snapshot (*unit, folder, juce::String ("unit-") + group, scale) && ok;
        }
        return ok;
    }

    // The modulation section with its LFO, envelope-follower and macro windows, each selected
    // as a click on its selector button does.
    bool writeModulationWindows (mbfx::gui::MainPanel& main, const juce::File& folder, int scale)
    {
        using mbfx::gui::ModulationPanel;
        auto& section = main.getModulationPanel();
        auto& macroButton = section.getSelectorButton (ModulationPanel::macros);

        const std::pair<int, const char*> windows[] = { { ModulationPanel::lfo1, "modulation-lfo" },
                                                        { ModulationPanel::envelope1, "modulation-envelope" },
                                                        { ModulationPanel::macros, "modulation-macro" } };
        bool ok = true;
        for (const auto& [selector, name] : windows)
        {
            section.getSelectorButton (selector).setToggleState (true, juce::sendNotificationSync);
            ok = snapshot (section, folder, name, scale) && ok;
        }

        macroButton.setToggleState (false, juce::sendNotificationSync);
        section.getSelectorButton (ModulationPanel::lfo1).setToggleState (true, juce::sendNotificationSync);
        return ok;
    }

    bool writeAll (const juce::File& folder)
    {
        mbfx::shell::PluginProcessor processor;
        std::unique_ptr<mbfx::gui::PluginEditor> editor (dynamic_cast<mbfx::gui::PluginEditor*> (processor.createEditor()));
        if (editor == nullptr)
            return false;

        bool ok = true;
        for (const int scale : { 1, 2 })
        {
            editor->setSize (mbfx::gui::PluginEditor::baseWidth * scale, mbfx::gui::PluginEditor::baseHeight * scale);
            auto& main = *editor->getMainPanel();

            const std::pair<juce::Component*, const char*> panels[] = {
                { editor.get(), "editor" },
                { &main, "main-panel" },
                { &main.getTopBar(), "top-bar" },
                { main.getBandPanel (0), "band-low" },
                { main.getBandPanel (1), "band-mid" },
                { main.getBandPanel (2), "band-high" },
                { &main.getMasterPanel(), "master" },
                { &main.getCrossoverPanel(), "crossover" },
            };

            for (const auto& [component, name] : panels)
                ok = snapshot (*component, folder, name, scale) && ok;

            // The editor never sizes the equaliser panel: it is drawn on its own, at a size for
            // the master column.
            mbfx::gui::EqualiserPanel equaliser;
            equaliser.setSize (289 * scale, 120 * scale);
            ok = snapshot (equaliser, folder, "equaliser", scale) && ok;

            ok = writeModulationDisplay (folder, scale) && ok;

            editor->showAbout();
            ok = snapshot (*editor, folder, "about", scale) && ok;
            editor->closeOverlay();

            // The Save prompt as the top bar's Save button sizes it.
            const juce::SharedResourcePointer<mbfx::gui::ColourScheme> sharedScheme;
            const auto& scheme = *sharedScheme;
            mbfx::gui::OverwritePrompt prompt (main.getTopBar(), "Overwrite existing file?", scheme[19], scheme[20]);
            const float barWidth = (float) (main.getTopBar().getWidth() - 2);
            prompt.setSize ((int) (0.25f * barWidth), (int) (0.14f * barWidth));
            ok = snapshot (prompt, folder, "save-prompt", scale) && ok;

            ok = writeModulationWindows (main, folder, scale) && ok;
            ok = writeUnitPanels (main, folder, scale) && ok;
        }
        return ok;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: mbfx_snapshots <output folder>\n");
        return 2;
    }

    const auto home = juce::File::createTempFile ("vo-snapshots-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    bool ok = false;
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
        ok = folder.createDirectory() && writeAll (folder);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    home.deleteRecursively();
    return ok ? 0 : 1;
}
