#pragma once

// What the graphics driver says about a wallpaper's shader file, as FILE:LINE:COL messages: its
// info logs parsed, and the messages of one build put in order. Pure text work, shared by
// nimbo-shader and the Linux wallpaper, which reads the logs itself; nothing here calls GL.

#include <string>
#include <vector>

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

// Every message of the build in order: the vertex program's (which are not about file, so they
// get no place in it), the fragment text's, the link's. A build that failed without an error in
// the logs gets one that says which step failed.
std::vector<Diagnostic> diagnoseBuild(const std::string& file, const std::string& text, const BuildLogs& logs,
                                      bool built);
