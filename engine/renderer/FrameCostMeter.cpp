#include "renderer/FrameCostMeter.h"

#include "renderer/backend/GL.h"

namespace cocos2d {

namespace {

double seconds(FrameCostMeter::Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

void FrameCostMeter::begin(float scale)
{
    if (!_decided) {
        // llvmpipe has timer queries too, but times its own command stream, not the threads
        // that rasterise at the flush: its frames are timed on the clock.
        _gpu = gl::hasTimerQueries() && !gl::isSoftwareRenderer();
        _decided = true;
    }
    _scale = scale;
    _split = false;
    if (!_gpu) {
        _timing = true;
        _start = Clock::now();
        return;
    }
    collect();
    Frame& frame = _frames[_next];
    _timing = !frame.pending;
    if (!_timing)
        return;  // the GPU is further behind than the ring: this frame goes untimed
    if (frame.queries[0] == 0)
        gl::GenQueries(2, frame.queries);
    frame.scale = scale;
    frame.split = false;
    gl::BeginQuery(GL_TIME_ELAPSED, frame.queries[0]);
}

void FrameCostMeter::sceneDrawn()
{
    if (!_timing)
        return;
    _split = true;
    if (!_gpu) {
        if (gl::isSoftwareRenderer()) {
            gl::Finish();
            _sceneEnd = Clock::now();
        } else {
            _split = false;  // a GPU without timer queries is not made to wait for a split
        }
        return;
    }
    Frame& frame = _frames[_next];
    gl::EndQuery(GL_TIME_ELAPSED);
    gl::BeginQuery(GL_TIME_ELAPSED, frame.queries[1]);
    frame.split = true;
}

void FrameCostMeter::drawn()
{
    if (!_timing || !_gpu)
        return;
    gl::EndQuery(GL_TIME_ELAPSED);
    _frames[_next].pending = true;
    _next = (_next + 1) % kFramesInFlight;
    _timing = false;
}

void FrameCostMeter::presented()
{
    if (!_timing || _gpu)
        return;
    _timing = false;
    const Clock::time_point end = Clock::now();
    _cost.total = seconds(end - _start);
    _cost.scaled = _split ? seconds(_sceneEnd - _start) : _cost.total;
    _costScale = _scale;
    _haveCost = true;
}

void FrameCostMeter::collect()
{
    if (_haveCost)
        return;  // the last result has not been taken: keep it, read the next one later
    // The slot to be issued next holds the oldest frame in flight, if the ring is full.
    for (std::size_t i = 0; i < kFramesInFlight; ++i) {
        Frame& frame = _frames[(_next + i) % kFramesInFlight];
        if (!frame.pending)
            continue;
        const unsigned int last = frame.queries[frame.split ? 1 : 0];
        GLint available = 0;
        gl::GetQueryObjectiv(last, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available)
            return;  // later frames cannot be done before this one
        GLuint64 scene = 0, rest = 0;
        gl::GetQueryObjectui64v(frame.queries[0], GL_QUERY_RESULT, &scene);
        if (frame.split)
            gl::GetQueryObjectui64v(frame.queries[1], GL_QUERY_RESULT, &rest);
        frame.pending = false;
        _cost.scaled = static_cast<double>(scene) * 1e-9;
        _cost.total = static_cast<double>(scene + rest) * 1e-9;
        _costScale = frame.scale;
        _haveCost = true;
        return;
    }
}

bool FrameCostMeter::take(FrameCost& cost, float& scale)
{
    if (_gpu && !_haveCost && gl::isLoaded())
        collect();
    if (!_haveCost)
        return false;
    cost = _cost;
    scale = _costScale;
    _haveCost = false;
    return true;
}

void FrameCostMeter::release()
{
    for (Frame& frame : _frames) {
        if (frame.queries[0] != 0)
            gl::DeleteQueries(2, frame.queries);
    }
    forget();
}

void FrameCostMeter::forget()
{
    for (Frame& frame : _frames)
        frame = Frame();
    _next = 0;
    _timing = false;
    _haveCost = false;
    _decided = false;
}

} // namespace cocos2d
