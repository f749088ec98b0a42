/*
 * Tests the processor's parameter state tree: the "uistate" child with its ten default texts, the
 * 155 parameters against the processor's parameterTable, the setters that rewrite one token of a
 * flag text, the band view position's rounding and its refusal of non-finite values, and how the
 * undo history treats GUI changes and host changes. It also covers setting plain values with
 * clamping, and resetting every parameter while the GUI state is kept.
 */
#include "ProcessorFixture.h"

using namespace testing_support;

namespace
{
    // Records every parameter id it is told of, in order, so a test can compare the order of
    // notifications with parameterIds.
    struct RecordingListener : juce::AudioProcessorValueTreeState::Listener
    {
        juce::StringArray ids;
        void parameterChanged (const juce::String& id, float) override { ids.add (id); }
    };
}

using ParameterTreeContents = ProcessorTest;

TEST_F (ParameterTreeContents, StateTreeHoldsTheUiStateDefaultsAsFirstChild)
{
    auto& state = proc->getValueTreeState()->state;
    EXPECT_EQ (state.getType().toString(), "ZUZUROZE2");
    // The GUI state is expected as child 0 of the root, ahead of anything else the tree holds.
    auto ui = state.getChild (0);
    EXPECT_EQ (ui.getType().toString(), "uistate");

    const std::pair<const char*, const char*> defaults[] = {
        { "fxOrder1", "0_1_2_3_4" },
        { "fxOrder2", "0_1_2_3_4" },
        { "fxOrder3", "0_1_2_3_4" },
        { "fxHideStates1", "0_1_1_1_1" },
        { "fxHideStates2", "0_1_1_1_1" },
        { "fxHideStates3", "0_1_1_1_1" },
        { "bandViewPos1", "0.f" },
        { "bandViewPos2", "0.f" },
        { "bandViewPos3", "0.f" },
        { "lockStates", "0_0_0_0" },
    };
    // The count must equal the table's length, so the uistate child holds no property beyond these
    // ten.
    EXPECT_EQ (ui.getNumProperties(), 10);
    for (auto [name, value] : defaults)
        EXPECT_EQ (ui.getProperty (name).toString(), value) << name;
}

TEST_F (ParameterTreeContents, EveryParameterStartsAtItsDefaultAndIsNotAutomatable)
{
    const auto& params = proc->getParameters();
    ASSERT_EQ (params.size(), 155);
    for (int i = 0; i < 155; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, proc->parameterTable.ids[i]);
        // Converts the normalised value back to the plain range and compares it exactly with the
        // table's default.
        EXPECT_EQ (p->convertFrom0to1 (p->getValue()), proc->parameterTable.defaults[i]) << p->paramID;
        EXPECT_FALSE (p->isAutomatable());
        EXPECT_EQ (p->isMetaParameter(), proc->parameterTable.isMeta (i));
        EXPECT_EQ (p->getLabel(), proc->parameterTable.names[i]);
    }
}

TEST_F (ParameterTreeContents, FlagSettersRewriteOneToken)
{
    struct Case
    {
        const char* property;
        const char* before;
        int band;
        int index;
        bool on;
        const char* after;
    };
    // A band of -1 selects setLockStates; any other band selects setFxHideStates, with band 1
    // writing fxHideStates2. Index picks the token, so {lockStates, "0_0_0_0", index 2, on} gives
    // "0_0_1_0".
    const Case cases[] = {
        { "lockStates", "0_0_0_0", -1, 2, true, "0_0_1_0" },
        { "lockStates", "1_1", -1, 0, false, "0_1_" },
        { "lockStates", "", -1, 0, true, "" },
        { "fxHideStates2", "0_1_1_1_1", 1, 0, true, "1_1_1_1_1" },
        { "fxHideStates3", "0_1_1_1_1", 2, 4, false, "0_1_1_1_0" },
    };

    for (const auto& c : cases)
    {
        auto ui = proc->getUiState();
        // Seeds the case's before text by finding the uistate slot whose property name matches the
        // case's property.
        for (int k = 0; k < mbfx::shell::ParameterState::numUiStates; ++k)
            if (proc->uiStateDefaults[k].propertyName == c.property)
                proc->setUiStateText (k, c.before);
        if (c.band < 0)
            proc->setLockStates (c.index, c.on);
        else
            proc->setFxHideStates (c.band, c.index, c.on);
        EXPECT_EQ (ui.getProperty (c.property).toString(), c.after) << c.property << " from " << c.before;
    }
}

TEST_F (ParameterTreeContents, BandViewPositionKeepsSixSignificantDigits)
{
    // 123.4567 at six significant digits is stored as "123.457", and reading it back gives that
    // rounded number.
    proc->setBandViewPos (0, 123.4567);
    EXPECT_EQ (proc->getUiState().getProperty ("bandViewPos1").toString(), "123.457");
    EXPECT_DOUBLE_EQ (proc->getBandViewPos (0), 123.457);
    EXPECT_EQ (proc->getBandViewPos (1), 0.0); // "0.f"
}

TEST_F (ParameterTreeContents, NonFiniteBandViewPositionIsNotStored)
{
    // Stores 2.5 first, so each non-finite value below can be shown to leave it unchanged.
    proc->setBandViewPos (1, 2.5);
    for (double position : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity() })
    {
        proc->setBandViewPos (1, position);
        EXPECT_EQ (proc->getUiState().getProperty ("bandViewPos2").toString(), "2.5") << position;
    }
}

TEST_F (ParameterTreeContents, GuiStateChangesStayOutOfTheUndoHistory)
{
    // With the history cleared first, any undoable unit afterwards could only come from the two
    // GUI setters.
    proc->undoManager.clearUndoHistory();
    proc->setLockStates (1, true);
    proc->setBandViewPos (2, 4.0);
    EXPECT_FALSE (proc->undoManager.canUndo());
}

// A host that sets values between the editor's gestures (automation, or no editor at all): the
// tree takes each value through the undo history when it catches up. The history stops growing
// however long the host goes on, and the editor's last gesture still undoes while it lies within.
TEST_F (ParameterTreeContents, HostChangesKeepTheUndoHistoryBounded)
{
    auto& tree = *proc->getValueTreeState();
    auto& history = proc->undoManager;
    tree.copyState(); // writes pending parameter values into the tree
    history.clearUndoHistory();

    // Each sweep sets every parameter to ((sweep*7 + index*3) % 11) / 10, for example sweep 0,
    // index 1 gives 0.3, then lets the tree catch up; it returns the units the history holds.
    const auto hostSweeps = [&] (int sweeps) {
        for (int sweep = 0; sweep < sweeps; ++sweep)
        {
            for (auto* parameter : proc->getParameters())
                parameter->setValueNotifyingHost ((float) ((sweep * 7 + parameter->getParameterIndex() * 3) % 11) / 10.0f);
            tree.copyState();
        }
        return history.getNumberOfUnitsTakenUpByStoredCommands();
    };

    // Passing the undo manager makes the attachment's gesture one undoable step.
    juce::ParameterAttachment knob (
        *tree.getParameter ("low_unit1_knob1"), [] (float) {}, &history);
    knob.beginGesture();
    knob.setValueAsPartOfGesture (0.9f);
    knob.endGesture();
    tree.copyState();
    hostSweeps (1);
    // Even after a host sweep was taken into the history, this undo must take the knob back to its
    // pre-gesture 0.5.
    history.undo();
    EXPECT_NEAR (getParam (*proc, "low_unit1_knob1"), 0.5f, 1.0e-6f) << "the gesture with one sweep of the host after it";

    const auto afterSome = hostSweeps (100);
    const auto afterMore = hostSweeps (300);
    // Three times as many further sweeps must not double the units held, which shows the history
    // stops growing.
    EXPECT_LT (afterMore, 2 * afterSome) << "units held after 100 host sweeps: " << afterSome << ", after 300 more: " << afterMore;
    EXPECT_TRUE (history.canUndo());
}

TEST_F (ParameterTreeContents, SetParameterValueTakesPlainValuesAndClamps)
{
    RecordingListener listener;
    proc->getValueTreeState()->addParameterListener ("low_unit1_fxtype", &listener);

    // Index 9 is low_unit1_fxtype, with a plain range of 0 to 22: the plain value 5 is stored
    // normalised as 5/22, and the change reaches the listener once.
    proc->setParameterValue (9, 5.0f);
    auto* fxType = proc->getParameters()[9];
    EXPECT_NEAR (fxType->getValue(), 5.0f / 22.0f, 1.0e-6f);
    EXPECT_EQ (getParam (*proc, "low_unit1_fxtype"), 5.0f);
    EXPECT_EQ (listener.ids.size(), 1);

    // Out-of-range plain values are clamped: 40 becomes 22, and NaN becomes 0.
    proc->setParameterValue (9, 40.0f);
    EXPECT_EQ (getParam (*proc, "low_unit1_fxtype"), 22.0f);
    proc->setParameterValue (9, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (getParam (*proc, "low_unit1_fxtype"), 0.0f);

    proc->getValueTreeState()->removeParameterListener ("low_unit1_fxtype", &listener);
}

TEST_F (ParameterTreeContents, ResetAllParametersRestoresDefaultsInRowOrderAndKeepsGuiState)
{
    setParam (*proc, "low_unit1_knob1", 0.9f);
    setParam (*proc, "xover_midhigh", 0.1f);
    setParam (*proc, "lfo_unit1_wave", 6.0f);
    // Sets a lock flag before the reset, so the test can check that the reset leaves GUI state
    // alone.
    proc->setLockStates (3, true);

    RecordingListener listener;
    // One listener on every id records the order in which the reset announces its changes.
    for (const auto& id : proc->parameterIds)
        proc->getValueTreeState()->addParameterListener (id, &listener);

    proc->resetAllParameters();

    for (int i = 0; i < 155; ++i)
        EXPECT_EQ (getParam (*proc, proc->parameterTable.ids[i]), proc->parameterTable.defaults[i]);
    EXPECT_EQ (proc->getLockStates(), "0_0_0_1");

    // Every reset is an ordinary change, in row order.
    EXPECT_EQ (listener.ids, proc->parameterIds);

    for (const auto& id : proc->parameterIds)
        proc->getValueTreeState()->removeParameterListener (id, &listener);
}
