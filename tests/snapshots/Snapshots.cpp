// Writes PNG images of the editor and of each of its panels, at the base size and at twice it,
// into the folder given as the first argument, so that a person can look at them. Needs no
// display: components paint into images, with the embedded fonts. Runs in a private home, so
// the user's settings file neither sizes the editor nor gets written.

#include "gui/panels/EqualiserPanel.h"
#include "gui/panels/PluginEditor.h"
#include "shell/PluginProcessor.h"

#include <cstdio>
#include <cstdlib>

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
                { &main.getModulationPanel(), "modulation" },
            };

            for (const auto& [component, name] : panels)
                ok = snapshot (*component, folder, name, scale) && ok;

            // The editor never sizes the equaliser panel: it is drawn on its own, at a size for
            // the master column.
            mbfx::gui::EqualiserPanel equaliser;
            equaliser.setSize (289 * scale, 120 * scale);
            ok = snapshot (equaliser, folder, "equaliser", scale) && ok;

            editor->showAbout();
            ok = snapshot (*editor, folder, "about", scale) && ok;
            editor->closeOverlay();
        }
        return ok;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: vo_snapshots <output folder>\n");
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
