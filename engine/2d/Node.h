#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "math/Mat4.h"
#include "math/Size.h"
#include "math/Vec2.h"

namespace cocos2d {

class EventDispatcher;
class Renderer;
class Scheduler;

namespace backend {
class ProgramState;
}

// A scene-graph node: a rectangle of content size placed by its anchor point at its position in
// the parent's space. Nodes translate only; nothing in this engine rotates or scales them.
class Node : public Ref {
public:
    static Node* create();

    ~Node() override;

    virtual bool init() { return true; }

    virtual void setPosition(const Vec2& position);
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual void setContentSize(const Size& contentSize);
    const Size& getContentSize() const { return _contentSize; }

    // The parent keeps one reference on each child.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    const std::vector<Node*>& getChildren() const { return _children; }
    size_t getChildrenCount() const { return _children.size(); }
    Node* getParent() const { return _parent; }
    virtual void removeChild(Node* child, bool cleanup = true);

    // Stage entry and exit walk the whole subtree: a node is running while it is in the running scene.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops the subtree's scheduled callbacks.
    virtual void cleanup();
    bool isRunning() const { return _running; }

    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void update(float delta);

    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void unscheduleAllCallbacks();
    void resume();
    void pause();

    const Mat4& getNodeToParentTransform() const;
    Mat4 getNodeToWorldTransform() const;
    Mat4 getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;

    // The node keeps one reference on its program state.
    virtual void setProgramState(backend::ProgramState* programState);
    backend::ProgramState* getProgramState() const { return _programState; }

    Scheduler* getScheduler() const { return _scheduler; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    // Stamped on every visit; later visits are drawn on top and get events first.
    uint64_t getVisitOrder() const { return _visitOrder; }

protected:
    Node();

    enum : uint32_t { FLAGS_TRANSFORM_DIRTY = 1 };

    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    void sortAllChildren();

    Vec2 _position;
    Vec2 _anchorPoint;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    int _localZOrder = 0;
    std::string _name;
    bool _running = false;
    bool _reorderChildDirty = false;

    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
    Mat4 _modelViewTransform;

    Node* _parent = nullptr;
    std::vector<Node*> _children;
    uint64_t _visitOrder = 0;
    unsigned int _orderOfArrival = 0;

    backend::ProgramState* _programState = nullptr;
    Scheduler* _scheduler = nullptr;             // retained
    EventDispatcher* _eventDispatcher = nullptr;  // retained
};

} // namespace cocos2d
