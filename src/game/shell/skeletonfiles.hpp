#pragma once
// Skeleton files of the game: each attachment's picture is "<folder of the file><name>.png" at
// its natural size, so a skeleton and its pictures travel together in one folder.
#include <string>

#include "engine/app/engine.hpp"

namespace game {

// Reads a skeleton at a scale into a new group in parent, in its setup pose; a missing or broken
// file gives an empty skeleton (one log line).
eng::SkeletonViewRef loadskeleton(eng::Engine& engine, const eng::GroupRef& parent, const std::string& file,
                                  double scale);

}  // namespace game
