#pragma once
// Bodies on display objects. The body rides on its object as an attachment: writes of x, y or
// rotation (by the game or a tween) move the body at once, each world step writes dynamic and
// kinematic bodies back to their objects, and removing the object removes its body and joints.
// Bodies live in the object's parent-local frame; ancestor transforms never enter the world.
#include "engine/core/scope.hpp"
#include "engine/display/display_object.hpp"
#include "engine/physics/physics_world.hpp"

namespace eng {

// Adds a body to obj (replacing one it had). For pictures, rects and sprites the shapes are given
// about the picture's centre whatever the anchor: def.centre is filled from the anchor when left
// unset; a given centre, (0, 0) included, is kept. worldAlive is the world's lifetime token, so a body outliving its world is harmless.
BodyHandle addBody(PhysicsWorld& world, ScopeToken worldAlive, const ObjectRef& obj, BodyDef def);
// Removes obj's body (and its joints) and keeps the object; no-op without one.
void removeBody(const ObjectRef& obj);
// obj's body, or the empty handle.
BodyHandle bodyOf(const ObjectRef& obj);

}  // namespace eng
