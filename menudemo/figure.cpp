// The figure's coordinates in single precision, cut to pixels as the drawing takes
// them, so that the same draws always give the same pixels.
#include "menudemo/figure.h"

#include <cmath>
#include <cstdlib>

FigureParameters drawFigureParameters(RandomSource& random)
{
    FigureParameters p;
    p.a = static_cast<int16_t>(draw(random) % 20 + 5);
    p.b = static_cast<int16_t>(draw(random) % 20 + 5);
    p.c = static_cast<int16_t>(draw(random) % 30 + 10);
    return p;
}

FigureLine figureLine(const FigureParameters& parameters, float t)
{
    double time = t;
    float x1 = static_cast<float>(100.0 * std::sin(time / parameters.a) + 160.0);
    // The cosine is cut to -1, 0 or 1 before it is scaled.
    int cut = static_cast<int>(std::trunc(std::cos(time / parameters.c)));
    float x2 = static_cast<float>(639 * std::abs(cut));
    float y2 = static_cast<float>(80.0 * std::sin(time / parameters.b) + 100.0);
    return {static_cast<int>(x1), static_cast<int>(t), static_cast<int>(x2), static_cast<int>(y2)};
}

void drawFigure(GraphicsFrame& frame, RandomSource& random)
{
    FigureParameters parameters = drawFigureParameters(random);
    for (float t = kFigureStart; t <= kFigureLimit; t += kFigureStep) {
        FigureLine line = figureLine(parameters, t);
        drawLine(frame, line.x1, line.y1, line.x2, line.y2);
    }
}
