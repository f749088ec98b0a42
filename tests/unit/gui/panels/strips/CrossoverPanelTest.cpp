#include "EditorTestSupport.h"

#include "gui/panels/strips/CrossoverPanel.h"

using namespace mbfx::gui;
using testing_support::getParam;
using testing_support::setParam;

namespace
{
    class CrossoverPanelTest : public testing_support::EditorTest
    {
    protected:
        CrossoverPanel& panel() { return editor->getMainPanel()->getCrossoverPanel(); }

        // A left-button gesture on a knob: press at its centre, move up by each of the given
        // distances in turn, release.
        static void dragUp (juce::Slider& knob, std::initializer_list<float> distances)
        {
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            const auto down = knob.getLocalBounds().getCentre().toFloat();
            const auto event = [&] (juce::Point<float> at) {
                const auto now = juce::Time::getCurrentTime();
                return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f,
                                         0.0f, 0.0f, 0.0f, &knob, &knob, now, down, now, 1, at != down);
            };

            knob.mouseDown (event (down));
            auto at = down;
            for (const auto distance : distances)
            {
                at = down.translated (0.0f, -distance);
                knob.mouseDrag (event (at));
            }
            knob.mouseUp (event (at));
        }
    };

    const char* const ids[] = { "xover_lowmid", "xover_midhigh" };
}

// 861 x 51 is the panel at the editor's base size.
TEST_F (CrossoverPanelTest, LayoutFollowsItsFractions)
{
    CrossoverPanel crossover;
    crossover.setSize (861, 51);
    const auto& l = crossover.getLayout();

    EXPECT_NEAR (l.frame.getX(), 1.53f, 1e-4f);
    EXPECT_NEAR (l.frame.getY(), 2.53f, 1e-4f);
    EXPECT_NEAR (l.frame.getWidth(), 857.94f, 1e-3f);
    EXPECT_NEAR (l.frame.getHeight(), 45.41f, 1e-3f);
    EXPECT_NEAR (l.strokeThickness, 1.377f, 1e-4f);

    // The diagram runs along the frame's width, from the top line yT = 8.17 down to the frame's
    // bottom yB = 47.94 at the crossings x1 = 284.84 and x2 = 573.10 (+-25.74).
    const auto diagram = crossover.getDiagram().getBounds();
    EXPECT_NEAR (diagram.getX(), 1.53f, 1e-3f);
    EXPECT_NEAR (diagram.getRight(), 859.47f, 1e-3f);
    EXPECT_NEAR (diagram.getY(), 8.17f, 1e-2f);
    EXPECT_NEAR (diagram.getBottom(), 47.94f, 1e-3f);

    using Rect = juce::Rectangle<int>;
    const Rect knobs[] = { { 217, 14, 33, 33 }, { 607, 14, 33, 33 } };
    const Rect names[] = { { 327, 20, 93, 20 }, { 437, 20, 93, 20 } };
    const Rect readouts[] = { { 25, 17, 167, 25 }, { 661, 17, 167, 25 } };
    for (int i = 0; i < CrossoverPanel::numPoints; ++i)
    {
        EXPECT_EQ (crossover.getKnob (i).getBounds(), knobs[i]) << "knob " << i;
        EXPECT_EQ (crossover.getName (i).getBounds(), names[i]) << "name " << i;
        EXPECT_EQ (crossover.getReadout (i).getBounds(), readouts[i]) << "read-out " << i;
    }

    // Sizes too small for the margins give no negative rectangle.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (5, 3), juce::Point<int> (60, 8) })
    {
        crossover.setSize (size.x, size.y);
        const auto& small = crossover.getLayout();
        EXPECT_GE (small.frame.getWidth(), 0.0f);
        EXPECT_GE (small.frame.getHeight(), 0.0f);
        for (int i = 0; i < CrossoverPanel::numPoints; ++i)
            for (const auto& r : { small.knobs[i], small.names[i], small.readouts[i] })
                EXPECT_GE (juce::jmin (r.getWidth(), r.getHeight()), 0) << size.toString();
    }
}

TEST_F (CrossoverPanelTest, SetsUpTwoKnobsTwoNamesAndTwoReadouts)
{
    CrossoverPanel crossover;

    // Knobs, then names, then read-outs, in the order of the crossing points.
    const juce::Component* order[] = { &crossover.getKnob (0), &crossover.getKnob (1), &crossover.getName (0),
                                       &crossover.getName (1), &crossover.getReadout (0), &crossover.getReadout (1) };
    ASSERT_EQ (crossover.getNumChildComponents(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (crossover.getChildComponent (i), order[i]) << "child " << i;

    const char* const tooltips[] = { "CrossOver Frequency(Low/Mid)  :  sets the vrossover frequency",
                                     "CrossOver Frequency(Mid/High)  :  sets the vrossover frequency" };
    for (int i = 0; i < CrossoverPanel::numPoints; ++i)
    {
        auto& knob = crossover.getKnob (i);
        EXPECT_TRUE (knob.getName().isEmpty());
        EXPECT_EQ (knob.getTooltip(), tooltips[i]);
        EXPECT_NE (dynamic_cast<PanelBase::CentreSnapSlider*> (&knob), nullptr);
        EXPECT_NE (dynamic_cast<CrossoverKnobLook*> (&knob.getLookAndFeel()), nullptr);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
        EXPECT_TRUE (knob.isOpaque());
        // Scheme colour 2 (0xff494948) lightened by 0.8333333 and darkened by 0.9090909.
        EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0xff676766u);
        EXPECT_EQ (knob.findColour (juce::Slider::backgroundColourId).getARGB(), 0xff424241u);
        EXPECT_EQ (knob.findColour (juce::Slider::trackColourId).getARGB(), 0xffeeeeeeu);
    }

    // The initial read-outs have no blank before "Hz"; a computed one has.
    struct LabelCase
    {
        juce::Label* label;
        const char* text;
        juce::uint32 background;
    };
    const LabelCase labels[] = {
        { &crossover.getName (0), "Low/Mid", 0xff424241 },
        { &crossover.getName (1), "Mid/High", 0xff424241 },
        { &crossover.getReadout (0), "254.9Hz", 0xff363635 }, // scheme colour 2 darkened by 0.7407407
        { &crossover.getReadout (1), "4427.1Hz", 0xff363635 },
    };
    for (const auto& c : labels)
    {
        EXPECT_EQ (c.label->getText(), c.text);
        EXPECT_NE (dynamic_cast<CrossoverLabelLook*> (&c.label->getLookAndFeel()), nullptr) << c.text;
        EXPECT_FALSE (c.label->isEditable()) << c.text;
        bool clicks = true, childClicks = true;
        c.label->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks || childClicks) << c.text;
        EXPECT_EQ (c.label->getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_TRUE (c.label->isOpaque());
        EXPECT_EQ (c.label->findColour (juce::Label::textColourId).getARGB(), 0xff909090u);
        EXPECT_EQ (c.label->findColour (juce::Label::backgroundColourId).getARGB(), c.background) << c.text;
    }
}

// The frequency in single precision, cut (not rounded) to hundredths, as the framework writes a
// float: 50..1300 Hz and 1400..14000 Hz on logarithmic scales. Single-precision exp (ln 1400)
// lies just below 1400, so its hundredths are 1399.99; 112.905 Hz at 0.25 is cut to 112.9.
TEST_F (CrossoverPanelTest, ReadoutsShowTheFrequencyOfTheParameterCutToHundredths)
{
    openEditor();
    auto& crossover = panel();

    // Attached at the defaults (0.5): the attachment moved the knobs and so the read-outs.
    EXPECT_EQ (crossover.getReadout (0).getText(), "254.95 Hz");
    EXPECT_EQ (crossover.getReadout (1).getText(), "4427.18 Hz");

    struct Case
    {
        float value;
        const char* lowMid;
        const char* midHigh;
    };
    const Case cases[] = {
        { 0.0f, "50 Hz", "1399.99 Hz" },
        { 1.0f, "1300 Hz", "14000 Hz" },
        { 0.25f, "112.9 Hz", "2489.59 Hz" },
        { 0.5f, "254.95 Hz", "4427.18 Hz" },
    };

    // A change from elsewhere (the host, a load) moves the knob on the message thread.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        setParam (*processor, ids[0], c.value);
        setParam (*processor, ids[1], c.value);
        EXPECT_FLOAT_EQ ((float) crossover.getKnob (0).getValue(), c.value);
        EXPECT_EQ (crossover.getReadout (0).getText(), c.lowMid);
        EXPECT_EQ (crossover.getReadout (1).getText(), c.midHigh);
    }

    // And a knob turned in the editor writes its parameter.
    crossover.getKnob (1).setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (getParam (*processor, ids[1]), 0.25f);
    EXPECT_FLOAT_EQ (getParam (*processor, ids[0]), 0.5f);
    EXPECT_EQ (crossover.getReadout (1).getText(), "2489.59 Hz");

    // Any other index shows nothing new.
    crossover.updateReadout (2);
    crossover.updateReadout (-1);
    EXPECT_EQ (crossover.getReadout (0).getText(), "254.95 Hz");
}

TEST_F (CrossoverPanelTest, AParameterAtZeroKeepsTheInitialTextUntilTheKnobMoves)
{
    processor = testing_support::makePrepared();
    setParam (*processor, ids[0], 0.0f);
    openEditor();
    auto& crossover = panel();

    // A new knob already stands at 0: attaching moves nothing.
    EXPECT_EQ (crossover.getKnob (0).getValue(), 0.0);
    EXPECT_EQ (crossover.getReadout (0).getText(), "254.9Hz");
    EXPECT_EQ (crossover.getReadout (1).getText(), "4427.18 Hz");

    setParam (*processor, ids[0], 0.5f);
    EXPECT_EQ (crossover.getReadout (0).getText(), "254.95 Hz");
    setParam (*processor, ids[0], 0.0f);
    EXPECT_EQ (crossover.getReadout (0).getText(), "50 Hz");

    // An unattached panel keeps its initial texts.
    CrossoverPanel loose;
    EXPECT_EQ (loose.getReadout (0).getText(), "254.9Hz");
    EXPECT_EQ (loose.getReadout (1).getText(), "4427.1Hz");
}

// Dragged to 0.48 (20 pixels of the 250 of a full turn above 0.4) the knob rests at 0.5 and
// writes 0.5; 15 pixels (0.46) stay where they are.
TEST_F (CrossoverPanelTest, DraggingNearTheCentreSnapsToItAndShowsItsFrequency)
{
    openEditor();
    auto& crossover = panel();

    for (int i = 0; i < CrossoverPanel::numPoints; ++i)
    {
        SCOPED_TRACE (ids[i]);
        auto& knob = crossover.getKnob (i);
        ASSERT_EQ (knob.getMouseDragSensitivity(), 250);

        setParam (*processor, ids[i], 0.4f);
        dragUp (knob, { 5.0f, 20.0f });
        EXPECT_EQ (knob.getValue(), 0.5);
        EXPECT_EQ (getParam (*processor, ids[i]), 0.5f);
        EXPECT_EQ (crossover.getReadout (i).getText(), i == 0 ? "254.95 Hz" : "4427.18 Hz");

        setParam (*processor, ids[i], 0.4f);
        dragUp (knob, { 15.0f });
        EXPECT_NEAR (getParam (*processor, ids[i]), 0.46f, 1e-6f);
    }
}

TEST_F (CrossoverPanelTest, PaintsTheFrameAndTheDiagram)
{
    CrossoverPanel crossover;
    crossover.setSize (861, 51);
    const auto image = crossover.createComponentSnapshot (crossover.getLocalBounds(), true, 1.0f);

    // Scheme colour 0 outside the frame, scheme colour 2 darkened by 0.9090909 inside it.
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff262624u);
    EXPECT_EQ (image.getPixelAt (10, 30).getARGB(), 0xff424241u);

    // The diagram's top line (y 8.17, 1.377 thick) in 0xff909090 crosses column 100 and the
    // middle stretch between the crossings; the frame under it keeps its colour.
    for (const int x : { 100, 430 })
    {
        const auto line = image.getPixelAt (x, 8);
        EXPECT_GT (line.getRed(), 0x70) << x;
        EXPECT_EQ (line.getRed(), line.getGreen()) << x;
        EXPECT_EQ (image.getPixelAt (x, 14).getARGB(), 0xff424241u) << x;
    }
}
