#include "shell/EditorServices.h"
#include "shell/PluginProcessor.h"

namespace mbfx::shell
{

juce::AudioProcessorValueTreeState& EditorServices::getValueTreeState() { return *processor.getValueTreeState(); }

juce::String EditorServices::getFxOrder (int band) const { return processor.getFxOrder (band); }
juce::String EditorServices::getFxHideStates (int band) const { return processor.getFxHideStates (band); }
double EditorServices::getBandViewPos (int band) const { return processor.getBandViewPos (band); }
juce::String EditorServices::getLockStates() const { return processor.getLockStates(); }
void EditorServices::setLockStates (int strip, bool locked) { processor.setLockStates (strip, locked); }
void EditorServices::setBandViewPos (int band, double position) { processor.setBandViewPos (band, position); }
void EditorServices::setFxHideStates (int band, int unit, bool collapsed) { processor.setFxHideStates (band, unit, collapsed); }
void EditorServices::setFxOrder (int band, const int order[5]) { processor.setFxOrder (band, order); }

std::unique_ptr<juce::XmlElement> EditorServices::createStateXml() { return processor.createStateXml(); }

juce::String EditorServices::getStateAsXmlText()
{
    juce::String text;
    processor.getStateAsXmlText (text);
    return text;
}

void EditorServices::loadStateFromXml (const juce::XmlElement* xml) { processor.loadStateFromXml (xml); }
void EditorServices::loadStateFromXmlText (const juce::String& text) { processor.loadStateFromXmlText (text); }

void EditorServices::beginPresetFade() { processor.beginPresetFade(); }
void EditorServices::endPresetFade() { processor.endPresetFade(); }
void EditorServices::clearLoadFlag() { processor.clearLoadFlag(); }

void EditorServices::setPresetName (const juce::String& name) { processor.setPresetName (name); }
juce::Value& EditorServices::getPresetNameValue() { return processor.presetName; }
void EditorServices::setCurrentPresetPath (const juce::String& path) { processor.setCurrentPresetPath (path); }

float EditorServices::getScaleFactor() const
{
    return juce::jlimit (UserSettings::minScale, UserSettings::maxScale, processor.scaleFactor);
}

bool EditorServices::isCornerResizerOn() const { return processor.resizeRightCorner; }
void EditorServices::setWindowSize (int width, int height) { processor.setWindowSize (width, height); }
void EditorServices::setScaleFactor (float scale) { processor.setScaleFactor (scale); }
void EditorServices::saveSettings() { processor.saveSettings(); }

} // namespace mbfx::shell
