#pragma once

// The tokens of a GLSL text, as far as telling its dialect and finding its declarations needs:
// identifiers, numbers, operators and whole preprocessor lines, with comments skipped. Positions
// are byte offsets into the text, so that a rewrite can insert at them without moving anything
// else.

#include <cstddef>
#include <string>
#include <vector>

struct GlslToken {
    enum class Kind { Identifier, Number, Operator, Directive };

    Kind kind = Kind::Operator;
    std::size_t offset = 0;
    std::size_t length = 0;
    int line = 1;    // 1-based, of the token's first byte
    int column = 1;  // 1-based byte column

    bool is(const std::string& source, const char* text) const;
    std::string text(const std::string& source) const { return source.substr(offset, length); }
};

// A directive runs to the end of its line, backslash continuations included; an operator is one
// of GLSL's, the longest that matches. Bytes that are none of these (a stray '$', a UTF-8 letter)
// are single operator tokens: the driver has the last word on them.
std::vector<GlslToken> tokenizeGlsl(const std::string& source);

// The directive's name: "define" for "#  define X 1", empty for a lone '#'.
std::string directiveName(const std::string& source, const GlslToken& directive);
// The first word after the directive's name: the macro of a #define or #undef.
std::string directiveArgument(const std::string& source, const GlslToken& directive);
