// Nothing the editor opens beside its window outlives it: closing the editor, or its window going
// off screen, dismisses its menus and closes its choosers and message boxes, and a result given
// just before (an item, a file, a button) that arrives after changes nothing and touches nothing
// freed. Another editor's popups stay.

#include "EditorTestSupport.h"
#include "TestHelpers.h"

#include "gui/panels/strips/BandPanel.h"
#include "gui/panels/unit/UnitList.h"
#include "gui/panels/unit/UnitPanel.h"

namespace
{
    using mbfx::gui::DesktopServices;
    using mbfx::gui::MainMenuItemId;
    using mbfx::gui::PluginEditor;
    using mbfx::gui::UnitPanel;

    juce::ModalComponentManager& modal() { return *juce::ModalComponentManager::getInstance(); }

    // One popup: how it opens, and how a user answers it (an item, a file, a button).
    struct PopupCase
    {
        const char* name;
        std::function<void (PluginEditor&)> open;
        std::function<void()> answer;
    };

    // The result the window in front gives, as a click on one of its items or buttons would.
    std::function<void()> result (int id)
    {
        return [id] { modal().getModalComponent (0)->exitModalState (id); };
    }

    // Return on the open sub-menu, in front of its menu: picks its highlighted item.
    void pickInSubMenu()
    {
        modal().getModalComponent (0)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    class EditorPopupsTest : public testing_support::EditorTest
    {
    protected:
        void SetUp() override
        {
            if (! testing_support::hasDisplay())
                GTEST_SKIP() << "menus, choosers and message boxes are desktop windows";
            EditorTest::SetUp();
            processor = testing_support::makePrepared();
            processor->presetLocation = home.folder.getChildFile ("Missing").getFullPathName();
            processor->fxUnitPresetLocation = home.folder.getChildFile ("Units").getFullPathName();
            processor->lastSaveFolder = home.folder.getFullPathName();
            setParam (*processor, "high_unit1_knob4", 0.7f);
            open();
        }

        // An editor on screen past its restore step, with the real choosers and message boxes.
        void open()
        {
            openEditor();
            editor->timerCallback (PluginEditor::restoreTimer);
            editor->desktop = DesktopServices (editor->popups);
            testing_support::showOnDesktop (*editor);
        }

        static UnitPanel& unit (PluginEditor& e) { return *e.getMainPanel()->getBandPanel (0)->getUnitList()->getUnitPanel (0); }

        // Desktop windows shown other than the editor: the menus without a parent, the choosers and boxes.
        int windowsBesideTheEditor() const
        {
            int count = 0;
            auto& screen = juce::Desktop::getInstance();
            for (int i = 0; i < screen.getNumComponents(); ++i)
                if (auto* c = screen.getComponent (i); c != editor.get() && c->isVisible())
                    ++count;
            return count;
        }

        // What the popups' answers would change: the parameters, the folders and the preset files.
        juce::String processorState() const
        {
            juce::String text;
            for (auto* parameter : processor->getParameters())
                text << parameter->getValue() << " ";
            return text + processor->presetLocation.toString() + processor->fxUnitPresetLocation + processor->lastSaveFolder
                   + juce::String (home.folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*.zip;*.vopreset;*.votnd").size());
        }

        bool answered = false;

        std::vector<PopupCase> cases()
        {
            return {
                { "effect-type popup and its sub-menu",
                  [] (PluginEditor& e) {
                      unit (e).getTypeSelector().showPopup();
                      // None opens while the editor's window is off screen.
                      if (auto* menu = modal().getModalComponent (0))
                      {
                          menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
                          menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
                      }
                  },
                  pickInSubMenu },
                { "main menu", [] (PluginEditor& e) { e.showMainMenu (e.getMainPanel()->getTopBar().menuButton); },
                  result (MainMenuItemId::initialise) },
                { "unit preset menu", [] (PluginEditor& e) { unit (e).showPresetMenu(); }, result (UnitPanel::setFolderItem) },
                { "modulation source menu", [] (PluginEditor& e) { unit (e).getKnobPanel (0).getSlot (0).showSourceMenu(); }, result (2) },
                { "save-as chooser", [] (PluginEditor& e) { e.menuItemChosen (MainMenuItemId::saveAsNew); }, result (1) },
                { "preset folder chooser", [] (PluginEditor& e) { e.menuItemChosen (MainMenuItemId::setPresetFolder); }, result (1) },
                { "unit preset folder chooser", [] (PluginEditor& e) { unit (e).presetMenuItemChosen (UnitPanel::setFolderItem); }, result (1) },
                { "presets folder not found", [] (PluginEditor& e) { e.menuItemChosen (MainMenuItemId::openPresetFolder); }, result (0) },
                { "unit folder not found",
                  [] (PluginEditor& e) {
                      unit (e).presetFolder = {};
                      unit (e).presetMenuItemChosen (UnitPanel::openFolderItem);
                  },
                  result (0) },
                { "replace question",
                  [this] (PluginEditor& e) { e.desktop.confirmReplace (home.folder.getChildFile ("x.zip"), [this] (bool) { answered = true; }); },
                  result (1) },
            };
        }
    };
}

TEST_F (EditorPopupsTest, EveryPopupClosesWithTheEditorAndALateResultChangesNothing)
{
    // Before the host closes the editor: nothing; the user's answer is on its way; or the host's
    // wrapper has dismissed every menu (a VST2 host's closing does), which the framework would
    // finish later from the message queue.
    enum class Before
    {
        nothing,
        answer,
        hostDismissedMenus
    };
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        for (const auto before : { Before::nothing, Before::answer, Before::hostDismissedMenus })
        {
            SCOPED_TRACE ((int) before);
            if (editor == nullptr)
                open();
            ASSERT_TRUE (testing_support::drainMessages());
            const auto stateBefore = processorState();
            answered = false;

            c.open (*editor);
            ASSERT_EQ (editor->popups.getNumOpen(), 1);
            ASSERT_GE (modal().getNumModalComponents(), 1);
            std::vector<juce::Component::SafePointer<juce::Component>> windows;
            for (int i = 0; i < modal().getNumModalComponents(); ++i)
                windows.emplace_back (modal().getModalComponent (i));

            if (before == Before::answer)
                c.answer();
            else if (before == Before::hostDismissedMenus)
                juce::PopupMenu::dismissAllActiveMenus();

            editor.reset();
            EXPECT_EQ (windowsBesideTheEditor(), 0) << "nothing of the editor stays on screen";
            // Gone with the editor, not later: the host may take the instance and the framework's
            // message thread away before the queue is served.
            for (const auto& window : windows)
                EXPECT_EQ (window.getComponent(), nullptr) << "a window of the editor outlives it";

            ASSERT_TRUE (testing_support::pumpUntil ([] { return modal().getNumModalComponents() == 0; }));
            ASSERT_TRUE (testing_support::drainMessages());
            EXPECT_EQ (processorState(), stateBefore);
            EXPECT_FALSE (answered);
        }
    }
}

TEST_F (EditorPopupsTest, EveryPopupClosesWhenTheEditorWindowGoesOffScreen)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (testing_support::drainMessages());
        const auto before = processorState();
        answered = false;
        auto expectClosedAndNothingChanged = [&] {
            EXPECT_EQ (editor->popups.getNumOpen(), 0);
            EXPECT_EQ (windowsBesideTheEditor(), 0);
            ASSERT_TRUE (testing_support::pumpUntil ([] { return modal().getNumModalComponents() == 0; }));
            ASSERT_TRUE (testing_support::drainMessages());
            EXPECT_EQ (processorState(), before);
            EXPECT_FALSE (answered);
        };

        c.open (*editor);
        ASSERT_EQ (editor->popups.getNumOpen(), 1);
        c.answer();

        // The host hides the window and keeps the editor.
        editor->setVisible (false);
        expectClosedAndNothingChanged();

        // Input handled late (a click's release reopens a combo box's popup) opens it while the
        // window is off screen: it closes at once.
        c.open (*editor);
        expectClosedAndNothingChanged();

        // Shown again, the editor opens its popups as before.
        editor->setVisible (true);
        c.open (*editor);
        EXPECT_EQ (editor->popups.getNumOpen(), 1);
        editor->popups.closeAll();
        ASSERT_TRUE (testing_support::pumpUntil ([] { return modal().getNumModalComponents() == 0; }));
    }
}

TEST_F (EditorPopupsTest, ClosingOneEditorLeavesAnotherEditorsPopups)
{
    auto otherProcessor = testing_support::makePrepared();
    std::unique_ptr<PluginEditor> other (dynamic_cast<PluginEditor*> (otherProcessor->createEditor()));
    ASSERT_NE (other, nullptr);
    testing_support::showOnDesktop (*other);

    unit (*other).getTypeSelector().showPopup();
    ASSERT_EQ (other->popups.getNumOpen(), 1);
    editor->showMainMenu (editor->getMainPanel()->getTopBar().menuButton);
    ASSERT_EQ (editor->popups.getNumOpen(), 1);

    editor.reset();
    testing_support::drainMessages();
    EXPECT_EQ (other->popups.getNumOpen(), 1);
    EXPECT_TRUE (modal().getModalComponent (0)->isVisible());

    other.reset();
    ASSERT_TRUE (testing_support::pumpUntil ([] { return modal().getNumModalComponents() == 0; }));
}
