#include "gui/toolkit/IconSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::gui
{
namespace
{
    // Outlines in SVG path syntax, in each icon's own unit box (y down).

    // A thick chevron pointing left.
    constexpr const char* kChevronLeft = "M7 0 L10 1.6 L4.6 7 L10 12.4 L7 14 L0 7 Z";

    // A band arching over from the right to the left, ending in a head that points down.
    constexpr const char* kUndo = "M0.8 3.6 A3.6 3.6 0 0 1 8 3.6 L6.8 3.6 A2.4 2.4 0 0 0 2 3.6 Z"
                                  "M0 3.6 L2.8 3.6 L1.4 6 Z";

    // Three bars 100 high with round ends and gaps of 100.
    constexpr const char* kMenuBars = "M50 0 H650 A50 50 0 0 1 650 100 H50 A50 50 0 0 1 50 0 Z"
                                      "M50 200 H650 A50 50 0 0 1 650 300 H50 A50 50 0 0 1 50 200 Z"
                                      "M50 400 H650 A50 50 0 0 1 650 500 H50 A50 50 0 0 1 50 400 Z";

    // A tapered body with a window, the pendulum crossing it with its weight.
    constexpr const char* kMetronome = "M36 4 L64 4 L82 96 L18 96 Z"
                                       "M43 14 L33 70 L67 70 L57 14 Z"
                                       "M47.8 60.8 L75.8 8.8 L80.2 11.2 L52.2 63.2 Z"
                                       "M58 30 H70 V38 H58 Z";

    // A ring crossed by a slash.
    constexpr const char* kPhaseInvert = "M50 14 A36 36 0 1 1 50 86 A36 36 0 1 1 50 14 Z"
                                         "M50 23 A27 27 0 1 0 50 77 A27 27 0 1 0 50 23 Z"
                                         "M14.5 87.2 L78.5 7.2 L85.5 12.8 L21.5 92.8 Z";

    // A multiplication cross with a superscript 2.
    constexpr const char* kExponent = "M11.5 30.5 L59.5 78.5 L52.5 85.5 L4.5 37.5 Z"
                                      "M52.5 30.5 L59.5 37.5 L11.5 85.5 L4.5 78.5 Z"
                                      "M68 16 A12 12 0 0 1 92 16 L75.5 41 L94 41 L94 48 L65 48 L65 41 L69.5 41"
                                      " L86 16 A6 6 0 0 0 74 16 Z";

    // A pump body with its display on a base, a tube on its side ending in a nozzle.
    constexpr const char* kFuelPump = "M14 8 H58 V86 H14 Z"
                                      "M22 16 V40 H50 V16 Z"
                                      "M8 86 H64 V94 H8 Z"
                                      "M58 66 H84 V72 H58 Z"
                                      "M78 30 H84 V72 H78 Z"
                                      "M70 16 L78 16 L86 28 L86 36 L78 36 L78 26 Z";

    // Two plugs with cable stubs, their prongs facing each other.
    constexpr const char* kPlugs = "M0 22 H16 V28 H0 Z M16 10 H40 V40 H16 Z M40 15 H50 V20 H40 Z M40 30 H50 V35 H40 Z"
                                   "M84 22 H100 V28 H84 Z M60 10 H84 V40 H60 Z M50 15 H60 V20 H50 Z"
                                   "M50 30 H60 V35 H50 Z";

    // Heads 5 wide and 3 deep on a shaft 1 wide.
    constexpr const char* kUpDownArrow = "M2.5 0 L5 3 L3 3 L3 5 L5 5 L2.5 8 L0 5 L2 5 L2 3 L0 3 Z";

    // Rounded body with a keyhole; the shackle's legs reach into the body.
    constexpr const char* kPadlockClosed =
        "M50 350 H650 A50 50 0 0 1 700 400 V800 A50 50 0 0 1 650 850 H50 A50 50 0 0 1 0 800 V400"
        " A50 50 0 0 1 50 350 Z"
        "M325 614.5 V720 H375 V614.5 A60 60 0 1 0 325 614.5 Z"
        "M90 360 V260 A260 260 0 0 1 610 260 V360 H520 V260 A170 170 0 0 0 180 260 V360 Z";

    // The same body lower down; the shackle's left leg ends above it.
    constexpr const char* kPadlockOpen =
        "M50 400 H650 A50 50 0 0 1 700 450 V850 A50 50 0 0 1 650 900 H50 A50 50 0 0 1 0 850 V450"
        " A50 50 0 0 1 50 400 Z"
        "M325 664.5 V770 H375 V664.5 A60 60 0 1 0 325 664.5 Z"
        "M90 330 V260 A260 260 0 0 1 610 260 V410 H520 V260 A170 170 0 0 0 180 260 V330 Z";

    // A rounded square from 36 to 476 with five pips of diameter 100 cut out.
    constexpr const char* kDie = "M96 36 H416 A60 60 0 0 1 476 96 V416 A60 60 0 0 1 416 476 H96"
                                 " A60 60 0 0 1 36 416 V96 A60 60 0 0 1 96 36 Z"
                                 "M146 96 A50 50 0 1 0 146 196 A50 50 0 1 0 146 96 Z"
                                 "M366 96 A50 50 0 1 0 366 196 A50 50 0 1 0 366 96 Z"
                                 "M256 206 A50 50 0 1 0 256 306 A50 50 0 1 0 256 206 Z"
                                 "M146 316 A50 50 0 1 0 146 416 A50 50 0 1 0 146 316 Z"
                                 "M366 316 A50 50 0 1 0 366 416 A50 50 0 1 0 366 316 Z";

    // An eraser tilted by 45 degrees standing on a base line; its lower end is an outline.
    constexpr const char* kEraser = "M191.7 248.1 L344.9 94.9 L465.1 215.1 L311.9 368.3 Z"
                                    "M89.9 349.9 L191.7 248.1 L311.9 368.3 L210.1 470.1 Z"
                                    "M123.8 349.9 L210.1 436.2 L278 368.3 L191.7 282 Z"
                                    "M150 470 H476 V490 H150 Z";

    // A ring open at the top and a bar with round ends through the gap.
    constexpr const char* kPower = "M370.7 116.2 A200 200 0 1 1 141.3 116.2 L170 157.1 A150 150 0 1 0 342 157.1 Z"
                                   "M231 60 A25 25 0 0 1 281 60 V250 A25 25 0 0 1 231 250 Z";

    // Triangles with rounded corners.
    constexpr const char* kTriangleRight =
        "M0 80 Q0 0 59.8 53.2 L516.2 458.8 Q576 512 516.2 565.2 L59.8 970.8 Q0 1024 0 944 Z";
    constexpr const char* kTriangleDown =
        "M80 0 Q0 0 53.2 59.8 L458.8 516.2 Q512 576 565.2 516.2 L970.8 59.8 Q1024 0 944 0 Z";

    // A disc; the dot and the stem run the other way round, so they are holes.
    constexpr const char* kInformation = "M462 0 A462 461.35 0 0 1 462 922.7 A462 461.35 0 0 1 462 0 Z"
                                         "M494.5 153 A74.5 67 0 0 0 494.5 287 A74.5 67 0 0 0 494.5 153 Z"
                                         "M440 361 L301 747 L440 747 L579 361 Z";

    // One outline of 24 corners: four arms 63.6 wide meeting in a central square, each ending
    // in a head 114 deep and 147.7 wide at its base.
    constexpr const char* kFourWayArrow = "M256 0 L329.85 114 L287.8 114 L287.8 224.2 L398 224.2 L398 182.15 L512 256"
                                          " L398 329.85 L398 287.8 L287.8 287.8 L287.8 398 L329.85 398 L256 512"
                                          " L182.15 398 L224.2 398 L224.2 287.8 L114 287.8 L114 329.85 L0 256"
                                          " L114 182.15 L114 224.2 L224.2 224.2 L224.2 114 L182.15 114 Z";

    juce::Path parse (const char* outline)
    {
        return juce::Drawable::parseSVGPath (outline);
    }

    juce::Path mirrored (juce::Path path)
    {
        path.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f));
        return path;
    }
}

IconSet::IconSet()
    : chevronLeft (parse (kChevronLeft)), undo (parse (kUndo)), redo (mirrored (parse (kUndo))),
      menuBars (parse (kMenuBars)), metronome (parse (kMetronome)), phaseInvert (parse (kPhaseInvert)),
      exponent (parse (kExponent)), fuelPump (parse (kFuelPump)), plugs (parse (kPlugs)),
      upDownArrow (parse (kUpDownArrow)), padlockClosed (parse (kPadlockClosed)),
      padlockOpen (parse (kPadlockOpen)), die (parse (kDie)), eraser (parse (kEraser)), power (parse (kPower)),
      triangleRight (parse (kTriangleRight)), triangleDown (parse (kTriangleDown)),
      information (parse (kInformation)),
      fourWayArrow (parse (kFourWayArrow))
{
}
}
