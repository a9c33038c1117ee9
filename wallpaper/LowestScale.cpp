/*
 * Reads the @lowest-scale line of a shader's text; a number such as 1.5 leaves valid false and
 * scale at its default, with declared and line still filled.
 */
#include "wallpaper/LowestScale.h"

#include "wallpaper/ShaderDirective.h"

LowestScale findLowestScale(const std::string& source)
{
    const ShaderDirective directive = findDirective(source, "@lowest-scale");
    LowestScale result;
    result.declared = directive.declared;
    result.line = directive.line;
    result.valid = directive.numeric && directive.number > 0.0 && directive.number <= 1.0;
    if (result.valid)
        result.scale = static_cast<float>(directive.number);
    return result;
}
