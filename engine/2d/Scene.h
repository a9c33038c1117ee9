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

} // namespace cocos2d
