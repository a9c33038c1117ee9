/*
 * Compares the uniforms a linked program really uses with what the wallpaper writes to them, and
 * words each mismatch as a diagnostic. A uniform's name leads to its input slot, the slot to a
 * number of floats, and that number is held against the declared GL type. The slot names come from
 * ShaderNode, but the float counts are kept here, so a change to what the wallpaper writes has to
 * be repeated in writtenFloats. A second listing uses the same names to show which inputs are
 * active.
 */
#include "shadertool/Diagnostics.h"

#include <sstream>

#include "renderer/backend/GL.h"
#include "wallpaper/ShaderNode.h"

namespace shadertool {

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
    // Types without a name here still give a readable message: GL_FLOAT_MAT2x3 becomes "type
    // 0x8b65".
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
    // A slot not listed falls to 0 and is reported as getting nothing, so a new input needs its
    // case here.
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

// Gives "1 float (float)" for 1 and "4 floats (vec4)" for 4.
std::string floatsName(int n)
{
    return n == 1 ? "1 float (float)" : std::to_string(n) + " floats (" + vectorName(n) + ")";
}

// ".z reads 0", ".z and .w read 0"
std::string unwrittenComponents(int written, int declared)
{
    // Needs written < declared <= 4, which checkInputs ensures: the table has four names. With 1
    // written of 4 declared the list grows from ".y" to ".y, .z" to ".y, .z and .w", then " read
    // 0" is added.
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

// Goes through the uniforms in the order given and adds at most one diagnostic for each; a
// matching declaration adds none. The cases are tested from the broadest to the narrowest, and
// each relies on those before it having been ruled out.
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
        // An unknown name also has written at 0, so this test must come before the next one to get
        // its own message.
        if (slot < 0) {
            d.severity = Severity::Warning;
            d.message = u.name + " is not one of the wallpaper's inputs: nothing ever writes it, so it reads 0";
        } else if (written == 0) {
            d.severity = Severity::Warning;
            d.message = u.name + " gets no texture or value from the wallpaper: it reads 0 (a sampler reads black)";
        } else if (written == 16) {
            // The matrix is settled before the component counts, since floatComponents knows
            // vectors alone and would give 0 for a correct mat4.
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
            // Ints, bools, matrices and samplers end up here. An int set from a float's bits would
            // show 1.0 as 1065353216.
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
    // The slots form the outer loop, so the result follows slot order whatever order the driver
    // reported. Uniforms that match no slot are left out.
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
