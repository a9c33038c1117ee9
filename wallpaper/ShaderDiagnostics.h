#pragma once

// What the graphics driver says about a wallpaper's shader file, as FILE:LINE:COL messages: its
// info logs parsed, taken back through a dialect's wrapper to the file's own lines, and the
// messages of one build put in order. Pure text work, shared by nimbo-shader and the Linux
// wallpaper (ShaderBuildLogs reads the logs); nothing here calls GL.

#include <string>
#include <vector>

#include "wallpaper/ShaderDialect.h"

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

// The driver's logs of one build: a fragment text compiled and linked with the built-in vertex
// program. The link log exists only when both stages compiled.
struct BuildLogs {
    bool vertexCompiled = false;
    bool fragmentCompiled = false;
    std::string vertex;
    std::string fragment;
    std::string link;
};

// How the fragment text the driver compiled came from the file: a dialect's wrapper and its map
// back to the file's own lines. The default is our own dialect, whose text goes as it is.
struct BuildOrigin {
    ShaderDialect dialect = ShaderDialect::Ours;
    const SourceMap* map = nullptr;  // null: the driver's lines are the file's
    std::string commonFile;          // where the lines of a folder's Common pass are
};

// Every message of the build in order: the vertex program's (which are not about file, so they
// get no place in it), the fragment text's in the file's own lines (or Common's, or marked as the
// wrapper's), the link's. text is the file's own text, where a link message's identifier is
// looked for. A build that failed without an error in the logs gets one that says which step
// failed.
std::vector<Diagnostic> diagnoseBuild(const std::string& file, const std::string& text, const BuildLogs& logs,
                                      bool built, const BuildOrigin& origin = BuildOrigin());
