#pragma once

// The order a wallpaper folder's passes are drawn in each frame, from what their channels read.
//
// A channel that reads a buffer reads that buffer's picture of this frame, so the buffer is drawn
// first; with `previous = true` it reads the picture of the frame before, which needs no order. A
// pass that reads itself always gets its previous frame (it cannot read what it is drawing). So
// two buffers that each read the other's picture of this frame are a loop that no order can draw,
// and it is refused with a line that says how to break it; written as Shadertoy has them (one of
// the two reading the previous frame), they are drawn. Passes that nothing on the way to the
// image reads are not drawn at all. The image pass comes last; reading its previous frame gives it
// a target of its own.

#include <string>
#include <vector>

#include "wallpaper/FolderManifest.h"

struct PassGraph {
    std::vector<PassId> order;  // the passes to draw, the image pass last
    bool imageHasTarget = false;
    bool mipmapped[kPassCount] = {};  // a channel reads the pass with a mipmap filter
    std::vector<std::string> notes;   // "Buffer C is never read: it is not drawn"
};

// present: which passes have their file in the folder. False with the first problem in error
// (its line is the manifest line of the channel or section at fault).
bool orderPasses(const FolderManifest& manifest, const bool present[kPassCount], PassGraph& graph,
                 ManifestError& error);
