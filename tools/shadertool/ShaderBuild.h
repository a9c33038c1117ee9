#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "shadertool/Diagnostics.h"
#include "wallpaper/LoopPeriod.h"
#include "wallpaper/LowestScale.h"

class ShaderNode;

namespace shadertool {

// Holds one reference to a node.
class NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(ShaderNode* node);
    NodeRef(NodeRef&& other) noexcept : _node(other._node) { other._node = nullptr; }
    NodeRef& operator=(NodeRef&& other) noexcept;
    NodeRef(const NodeRef&) = delete;
    NodeRef& operator=(const NodeRef&) = delete;
    ~NodeRef();

    ShaderNode* get() const { return _node; }
    void reset();

private:
    ShaderNode* _node = nullptr;
};

// A shader file built exactly as the wallpaper builds it (a real ShaderNode: the engine's file
// reading and NUL cut, the built-in vertex program, the driver's GLSL 1.10 dialect), with what the
// driver and the input check had to say about it.
struct BuildReport {
    enum class Outcome { Built, ShaderError, FileError };

    std::string file;  // as the caller named it
    Outcome outcome = Outcome::FileError;
    bool inputError = false;  // built, but an input is declared with a type the wallpaper cannot fill
    std::vector<Diagnostic> diagnostics;
    std::vector<ActiveUniform> uniforms;
    std::string text;  // the fragment text the driver was given
    LoopPeriod period; // what its "// @period" line declares, as the node reads it
    LowestScale lowest; // what its "// @lowest-scale" line declares, as the wallpaper reads it
    std::string hint;  // what to change, when it does not build
    NodeRef node;      // the node, when it built

    bool ok() const { return outcome == Outcome::Built && !inputError; }
    int count(Severity severity) const;
};

// Needs a current context with the engine's and the tools' GL functions loaded, and a view on the
// Director (the node fits itself to it). Paths are taken as given: relative to the working folder
// or absolute, not under the wallpaper's resource root.
BuildReport buildShaderFile(const std::string& path);

// One line per diagnostic, then the active inputs and a verdict line.
void printReport(const BuildReport& report, std::FILE* out);

// Exit status for a set of reports: 0 all fine, 1 a shader problem, 2 a file that could not be read.
int exitCodeFor(const std::vector<const BuildReport*>& reports);

} // namespace shadertool
