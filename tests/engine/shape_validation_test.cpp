/*
 * Feeds good, awkward and broken outlines to the polygon cleaner and splitter and checks that the
 * result can go straight into Box2D. A table of outlines runs through convexPieces; areaOf then
 * compares the total area, and expectBox2DAccepts converts the pieces to metres and builds real
 * shapes from them. A comb adds a search for overlaps, which area alone cannot show. Two further
 * tests call cleanPolygon and isValidConvexPiece directly.
 */
#include "engine/physics/shape_validation.hpp"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "support/log_capture.hpp"

namespace {

using eng::ShapePoint;

// Records log lines for the duration of a test.
using support::LogCapture;

// signedArea2 gives twice the area, so each piece is halved; the absolute value keeps pieces of
// opposite winding from cancelling out.
double areaOf(const std::vector<eng::ConvexPiece>& pieces) {
    double a = 0;
    for (const auto& p : pieces) a += std::abs(eng::signedArea2(p)) * 0.5;
    return a;
}

// Every piece must survive the real b2PolygonShape::Set (which aborts on bad input) and keep
// all its points: Box2D welds nothing further after our check.
void expectBox2DAccepts(const std::vector<eng::ConvexPiece>& pieces) {
    for (const auto& piece : pieces) {
        // Stops before Set can abort the whole test program. ASSERT leaves just this helper, so
        // the calling test goes on with its next check.
        ASSERT_TRUE(eng::isValidConvexPiece(piece));
        std::vector<b2Vec2> v;
        for (const ShapePoint& p : piece)
            v.emplace_back(static_cast<float>(p.x / eng::kUnitsPerMetre),
                           static_cast<float>(p.y / eng::kUnitsPerMetre));
        b2PolygonShape shape;
        shape.Set(v.data(), static_cast<int32>(v.size()));
        EXPECT_EQ(shape.m_count, static_cast<int32>(piece.size()));
    }
}

std::vector<ShapePoint> regular(int n, double r, double cx = 0, double cy = 0) {
    std::vector<ShapePoint> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

struct PolygonCase {
    const char* name;
    std::vector<ShapePoint> points;
    std::size_t minPieces, maxPieces;
    double area;  // expected total area in units² (0 = rejected)
    bool logs;
};

TEST(ShapeValidation, PolygonTableIsRejectedOrSplitNeverAborted) {
    const double box2mm = 0.002 * eng::kUnitsPerMetre;  // 0.12 units: corners weld
    // The piece counts follow from Box2D's limit of 8 points. Splitting an n-gon gives n - 2
    // triangles and a piece of 8 points holds 6: nine points make 7 triangles, hence 2 pieces, and
    // the 40-gon's 38 need at least 7. The bow tie's signed area is 0, yet 400 is expected: the 20
    // x 20 hull of its corners, with a log line.
    const std::vector<PolygonCase> cases = {
        {"collinear", {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 0, 0, 0, true},
        {"collinear with a tiny bump", {{0, 0}, {10, 0.001}, {20, 0}}, 0, 0, 0, true},
        {"nine points", regular(9, 20), 2, 2, 9 * 0.5 * 400 * std::sin(2 * M_PI / 9), false},
        {"concave L", {{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}}, 2, 2, 700, false},
        {"concave arrow", {{0, 0}, {20, 10}, {40, 0}, {20, 40}}, 2, 2, 600, false},
        {"2 mm box", {{0, 0}, {box2mm, 0}, {box2mm, box2mm}, {0, box2mm}}, 0, 0, 0, true},
        {"duplicates", {{0, 0}, {0, 0}, {10, 0}, {10.1, 0.1}, {10, 10}, {0, 10}, {0, 0}}, 1, 1, 100, false},
        {"two points", {{0, 0}, {10, 0}}, 0, 0, 0, true},
        {"empty", {}, 0, 0, 0, true},
        {"non-finite", {{0, 0}, {10, 0}, {NAN, 5}, {0, 10}}, 0, 0, 0, true},
        {"bow tie (crossing)", {{0, 0}, {20, 20}, {20, 0}, {0, 20}}, 1, 1, 400, true},
        {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1, 1, 100, false},
        {"convex 8", regular(8, 10), 1, 1, 8 * 0.5 * 100 * std::sin(2 * M_PI / 8), false},
        {"many-point circle", regular(40, 30), 6, 12, 40 * 0.5 * 900 * std::sin(2 * M_PI / 40), false},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const auto pieces = eng::convexPieces(c.points, "test shape");
        EXPECT_GE(pieces.size(), c.minPieces);
        EXPECT_LE(pieces.size(), c.maxPieces);
        EXPECT_NEAR(areaOf(pieces), c.area, 1e-6 * (1 + c.area));
        EXPECT_EQ(!log.lines.empty(), c.logs);
        if (c.logs) {
            EXPECT_NE(log.lines.front().find("test shape"), std::string::npos);
        }
        expectBox2DAccepts(pieces);
        // The clockwise square tests this most directly: its piece must come back turned round to
        // a positive area.
        for (const auto& piece : pieces) EXPECT_GT(eng::signedArea2(piece), 0);
    }
}

TEST(ShapeValidation, SplitPiecesCoverTheInputWithoutOverlap) {
    // A comb: deeply concave, many points; pieces must tile it exactly.
    std::vector<ShapePoint> comb = {{0, 0}, {70, 0}, {70, 40}};
    // Seven notches 4 wide and 30 deep are cut from a 70 x 40 block, going right to left along the
    // top: 2800 - 7 * 120 = 1960.
    for (int t = 6; t >= 0; --t) {
        const double x = t * 10.0;
        comb.push_back({x + 7, 40});
        comb.push_back({x + 7, 10});
        comb.push_back({x + 3, 10});
        comb.push_back({x + 3, 40});
    }
    comb.push_back({0, 40});
    const double expected = std::abs(eng::signedArea2(comb)) * 0.5;
    LogCapture log;
    const auto pieces = eng::convexPieces(comb, "comb");
    EXPECT_NEAR(areaOf(pieces), expected, 1e-6);
    expectBox2DAccepts(pieces);
    // Sample points: inside the comb ⇔ inside exactly one piece.
    auto insideConvex = [](const eng::ConvexPiece& p, ShapePoint q) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            const ShapePoint a = p[i], b = p[(i + 1) % p.size()];
            // A point on an edge counts as outside, so a shared edge is no overlap. This needs
            // pieces of positive winding; a clockwise one would contain nothing.
            if ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) <= 0) return false;
        }
        return true;
    };
    int covered = 0;
    // Offsets and steps keep x and y off whole numbers, so no sample falls on the comb's own
    // edges.
    for (double y = 0.37; y < 40; y += 1.9) {
        for (double x = 0.41; x < 70; x += 1.3) {
            int hits = 0;
            for (const auto& p : pieces) hits += insideConvex(p, {x, y});
            EXPECT_LE(hits, 1) << x << "," << y;
            covered += hits;
        }
    }
    EXPECT_GT(covered, 0);
    EXPECT_TRUE(log.lines.empty());
}

// (10.29, 0) lies 0.29 from its neighbour (10, 0), but (0.2, 0.2) lies 0.28 from (0, 0), which is
// not next to it: welding compares with earlier kept points, not just the last one.
TEST(ShapeValidation, WeldKeepsFirstPointAndOrder) {
    const std::vector<ShapePoint> in = {{0, 0}, {10, 0}, {10.29, 0}, {10, 10}, {0.2, 0.2}, {0, 10}};
    const auto out = eng::cleanPolygon(in);
    const std::vector<ShapePoint> expected = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(out, expected);
}

TEST(ShapeValidation, ValidPieceCheckMatchesBox2DLimits) {
    struct Case {
        const char* name;
        std::vector<ShapePoint> pts;
        bool valid;
    };
    // In the pentagram every corner turns the same way, so checking turns alone would accept it;
    // the outline winds round twice. The last case has 0.61 * 0.61 / 3600 = 1.03e-4 m², just over
    // the limit.
    const std::vector<Case> cases = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {"nine", regular(9, 10), false},
        {"points too close", {{0, 0}, {10, 0}, {10, 10}, {10, 10.2}, {0, 10}}, false},
        {"straight vertex", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        {"reflex", {{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}}, false},
        {"pentagram", {{0, -10}, {5.9, 8.1}, {-9.5, -3.1}, {9.5, -3.1}, {-5.9, 8.1}}, false},
        // 0.6 × 0.6 units = 0.36 units² = exactly 1e-4 m²: not above it.
        {"area at the limit", {{0, 0}, {0.6, 0}, {0.6, 0.6}, {0, 0.6}}, false},
        {"area just above", {{0, 0}, {0.61, 0}, {0.61, 0.61}, {0, 0.61}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::isValidConvexPiece(c.pts), c.valid) << c.name;
}

}  // namespace
