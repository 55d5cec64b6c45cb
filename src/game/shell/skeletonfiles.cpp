/*
 * Loads a skeleton and resolves its attachment pictures beside the skeleton file.
 */
#include "game/shell/skeletonfiles.hpp"

namespace game {

eng::SkeletonViewRef loadskeleton(eng::Engine& engine, const eng::GroupRef& parent, const std::string& file,
                                  double scale) {
    // The cut keeps the slash: "a/b.json" gives "a/", and a path without one gives an empty
    // folder, so keys stand alone.
    const auto slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    eng::Engine* e = &engine;
    auto view = engine.newSkeleton(parent, file, scale,
                                   [e, folder](const std::string& key) { return e->newImage(nullptr, folder + key + ".png"); });
    view->group()->name = file;
    return view;
}

}  // namespace game
