#include "NativeVst2Host.h"
#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "ScreenPointer.h"
#include "TestHelpers.h"

#include <functional>
#include <string>
#include <vector>

// Keys typed into the editor as a user types them: the X server's keyboard, in the window of a
// DAW that is not built on JUCE. They reach only controls on screen, so no key collapses an
// effect unit: its collapse arrow has no place on screen, and a unit collapsed by a key could
// never be opened again (and stayed so in the project). And they reach the control the user
// clicked, also where the host and the window manager move the keyboard focus around the click.
namespace
{
    using namespace host::native;
    using host::HostWindow;

    // Colour-scheme entry 0 at (575, 1): the editor has painted.
    constexpr std::uint32_t kKeysEditorBackground = 0x262624;

    // Where the host window shows the editor: away from the screen's top left, where other
    // tests open their windows.
    const juce::Point<int> kWindowAt { 700, 660 };

    // Points of the editor at its base size.
    const juce::Point<int> kLowUnitPower { 52, 129 };
    const juce::Point<int> kBesideMidUnitMix { 564, 216 }; // inside the mid unit's panel, on no control

    struct SavedUnits
    {
        juce::String hideStates[3];
        bool lowOn = false, midOn = false;

        bool operator== (const SavedUnits& o) const
        {
            return hideStates[0] == o.hideStates[0] && hideStates[1] == o.hideStates[1] && hideStates[2] == o.hideStates[2]
                   && lowOn == o.lowOn && midOn == o.midOn;
        }
        bool operator!= (const SavedUnits& o) const { return ! (*this == o); }
    };

    // What a saved state (the plug-in's chunk, with or without the VST3 wrapper's trailer) holds
    // of the units: the collapse states and the low and mid units' power.
    SavedUnits savedUnits (const std::string& state)
    {
        SavedUnits units;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size()))
        {
            for (int b = 0; b < 3; ++b)
                units.hideStates[b] = xml->getStringAttribute ("fxHideStates" + juce::String (b + 1));
            units.lowOn = xml->getDoubleAttribute ("low_unit1_onoff") > 0.5;
            units.midOn = xml->getDoubleAttribute ("mid_unit1_onoff") > 0.5;
        }
        return units;
    }

    struct KeyCase
    {
        const char* name;
        std::vector<juce::Point<int>> clicks;
        std::vector<const char*> keys;
    };

    // Both end on the mid unit's power button, which switches the (default on) unit off.
    const KeyCase keyCases[] = {
        // The low unit switched off by a click on its power button, which keeps the focus (its
        // toggles leave the order), then ten Tabs: "R", "C", the menu, the type selector, the mid
        // band's four strip buttons, its unit list, and (past the collapse arrow) the power.
        { "TenTabsFromTheLowUnitsPower", { kLowUnitPower }, { "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Return" } },
        // A click on no control of the mid unit gives the focus to the unit's first control.
        { "ClickInsideTheMidUnit", { kBesideMidUnitMix }, { "Return" } },
    };

    // How the keyboard focus moves around the editor's window.
    struct FocusCase
    {
        const char* name;
        bool likeCarla;
    };

    const FocusCase focusCases[] = {
        // The host leaves the focus to the editor, on a display without a window manager.
        { "EditorTakesTheFocus", false },
        // Carla under a window manager: a click into the host's window first gives the focus
        // to that top-level window (the window manager's click to focus), and the host, when
        // it gets the focus, hands it on to the editor's window inside. The editor hears of
        // both only in its next turn (a VST2 host's idle call; the host handles its own
        // window's events after it), together with the click.
        { "HostHandsTheFocusOn", true },
    };

    // Another test's window may cover the editor or take the display's keyboard focus while a
    // case clicks and types (ctest runs tests side by side): the clicks or keys go elsewhere,
    // and the case runs again on a fresh instance.
    constexpr int kMaxAttempts = 5;

    class EditorKeysHost : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! display.isOpen())
                GTEST_SKIP() << "no X display";
        }

        // Clicks and types one case into an open editor, turning the host's loop until the saved
        // state shows the outcome; disturbed tells that another window covered the editor or
        // took the keyboard focus first.
        void typeInto (const KeyCase& c, const FocusCase& focus, HostWindow& window, const std::function<void()>& turn,
                       const std::function<std::string()>& state, bool& disturbed)
        {
            testing_support::ScreenPointer pointer;
            ASSERT_TRUE (pointer.isAvailable()) << "the display has no XTEST extension";

            window.move (kWindowAt.x, kWindowAt.y);
            ASSERT_TRUE (testing_support::waitUntil ([&] { return window.pixelAt (575, 1) == kKeysEditorBackground; }, turn))
                << "the editor never painted";

            if (focus.likeCarla)
            {
                // The window manager focuses the window it shows, and the host hands the focus
                // on; the editor's next turn gives it to its first control.
                window.setHandsFocusToEditor (true);
                window.takeKeyboardFocus();
                ASSERT_TRUE (testing_support::waitUntil ([&] { return window.editorHoldsKeyboardFocus(); }, turn))
                    << "the host never handed the keyboard focus to the editor";
                turn();
            }

            const auto fresh = savedUnits (state());
            for (int b = 0; b < 3; ++b)
                ASSERT_EQ (fresh.hideStates[b], "0_1_1_1_1");
            ASSERT_TRUE (fresh.lowOn && fresh.midOn);

            auto expected = fresh;
            for (const auto& at : c.clicks)
            {
                window.raise();
                disturbed = ! window.isTopmostAt (kWindowAt.x + at.x, kWindowAt.y + at.y);
                if (disturbed)
                    return;
                if (focus.likeCarla)
                    window.takeKeyboardFocus();
                pointer.click (kWindowAt + at);
                pointer.waitForServer();
                if (at == kLowUnitPower)
                {
                    expected.lowOn = ! expected.lowOn;
                    ASSERT_TRUE (testing_support::waitUntil ([&] { return savedUnits (state()) == expected; }, turn))
                        << "the click never reached the power button";
                }
            }

            // The editor takes the keyboard on a click; keys typed before it has are lost.
            const auto editorHasTheKeyboard = [&] {
                disturbed = window.lostKeyboardFocus();
                return disturbed || window.holdsKeyboardFocus();
            };
            ASSERT_TRUE (testing_support::waitUntil (editorHasTheKeyboard, turn)) << "the editor never took the keyboard focus";
            if (disturbed)
                return;

            for (const auto* key : c.keys)
                ASSERT_TRUE (pointer.typeKey (key)) << key;
            const auto beforeKeys = expected;
            expected.midOn = false;
            const auto keysHandled = [&] {
                if (savedUnits (state()) != beforeKeys)
                    return true;
                disturbed = window.lostKeyboardFocus();
                return disturbed;
            };
            ASSERT_TRUE (testing_support::waitUntil (keysHandled, turn)) << "the keys never reached the editor";
            if (disturbed)
                return;

            const auto after = savedUnits (state());
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ (after.hideStates[b], fresh.hideStates[b]) << "band " << b + 1 << " collapsed by a key";
            EXPECT_EQ (after.midOn, expected.midOn) << "Return pressed some other control than the mid unit's power";
            EXPECT_EQ (after.lowOn, expected.lowOn);
        }

        HostWindow display;
    };
}

TEST_F (EditorKeysHost, Vst3KeysReachOnlyControlsOnScreen)
{
    RunLoop runLoop;
    Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
    ASSERT_TRUE (module.isLoaded());

    for (const auto& focus : focusCases)
        for (const auto& c : keyCases)
        {
            SCOPED_TRACE (std::string (focus.name) + ", " + c.name);
            bool disturbed = true;
            for (int attempt = 0; attempt < kMaxAttempts && disturbed; ++attempt)
            {
                Vst3Instance instance (module);
                ASSERT_TRUE (instance.isValid());
                Vst3EditorWindow editor (instance, runLoop);
                ASSERT_TRUE (editor.open());

                auto& window = editor.getWindow();
                typeInto (
                    c, focus, window, [&] { runLoop.runOnce (1, &window); }, [&] { return instance.getState(); }, disturbed);
                editor.close();
                if (HasFatalFailure())
                    return;
            }
            EXPECT_FALSE (disturbed) << "other windows covered the editor or took the keyboard in every attempt";
        }
}

TEST_F (EditorKeysHost, Vst2KeysReachOnlyControlsOnScreen)
{
    for (const auto& focus : focusCases)
        for (const auto& c : keyCases)
        {
            SCOPED_TRACE (std::string (focus.name) + ", " + c.name);
            bool disturbed = true;
            for (int attempt = 0; attempt < kMaxAttempts && disturbed; ++attempt)
            {
                Vst2Instance instance (host::pluginPath (host::Kind::vst2).toStdString());
                ASSERT_TRUE (instance.isValid());
                ASSERT_TRUE (instance.openEditor());

                typeInto (
                    c, focus, instance.getWindow(), [&] { instance.idle(); }, [&] { return instance.getChunk(); }, disturbed);
                instance.closeEditor();
                if (HasFatalFailure())
                    return;
            }
            EXPECT_FALSE (disturbed) << "other windows covered the editor or took the keyboard in every attempt";
        }
}
