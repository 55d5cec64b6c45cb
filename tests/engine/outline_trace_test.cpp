#include "engine/physics/outline_trace.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "support/log_capture.hpp"

namespace {

using eng::ShapePoint;

using support::LogCapture;

// A small picture painted from a predicate over pixel centres.
struct Picture {
    int w, h;
    std::vector<std::uint8_t> a;
    Picture(int w_, int h_, const std::function<bool(double, double)>& opaque) : w(w_), h(h_), a(w_ * h_, 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) a[y * w + x] = opaque(x + 0.5, y + 0.5) ? 255 : 0;
    }
    eng::AlphaBitmap bitmap() const { return {w, h, a}; }
    // The same art at twice the resolution, as an @2x file would be.
    Picture doubled() const {
        Picture p(w * 2, h * 2, [](double, double) { return false; });
        for (int y = 0; y < h * 2; ++y)
            for (int x = 0; x < w * 2; ++x) p.a[y * w * 2 + x] = a[(y / 2) * w + x / 2];
        return p;
    }
};

double areaOf(const std::vector<eng::ConvexPiece>& pieces) {
    double s = 0;
    for (const auto& p : pieces) s += std::abs(eng::signedArea2(p)) * 0.5;
    return s;
}

bool insideAnyPiece(const std::vector<eng::ConvexPiece>& pieces, ShapePoint q) {
    for (const auto& p : pieces) {
        bool in = true;
        for (std::size_t i = 0; i < p.size() && in; ++i) {
            const ShapePoint a = p[i], b = p[(i + 1) % p.size()];
            in = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) > 0;
        }
        if (in) return true;
    }
    return false;
}

TEST(OutlineTrace, LShapeHasItsShape) {
    // 40 × 40 pixels drawn at 80 × 80 units: an L of two 80×24 / 24×80 bars in the top-left.
    const Picture pic(40, 40, [](double x, double y) { return (x < 12) || (y < 12); });
    LogCapture log;
    const auto out = eng::traceOutline(pic.bitmap(), 80, 80, 8, "l.png");
    ASSERT_EQ(out.loops.size(), 1u);
    // The L's corners are on the step grid, so simplification keeps it exact: 6 corners.
    EXPECT_EQ(out.loops[0].size(), 6u);
    EXPECT_NEAR(areaOf(out.pieces), 80 * 24 + 24 * 56, 1e-6);
    for (const auto& p : out.pieces) EXPECT_TRUE(eng::isValidConvexPiece(p));
    // About the picture's centre: the solid corner at the top-left, the hollow at the bottom-right.
    EXPECT_TRUE(insideAnyPiece(out.pieces, {-37, -31.3}));
    EXPECT_TRUE(insideAnyPiece(out.pieces, {-35, 35}));
    EXPECT_TRUE(insideAnyPiece(out.pieces, {35, -35}));
    EXPECT_FALSE(insideAnyPiece(out.pieces, {10, 10}));
    EXPECT_TRUE(log.lines.empty());
}

TEST(OutlineTrace, DiscIsSmoothedToHalfAStep) {
    const double r = 30;
    const Picture pic(64, 64, [&](double x, double y) { return std::hypot(x - 32, y - 32) < r; });
    const double step = 4;
    const auto out = eng::traceOutline(pic.bitmap(), 64, 64, step, "disc.png");
    ASSERT_EQ(out.loops.size(), 1u);
    // A staircase would have about 4·2r/step corners; simplified, far fewer.
    EXPECT_LT(out.loops[0].size(), 40u);
    for (const ShapePoint& p : out.loops[0]) EXPECT_NEAR(std::hypot(p.x, p.y), r, step);
    EXPECT_NEAR(areaOf(out.pieces), M_PI * r * r, 0.06 * M_PI * r * r);
    for (const auto& p : out.pieces) EXPECT_LE(p.size(), eng::kMaxPieceVertices);
}

TEST(OutlineTrace, HolesFilledIslandsDropped) {
    // A ring (hole inside), a single-cell speck and a 2×2-cell blob, on a step of 4 pixels.
    const Picture pic(64, 64, [](double x, double y) {
        const double d = std::hypot(x - 20, y - 20);
        const bool ring = d < 16 && d > 8;
        const bool speck = x >= 52 && x < 56 && y >= 4 && y < 8;
        const bool blob = x >= 48 && x < 56 && y >= 48 && y < 56;
        return ring || speck || blob;
    });
    const auto grid = eng::sampleOutlineGrid(pic.bitmap(), 64, 64, 4, "ring.png");
    ASSERT_EQ(grid.cols, 16);
    auto cell = [&](int x, int y) { return grid.solid[y * grid.cols + x]; };
    EXPECT_EQ(cell(5, 5), 1);    // ring centre: hole filled
    EXPECT_EQ(cell(13, 1), 0);   // speck dropped
    EXPECT_EQ(cell(12, 12), 1);  // 2×2 blob kept
    const auto out = eng::traceOutline(pic.bitmap(), 64, 64, 4, "ring.png");
    EXPECT_EQ(out.loops.size(), 2u);
    EXPECT_TRUE(insideAnyPiece(out.pieces, {20 - 32.7, 20 - 31.1}));
}

TEST(OutlineTrace, DoubleResolutionGivesTheSameOutline) {
    const Picture pic(48, 32, [](double x, double y) {
        return std::hypot((x - 24) / 22, (y - 16) / 14) < 1 && !(x > 30 && y < 12);
    });
    const auto one = eng::traceOutline(pic.bitmap(), 96, 64, 6, "egg.png");
    const Picture big = pic.doubled();
    const auto two = eng::traceOutline(big.bitmap(), 96, 64, 6, "egg@2x.png");
    ASSERT_FALSE(one.loops.empty());
    ASSERT_EQ(one.loops.size(), two.loops.size());
    EXPECT_EQ(one.loops[0], two.loops[0]);
    EXPECT_EQ(one.pieces.size(), two.pieces.size());
}

TEST(OutlineTrace, CornerContactsAndThinPartsStayUsable) {
    // Two squares meeting at one corner, plus a one-pixel hair sticking out.
    const Picture pic(32, 32, [](double x, double y) {
        const bool a = x < 16 && y < 16, b = x >= 16 && y >= 16;
        const bool hair = y >= 20 && y < 21 && x < 16;
        return a || b || hair;
    });
    LogCapture log;
    const auto out = eng::traceOutline(pic.bitmap(), 32, 32, 2, "corner.png");
    ASSERT_FALSE(out.pieces.empty());
    for (const auto& loop : out.loops) EXPECT_TRUE(eng::isSimplePolygon(loop));
    for (const auto& p : out.pieces) EXPECT_TRUE(eng::isValidConvexPiece(p));
    EXPECT_NEAR(areaOf(out.pieces), 2 * 256, 40);
}

TEST(OutlineTrace, BadInputLogsAndGivesNothing) {
    const std::vector<std::uint8_t> few(10, 255);
    struct Case {
        const char* name;
        eng::AlphaBitmap bm;
        double w, h, step;
    };
    const std::vector<Case> cases = {
        {"short bitmap", {8, 8, few}, 16, 16, 2},   {"empty bitmap", {0, 0, {}}, 16, 16, 2},
        {"zero step", {2, 5, few}, 16, 16, 0},      {"NaN step", {2, 5, few}, 16, 16, NAN},
        {"negative size", {2, 5, few}, -16, 16, 2},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const auto out = eng::traceOutline(c.bm, c.w, c.h, c.step, c.name);
        EXPECT_TRUE(out.pieces.empty()) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_NE(log.lines[0].find(c.name), std::string::npos);
    }
    // A transparent picture is not an error, just no shape.
    const std::vector<std::uint8_t> clear(64, 0);
    LogCapture log;
    EXPECT_TRUE(eng::traceOutline({8, 8, clear}, 16, 16, 2, "clear.png").pieces.empty());
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
