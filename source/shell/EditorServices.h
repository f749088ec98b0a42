/*
 * Declares the adapter the processor hands to its editor: each member below overrides
 * ProcessorServices and forwards to a PluginProcessor held by reference.
 */
#pragma once

#include "gui/panels/editor/ProcessorServices.h"

namespace mbfx::shell
{

// A forward declaration is enough because the class keeps only a reference; the .cpp includes the
// full processor header.
class PluginProcessor;

// The processor's side of what the editor uses (gui::ProcessorServices), passed on to the
// processor, its GUI state and its settings. Message thread.
class EditorServices final : public gui::ProcessorServices
{
public:
    // Binds to owner for the object's whole life; the processor must outlive this object, since
    // nothing here checks that it still exists.
    explicit EditorServices (PluginProcessor& owner) : processor (owner) {}

    juce::AudioProcessorValueTreeState& getValueTreeState() override;
    juce::UndoManager& getUndoManager() override;
    void resetAllParameters() override;

    juce::String getFxOrder (int band) const override;
    juce::String getFxHideStates (int band) const override;
    double getBandViewPos (int band) const override;
    juce::String getLockStates() const override;
    void setLockStates (int strip, bool locked) override;
    void setBandViewPos (int band, double position) override;
    void setFxHideStates (int band, int unit, bool collapsed) override;
    // The [5] is not enforced: the parameter is a plain const int pointer, so callers must pass
    // five valid entries.
    void setFxOrder (int band, const int order[5]) override;

    std::unique_ptr<juce::XmlElement> createStateXml() override;
    juce::String getStateAsXmlText() override;
    bool loadStateFromXml (const juce::XmlElement* xml) override;
    void loadStateFromXmlText (const juce::String& text) override;

    void beginPresetFade() override;
    void endPresetFade() override;
    void clearLoadFlag() override;

    void setPresetName (const juce::String& name) override;
    juce::Value& getPresetNameValue() override;
    juce::String getCurrentPresetPath() const override;
    void setCurrentPresetPath (const juce::String& path) override;
    juce::String getLastSaveFolder() const override;
    void setLastSaveFolder (const juce::String& folder) override;

    juce::String getPresetFolder() const override;
    void choosePresetFolder (gui::EditorPopups& popups) override;
    juce::String getFxUnitPresetFolder() const override;
    void setFxUnitPresetFolder (const juce::String& folder) override;
    float getScaleFactor() const override;
    bool isCornerResizerOn() const override;
    void setCornerResizerOn (bool on) override;
    bool isWidthModeOn() const override;
    void setWindowSize (int width, int height) override;
    void setScaleFactor (float scale) override;
    void saveSettings() override;

private:
    // Not owned and never reseated.
    PluginProcessor& processor;
};

} // namespace mbfx::shell
