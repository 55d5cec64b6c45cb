#pragma once
// Loads pictures from the resource root to the CPU, once per path. At a content scale of 1.5 or
// more, "name.ext" is tried as "name@2x.ext" first (a name already ending in "@2x" is never
// doubled). Works without video: sizes, coverage and outlines are known headless.
#include <string>
#include <unordered_map>

#include "engine/display/picture.hpp"

namespace eng {

class PictureCache {
public:
    void setResourceRoot(std::string root) { root_ = std::move(root); }
    const std::string& resourceRoot() const { return root_; }
    void setContentScale(double s) { contentScale_ = s; }
    double contentScale() const { return contentScale_; }

    // The picture for a game path; a missing file gives an unloaded Picture and one log line.
    PictureRef get(const std::string& path);
    // Exactly the named file, never an "@2x" variant (masks).
    PictureRef getExact(const std::string& path);
    // Reads the file get(path) would read under root at contentScale, without the cache: safe on
    // any thread, as it touches nothing shared and logs nothing (a missing file gives an unloaded
    // picture). adopt() files the result on the game thread.
    static PictureRef decode(const std::string& root, double contentScale, const std::string& path);
    // Files a picture made by decode() under path unless the cache holds one already; returns the
    // cached picture either way.
    PictureRef adopt(const std::string& path, PictureRef picture);
    // Frees textures and pixels that no live object holds.
    void purgeUnused();
    // Drops every GPU texture (device reset or renderer change); dropped colours come back from
    // the files at the next upload.
    void dropTextures();
    std::size_t size() const { return pictures_.size(); }

    // "images/a.png" -> "images/a@2x.png"; empty if the name already ends in "@2x".
    static std::string doubledName(const std::string& path);

private:
    PictureRef load(const std::string& path, bool allowDouble);
    std::string root_ = ".";
    double contentScale_ = 1.0;
    std::unordered_map<std::string, PictureRef> pictures_;
};

// Reads a picture file into RGBA8 pixels; false if it cannot be read.
bool loadPictureFile(const std::string& file, Picture& out);

}  // namespace eng
