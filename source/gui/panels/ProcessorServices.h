#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace mbfx::gui
{

// What the editor and its panels use of the plug-in processor: the parameter tree, the GUI
// state, the state XML, the preset fade and name, and the settings. The processor implements
// it, so the editor needs no processor type. Called on the message thread only; the processor
// guards what other threads share with it.
class ProcessorServices
{
public:
    virtual ~ProcessorServices() = default;

    virtual juce::AudioProcessorValueTreeState& getValueTreeState() = 0;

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
    virtual void loadStateFromXml (const juce::XmlElement* xml) = 0;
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
    virtual void setCurrentPresetPath (const juce::String& path) = 0;

    // Settings
    virtual float getScaleFactor() const = 0;
    virtual bool isCornerResizerOn() const = 0;
    // Stores both when the width differs from the stored one (the settings' rule).
    virtual void setWindowSize (int width, int height) = 0;
    // Stores and saves a scale that differs from the stored one.
    virtual void setScaleFactor (float scale) = 0;
    virtual void saveSettings() = 0;
};

} // namespace mbfx::gui
