#pragma once

// What the tools say about a shader file: driver log lines turned into FILE:LINE:COL messages, and
// the declared types of the wallpaper's inputs checked against what the wallpaper writes. Pure
// text work: nothing here needs GL.

#include <string>
#include <vector>

namespace shadertool {

enum class Severity { Note, Warning, Error };

struct Diagnostic {
    std::string file;
    int line = 0;    // 1-based; 0 when the message has no place in the file
    int column = 0;  // 1-based; 0 when unknown
    Severity severity = Severity::Error;
    std::string message;
};

// "FILE:LINE:COL: error: message", dropping the parts that are unknown.
std::string formatDiagnostic(const Diagnostic& diagnostic);

// Turns one driver info log into diagnostics for file. Understands Mesa's "0:LINE(COL): error: ...",
// NVIDIA's "0(LINE) : error C0000: ...", AMD's and Intel's "ERROR: 0:LINE: ..." and the bare
// "error: ..." of link logs; link messages get the line where the identifier they quote is
// declared in text. Any other line is kept as a note.
std::vector<Diagnostic> parseDriverLog(const std::string& file, const std::string& text, const std::string& log);

struct Position {
    int line = 0;
    int column = 0;
};
// Where name is declared in text (a uniform, varying or attribute line first, else its first
// whole-word use); line 0 when it is not there.
Position findDeclaration(const std::string& text, const std::string& name);

// One active uniform of a linked program, as the driver reports it.
struct ActiveUniform {
    std::string name;
    unsigned int glType = 0;
    int count = 1;  // array elements
};

std::string glslTypeName(unsigned int glType);

// Checks the active uniforms against the nine inputs the wallpaper writes: a type that gets fewer
// components than it declares is a warning (the rest reads 0), one that gets cut short or is not
// made of floats is an error; iChannel0 and uniforms outside the nine are warnings (they only
// ever read 0).
std::vector<Diagnostic> checkInputs(const std::string& file, const std::string& text,
                                    const std::vector<ActiveUniform>& uniforms);

// The active ones among the nine inputs, in the wallpaper's slot order, as "name (type)".
std::vector<std::string> activeInputs(const std::vector<ActiveUniform>& uniforms);

} // namespace shadertool
