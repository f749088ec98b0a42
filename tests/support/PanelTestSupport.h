#pragma once

#include "ProcessorFixture.h"

#include "gui/panels/editor/PluginEditor.h"
#include "shell/PluginProcessor.h"

#include <vector>

namespace testing_support
{
    // The processor's own editor services, with the four GUI-state writes that panels make recorded
    // on their way through to the processor.
    class RecordingServices : public mbfx::gui::ProcessorServices
    {
    public:
        struct Lock
        {
            int strip;
            bool locked;
        };
        struct ViewPos
        {
            int band;
            double position;
        };
        struct Hide
        {
            int band, unit;
            bool collapsed;
        };
        struct Order
        {
            int band;
            std::vector<int> order;
        };

        explicit RecordingServices (mbfx::gui::ProcessorServices& target) : inner (target) {}

        void setLockStates (int strip, bool locked) override
        {
            locks.push_back ({ strip, locked });
            inner.setLockStates (strip, locked);
        }

        void setBandViewPos (int band, double position) override
        {
            viewPositions.push_back ({ band, position });
            inner.setBandViewPos (band, position);
        }

        void setFxHideStates (int band, int unit, bool collapsed) override
        {
            hides.push_back ({ band, unit, collapsed });
            inner.setFxHideStates (band, unit, collapsed);
        }

        void setFxOrder (int band, const int order[5]) override
        {
            orders.push_back ({ band, { order, order + 5 } });
            inner.setFxOrder (band, order);
        }

        void clear()
        {
            locks.clear();
            viewPositions.clear();
            hides.clear();
            orders.clear();
        }

        juce::AudioProcessorValueTreeState& getValueTreeState() override { return inner.getValueTreeState(); }
        juce::UndoManager& getUndoManager() override { return inner.getUndoManager(); }
        void resetAllParameters() override { inner.resetAllParameters(); }
        juce::String getFxOrder (int band) const override { return inner.getFxOrder (band); }
        juce::String getFxHideStates (int band) const override { return inner.getFxHideStates (band); }
        double getBandViewPos (int band) const override { return inner.getBandViewPos (band); }
        juce::String getLockStates() const override { return inner.getLockStates(); }
        std::unique_ptr<juce::XmlElement> createStateXml() override { return inner.createStateXml(); }
        juce::String getStateAsXmlText() override { return inner.getStateAsXmlText(); }
        bool loadStateFromXml (const juce::XmlElement* xml) override { return inner.loadStateFromXml (xml); }
        void loadStateFromXmlText (const juce::String& text) override { inner.loadStateFromXmlText (text); }
        void beginPresetFade() override { inner.beginPresetFade(); }
        void endPresetFade() override { inner.endPresetFade(); }
        void clearLoadFlag() override { inner.clearLoadFlag(); }
        void setPresetName (const juce::String& name) override { inner.setPresetName (name); }
        juce::Value& getPresetNameValue() override { return inner.getPresetNameValue(); }
        juce::String getCurrentPresetPath() const override { return inner.getCurrentPresetPath(); }
        void setCurrentPresetPath (const juce::String& path) override { inner.setCurrentPresetPath (path); }
        juce::String getLastSaveFolder() const override { return inner.getLastSaveFolder(); }
        void setLastSaveFolder (const juce::String& folder) override { inner.setLastSaveFolder (folder); }
        juce::String getPresetFolder() const override { return inner.getPresetFolder(); }
        void choosePresetFolder (mbfx::gui::EditorPopups& popups) override { inner.choosePresetFolder (popups); }
        juce::String getFxUnitPresetFolder() const override { return inner.getFxUnitPresetFolder(); }
        void setFxUnitPresetFolder (const juce::String& folder) override { inner.setFxUnitPresetFolder (folder); }
        float getScaleFactor() const override { return inner.getScaleFactor(); }
        bool isCornerResizerOn() const override { return inner.isCornerResizerOn(); }
        void setCornerResizerOn (bool on) override { inner.setCornerResizerOn (on); }
        bool isWidthModeOn() const override { return inner.isWidthModeOn(); }
        void setWindowSize (int width, int height) override { inner.setWindowSize (width, height); }
        void setScaleFactor (float scale) override { inner.setScaleFactor (scale); }
        void saveSettings() override { inner.saveSettings(); }

        std::vector<Lock> locks;
        std::vector<ViewPos> viewPositions;
        std::vector<Hide> hides;
        std::vector<Order> orders;

    private:
        mbfx::gui::ProcessorServices& inner;
    };

    // An editor on a processor, with recording services: a panel put under it finds it as its
    // nearest enclosing editor, as the panels of the editor's own main panel do.
    struct RecordingEditor
    {
        explicit RecordingEditor (mbfx::shell::PluginProcessor& p)
            : services (p.editorServices),
              editor (p, services, p.getMeter (0), p.getMeter (1), p.getMeter (2), p.getMeter (3), p.getMeter (4),
                      p.getMeter (5), p.getMeter (6), p.getMeter (7), p.getSignalView(), p.fxOrderTable)
        {
        }

        void addAndMakeVisible (juce::Component& panel) { editor.addAndMakeVisible (panel); }

        RecordingServices services;
        mbfx::gui::PluginEditor editor;
    };

    // A row of a strip's binding table: a control and the ID of the parameter it is attached to.
    struct KnobBinding
    {
        juce::Slider& knob;
        juce::String id;
    };

    struct ButtonBinding
    {
        juce::Button& button;
        juce::String id;
    };

    // Walks a binding table both ways: row i's knob set to 0.2 + 0.1 i reaches its parameter, and
    // the parameter set to 0.9 moves the knob, which is where the walk leaves it. Each button
    // switched on sets its parameter to 1 and follows the parameter back to 0, and switched on and
    // off again leaves it at 0.
    inline void expectBindings (mbfx::shell::PluginProcessor& p, const std::vector<KnobBinding>& knobs,
                                const std::vector<ButtonBinding>& buttons)
    {
        for (size_t i = 0; i < knobs.size(); ++i)
        {
            const auto& [knob, id] = knobs[i];
            const float value = 0.2f + 0.1f * (float) i;
            knob.setValue (value, juce::sendNotificationSync);
            EXPECT_FLOAT_EQ (getParam (p, id), value) << id;

            setParam (p, id, 0.9f);
            EXPECT_FLOAT_EQ ((float) knob.getValue(), 0.9f) << id;
        }

        for (const auto& [button, id] : buttons)
        {
            button.setToggleState (true, juce::sendNotificationSync);
            EXPECT_EQ (getParam (p, id), 1.0f) << id;
            setParam (p, id, 0.0f);
            EXPECT_FALSE (button.getToggleState()) << id;

            button.setToggleState (true, juce::sendNotificationSync);
            button.setToggleState (false, juce::sendNotificationSync);
            EXPECT_EQ (getParam (p, id), 0.0f) << id;
        }
    }
} // namespace testing_support
