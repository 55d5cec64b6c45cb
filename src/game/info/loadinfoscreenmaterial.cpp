/*
 * Fills the loader's maps of pictures, groups, sheets and sounds, and hangs the pictures in the
 * scene's view. loadstuff first empties the maps and settles the season, the review sign and the
 * motive order, because the build steps after it read those members. It then adds the room, the
 * TV, the owner, the front picture, the buttons and finally the shutter. Later objects are drawn
 * over earlier ones, so the order of these calls decides what hides what. String keys file the
 * objects for the scene; the name set on a control is its touch name.
 */
#include "game/info/loadinfoscreenmaterial.hpp"

#include <vector>

#include "engine/app/engine.hpp"

namespace game {

using namespace infolayout;
using seasonalvariant::InfoSeason;

namespace {

// A sprite's frame list written as runs: a frame held for n entries, or frames a to b in order
// (either direction), one entry each.
class FrameList {
  public:
    // Appends to what is already listed, so calls chain in playing order. n must not be negative,
    // as it becomes an unsigned count; 0 adds nothing.
    FrameList& hold(int frame, int n) {
        frames_.insert(frames_.end(), n, frame);
        return *this;
    }
    // Both ends are included: run(7, 2) adds 7, 6, 5, 4, 3, 2, and equal ends add one entry. The
    // loop stops one step past `to`, which is what lets the same test serve both directions.
    FrameList& run(int from, int to) {
        const int step = from <= to ? 1 : -1;
        for (int f = from; f != to + step; f += step) frames_.push_back(f);
        return *this;
    }
    // Hands the list over by value, so it outlives the temporary FrameList the chained calls work
    // on. The builder is spent afterwards.
    std::vector<int> take() { return std::move(frames_); }

  private:
    std::vector<int> frames_;
};

eng::Sequence sequence(const std::string& name, std::vector<int> frames, double timeMs) {
    return {.name = name, .start = 1, .count = 1, .frames = std::move(frames), .timeMs = timeMs, .loopCount = 0, .sheet = {}};
}

// What a season changes: the suffix of the owner's pictures and the counter toy's sequence.
struct SeasonLook {
    const char* suffix;
    // Must be one of the sequence names given to the "tischdinger" sprite in loadstuff.
    const char* sequence;
};
SeasonLook look(InfoSeason season) {
    switch (season) {
        case InfoSeason::Halloween:
            return {"_halloween", "halloween"};
        case InfoSeason::Christmas:
            return {"_xmas", "xmas"};
        case InfoSeason::Plain:
            // Leaves the switch for the shared return below, which also catches a value outside
            // the enum.
            break;
    }
    return {"", "normal"};
}

// The owner's picture for a season: "chara_head.png", "chara_head_halloween.png", ...
std::string seasonal(const std::string& stem, InfoSeason season) {
    return "images/infoscreen/" + stem + look(season).suffix + ".png";
}

}  // namespace

void loadinfoscreenmaterial::loadstuff(Game& game, const eng::GroupRef& view, int /*selectedcar*/, double /*red*/,
                                       double /*green*/, double /*blue*/, int /*completedcars*/) {
    gfx.clear();
    groups.clear();
    sheets.clear();
    sounds.clear();
    soundplay.clear();
    lists.clear();
    // The loader outlives the scene, so the flag could still be true from the last visit; the new
    // shutter starts rolled up, where the handle must not act.
    rollohandle.isActive = false;

    // The three choices of this visit: read once, so a build just before midnight keeps its season.
    season = seasonalvariant::infoseason(game.engine.clock().localDate());
    // The match is exact: any text other than "de" gets the English sign.
    reviewpicture = game.engine.platform().interfaceLanguage() == "de"
                        ? "images/infoscreen/reviewtxt/reviewgfx_de.png"
                        : "images/infoscreen/reviewtxt/reviewgfx_en.png";
    motiveorder = static_cast<int>(game.engine.random().random(1, 4));

    eng::AudioSystem& audio = game.engine.audio();
    sounds["clicksound"] = audio.load("sounds/clicksound.wav");
    sounds["garagedoor"] = audio.load("sounds/garagedoor1.wav");
    sounds["bellring"] = audio.load("sounds/ring.wav");
    for (int i = 1; i <= 6; ++i)
        sounds["guy" + std::to_string(i)] = audio.load("sounds/guy_0" + std::to_string(i) + ".wav");
    sounds["rollo1"] = audio.load("sounds/rollo1.wav");
    sounds["rollo2"] = audio.load("sounds/rollo2.wav");

    auto midground = game.newImage(view, "images/infoscreen/midground.png", artworkWidth, artworkHeight);
    midground->setPosition(0.5 * W, 0.5 * H);
    gfx["midground"] = midground;

    auto review = game.newImage(view, reviewpicture, 128, 128);
    review->setPosition(0.46 * W, 0.48 * H);
    // The touch name differs from the map key "review": "rating" is the link name that
    // infoscreen::linkof knows.
    review->name = "rating";
    gfx["review"] = review;

    buildtv(game, view);
    buildowner(game, view);

    // Added after the owner and his hand, so it covers them where they overlap, and before the
    // buttons, so that they stay in front of it.
    auto foreground = game.newImage(view, "images/infoscreen/foreground.png", artworkWidth, artworkHeight);
    foreground->setPosition(0.5 * W, 0.5 * H);
    gfx["foreground"] = foreground;

    struct Button {
        const char* key;
        const char* file;
        double size, x, y;
    };
    for (const Button& b : {Button{"support", "images/infoscreen/btn_support.png", 72, 0.26 * W, 0.9 * H},
                            Button{"facebook", "images/infoscreen/btn_facebook.png", 64, 0.6 * W, 0.88 * H},
                            Button{"twitter", "images/infoscreen/btn_twitter.png", 64, 0.46 * W, 0.88 * H}}) {
        auto button = game.newImage(view, b.file, b.size, b.size);
        button->setPosition(b.x, b.y);
        // One text serves as touch name and as map key, so renaming a button changes both.
        button->name = b.key;
        gfx[b.key] = button;
    }

    sheets["tischdinger"] =
        game.engine.newImageSheet("images/infoscreen/tischdinger_sheet.png", 64, 64, 64, 512, 512);
    // The sprite carries the sequences of all three seasons, and the season picks one below. The
    // halloween list has 23 + 6 + 2 + 6 + 6 = 43 entries: a long hold on frame 1, a climb to 8,
    // and the way back.
    auto tischding = game.engine.newSprite(
        view, sheets.at("tischdinger"),
        {sequence("normal", FrameList().run(17, 24).take(), 1800),
         sequence("halloween", FrameList().hold(1, 23).run(2, 7).hold(8, 2).run(7, 2).hold(1, 6).take(), 3650),
         sequence("xmas", FrameList().run(9, 16).take(), 900)},
        64, 64);
    tischding->setPosition(0.86 * W, 0.88 * H);
    tischding->setSequence(look(season).sequence);
    gfx["tischding"] = tischding;

    auto gui = game.newGroup(view);
    groups["gui"] = gui;
    auto back = game.newImage(gui, "images/carselection/btn_back.png", 52, 52);
    // Without a left border object, the artwork's left edge stands in for it. The 26 is half the
    // button's size, so its left edge lies 2 units right of borderX and its top edge on the
    // visible top.
    const double borderX = game.globals.blackborder_left ? game.globals.blackborder_left->x()
                                                         : W / 2.0 - artworkHalfWidth;
    back->setPosition(borderX + 2 + 26, game.soY() + 26);
    back->name = "backtomenu";
    back->setVisible(false);
    gfx["btn_back"] = back;

    // Comes last so that the lowered shutter covers the shop, whose pictures are all built by now.
    buildshutter(game, view);
}

void loadinfoscreenmaterial::buildowner(Game& game, const eng::GroupRef& view) {
    eng::Engine& engine = game.engine;
    auto character = game.newGroup(view);
    character->setPosition(0.75 * W, 0.4 * H);
    groups["character"] = character;
    auto body = game.newImage(character, seasonal("chara_body", season), 128, 128);
    body->setPosition(0, 116);
    gfx["chara_body"] = body;

    // Head picture, face and mouth share this group, so moving it carries all three, while the
    // body can move by itself. The group follows the body and so lies over it.
    auto head = game.newGroup(character);
    groups["head"] = head;
    gfx["chara_head"] = game.newImage(head, seasonal("chara_head", season), 128, 128);

    // The face and the mouth: one sprite each, from a sheet of their own, laid on the head.
    auto headsprite = [&](const char* key, const char* sheetkey, const std::string& file, double fw, double fh,
                          int frames, double sheetW, double sheetH, eng::Sequence seq, double x, double y) {
        sheets[sheetkey] = engine.newImageSheet(file, fw, fh, frames, sheetW, sheetH);
        // Copied before seq is moved into the sprite, since setSequence still needs the name
        // afterwards.
        const std::string name = seq.name;
        auto sprite = engine.newSprite(head, sheets.at(sheetkey), {std::move(seq)}, fw, fh);
        sprite->setPosition(x, y);
        sprite->setSequence(name);
        gfx[key] = sprite;
    };
    // The sheet is a grid of 10 by 10 frames, of which the list uses 1 to 10. It has 139 + 8 + 9 +
    // 8 = 164 entries, so frame 1 fills most of the loop.
    headsprite("chara_face", "charaface", "images/infoscreen/charafacesheet.png", 90, 60, 100, 900, 600,
               sequence("blink", FrameList().hold(1, 139).run(2, 9).hold(10, 9).run(9, 2).take(), 4000), 7, 2);
    headsprite("chara_mouth", "charamouth", "images/infoscreen/charamouthsheet.png", 96, 64, 6, 288, 128,
               sequence("normal", FrameList().hold(1, 48).run(2, 5).hold(6, 22).run(5, 2).take(), 9000), 5, 36);

    // The hand waits behind the counter (the front picture is built after it).
    auto hand = game.newGroup(view);
    hand->setPosition(kHandX, kHandRestY);
    groups["hand"] = hand;
    // The finger goes in first, so the hand picture covers its overlap.
    gfx["finger"] = game.newImage(hand, "images/infoscreen/zeigefinger.png", 68, 114);
    gfx["hand"] = game.newImage(hand, "images/infoscreen/hand.png", 68, 114);
}

void loadinfoscreenmaterial::buildtv(Game& game, const eng::GroupRef& view) {
    eng::Engine& engine = game.engine;
    auto tv = game.newGroup(view);
    tv->setPosition(0.18 * W, 0.7 * H);
    // The whole set is one button.
    tv->name = "tv";
    groups["tv"] = tv;
    // Back, sunbeams, icon and box are stacked in this order, which keeps the beams behind the
    // icon and the box in front of both.
    gfx["tv_back"] = game.newImage(tv, "images/infoscreen/tv_background.png", 128, 128);
    for (const char* key : {"sun1", "sun2"}) {
        auto sun = game.newImage(tv, "images/siegertreppe/sun.png", 307, 264);
        // The second beam is turned half round by scaling both axes by -0.35.
        const double s = std::string(key) == "sun1" ? 0.35 : -0.35;
        sun->setScale(s, s);
        sun->setAlpha(0.35);
        sun->setBlendMode(eng::BlendMode::Add);
        gfx[key] = sun;
    }
    sheets["iconsheet"] = engine.newImageSheet("images/infoscreen/werbeiconsheet.png", 48, 48, 25, 240, 240);
    // The list shows frames 1 to 23 once each in a mixed order; 24 and 25 of the 5 by 5 sheet are
    // not used.
    auto icon = engine.newSprite(tv, sheets.at("iconsheet"),
                                 {sequence("iconanim",
                                           {2, 6, 8, 7, 1, 16, 15, 14, 11, 19, 18, 17, 20, 5, 3, 4, 9, 10, 23, 13,
                                            21, 22, 12},
                                           50000)},
                                 48, 48);
    icon->setSequence("iconanim");
    gfx["werbeicon"] = icon;
    gfx["tv_front"] = game.newImage(tv, "images/infoscreen/tv_box.png", 128, 128);
}

void loadinfoscreenmaterial::buildshutter(Game& game, const eng::GroupRef& view) {
    const double soY = game.soY();
    auto rollo = game.newImage(view, "images/infoscreen/rollo.png", kShutterW, kShutterH);
    // The centre stands 135.2 above the visible top and half the height is 169, so the lower edge
    // hangs 33.8 below it.
    rollo->setPosition(0.5 * W, soY - kShutterParkAbove);
    gfx["rollo"] = rollo;

    // The gate's pictures lie on the lowered shutter: opacity 0 and hidden until a gate is drawn.
    auto writing = game.newGroup(view);
    writing->setAlpha(0);
    writing->setVisible(false);
    groups["rollowriting"] = writing;
    for (int i = 1; i <= 3; ++i) {
        // Picture i shows the number i + 2, so a count of 3, 4 or 5 belongs to "clicknumber1",
        // "clicknumber2" or "clicknumber3".
        auto number = game.newImage(writing, "images/infoscreen/num_" + std::to_string(i + 2) + ".png", 35, 54);
        number->setPosition(0.6 * W, 0.1 * H + 0.75 * soY);
        number->setVisible(false);
        gfx["clicknumber" + std::to_string(i)] = number;
    }
    for (int m = 1; m <= 4; ++m) {
        auto sample = game.newImage(writing, "images/infoscreen/motive_" + std::to_string(m) + ".png", 94, 88);
        sample->setPosition(0.5 * W, 0.32 * H + 0.75 * soY);
        sample->setScale(kSampleScale, kSampleScale);
        sample->setVisible(false);
        sample->name = "clicksample" + std::to_string(m);
        gfx["clicksample" + std::to_string(m)] = sample;
    }
    // Motive m stands at slot (m - r) mod 4, so the row reads r, r + 1, r + 2, r + 3 cyclically.
    for (int m = 1; m <= 4; ++m) {
        auto motive = game.newImage(writing, "images/infoscreen/motive_" + std::to_string(m) + ".png", 94, 88);
        // With motiveorder 3, motives 3, 4, 1, 2 take slots 0, 1, 2, 3, at x = 96, 192, 288, 384.
        // For motive 1, (1 - 3) % 4 is -2 in C++; adding 4 makes it 2. Without that the index into
        // kMotiveX would be negative.
        const int slot = ((m - motiveorder) % 4 + 4) % 4;
        motive->setPosition(kMotiveX[static_cast<std::size_t>(slot)], kMotiveY);
        // motiveid reads this tag back, so a tap is told apart by motive and not by its place in
        // the row. Unlike the numbers and samples, the motives aren't hidden one by one; their
        // group hides them.
        motive->tag = static_cast<std::uint64_t>(m);
        motive->name = "clickmotive" + std::to_string(m);
        gfx["clickmotive" + std::to_string(m)] = motive;
    }

    // Hung in the view and not in the gate's group, so hiding that group leaves the handle
    // visible; being built after the shutter, it lies over it.
    auto handle = game.newImage(view, "images/infoscreen/rollohandle.png", 28, 45);
    handle->setPosition(kHandleX, soY + kHandleParkDy);
    handle->name = "rollohandle";
    gfx["rollohandle"] = handle;
}

}  // namespace game
