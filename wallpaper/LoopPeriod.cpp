/*
 * Turns the @period line of a shader's text into a LoopPeriod; a missing, zero or negative number
 * leaves seconds at 0.
 */
#include "wallpaper/LoopPeriod.h"

#include "wallpaper/ShaderDirective.h"

LoopPeriod findLoopPeriod(const std::string& source)
{
    const ShaderDirective directive = findDirective(source, "@period");
    LoopPeriod result;
    result.declared = directive.declared;
    result.line = directive.line;
    result.seconds = directive.numeric && directive.number > 0.0 ? directive.number : 0.0;
    return result;
}
