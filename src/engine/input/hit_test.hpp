#pragma once
// Hit testing: which display objects lie under a content point, topmost first.
//
// An object is hit when it may take touches (see isTouchEligible), the point lies in its hit area,
// every container above it holds the point, and every flagged mask on it or above it covers the
// point by at least one half. Hit areas by kind:
//   images, rects, sprites, text, snapshots   the w × h rectangle about the anchor
//   containers                                their clip rectangle
//   circles                                   the disc
//   groups, polylines, emitters, liquid       none (a group only passes hits of its children on)
// Distortion offsets never move a hit area, and a singular transform (scale 0) hits nothing.
//
// Masks are read in the masked object's own local frame: centred on maskCentre(), moved by
// (maskX, maskY), scaled by (maskScaleX, maskScaleY); one mask pixel spans one local unit at scale 1.
// A group's mask follows the group's transform, not its children's.
//
// All functions here only read the tree; call them on the game thread.
#include <vector>

#include "engine/core/affine.hpp"
#include "engine/display/display_object.hpp"

namespace eng {

// Coverage at or above this lets a point through a mask.
inline constexpr double kMaskHitThreshold = 0.5;

// Whether obj may take touches now, judged from its path to the top of its tree: never when it or
// an ancestor is removed or touch-disabled; yes when the whole path is visible with an effective
// alpha above 0; otherwise only when it or an ancestor is hit-testable. Geometry is not looked at.
bool isTouchEligible(const DisplayObject& obj);

// Whether a point in obj's local frame (origin at the anchor) lies in its hit area, by the kind
// table above. Containers and masks are not applied here.
bool hitAreaContains(const DisplayObject& obj, Point local);

// Whether a point in obj's local frame passes obj's own mask: true when obj has no mask or its
// mask is not flagged for hits. A mask picture that failed to load covers everything.
bool passesOwnMask(const DisplayObject& obj, Point local);

// The objects hit at a content point, topmost first in draw order: everything under top (drawn
// last, may be null) before everything under root (may be null). Only objects with a hit area are
// listed, never their ancestors.
std::vector<ObjectRef> buildHitList(const ObjectRef& root, const ObjectRef& top, Point content);

}  // namespace eng
