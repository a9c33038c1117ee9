#pragma once

#include <chrono>
#include <cstddef>

namespace cocos2d {

// What one surface's frame cost, in seconds.
struct FrameCost {
    double total = 0.0;
    // The part that grows with the pixels drawn: the wallpaper's own draw. All of total for a
    // frame drawn straight into its view, where nothing else is drawn.
    double scaled = 0.0;
};

// Measures what one surface's frames cost, without ever making the CPU wait for the GPU.
//
// On a GPU with timer queries: the GPU's time for the wallpaper's draw and for the upscale, each
// in a query of its own, read a few frames later once the GPU has the result (a frame whose
// queries are all still out is simply not timed).
//
// Otherwise the frame's own time, from the start of its draw to the return of its present. On a
// software renderer (llvmpipe) that is honest and complete: its threads rasterise a frame when it
// is flushed, which the present does, and the drawing thread waits for them there. A frame drawn
// at a lower scale is split where its wallpaper is done: a glFinish there lets the rasterisers
// finish the target first, which the upscale, reading it, would have waited for anyway.
class FrameCostMeter {
public:
    using Clock = std::chrono::steady_clock;
    // Frames in flight before a result must be back: GPUs run two or three frames behind.
    static constexpr std::size_t kFramesInFlight = 4;

    FrameCostMeter() = default;
    ~FrameCostMeter() = default;  // queries go with release() only: a destructor has no context
    FrameCostMeter(const FrameCostMeter&) = delete;
    FrameCostMeter& operator=(const FrameCostMeter&) = delete;

    // Around one frame, in its context: its start, the end of the wallpaper's draw (only when an
    // upscale follows), the end of its drawing, and after its present.
    void begin(float scale);
    void sceneDrawn();
    void drawn();
    void presented();

    // The oldest frame measured and not taken yet, with the scale it was drawn at.
    bool take(FrameCost& cost, float& scale);

    // Whether the costs are the GPU's (timer queries) rather than the frames' own times.
    bool measuresGpu() const { return _gpu; }
    void release();
    // The context went without sharing: its queries are not deleted, and not read.
    void forget();

private:
    struct Frame {
        float scale = 1.0f;
        bool split = false;
        bool pending = false;  // queries issued, results not read yet
        unsigned int queries[2] = {0, 0};
    };

    void collect();

    bool _gpu = false;
    bool _decided = false;
    bool _timing = false;  // begin() started a frame that drawn()/presented() will end
    float _scale = 1.0f;
    bool _split = false;
    Clock::time_point _start{};
    Clock::time_point _sceneEnd{};
    // GPU: a ring of frames; the CPU's frame time needs only the last.
    Frame _frames[kFramesInFlight];
    std::size_t _next = 0;
    bool _haveCost = false;
    FrameCost _cost;
    float _costScale = 1.0f;
};

} // namespace cocos2d
