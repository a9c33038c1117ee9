/*
 * Turns what the passes' channels read into a draw order. One sweep over the present passes checks
 * their buffer reads against the files in the folder and records the reads of this frame as edges;
 * a walk from the image pass then marks what it depends on, and rounds of picking a ready pass
 * fill graph.order. The later stages rely on the sweep: it has refused reads of absent buffers, so
 * the walk reaches present passes alone. On a false return graph may be partly filled.
 */
#include "wallpaper/PassGraph.h"

namespace {

int indexOf(PassId pass)
{
    return static_cast<int>(pass);
}

std::string channelName(int channel)
{
    return "iChannel" + std::to_string(channel);
}

// An edge "reader needs source drawn first", with the manifest line that asks for it.
struct Edge {
    // The pass to draw first, as an index; the reader is the index of the needs list that holds
    // the edge.
    int source = -1;
    int line = 0;
    int channel = 0;
};

} // namespace

bool orderPasses(const FolderManifest& manifest, const bool present[kPassCount], PassGraph& graph,
                 ManifestError& error)
{
    graph = PassGraph();
    const int image = indexOf(PassId::Image);
    if (!present[image]) {
        error.line = manifest.pass(PassId::Image).line;
        const std::string& file = manifest.pass(PassId::Image).file;
        error.message = "the folder has no " + (file.empty() ? std::string(defaultPassFile(PassId::Image)) : file) +
                        ": a wallpaper's picture is its image pass";
        return false;
    }

    std::vector<Edge> needs[kPassCount];
    for (int p = 0; p < kPassCount; ++p) {
        const PassSpec& entry = manifest.passes[p];
        if (!present[p]) {
            // An absent pass is an error only when the manifest has a section for it; otherwise it
            // is simply not part of the wallpaper.
            if (entry.declared) {
                error.line = entry.line;
                error.message = std::string("[") + passName(static_cast<PassId>(p)) + "] is here, but its file " +
                                (entry.file.empty() ? defaultPassFile(static_cast<PassId>(p)) : entry.file.c_str()) +
                                " is not in the folder";
                return false;
            }
            continue;
        }
        for (int c = 0; c < 4; ++c) {
            const ChannelSpec& channel = entry.channels[c];
            if (channel.source != ChannelSpec::Source::Buffer)
                continue;
            const int source = indexOf(channel.buffer);
            const std::string where = channelName(c) + " of [" + passName(static_cast<PassId>(p)) + "]";
            if (!present[source]) {
                error.line = channel.line;
                error.message = where + " reads " + passName(channel.buffer) + ", but the folder has no " +
                                (manifest.passes[source].file.empty() ? defaultPassFile(channel.buffer)
                                                                      : manifest.passes[source].file.c_str());
                return false;
            }
            // The image pass may read itself without `previous`, since a self-read gets the last
            // frame anyway. For any other pass the read would ask for a picture that does not
            // exist yet.
            if (source == image && p != image && !channel.previous) {
                error.line = channel.line;
                error.message = where + " reads the image pass's picture of this frame, which is drawn last: "
                                        "write { buffer = \"Image\", previous = true }";
                return false;
            }
            if (channel.filter == cocos2d::backend::TextureFilter::Mipmap)
                graph.mipmapped[source] = true;
            // Self-reads and reads of the previous frame are satisfied by a picture that is
            // already there, so they put no constraint on the order.
            if (source != p && !channel.previous)
                needs[p].push_back({source, channel.line, c});
        }
    }

    // What the image pass reaches, through any read: the rest is never drawn.
    bool reached[kPassCount] = {};
    // A pass is pushed only when first reached, so the walk ends even where passes read each
    // other. Reads of the previous frame count here too: their source must be drawn each frame
    // although it needs no place before the reader.
    std::vector<int> stack{image};
    reached[image] = true;
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        for (int c = 0; c < 4; ++c) {
            const ChannelSpec& channel = manifest.passes[p].channels[c];
            if (channel.source != ChannelSpec::Source::Buffer)
                continue;
            const int source = indexOf(channel.buffer);
            if (source == image)
                graph.imageHasTarget = true;
            if (!reached[source]) {
                reached[source] = true;
                stack.push_back(source);
            }
        }
    }
    for (int p = 0; p < image; ++p)
        if (present[p] && !reached[p])
            graph.notes.push_back(std::string(passName(static_cast<PassId>(p))) +
                                  " is never read on the way to the image: it is not drawn");

    // Each round draws the first pass, in the order A, B, C, D, Image, whose sources are drawn.
    bool drawn[kPassCount] = {};
    // If the image reads A and A reads B, the first round skips A and draws B, the second draws A
    // and the third the image, giving B, A, Image.
    for (;;) {
        int next = -1;
        bool waiting = false;
        for (int p = 0; p < kPassCount && next < 0; ++p) {
            if (!reached[p] || drawn[p])
                continue;
            waiting = true;
            bool ready = true;
            for (const Edge& edge : needs[p])
                ready = ready && drawn[edge.source];
            if (ready)
                next = p;
        }
        if (next < 0) {
            if (!waiting)
                break;
            // A loop: follow unmet needs from any waiting pass until one comes round again.
            int p = 0;
            // A waiting pass that is not ready has a source not yet drawn, and that source was
            // reached through it, so it is waiting as well. The walk therefore finds an unmet need
            // at each step and must come back to a pass it has seen.
            while (!reached[p] || drawn[p])
                ++p;
            std::vector<int> path;
            std::vector<int> lines, channels;
            std::vector<bool> seen(kPassCount, false);
            while (!seen[static_cast<std::size_t>(p)]) {
                seen[static_cast<std::size_t>(p)] = true;
                path.push_back(p);
                for (const Edge& edge : needs[p]) {
                    if (!drawn[edge.source]) {
                        lines.push_back(edge.line);
                        channels.push_back(edge.channel);
                        p = edge.source;
                        break;
                    }
                }
            }
            // The loop is the part of the path from p's first visit on.
            std::size_t start = 0;
            // For a path A, B, C where C reads B, p is B's index and start becomes 1, which leaves
            // B and C. Self-reads make no edge, so a loop has at least two passes and path[start +
            // 1] exists.
            while (path[start] != p)
                ++start;
            std::string names, at;
            for (std::size_t i = start; i < path.size(); ++i) {
                names += (i == start ? "" : i + 1 == path.size() ? " and " : ", ") +
                         std::string(passName(static_cast<PassId>(path[i])));
                at += (i == start ? "" : ", ") + std::to_string(lines[i]);
            }
            // Breaking the first read of the loop is as good as any: name that read's source.
            const std::string source = passName(static_cast<PassId>(path[start + 1]));
            // lines[i] and channels[i] describe the read that path[i] makes of the next pass. The
            // image pass is never the source of an edge, so the last character of the name is
            // taken from a buffer's name.
            error.line = lines[start];
            error.message = names + " read each other's picture of this frame (lines " + at +
                            "), a loop no order can draw: let one of them read the previous frame, as " +
                            channelName(channels[start]) + " = { buffer = \"" + source.substr(source.size() - 1) +
                            "\", previous = true } on line " + std::to_string(lines[start]);
            return false;
        }
        drawn[next] = true;
        // The image pass is only marked as drawn here; it is appended after the rounds.
        if (next != image)
            graph.order.push_back(static_cast<PassId>(next));
    }
    graph.order.push_back(PassId::Image);
    return true;
}
