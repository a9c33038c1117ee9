#pragma once

#include "2d/Node.h"

namespace cocos2d {

// The root of a scene graph, as large as the Director's window size.
class Scene : public Node {
public:
    static Scene* create();

    bool init() override;

    // Visits the tree and draws what it queued.
    void render(Renderer* renderer);

protected:
    Scene() = default;
};

// Takes a scene that is on the stage off it and lets it go: its exit notifications, its clean-up
// when asked (its tree's scheduled callbacks stop), then the caller's reference. The one way a
// scene leaves the stage, for the Director's running scene and for a monitor's own.
void leaveStage(Scene* scene, bool cleanup);

} // namespace cocos2d
