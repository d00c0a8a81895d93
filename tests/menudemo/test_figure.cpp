#include "menudemo/figure.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<FigureLine> linesForSeed(uint16_t value, FigureParameters* parameters = nullptr)
{
    RandomSource random;
    seed(random, value);
    FigureParameters p = drawFigureParameters(random);
    if (parameters)
        *parameters = p;
    std::vector<FigureLine> lines;
    for (float t = kFigureStart; t <= kFigureLimit; t += kFigureStep)
        lines.push_back(figureLine(p, t));
    return lines;
}

void expectLine(const FigureLine& line, int x1, int y1, int x2, int y2)
{
    EXPECT_EQ(line.x1, x1);
    EXPECT_EQ(line.y1, y1);
    EXPECT_EQ(line.x2, x2);
    EXPECT_EQ(line.y2, y2);
}

}  // namespace

TEST(Figure, SeedOneParametersAndLines)
{
    FigureParameters p;
    auto lines = linesForSeed(1, &p);
    EXPECT_EQ(p.a, 11);
    EXPECT_EQ(p.b, 15);
    EXPECT_EQ(p.c, 12);
    ASSERT_EQ(lines.size(), 375u);
    expectLine(lines[0], 248, 12, 0, 157);
    expectLine(lines[1], 250, 12, 0, 159);
    expectLine(lines[2], 252, 13, 0, 160);
    expectLine(lines.back(), 91, 199, 0, 151);
}

TEST(Figure, SeedTwelveThousandParameters)
{
    FigureParameters p;
    auto lines = linesForSeed(12345, &p);
    EXPECT_EQ(p.a, 6);
    EXPECT_EQ(p.b, 21);
    EXPECT_EQ(p.c, 11);
    expectLine(lines[0], 250, 12, 0, 143);
}

TEST(Figure, ParametersUseExactlyThreeDraws)
{
    RandomSource random;
    seed(random, 1);
    drawFigureParameters(random);
    EXPECT_EQ(draw(random), 1090);  // the fourth draw after seed 1
}

TEST(Figure, LimitIncludedAndRowsStartTwoLines)
{
    auto lines = linesForSeed(1);
    EXPECT_EQ(lines.back().y1, 199);
    std::vector<int> perRow(200, 0);
    for (const FigureLine& line : lines)
        ++perRow[static_cast<size_t>(line.y1)];
    for (int row = 12; row <= 198; ++row)
        EXPECT_EQ(perRow[static_cast<size_t>(row)], 2) << row;
    EXPECT_EQ(perRow[199], 1);
}

TEST(Figure, EveryLineStaysOnScreenAndEndsOnTheLeftEdge)
{
    for (uint16_t value :
         {uint16_t{0}, uint16_t{1}, uint16_t{777}, uint16_t{12345}, uint16_t{65535}}) {
        FigureParameters p;
        auto lines = linesForSeed(value, &p);
        EXPECT_GE(p.a, 5);
        EXPECT_LE(p.a, 24);
        EXPECT_GE(p.b, 5);
        EXPECT_LE(p.b, 24);
        EXPECT_GE(p.c, 10);
        EXPECT_LE(p.c, 39);
        for (const FigureLine& line : lines) {
            EXPECT_GE(line.x1, 60);
            EXPECT_LE(line.x1, 260);
            EXPECT_EQ(line.x2, 0);
            EXPECT_GE(line.y2, 20);
            EXPECT_LE(line.y2, 180);
        }
    }
}

TEST(Figure, DrawnFigureTouchesTheLineEnds)
{
    GraphicsFrame frame;
    RandomSource random;
    seed(random, 1);
    drawFigure(frame, random);
    EXPECT_EQ(pixelAt(frame, 248, 12), kColourWhite);
    EXPECT_EQ(pixelAt(frame, 0, 157), kColourWhite);
    EXPECT_EQ(pixelAt(frame, 91, 199), kColourWhite);
    EXPECT_EQ(pixelAt(frame, 0, 151), kColourWhite);
    // Nothing on the menu bar's rows.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            ASSERT_EQ(pixelAt(frame, x, y), kColourBlack);
}
