#pragma once

#include "gui/panels/editor/EditorPopups.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace mbfx::gui
{

// What the editor and its panels use of the plug-in processor: the parameter tree and its undo
// history, the GUI state, the state XML, the preset fade and name, and the settings. The processor implements
// it, so the editor needs no processor type. Called on the message thread only; the processor
// guards what other threads share with it.
class ProcessorServices
{
public:
    virtual ~ProcessorServices() = default;

    virtual juce::AudioProcessorValueTreeState& getValueTreeState() = 0;
    virtual juce::UndoManager& getUndoManager() = 0;

    // Sets every parameter to its table default, holding the parameter handler's lock.
    virtual void resetAllParameters() = 0;

    // GUI state: texts of the "uistate" child of the state tree (band index 0..2).
    virtual juce::String getFxOrder (int band) const = 0;
    virtual juce::String getFxHideStates (int band) const = 0;
    virtual double getBandViewPos (int band) const = 0;
    virtual juce::String getLockStates() const = 0;
    virtual void setLockStates (int strip, bool locked) = 0;
    virtual void setBandViewPos (int band, double position) = 0;
    virtual void setFxHideStates (int band, int unit, bool collapsed) = 0;
    virtual void setFxOrder (int band, const int order[5]) = 0;

    // State XML
    virtual std::unique_ptr<juce::XmlElement> createStateXml() = 0;
    virtual juce::String getStateAsXmlText() = 0;
    // True when the element was a state of this plug-in (and so was loaded).
    virtual bool loadStateFromXml (const juce::XmlElement* xml) = 0;
    virtual void loadStateFromXmlText (const juce::String& text) = 0;

    // Output fade around a load from the editor: out (and the processor's load flag set) before
    // it, back in after it.
    virtual void beginPresetFade() = 0;
    virtual void endPresetFade() = 0;

    // Clears the load flag that beginPresetFade set when no state load has cleared it since: for
    // a load that the editor gives up, so that later changes mark the preset modified again.
    virtual void clearLoadFlag() = 0;

    virtual void setPresetName (const juce::String& name) = 0;
    virtual juce::Value& getPresetNameValue() = 0;
    virtual juce::String getCurrentPresetPath() const = 0;
    virtual void setCurrentPresetPath (const juce::String& path) = 0;

    // The folder the save-as chooser starts in (empty until the first Save as).
    virtual juce::String getLastSaveFolder() const = 0;
    virtual void setLastSaveFolder (const juce::String& folder) = 0;

    // Settings
    virtual juce::String getPresetFolder() const = 0;
    // Opens the preset-folder chooser as one of popups; its choice is stored and saved.
    virtual void choosePresetFolder (EditorPopups& popups) = 0;
    // The effect-unit preset folder: the default folder while the setting is empty or relative.
    virtual juce::String getFxUnitPresetFolder() const = 0;
    // Stores and saves.
    virtual void setFxUnitPresetFolder (const juce::String& folder) = 0;
    virtual float getScaleFactor() const = 0;
    virtual bool isCornerResizerOn() const = 0;
    // Stores and saves a value that differs from the stored one.
    virtual void setCornerResizerOn (bool on) = 0;
    virtual bool isWidthModeOn() const = 0;
    // Stores both when the width differs from the stored one (the settings' rule).
    virtual void setWindowSize (int width, int height) = 0;
    // Stores and saves a scale that differs from the stored one.
    virtual void setScaleFactor (float scale) = 0;
    virtual void saveSettings() = 0;
};

} // namespace mbfx::gui
