/*
 * Checks the geometry of the icon path sets directly, without drawing: the waveform icons, the
 * hover corner brackets and the general icon set. shapeOf flattens a juce::Path into the point
 * each element carries, a count of sub-paths and whether any element closes a sub-path, so
 * outlines can be compared point by point. Bounds and contains() checks cover the proportions,
 * holes and gaps that decide what reaches the screen once an icon is fitted into a button.
 */
#include "GuiTestSupport.h"

#include "gui/toolkit/HoverCornerPaths.h"
#include "gui/toolkit/IconSet.h"
#include "gui/toolkit/WaveformIconSet.h"

#include <algorithm>
#include <vector>

using namespace mbfx::gui;

namespace
{
    // Flattened form of a path: one point for each element other than closePath, the number of
    // sub-paths, and whether any sub-path is closed.
    struct PathShape
    {
        std::vector<juce::Point<float>> points;
        int subPaths = 0;
        bool closed = false;
    };

    // Walks the path with juce::Path::Iterator and records (x1, y1) for each element. For moves
    // and lines that is the end point, but for curves it is the first control point, so for curved
    // paths the list holds control points, not points on the curve.
    PathShape shapeOf (const juce::Path& path)
    {
        PathShape shape;
        juce::Path::Iterator it (path);

        while (it.next())
        {
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                ++shape.subPaths;

            // closePath carries no point, so it only sets the flag; a path with several sub-paths
            // counts as closed if any one of them closes.
            if (it.elementType == juce::Path::Iterator::closePath)
                shape.closed = true;
            else
                shape.points.push_back ({ it.x1, it.y1 });
        }

        return shape;
    }

    // Waveform numbers used as indices into WaveformIconSet, 0 to 7 in this order; the tests
    // expect sine at index 0 and the other icons at these positions.
    enum Waveform
    {
        sine,
        triangle,
        expLog,
        up,
        sCurve,
        upDown,
        rectUp,
        sampleAndHold
    };
}

// Every waveform index must give one unclosed sub-path whose vertical extent stays within 0 .. 93,
// with 1e-4 of slack at the bottom for float error.
TEST (WaveformIconSet, EveryIconIsOneOpenPolylineInTheBox)
{
    const WaveformIconSet icons;

    for (int i = 0; i < WaveformIconSet::numWaveforms; ++i)
    {
        const auto shape = shapeOf (icons.icon (i));
        EXPECT_EQ (shape.subPaths, 1) << i;
        EXPECT_FALSE (shape.closed) << i;

        const auto bounds = icons.icon (i).getBounds();
        EXPECT_GE (bounds.getY(), 0.0f) << i;
        EXPECT_LE (bounds.getBottom(), 93.0f + 1.0e-4f) << i;
    }

    // Any other index gets the sine.
    EXPECT_EQ (&icons.icon (-1), &icons.icon (sine));
    // Comparing addresses shows that an out-of-range index returns a reference to the same stored
    // sine path, not merely an equal one.
    EXPECT_EQ (&icons.icon (8), &icons.icon (sine));
}

TEST (WaveformIconSet, ShapesFollowTheirFormulas)
{
    const WaveformIconSet icons;

    // The sine arch spans 122 units from -11; its last point sits at -11 + 1.22 x 99.
    const auto sineBounds = icons.icon (sine).getBounds();
    EXPECT_FLOAT_EQ (sineBounds.getX(), -11.0f);
    EXPECT_NEAR (sineBounds.getRight(), 109.78f, 1.0e-4f);
    EXPECT_NEAR (sineBounds.getY(), 0.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (sineBounds.getBottom(), 93.0f);

    // The S curve passes the middle of its rise at x = 50 and ends just below the top level.
    const auto curve = shapeOf (icons.icon (sCurve)).points;
    // Point i sits at x = i, from (0, 93) on the bottom line to x = 99, which gives the 100
    // points.
    ASSERT_EQ (curve.size(), 100u);
    EXPECT_EQ (curve.front(), juce::Point<float> (0.0f, 93.0f));
    EXPECT_FLOAT_EQ (curve[50].x, 50.0f);
    // 56.5 is halfway between the bottom at 93 and the top level at 20.
    EXPECT_NEAR (curve[50].y, 56.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ (curve.back().x, 99.0f);
    EXPECT_NEAR (curve.back().y, 20.0021f, 1.0e-4f);

    // The exp-log hump: steep power before its peak at x = 50, square root after it.
    const auto hump = shapeOf (icons.icon (expLog)).points;
    // The first point is followed by one point per x from 0 to 100, which gives 102 points; the 1
    // + offsets skip that first point.
    ASSERT_EQ (hump.size(), 102u);
    EXPECT_NEAR (hump[1 + 50].y, 0.0f, 1.0e-4f);
    // Each half is checked at its midpoint: x = 25 through the 2.8 power of 0.5 on the rise, and x
    // = 75 through the square root of 0.5 on the fall, each scaled to the 93-unit height.
    EXPECT_NEAR (hump[1 + 25].y, 93.0f - 93.0f * std::pow (0.5f, 2.8f), 1.0e-3f);
    EXPECT_NEAR (hump[1 + 75].y, 93.0f - 93.0f * std::sqrt (0.5f), 1.0e-3f);
    EXPECT_EQ (hump.back(), juce::Point<float> (100.0f, 93.0f));

    // Straight-line waveforms with their exact bounds (x, y, width, height) and point counts; most
    // span x 0 .. 100 and y 20 .. 93, while the rectangle is inset to 10 .. 90 and 25 .. 85.
    const struct
    {
        Waveform waveform;
        juce::Rectangle<float> bounds;
        size_t points;
    } polylines[] = {
        { triangle, { 0.0f, 20.0f, 100.0f, 73.0f }, 3 },
        { up, { 0.0f, 20.0f, 100.0f, 73.0f }, 2 },
        { upDown, { 0.0f, 20.0f, 100.0f, 73.0f }, 4 },
        { rectUp, { 10.0f, 25.0f, 80.0f, 60.0f }, 4 },
        { sampleAndHold, { 0.0f, 20.0f, 100.0f, 73.0f }, 12 },
    };

    for (const auto& c : polylines)
    {
        EXPECT_EQ (icons.icon (c.waveform).getBounds(), c.bounds) << c.waveform;
        EXPECT_EQ (shapeOf (icons.icon (c.waveform)).points.size(), c.points) << c.waveform;
    }
}

// Each bracket set has four open sub-paths of three points: the end of the vertical leg, the
// corner, then the end of the horizontal leg, in the order top-left, bottom-left, top-right,
// bottom-right.
TEST (HoverCornerPaths, FourBracketsOnTheCornersOfTheSquare)
{
    const HoverCornerPaths corners;

    const struct
    {
        const char* name;
        const juce::Path& path;
        // verticalLeg is each vertical stroke's length from its corner; leftEnd and rightEnd are
        // the x values where the horizontal strokes stop, so the left strokes are leftEnd long and
        // the right ones 100 - rightEnd.
        float verticalLeg, leftEnd, rightEnd;
    } cases[] = {
        { "short", corners.bracketsShort, 10.0f, 10.0f, 90.0f },
        { "long", corners.bracketsLong, 20.0f, 20.0f, 80.0f },
        { "wide", corners.bracketsWide, 10.0f, 15.000001f, 85.0f },
    };

    for (const auto& c : cases)
    {
        const auto shape = shapeOf (c.path);
        EXPECT_EQ (shape.subPaths, 4) << c.name;
        EXPECT_FALSE (shape.closed) << c.name;
        EXPECT_EQ (c.path.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 100.0f)) << c.name;

        const std::vector<juce::Point<float>> expected {
            { 0.0f, c.verticalLeg },
            { 0.0f, 0.0f },
            { c.leftEnd, 0.0f },
            { 0.0f, 100.0f - c.verticalLeg },
            { 0.0f, 100.0f },
            { c.leftEnd, 100.0f },
            { 100.0f, c.verticalLeg },
            { 100.0f, 0.0f },
            { c.rightEnd, 0.0f },
            { 100.0f, 100.0f - c.verticalLeg },
            { 100.0f, 100.0f },
            { c.rightEnd, 100.0f },
        };
        // The comparison is exact, so both the order of the sub-paths and the order of points
        // within each are part of what is checked.
        EXPECT_EQ (shape.points, expected) << c.name;
    }
}

// Bounds must match within 0.5 units. Redo spans x -8 .. 0, the mirror image of undo's 0 .. 8.
TEST (IconSet, IconsSpanTheirUnitBoxes)
{
    // Only the proportions reach the screen: an icon is fitted into its place in the button.
    const IconSet icons;

    const struct
    {
        const char* name;
        const juce::Path& icon;
        juce::Rectangle<float> box;
    } cases[] = {
        { "chevron", icons.chevronLeft, { 0.0f, 0.0f, 10.0f, 14.0f } },
        { "undo", icons.undo, { 0.0f, 0.0f, 8.0f, 6.0f } },
        { "redo", icons.redo, { -8.0f, 0.0f, 8.0f, 6.0f } },
        { "menu", icons.menuBars, { 0.0f, 0.0f, 700.0f, 500.0f } },
        { "up/down", icons.upDownArrow, { 0.0f, 0.0f, 5.0f, 8.0f } },
        { "closed padlock", icons.padlockClosed, { 0.0f, 0.0f, 700.0f, 850.0f } },
        { "open padlock", icons.padlockOpen, { 0.0f, 0.0f, 700.0f, 900.0f } },
        { "die", icons.die, { 36.0f, 36.0f, 440.0f, 440.0f } },
        { "right triangle", icons.triangleRight, { 0.0f, 0.0f, 576.0f, 1024.0f } },
        { "down triangle", icons.triangleDown, { 0.0f, 0.0f, 1024.0f, 576.0f } },
    };

    for (const auto& c : cases)
    {
        const auto bounds = c.icon.getBounds();
        EXPECT_NEAR (bounds.getX(), c.box.getX(), 0.5f) << c.name;
        EXPECT_NEAR (bounds.getY(), c.box.getY(), 0.5f) << c.name;
        EXPECT_NEAR (bounds.getWidth(), c.box.getWidth(), 0.5f) << c.name;
        EXPECT_NEAR (bounds.getHeight(), c.box.getHeight(), 0.5f) << c.name;
    }

    // Icons without fixed proportions only have to be non-empty.
    for (const auto* icon : { &icons.metronome, &icons.phaseInvert, &icons.exponent, &icons.fuelPump, &icons.plugs,
                              &icons.eraser, &icons.power })
        EXPECT_FALSE (icon->getBounds().isEmpty());

    // Holes run the other way round: the die's centre pip and the padlock's keyhole are empty.
    EXPECT_FALSE (icons.die.contains (256.0f, 256.0f));
    // The die's box runs from 36 to 476, so (256, 256) is its centre pip and (256, 100) a point of
    // solid face above it.
    EXPECT_TRUE (icons.die.contains (256.0f, 100.0f));
    // 350 is the horizontal middle of the 700-wide padlock, where the keyhole sits; x = 100 at the
    // same height is solid body.
    EXPECT_FALSE (icons.padlockClosed.contains (350.0f, 560.0f));
    EXPECT_TRUE (icons.padlockClosed.contains (100.0f, 560.0f));

    // The closed shackle reaches the body on both sides; the open one leaves its left leg free.
    EXPECT_TRUE (icons.padlockClosed.contains (135.0f, 345.0f));
    EXPECT_FALSE (icons.padlockOpen.contains (135.0f, 370.0f));
    // The probes mirror each other: 135 from the left edge and 565 = 700 - 135 from the right.
    EXPECT_TRUE (icons.padlockOpen.contains (565.0f, 370.0f));
}

TEST (IconSet, FourWayArrowHasTheDragHandleProportions)
{
    const IconSet icons;
    const auto& arrow = icons.fourWayArrow;

    // One closed outline of 24 corners on the 512 square.
    const auto shape = shapeOf (arrow);
    // The whole arrow is a single closed outline whose bounds are exactly the 512 square.
    EXPECT_EQ (shape.subPaths, 1);
    EXPECT_TRUE (shape.closed);
    EXPECT_EQ (shape.points.size(), 24u);
    EXPECT_EQ (arrow.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 512.0f, 512.0f));

    // The tips touch the middles of the sides.
    for (const auto tip : { juce::Point<float> (256.0f, 0.0f), juce::Point<float> (512.0f, 256.0f),
                            juce::Point<float> (256.0f, 512.0f), juce::Point<float> (0.0f, 256.0f) })
        EXPECT_NE (std::find (shape.points.begin(), shape.points.end(), tip), shape.points.end()) << tip.toString();

    // Just above the base of the upper head (114 deep) it is 147.7 wide, below it the arm is 63.6
    // wide; the arms meet in the middle, and the corners between them are empty.
    const auto widthAt = [&arrow] (float y) {
        // Measures the filled width of row y by testing the centres of 0.1-unit steps across 0 ..
        // 512 and adding 0.1 for each one inside, so each edge adds at most about 0.1 of error.
        float w = 0.0f;
        for (float x = 0.05f; x < 512.0f; x += 0.1f)
            w += arrow.contains (x, y) ? 0.1f : 0.0f;
        return w;
    };
    // The head widens linearly from its tip at y = 0 to 147.7 at its base at y = 114, so at y =
    // 113 the expected width is 147.7 x 113 / 114, about 146.4.
    EXPECT_NEAR (widthAt (113.0f), 147.7f * (113.0f / 114.0f), 0.3f);
    EXPECT_NEAR (widthAt (150.0f), 63.6f, 0.3f);
    EXPECT_TRUE (arrow.contains (256.0f, 256.0f));
    // (280, 280) is off both arms' centre lines but still inside, where the arms overlap; (100,
    // 100) and (400, 420) lie in the empty corners between arms.
    EXPECT_TRUE (arrow.contains (280.0f, 280.0f));
    EXPECT_FALSE (arrow.contains (100.0f, 100.0f));
    EXPECT_FALSE (arrow.contains (400.0f, 420.0f));
}
