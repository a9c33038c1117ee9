#include "shadertool/Diagnostics.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

#include "renderer/backend/GL.h"
#include "wallpaper/ShaderNode.h"

namespace shadertool {

namespace {

std::string trim(const std::string& s)
{
    std::size_t begin = 0, end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1])))
        --end;
    return s.substr(begin, end - begin);
}

Severity severityOf(std::string word)
{
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    if (word.find("error") != std::string::npos)
        return Severity::Error;
    if (word.find("warning") != std::string::npos)
        return Severity::Warning;
    return Severity::Note;
}

bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Position of name as a whole word in line, or npos.
std::size_t findWord(const std::string& line, const std::string& name, std::size_t from = 0)
{
    for (std::size_t at = line.find(name, from); at != std::string::npos; at = line.find(name, at + 1)) {
        const bool startOk = at == 0 || !isIdentifierChar(line[at - 1]);
        const std::size_t after = at + name.size();
        const bool endOk = after >= line.size() || !isIdentifierChar(line[after]);
        if (startOk && endOk)
            return at;
    }
    return std::string::npos;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Identifiers a link message quotes, as Mesa (`name') and others ("name", 'name') quote them.
std::vector<std::string> quotedIdentifiers(const std::string& message)
{
    static const std::regex quoted(R"([`'"]([A-Za-z_][A-Za-z0-9_]*)['"])");
    std::vector<std::string> names;
    for (std::sregex_iterator it(message.begin(), message.end(), quoted), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

} // namespace

std::string formatDiagnostic(const Diagnostic& d)
{
    std::string out = d.file;
    if (d.line > 0) {
        out += ":" + std::to_string(d.line);
        if (d.column > 0)
            out += ":" + std::to_string(d.column);
    }
    switch (d.severity) {
    case Severity::Error: out += ": error: "; break;
    case Severity::Warning: out += ": warning: "; break;
    case Severity::Note: out += ": note: "; break;
    }
    return out + d.message;
}

std::vector<Diagnostic> parseDriverLog(const std::string& file, const std::string& text, const std::string& log)
{
    // Mesa: 0:12(5): error: message
    static const std::regex mesa(R"(^\s*\d+:(\d+)\((\d+)\)\s*:\s*([A-Za-z ]*?)\s*:\s*(.*)$)");
    // NVIDIA: 0(12) : error C0000: message
    static const std::regex nvidia(R"(^\s*\d+\((\d+)\)\s*:\s*((?:fatal )?error|warning)\s*(.*)$)", std::regex::icase);
    // AMD, Intel on Windows: ERROR: 0:12: message
    static const std::regex amd(R"(^\s*(ERROR|WARNING)\s*:\s*\d+:(\d+)\s*:\s*(.*)$)", std::regex::icase);
    // Link logs: error: message
    static const std::regex bare(R"(^\s*(error|warning)\s*:\s*(.*)$)", std::regex::icase);

    std::vector<Diagnostic> out;
    for (const std::string& raw : splitLines(log)) {
        const std::string line = trim(raw);
        if (line.empty())
            continue;
        Diagnostic d;
        d.file = file;
        std::smatch m;
        if (std::regex_match(line, m, mesa)) {
            d.line = std::stoi(m[1]);
            d.column = std::stoi(m[2]);
            d.severity = severityOf(m[3]);
            d.message = trim(m[4]);
        } else if (std::regex_match(line, m, nvidia)) {
            d.line = std::stoi(m[1]);
            d.severity = severityOf(m[2]);
            d.message = trim(m[3]);
            if (!d.message.empty() && d.message[0] == ':')
                d.message = trim(d.message.substr(1));
        } else if (std::regex_match(line, m, amd)) {
            d.severity = severityOf(m[1]);
            d.line = std::stoi(m[2]);
            d.message = trim(m[3]);
        } else if (std::regex_match(line, m, bare)) {
            d.severity = severityOf(m[1]);
            d.message = trim(m[2]);
            for (const std::string& name : quotedIdentifiers(d.message)) {
                const Position at = findDeclaration(text, name);
                if (at.line > 0) {
                    d.line = at.line;
                    d.column = at.column;
                    break;
                }
            }
        } else {
            d.severity = Severity::Note;
            d.message = line;
        }
        // Some drivers say line 0 for "somewhere in the file".
        if (d.line <= 0)
            d.line = d.column = 0;
        out.push_back(std::move(d));
    }
    return out;
}

Position findDeclaration(const std::string& text, const std::string& name)
{
    if (name.empty())
        return {};
    const std::vector<std::string> lines = splitLines(text);
    Position firstUse;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        const std::size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.resize(comment);
        const std::size_t at = findWord(line, name);
        if (at == std::string::npos)
            continue;
        const Position here{static_cast<int>(i) + 1, static_cast<int>(at) + 1};
        for (const char* qualifier : {"uniform", "varying", "attribute"}) {
            const std::size_t q = findWord(line, qualifier);
            if (q != std::string::npos && q < at)
                return here;
        }
        if (firstUse.line == 0)
            firstUse = here;
    }
    return firstUse;
}

std::string glslTypeName(unsigned int glType)
{
    switch (glType) {
    case GL_FLOAT: return "float";
    case GL_FLOAT_VEC2: return "vec2";
    case GL_FLOAT_VEC3: return "vec3";
    case GL_FLOAT_VEC4: return "vec4";
    case GL_INT: return "int";
    case GL_INT_VEC2: return "ivec2";
    case GL_INT_VEC3: return "ivec3";
    case GL_INT_VEC4: return "ivec4";
    case GL_BOOL: return "bool";
    case GL_BOOL_VEC2: return "bvec2";
    case GL_BOOL_VEC3: return "bvec3";
    case GL_BOOL_VEC4: return "bvec4";
    case GL_FLOAT_MAT2: return "mat2";
    case GL_FLOAT_MAT3: return "mat3";
    case GL_FLOAT_MAT4: return "mat4";
    case GL_SAMPLER_1D: return "sampler1D";
    case GL_SAMPLER_2D: return "sampler2D";
    case GL_SAMPLER_3D: return "sampler3D";
    case GL_SAMPLER_CUBE: return "samplerCube";
    case GL_SAMPLER_1D_SHADOW: return "sampler1DShadow";
    case GL_SAMPLER_2D_SHADOW: return "sampler2DShadow";
    default: {
        std::ostringstream hex;
        hex << "type 0x" << std::hex << glType;
        return hex.str();
    }
    }
}

namespace {

// Float components the wallpaper writes to each input slot; 16 for the matrix, 0 for nothing.
int writtenFloats(int slot)
{
    switch (slot) {
    case ShaderNode::TIME: return 1;
    case ShaderNode::RESOLUTION:
    case ShaderNode::MOUSE:
    case ShaderNode::CENTER:
    case ShaderNode::SCREEN_SIZE: return 2;
    case ShaderNode::SIN_TIME:
    case ShaderNode::COS_TIME: return 4;
    case ShaderNode::MVP_MATRIX: return 16;
    default: return 0;
    }
}

// The input slot of a uniform name, or -1.
int slotOf(const std::string& name)
{
    for (int slot = 0; slot < ShaderNode::SLOT_COUNT; ++slot)
        if (name == ShaderNode::kUniformNames[slot])
            return slot;
    return -1;
}

// Components of a float vector type; 0 for any other type.
int floatComponents(unsigned int glType)
{
    switch (glType) {
    case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4: return 4;
    default: return 0;
    }
}

std::string vectorName(int components)
{
    return components == 1 ? "float" : "vec" + std::to_string(components);
}

std::string floatsName(int n)
{
    return n == 1 ? "1 float (float)" : std::to_string(n) + " floats (" + vectorName(n) + ")";
}

// ".z reads 0", ".z and .w read 0"
std::string unwrittenComponents(int written, int declared)
{
    static const char* const swizzle[4] = {".x", ".y", ".z", ".w"};
    std::string list;
    for (int c = written; c < declared; ++c) {
        if (!list.empty())
            list += c + 1 == declared ? " and " : ", ";
        list += swizzle[c];
    }
    return list + (declared - written == 1 ? " reads 0" : " read 0");
}

} // namespace

std::vector<Diagnostic> checkInputs(const std::string& file, const std::string& text,
                                    const std::vector<ActiveUniform>& uniforms)
{
    std::vector<Diagnostic> out;
    for (const ActiveUniform& u : uniforms) {
        Diagnostic d;
        d.file = file;
        const Position at = findDeclaration(text, u.name);
        d.line = at.line;
        d.column = at.column;
        const std::string declared = glslTypeName(u.glType) + (u.count > 1 ? "[" + std::to_string(u.count) + "]" : "");

        const int slot = slotOf(u.name);
        const int written = slot < 0 ? 0 : writtenFloats(slot);
        if (slot < 0) {
            d.severity = Severity::Warning;
            d.message = u.name + " is not one of the wallpaper's inputs: nothing ever writes it, so it reads 0";
        } else if (written == 0) {
            d.severity = Severity::Warning;
            d.message = u.name + " gets no texture or value from the wallpaper: it reads 0 (a sampler reads black)";
        } else if (written == 16) {
            if (u.glType == GL_FLOAT_MAT4 && u.count == 1)
                continue;
            d.severity = Severity::Error;
            d.message = u.name + " is declared " + declared + " but the wallpaper writes a mat4";
        } else if (u.count > 1) {
            d.severity = Severity::Error;
            d.message = u.name + " is declared as an array (" + declared + ") but the wallpaper writes one " +
                        vectorName(written);
        } else {
            const int components = floatComponents(u.glType);
            if (components == written)
                continue;
            if (components == 0) {
                d.severity = Severity::Error;
                d.message = u.name + " is declared " + declared + " but the wallpaper writes " + floatsName(written) +
                            ": it gets float bits, not numbers";
            } else if (components > written) {
                d.severity = Severity::Warning;
                d.message = u.name + " is declared " + declared + " but the wallpaper writes only " +
                            floatsName(written) + ": " + unwrittenComponents(written, components);
            } else {
                d.severity = Severity::Error;
                d.message = u.name + " is declared " + declared + " but the wallpaper writes " + floatsName(written) +
                            ": truncated to " + std::to_string(components) + (components == 1 ? " float" : " floats") +
                            ", declare it " + vectorName(written);
            }
        }
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<std::string> activeInputs(const std::vector<ActiveUniform>& uniforms)
{
    std::vector<std::string> out;
    for (int slot = 0; slot < ShaderNode::SLOT_COUNT; ++slot) {
        for (const ActiveUniform& u : uniforms) {
            if (u.name == ShaderNode::kUniformNames[slot]) {
                out.push_back(u.name + " (" + glslTypeName(u.glType) + (u.count > 1 ? "[" + std::to_string(u.count) + "]" : "") + ")");
                break;
            }
        }
    }
    return out;
}

} // namespace shadertool
