/*
 * Adds a radius or a list of points to the base display object and overrides its bounds and hit
 * queries. The setters ignore writes once the object is removed, while a polyline's points and
 * strokeWidth are plain fields written directly.
 */
#pragma once
// Drawn shapes without a box: circles and polylines.
#include <memory>
#include <vector>

#include "engine/display/object.hpp"

namespace eng {

class Circle : public DisplayObject {
public:
    explicit Circle(double radius) : DisplayObject(ObjectKind::Circle), radius_(radius) {}
    double radius() const { return radius_; }
    void setRadius(double r) {
        if (writable()) radius_ = r;
    }
    Bounds localBounds() const override;
    bool hitsLocal(Point p) const override;

private:
    double radius_;
};
using CircleRef = std::shared_ptr<Circle>;

class Polyline : public DisplayObject {
public:
    Polyline() : DisplayObject(ObjectKind::Polyline) {}
    std::vector<Point> points;
    double strokeWidth = 1.0;
    Color strokeColor;
    void setStroke(double r, double g, double b, double a = 1.0) {
        if (writable()) strokeColor = {r, g, b, a};
    }
    Bounds localBounds() const override;
    // Both hit queries answer no, so a polyline's own geometry never takes a hit.
    bool hasHitArea() const override { return false; }
    bool hitsLocal(Point) const override { return false; }
};
using PolylineRef = std::shared_ptr<Polyline>;

}  // namespace eng
