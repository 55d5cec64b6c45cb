/*
 * Finds picture files under a root, decodes them to tightly packed RGBA bytes and shares the
 * results through a map. A cached request stores even a failed read, so a missing file is not
 * tried again while its entry lasts. The uncached path does the same read without the map, and its
 * result is inserted afterwards in a separate step. The map has no lock, so calls that use it must
 * not overlap. Each picture remembers the file it came from, which lets dropped pixels be read
 * again later.
 */
#include "engine/render/picture_cache.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>

#include "engine/core/log.hpp"

namespace eng {

// A dot counts as an extension only after the last slash: "a.b/pic" has none and becomes
// "a.b/pic@2x".
std::string PictureCache::doubledName(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? path.substr(0, dot) : path;
    const std::string ext = hasExt ? path.substr(dot) : "";
    // The length test must come first, since size() - 3 would wrap round for a shorter stem.
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) return {};
    return stem + "@2x" + ext;
}

// Size and the loaded flag are set only on success, so after a failure the same Picture can be
// tried with another file.
bool loadPictureFile(const std::string& file, Picture& out) {
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) return false;
    const int w = raw->w, h = raw->h;
    out.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    bool ok = false;
    // Straight into the picture's pixels where SDL can convert the format directly; palettes
    // need a converted surface first.
    if (!SDL_ISPIXELFORMAT_INDEXED(raw->format->format)) {
        SDL_LockSurface(raw);
        ok = SDL_ConvertPixels(w, h, raw->format->format, raw->pixels, raw->pitch, SDL_PIXELFORMAT_ABGR8888,
                               out.rgba.data(), w * 4) == 0;
        SDL_UnlockSurface(raw);
    }
    // Reached for palette pictures and also when the direct conversion failed.
    if (!ok) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
        if (rgba) {
            SDL_LockSurface(rgba);
            // Copied row by row because a surface's pitch may be wider than w * 4, while the
            // picture's rows have no padding.
            for (int y = 0; y < h; ++y)
                std::memcpy(&out.rgba[static_cast<std::size_t>(y) * w * 4],
                            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                            static_cast<std::size_t>(w) * 4);
            SDL_UnlockSurface(rgba);
            SDL_FreeSurface(rgba);
            ok = true;
        }
    }
    SDL_FreeSurface(raw);
    if (!ok) {
        out.rgba.clear();
        out.rgba.shrink_to_fit();
        return false;
    }
    out.pixelW = w;
    out.pixelH = h;
    out.loaded = true;
    return true;
}

bool Picture::restorePixels() const {
    if (hasPixels()) return true;
    if (file.empty() || !loaded) return false;
    Picture again;
    if (!loadPictureFile(file, again) || again.pixelW != pixelW || again.pixelH != pixelH) {
        // The shape stays (white where it showed), so hit tests and drawing still hold.
        log("picture: cannot read '", file, "' again; it draws white");
        const std::size_t n = static_cast<std::size_t>(pixelW) * pixelH;
        // Everything starts opaque white; the loop below then puts back the saved coverage, and
        // pixels beyond the end of a shorter alpha array stay opaque.
        rgba.assign(n * 4, 255);
        fileLost = true;
        for (std::size_t i = 0; i < n && i < alpha.size(); ++i) rgba[4 * i + 3] = alpha[i];
        return true;
    }
    rgba = std::move(again.rgba);
    return true;
}

namespace {

PictureRef readPicture(const std::string& root, double contentScale, const std::string& path, bool allowDouble) {
    auto pic = std::make_shared<Picture>();
    pic->path = path;
    namespace fs = std::filesystem;
    const std::string doubled = PictureCache::doubledName(path);
    if (allowDouble && contentScale >= 1.5 && !doubled.empty()) {
        const std::string f = root + "/" + doubled;
        // The error_code overload reports a failed lookup as false instead of throwing.
        std::error_code ec;
        if (fs::is_regular_file(f, ec) && loadPictureFile(f, *pic)) {
            pic->file = f;
            pic->isDouble = true;
        }
    }
    if (!pic->loaded) {
        const std::string f = root + "/" + path;
        std::error_code ec;
        if (fs::is_regular_file(f, ec) && loadPictureFile(f, *pic)) pic->file = f;
    }
    return pic;
}

}  // namespace

PictureRef PictureCache::decode(const std::string& root, double contentScale, const std::string& path) {
    return readPicture(root, contentScale, path, true);
}

// The first entry wins, so objects already holding the cached picture keep sharing it. The picture
// must not be null, as its loaded flag is read here.
PictureRef PictureCache::adopt(const std::string& path, PictureRef picture) {
    auto [it, fresh] = pictures_.try_emplace(path, std::move(picture));
    if (fresh && !it->second->loaded) log("picture missing: ", path);
    return it->second;
}

PictureRef PictureCache::load(const std::string& path, bool allowDouble) {
    // The prefix keeps the two kinds of request apart: "m.png" may hold the doubled file while
    // "=m.png" holds exactly the named one.
    const std::string key = (allowDouble ? "" : "=") + path;
    if (auto it = pictures_.find(key); it != pictures_.end()) return it->second;
    PictureRef pic = readPicture(root_, contentScale_, path, allowDouble);
    if (!pic->loaded) {
        namespace fs = std::filesystem;
        std::error_code ec;
        log("picture missing: ", path, fs::exists(root_ + "/" + path, ec) ? " (unreadable)" : "");
    }
    pictures_[key] = pic;
    return pic;
}

PictureRef PictureCache::get(const std::string& path) { return load(path, true); }
PictureRef PictureCache::getExact(const std::string& path) { return load(path, false); }

void PictureCache::purgeUnused() {
    // A count of one means that only the map holds the picture. Unheld failures go too, so the
    // next request looks for the file again.
    std::erase_if(pictures_, [](const auto& kv) { return kv.second.use_count() == 1; });
}

void PictureCache::dropTextures() {
    for (auto& [k, p] : pictures_) p->texture.reset();
}

}  // namespace eng
