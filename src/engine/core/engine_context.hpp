#pragma once
// What belongs to one engine rather than to the process: object ids, the display hooks the
// engine installs (removal, time source), the texture fill defaults, the emitter serial and the
// error listeners. Each Engine owns one, so two engines in one process never share any of it.
//
// Every display object keeps the context it was made in and reaches only that one (its id, its
// removal hook, its clock). Code that has no object at hand (error listeners, static defaults,
// a standalone emitter) uses the current context: the one of the engine running a frame or a
// factory call, else the engine made most recently and still alive, else the process's own.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/errors.hpp"

namespace eng {

class DisplayObject;
enum class WrapMode;  // display_object.hpp

struct EngineContext {
    std::uint32_t nextObjectId = 1;
    std::function<void(DisplayObject&)> removalHook;
    std::function<double()> timeSource;
    // The wrap modes a texture fill starts with (0 = clamp).
    WrapMode wrapX{}, wrapY{};
    std::uint64_t emitterSerial = 0;
    ErrorListeners errors;
};

EngineContext& currentContext();
std::shared_ptr<EngineContext> currentContextRef();

// Makes a context current for its lifetime. On the way out the one before comes back, unless
// another context was made current meanwhile and is still (engines need not end in order).
class ContextScope {
public:
    explicit ContextScope(std::shared_ptr<EngineContext> context);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    std::shared_ptr<EngineContext> context_;
    std::shared_ptr<EngineContext> previous_;
};

}  // namespace eng
