#include "engine/physics/body_binding.hpp"

namespace eng {
namespace {

// Hands poses between an object and its body, and removes the body with the object.
class BodyBinding : public Attachment, public BodyClient {
public:
    BodyBinding(PhysicsWorld& world, ScopeToken alive, DisplayObject& obj)
        : world_(world), alive_(std::move(alive)), obj_(obj) {}
    // The object may go without being removed (dropped unparented, or with a dropped group):
    // the body goes with it, so the world never calls a freed binding.
    ~BodyBinding() override { release(); }
    BodyBinding(const BodyBinding&) = delete;
    BodyBinding& operator=(const BodyBinding&) = delete;

    Pose pose() const override { return {obj_.x(), obj_.y(), obj_.rotation()}; }
    void setPoseFromBody(const Pose& p) override {
        writing_ = true;
        obj_.setPosition(p.x, p.y);
        obj_.setRotation(p.rotationDeg);
        writing_ = false;
    }
    void onTransformWritten(DisplayObject&) override {
        if (!writing_ && body && alive_.isOpen()) world_.setBodyPose(body, pose());
    }
    void onRemoved(DisplayObject&) override { release(); }
    void release() {
        if (body && alive_.isOpen()) world_.removeBody(body);
        body = {};
    }

    BodyHandle body;

private:
    PhysicsWorld& world_;
    ScopeToken alive_;
    DisplayObject& obj_;
    bool writing_ = false;
};

}  // namespace

BodyHandle addBody(PhysicsWorld& world, ScopeToken worldAlive, const ObjectRef& obj, BodyDef def) {
    if (!obj || obj->isRemoved() || !worldAlive.isOpen()) return {};
    removeBody(obj);
    if (!def.centre) {
        if (const auto* box = dynamic_cast<const BoxObject*>(obj.get())) {
            // The body's origin is the anchor point; the shapes sit about the picture's centre.
            const Point c = box->maskCentre();
            def.centre = ShapePoint{c.x, c.y};
        }
    }
    if (def.name == "body" && !obj->name.empty()) def.name = obj->name;
    auto binding = std::make_shared<BodyBinding>(world, std::move(worldAlive), *obj);
    binding->body = world.addBody(binding.get(), def);
    obj->attach(binding);
    return binding->body;
}

void removeBody(const ObjectRef& obj) {
    if (!obj) return;
    if (auto* b = obj->findAttachment<BodyBinding>()) {
        b->release();
        obj->detach(b);
    }
}

BodyHandle bodyOf(const ObjectRef& obj) {
    if (!obj) return {};
    auto* b = obj->findAttachment<BodyBinding>();
    return b ? b->body : BodyHandle{};
}

}  // namespace eng
