/*
 * Forwards each gui::ProcessorServices call to the owning PluginProcessor, so the editor reaches
 * the processor's parameters, GUI state, presets and settings only through this object. Most
 * methods pass straight through. A few adapt the answer: the XML text comes back as a return
 * value, the unit preset folder falls back to a default, a new unit folder is saved at once, and
 * the scale factor is clamped.
 */
#include "shell/EditorServices.h"
#include "shell/PluginProcessor.h"

namespace mbfx::shell
{

// Dereferences the processor's tree pointer, so the processor's tree must already exist; the
// editor gets a reference, not ownership.
juce::AudioProcessorValueTreeState& EditorServices::getValueTreeState() { return *processor.getValueTreeState(); }
juce::UndoManager& EditorServices::getUndoManager() { return processor.undoManager; }
void EditorServices::resetAllParameters() { processor.resetAllParameters(); }

juce::String EditorServices::getFxOrder (int band) const { return processor.getFxOrder (band); }
juce::String EditorServices::getFxHideStates (int band) const { return processor.getFxHideStates (band); }
double EditorServices::getBandViewPos (int band) const { return processor.getBandViewPos (band); }
juce::String EditorServices::getLockStates() const { return processor.getLockStates(); }
void EditorServices::setLockStates (int strip, bool locked) { processor.setLockStates (strip, locked); }
void EditorServices::setBandViewPos (int band, double position) { processor.setBandViewPos (band, position); }
void EditorServices::setFxHideStates (int band, int unit, bool collapsed) { processor.setFxHideStates (band, unit, collapsed); }
void EditorServices::setFxOrder (int band, const int order[5]) { processor.setFxOrder (band, order); }

std::unique_ptr<juce::XmlElement> EditorServices::createStateXml() { return processor.createStateXml(); }

// The processor fills an out-parameter; this turns it into a return value, and the text stays
// empty if nothing is written.
juce::String EditorServices::getStateAsXmlText()
{
    juce::String text;
    processor.getStateAsXmlText (text);
    return text;
}

bool EditorServices::loadStateFromXml (const juce::XmlElement* xml) { return processor.loadStateFromXml (xml); }
void EditorServices::loadStateFromXmlText (const juce::String& text) { processor.loadStateFromXmlText (text); }

void EditorServices::beginPresetFade() { processor.beginPresetFade(); }
void EditorServices::endPresetFade() { processor.endPresetFade(); }
void EditorServices::clearLoadFlag() { processor.clearLoadFlag(); }

void EditorServices::setPresetName (const juce::String& name) { processor.setPresetName (name); }
// Hands out the processor's own Value rather than a copy of its text, so an editor holding it sees
// later changes to the name.
juce::Value& EditorServices::getPresetNameValue() { return processor.presetName; }
juce::String EditorServices::getCurrentPresetPath() const { return processor.getCurrentPresetPath(); }
void EditorServices::setCurrentPresetPath (const juce::String& path) { processor.setCurrentPresetPath (path); }
// Read and written as a plain field; unlike the unit preset folder, a new save folder is not
// written to the settings here.
juce::String EditorServices::getLastSaveFolder() const { return processor.lastSaveFolder; }
void EditorServices::setLastSaveFolder (const juce::String& folder) { processor.lastSaveFolder = folder; }

juce::String EditorServices::getPresetFolder() const { return processor.presetLocation.toString(); }
void EditorServices::choosePresetFolder (gui::EditorPopups& popups) { processor.choosePresetFolder (popups); }
juce::String EditorServices::getFxUnitPresetFolder() const
{
    // An empty (or relative) setting names no folder: listing it would scan from the file
    // system's root or the host's working folder.
    const auto& folder = processor.fxUnitPresetLocation;
    // For example, an empty or "Presets" setting yields UserSettings::defaultFxUnitPresetFolder(),
    // while the stored text itself is left as it was.
    return juce::File::isAbsolutePath (folder) ? folder : UserSettings::defaultFxUnitPresetFolder();
}

void EditorServices::setFxUnitPresetFolder (const juce::String& folder)
{
    // Stored first, then saved, so the settings hold the new folder at once; the folder is not
    // checked here, and only the getter falls back.
    processor.fxUnitPresetLocation = folder;
    processor.saveSettings();
}

float EditorServices::getScaleFactor() const
{
    // Clamped on every read, so a stored value outside the UserSettings bounds comes back as the
    // nearest bound while the field is left unchanged.
    return juce::jlimit (UserSettings::minScale, UserSettings::maxScale, processor.scaleFactor);
}

bool EditorServices::isCornerResizerOn() const { return processor.resizeRightCorner; }
void EditorServices::setCornerResizerOn (bool on) { processor.setResizeRightCorner (on); }
bool EditorServices::isWidthModeOn() const { return processor.resizeWidthMode; }
void EditorServices::setWindowSize (int width, int height) { processor.setWindowSize (width, height); }
void EditorServices::setScaleFactor (float scale) { processor.setScaleFactor (scale); }
void EditorServices::saveSettings() { processor.saveSettings(); }

} // namespace mbfx::shell
