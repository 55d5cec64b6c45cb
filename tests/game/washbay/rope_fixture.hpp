#pragma once
// The test wash scene with the hose: the rope is loaded in show "will", started when play
// begins, its redraw and water stopped in hide "will" and its elements deleted in destroy, as the
// wash scenes do.
#include <map>

#include "game/washbay/hoserope.hpp"
#include "washscene_fixture.hpp"

namespace washtest {

class RopeFixture : public WashFixture {
  protected:
    // The scenes' destroy reaches the ropes: the game goes first.
    ~RopeFixture() override { h_.reset(); }

    void bootwithrope(support::HarnessOptions o = {}) {
        steps.will = [this](game::Game& g, eng::Scene& s, TestLoader& l) {
            const game::WashBay bay = s.sceneName() == "prewash" ? game::WashBay::Prewash : game::WashBay::Mainwash;
            auto& r = ropes[s.sceneName()];
            r = std::make_unique<game::HoseRope>(g, l, bay);
            r->load(s.view(), colour, g.state.addless);
            if (bay == game::WashBay::Mainwash) {
                tool = g.newImage(s.view(), "images/particles/p_star.png", 128, 128);
                tool->setPosition(0.5 * game::W, 0.2 * game::H);
                tool->name = "Tool 2";
                l.gfx["toolsprite"] = tool;
            }
        };
        steps.play = [this](game::Game&, eng::Scene& s, TestLoader&) {
            auto& r = ropes[s.sceneName()];
            r->start(s.visitScope(), tool);
            r->toolGroup->setAlpha(1.0);  // the scenes fade it in
        };
        steps.hide = [this](game::Game& g, TestLoader& l) {
            for (auto& [name, r] : ropes)
                if (&g.loader<TestLoader>("test_" + name) == &l) {
                    r->removeRuntimeListenernow();
                    r->watertimer.cancelall(true);
                }
        };
        steps.destroy = [this](game::Game& g, TestLoader& l) {
            for (auto& [name, r] : ropes)
                if (&g.loader<TestLoader>("test_" + name) == &l) r->deleteElements();
        };
        boot(o);
    }
    game::HoseRope& rope(const std::string& name) { return *ropes.at(name); }
    eng::PhysicsWorld& world() { return engine().physics(); }

    game::WashColour colour;
    eng::ImageRef tool;
    std::map<std::string, std::unique_ptr<game::HoseRope>> ropes;
};

}  // namespace washtest
