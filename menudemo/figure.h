// The random line figure of every demonstration: three draws set its shape, then 375
// lines fan out from a wavy curve about the middle column to the screen's left edge.
#pragma once

#include "common/random_source.h"
#include "host/screen/graphics_frame.h"

#include <cstdint>

struct FigureParameters {
    int16_t a = 5;   // 5..24
    int16_t b = 5;   // 5..24
    int16_t c = 10;  // 10..39
};

struct FigureLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

constexpr float kFigureStart = 12.0f;
constexpr float kFigureLimit = 199.0f;
constexpr float kFigureStep = 0.5f;

// a, b and c, in this order, from three draws.
FigureParameters drawFigureParameters(RandomSource& random);
// The line of step t, its coordinates stored in single precision, then cut to integers.
FigureLine figureLine(const FigureParameters& parameters, float t);
// Draws the 375 lines for t = 12.0, 12.5, ... 199.0 with a fresh set of draws.
void drawFigure(GraphicsFrame& frame, RandomSource& random);
