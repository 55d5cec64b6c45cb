// The mist of the steam step as drawn: a finger wipes one part of the misted screen clear, the
// rest stays misted. Through the offscreen OpenGL renderer.
#include "../mainwash_fixture.hpp"

namespace mainwashtest {
namespace {

// Mean brightness (0..255) of a content rectangle of a frame.
double brightness(const eng::RgbaImage& f, double soX, double soY, double x0, double y0, double x1, double y1) {
    double sum = 0.0;
    int n = 0;
    for (int y = static_cast<int>(y0 - soY); y < static_cast<int>(y1 - soY); ++y)
        for (int x = static_cast<int>(x0 - soX); x < static_cast<int>(x1 - soX); ++x, ++n) {
            const std::uint8_t* p = &f.pixels[4 * (static_cast<std::size_t>(y) * f.w + x)];
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
    return sum / n;
}

// Drawn through the offscreen renderer, so it runs with the picture tests (no leak checks under
// the sanitizers: Mesa keeps allocations past exit).
class MainWashPictures : public MainWashTest {};

TEST_F(MainWashPictures, MistWipedClearWhereTheFingerWent) {
    boot(support::scenePictureOptions());
    if (!h_->pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    arrived();
    h_->advance(2000);
    for (int n = 1; n <= 5; ++n) confirm(n);
    ASSERT_TRUE(scene()->scenefuncs().steps.snapshot);
    h_->advance(8500);  // the mist is in
    const double soX = game().soX(), soY = game().soY();
    eng::RgbaImage before, after;
    ASSERT_TRUE(h_->frame(before));
    // The finger wipes the left half of the car, row by row.
    std::vector<support::Harness::DragPoint> path;
    double t = 0.0;
    for (double y = 190; y <= 270; y += 10)
        for (double x = 40; x <= 200; x += 9, t += 1000.0 / 60.0) path.push_back({x, y, t});
    h_->drag(path);
    h_->frames(2);
    ASSERT_TRUE(h_->frame(after));
    const double wipedBefore = brightness(before, soX, soY, 60, 200, 180, 260);
    const double wipedAfter = brightness(after, soX, soY, 60, 200, 180, 260);
    const double keptBefore = brightness(before, soX, soY, 300, 200, 420, 260);
    const double keptAfter = brightness(after, soX, soY, 300, 200, 420, 260);
    // Wiped: the bay shows through, darker than the white fog; elsewhere the fog stays.
    EXPECT_LT(wipedAfter, wipedBefore - 25.0) << wipedBefore << " -> " << wipedAfter;
    EXPECT_NEAR(keptAfter, keptBefore, 8.0);
    EXPECT_EQ(h_->errorCount(), 0u);
}

}  // namespace
}  // namespace mainwashtest
