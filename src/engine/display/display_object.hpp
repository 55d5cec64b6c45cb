#pragma once
// The display list: shared handles to objects in a tree under the stage.
//
// Every object keeps its local numbers (x, y, rotation in degrees clockwise, xScale, yScale,
// anchors, alpha); its local origin is its anchor point, so x and y place the anchor and rotation
// and scale turn about it. A removed object is detached for good: later writes are ignored and
// reads give the last values, so a table that still holds it is harmless.
//
// This header gathers the whole display list; each family has its own:
//   display_types.hpp  colours, blend modes, kinds, bounds, properties, masks, attachments
//   object.hpp         DisplayObject and make<T>()
//   group.hpp          Group, Stage, Container
//   box_object.hpp     BoxObject, Image, Rect (corner offsets, texture fills)
//   shapes.hpp         Circle, Polyline
//   sprite.hpp         Sequence, Sprite
//   text_object.hpp    Text
#include "engine/display/box_object.hpp"
#include "engine/display/display_types.hpp"
#include "engine/display/group.hpp"
#include "engine/display/object.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/sprite.hpp"
#include "engine/display/text_object.hpp"
