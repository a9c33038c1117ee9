/*
 * Implements a node of the scene graph: a parent holds a reference on its children, and a child
 * points back without owning. Enter, exit and cleanup calls spread down the tree and keep the
 * scheduler and event listeners of a node in step with whether it is running. Setters only mark
 * the transform dirty; the matrix is built when it is next asked for. A visit walks the tree with
 * the parent's matrix and flags, sorts the children if needed and draws in z-order.
 */
#include "2d/Node.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "renderer/backend/ProgramState.h"

namespace cocos2d {

// Grows across frames and is not reset here, so a node drawn later has the larger _visitOrder.
static uint64_t s_visitCounter = 0;
static unsigned int s_globalOrderOfArrival = 0;

Node* Node::create()
{
    auto* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

Node::Node()
{
    // After the Director's end, getInstance() would quietly make a second Director without a view.
    assert(!Director::hasEnded() && "a node made after the Director ended");
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    // The node keeps its own references because the destructor still calls both objects.
    _scheduler->retain();
    _eventDispatcher = director->getEventDispatcher();
    _eventDispatcher->retain();
    _children.reserve(4);
}

Node::~Node()
{
    // A child retained elsewhere outlives this node, so its back pointer is cleared before the
    // reference is dropped.
    for (Node* child : _children) {
        child->_parent = nullptr;
        child->release();
    }
    _children.clear();
    safeRelease(_programState);
    _eventDispatcher->removeEventListenersForTarget(this);
    _scheduler->unscheduleAllForTarget(this);
    _eventDispatcher->release();
    _scheduler->release();
}

void Node::setPosition(const Vec2& position)
{
    if (position != _position) {
        _position = position;
        _transformDirty = true;
    }
}

void Node::setAnchorPoint(const Vec2& anchorPoint)
{
    if (anchorPoint != _anchorPoint) {
        _anchorPoint = anchorPoint;
        // The anchor is a fraction of the size: 200 x 100 with anchor (0.5, 0.5) gives (100, 50).
        // It depends on both values, so setContentSize recomputes it too.
        _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
        _transformDirty = true;
    }
}

void Node::setContentSize(const Size& contentSize)
{
    if (contentSize != _contentSize) {
        _contentSize = contentSize;
        _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
        _transformDirty = true;
    }
}

void Node::addChild(Node* child)
{
    // The child is read for the arguments before the last overload can reject null, hence the
    // checks here.
    addChild(child, child ? child->_localZOrder : 0, child ? child->_name : std::string());
}

void Node::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child ? child->_name : std::string());
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    // A child that already has a parent is ignored without a report; it must be removed there
    // first.
    if (!child || child->_parent)
        return;
    child->retain();
    _children.push_back(child);
    child->_parent = this;
    child->_localZOrder = localZOrder;
    child->_name = name;
    child->_orderOfArrival = ++s_globalOrderOfArrival;
    child->_transformDirty = true;
    _reorderChildDirty = true;
    // Under a parent that is not running, the child waits for the parent's own onEnter.
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::removeChild(Node* child, bool cleanup)
{
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end())
        return;
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup the child's scheduled callbacks stay registered but paused, and resume if it
    // enters a running tree again.
    if (cleanup)
        child->cleanup();
    child->_parent = nullptr;
    _children.erase(it);
    // Last, since this may destroy the child.
    child->release();
}

void Node::onEnter()
{
    _running = true;
    for (Node* child : _children)
        child->onEnter();
    resume();
}

void Node::onEnterTransitionDidFinish()
{
    for (Node* child : _children)
        child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart()
{
    for (Node* child : _children)
        child->onExitTransitionDidStart();
}

void Node::onExit()
{
    pause();
    _running = false;
    for (Node* child : _children)
        child->onExit();
}

void Node::cleanup()
{
    unscheduleAllCallbacks();
    for (Node* child : _children)
        child->cleanup();
}

void Node::resume()
{
    _scheduler->resumeTarget(this);
    _eventDispatcher->resumeEventListenersForTarget(this);
}

void Node::pause()
{
    _scheduler->pauseTarget(this);
    _eventDispatcher->pauseEventListenersForTarget(this);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    // Scheduled as paused while the node is not running; resume() in onEnter then starts it.
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate()
{
    _scheduler->unscheduleUpdate(this);
}

void Node::unscheduleAllCallbacks()
{
    _scheduler->unscheduleAllForTarget(this);
}

void Node::update(float)
{
}

void Node::draw(Renderer*, const Mat4&, uint32_t)
{
}

void Node::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    // Equal z-orders keep the order in which they were added.
    std::stable_sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        return a->_localZOrder < b->_localZOrder ||
               (a->_localZOrder == b->_localZOrder && a->_orderOfArrival < b->_orderOfArrival);
    });
    _reorderChildDirty = false;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    // The dirty flag must be read before getNodeToParentTransform clears it. Once set in flags it
    // passes down through visit, so descendants recompute their matrices even if they did not move
    // themselves.
    uint32_t flags = parentFlags;
    if (_transformDirty)
        flags |= FLAGS_TRANSFORM_DIRTY;
    if (flags & FLAGS_TRANSFORM_DIRTY)
        _modelViewTransform = parentTransform * getNodeToParentTransform();
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    sortAllChildren();

    // Relies on the sort above: with z-orders -1, 0 and 2, the loop stops at 0, this node draws,
    // then 0 and 2 follow on top.
    size_t i = 0;
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i)
        _children[i]->visit(renderer, _modelViewTransform, flags);
    _visitOrder = ++s_visitCounter;
    draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i)
        _children[i]->visit(renderer, _modelViewTransform, flags);
}

const Mat4& Node::getNodeToParentTransform() const
{
    if (_transformDirty) {
        // Position (300, 200) with anchor point (100, 50) puts the node's origin at (200, 150).
        _transform = Mat4::translation(_position.x - _anchorPointInPoints.x, _position.y - _anchorPointInPoints.y, 0.0f);
        _transformDirty = false;
    }
    return _transform;
}

Mat4 Node::getNodeToWorldTransform() const
{
    Mat4 t = getNodeToParentTransform();
    // Each ancestor multiplies from the left, so a point passes through the nearest parent first
    // and the root last.
    for (const Node* p = _parent; p; p = p->_parent)
        t = p->getNodeToParentTransform() * t;
    return t;
}

Mat4 Node::getWorldToNodeTransform() const
{
    Mat4 inverse;
    getNodeToWorldTransform().inverse(inverse);
    return inverse;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    return getWorldToNodeTransform().transformPoint(worldPoint);
}

void Node::setProgramState(backend::ProgramState* programState)
{
    if (programState != _programState) {
        safeRelease(_programState);
        _programState = programState;
        if (_programState)
            _programState->retain();
    }
}

} // namespace cocos2d
