/*
 * Walks a GLSL token list once and records, as text insertions, the zeroes that unset variables
 * need. The scan keeps a stack of open braces and a flag that says whether the next token starts a
 * statement; such a token goes to declaration(), which tries to read a list of variables there.
 * The brace of a function body makes it look back at the parameters for out ones. The insertions
 * are then put in offset order, which applyInsertions() relies on as it copies the source piece by
 * piece.
 */
#include "wallpaper/ZeroLocals.h"

#include <cstring>

namespace {

using Kind = GlslToken::Kind;

// Qualifiers that may stand before the type of a plain variable.
const char* const kHarmlessQualifiers[] = {"highp", "mediump", "lowp", "precise", "invariant"};
// Qualifiers of anything that is not a plain variable, or that needs its value anyway.
const char* const kOtherQualifiers[] = {"const",  "uniform", "in",     "out",    "inout",    "varying",      "attribute",
                                        "buffer", "shared",  "layout", "flat",   "smooth",   "noperspective", "centroid",
                                        "struct", "precision", "return", "patch", "sample"};

bool isOneOf(const std::string& source, const GlslToken& token, const char* const* words, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (token.is(source, words[i]))
            return true;
    return false;
}

// Takes the array by reference, so that the count comes from its type and cannot drift from the
// list.
template <std::size_t N>
bool isOneOf(const std::string& source, const GlslToken& token, const char* const (&words)[N])
{
    return isOneOf(source, token, words, N);
}

// What an open brace belongs to. No statement starts directly inside a Struct, so its members get
// no values; Function and Block both hold statements, and a Function also has its parameters
// looked at.
enum class Brace { Function, Struct, Block };

class Zeroing {
public:
    // The source is held by reference and must outlive this object, because the text of a token is
    // looked up in it.
    Zeroing(const std::string& source, const std::vector<GlslToken>& tokens) : _source(source)
    {
        // Directives take no part in the statements around them.
        for (const GlslToken& t : tokens)
            if (t.kind != Kind::Directive)
                _tokens.push_back(t);
    }

    std::vector<TextInsertion> run()
    {
        std::vector<Brace> braces;
        bool statementStart = true;
        std::size_t i = 0;
        while (i < _tokens.size()) {
            const GlslToken& t = _tokens[i];
            if (t.is(_source, "{")) {
                // braces.empty() is evaluated before the push, so it tells whether this brace
                // stands at file scope.
                braces.push_back(classifyBrace(i, braces.empty()));
                if (braces.back() == Brace::Function)
                    zeroOutParameters(i);
                statementStart = braces.back() != Brace::Struct;
                ++i;
                continue;
            }
            if (t.is(_source, "}")) {
                if (braces.empty())
                    return {};
                braces.pop_back();
                // Asked after the pop, so the enclosing brace decides: what follows a nested
                // struct inside another struct is still a member.
                statementStart = braces.empty() || braces.back() != Brace::Struct;
                ++i;
                continue;
            }
            if (t.is(_source, ";")) {
                statementStart = braces.empty() || braces.back() != Brace::Struct;
                ++i;
                continue;
            }
            if (statementStart) {
                // Cleared first, so that whatever declaration() leaves unread is passed over token
                // by token up to the next brace or semicolon.
                statementStart = false;
                i = declaration(i);
                continue;
            }
            ++i;
        }
        if (!braces.empty())
            return {};
        return _insertions;
    }

private:
    bool is(std::size_t i, const char* text) const { return i < _tokens.size() && _tokens[i].is(_source, text); }

    bool isIdentifier(std::size_t i) const { return i < _tokens.size() && _tokens[i].kind == Kind::Identifier; }

    // The index after the bracket that closes the one at i, or the end.
    std::size_t matching(std::size_t i, const char* open, const char* close) const
    {
        // The scan begins on the opening bracket itself. In "[a[0]]" the depth goes 1, 2, 1, 0,
        // and the index after the last bracket is returned.
        int depth = 0;
        for (; i < _tokens.size(); ++i) {
            if (is(i, open))
                ++depth;
            else if (is(i, close) && --depth == 0)
                return i + 1;
        }
        return _tokens.size();
    }

    // Decides from the two tokens before the brace. After a ")" it is a function body at file
    // scope and the body of an if or a loop deeper down.
    Brace classifyBrace(std::size_t i, bool global) const
    {
        if (i > 0 && is(i - 1, ")"))
            return global ? Brace::Function : Brace::Block;
        if (global && i > 0 && (is(i - 1, "struct") || (isIdentifier(i - 1) && i > 1 && is(i - 2, "struct"))))
            return Brace::Struct;
        // Nested struct definitions, and interface blocks ("uniform Block {") at file scope.
        if (i > 1 && is(i - 2, "struct"))
            return Brace::Struct;
        // At file scope alone, since "else {" and "do {" inside a body have a word before the
        // brace too.
        if (global && i > 0 && isIdentifier(i - 1))
            return Brace::Struct;
        return Brace::Block;
    }

    // The text goes right behind the token, which is taken to lie on one line: a name of 3
    // characters at column 10 gives column 13.
    void insert(const GlslToken& after, const std::string& text)
    {
        TextInsertion insertion;
        insertion.offset = after.offset + after.length;
        insertion.text = text;
        insertion.line = after.line;
        insertion.column = after.column + static_cast<int>(after.length);
        _insertions.push_back(insertion);
    }

    // A statement that starts at i: when it declares scalar, vector or matrix variables without a
    // value, their zeroes are inserted. Returns where the scan goes on (the ';' is left to it).
    std::size_t declaration(std::size_t i)
    {
        std::size_t j = i;
        while (j < _tokens.size() && isOneOf(_source, _tokens[j], kHarmlessQualifiers))
            ++j;
        if (j >= _tokens.size() || isOneOf(_source, _tokens[j], kOtherQualifiers) || !isIdentifier(j))
            return i + 1;
        const std::string zero = zeroValueOf(_tokens[j].text(_source));
        // A bracket right after the type, as in "float[3] a", declares arrays, which get nothing.
        if (zero.empty() || is(j + 1, "["))
            return i + 1;
        ++j;

        // Names are handled one by one, so some may have their zero already when the statement
        // turns out to be unreadable. Shrinking back to this mark withdraws those and keeps the
        // insertions of earlier statements.
        const std::size_t mark = _insertions.size();
        for (;;) {
            if (!isIdentifier(j)) {
                _insertions.resize(mark);
                return j;
            }
            const GlslToken& name = _tokens[j];
            ++j;
            if (is(j, "("))  // a function: its out parameters are zeroed where its body opens
                return j;
            if (is(j, "[")) {
                // An array is passed over with its initialiser, but the list goes on: in "float
                // a[2], b;" b still gets its zero.
                j = matching(j, "[", "]");
                if (is(j, "="))
                    j = skipInitialiser(j + 1);
            } else if (is(j, "=")) {
                j = skipInitialiser(j + 1);
            } else {
                insert(name, " = " + zero);
            }
            if (is(j, ",")) {
                ++j;
                continue;
            }
            if (is(j, ";"))
                return j;
            // Not a declaration after all (or one this does not follow): insert nothing for it.
            _insertions.resize(mark);
            return j;
        }
    }

    // To the ',' or ';' that ends an initialiser, past any brackets inside it.
    std::size_t skipInitialiser(std::size_t j) const
    {
        // Commas inside brackets do not end the initialiser: in "vec2(1.0, 0.0), b" the first
        // comma is met at depth 1 and skipped, the second at depth 0 and returned.
        int depth = 0;
        for (; j < _tokens.size(); ++j) {
            if (is(j, "(") || is(j, "[") || is(j, "{"))
                ++depth;
            else if (is(j, ")") || is(j, "]") || is(j, "}"))
                --depth;
            else if (depth == 0 && (is(j, ",") || is(j, ";")))
                return j;
            // A closing bracket without a partner ends the search. declaration() then finds
            // neither ',' nor ';' there and withdraws the statement's insertions.
            if (depth < 0)
                return j;
        }
        return j;
    }

    // At the '{' of a function body: the parameters between the parentheses before it.
    void zeroOutParameters(std::size_t brace)
    {
        // Called for Brace::Function alone, which has a ")" before it, so the subtraction cannot
        // wrap below zero.
        std::size_t close = brace - 1;  // the ')'
        int depth = 0;
        std::size_t open = close;
        // The test comes before the decrement, so the walk begins on the ')' itself and still
        // reaches index 0 with an unsigned k.
        for (std::size_t k = close + 1; k-- > 0;) {
            if (is(k, ")"))
                ++depth;
            else if (is(k, "(") && --depth == 0) {
                open = k;
                break;
            }
        }
        if (open == close)
            return;
        std::string zeroes;
        std::size_t start = open + 1;
        // The closing parenthesis counts as a last comma, so the final parameter is handled too.
        // An empty list gives one empty range, which yields nothing.
        for (std::size_t k = open + 1; k <= close; ++k) {
            if (k != close && !is(k, ","))
                continue;
            zeroes += outParameterZero(start, k);
            start = k + 1;
        }
        if (!zeroes.empty())
            insert(_tokens[brace], zeroes);
    }

    // " name = T(0);" for a parameter "out T name" between tokens begin and end; else nothing.
    std::string outParameterZero(std::size_t begin, std::size_t end) const
    {
        bool out = false;
        std::size_t k = begin;
        for (; k < end; ++k) {
            if (is(k, "out"))
                out = true;
            else if (!isOneOf(_source, _tokens[k], kHarmlessQualifiers) && !is(k, "in") && !is(k, "inout") &&
                     !is(k, "const"))
                break;
            // An inout parameter brings in the caller's value, which a zero would destroy.
            if (is(k, "inout"))
                return std::string();
        }
        // Exactly a type and a name must remain after the qualifiers: "out highp vec4 o" passes,
        // while "out vec4 o[2]" has tokens left over and yields nothing.
        if (!out || k + 2 != end || !isIdentifier(k) || !isIdentifier(k + 1))
            return std::string();
        const std::string zero = zeroValueOf(_tokens[k].text(_source));
        if (zero.empty())
            return std::string();
        return " " + _tokens[k + 1].text(_source) + " = " + zero + ";";
    }

    const std::string& _source;
    std::vector<GlslToken> _tokens;
    std::vector<TextInsertion> _insertions;
};

} // namespace

std::string zeroValueOf(const std::string& type)
{
    if (type == "float")
        return "0.0";
    if (type == "int")
        return "0";
    if (type == "uint")
        return "0u";
    if (type == "bool")
        return "false";
    // Matrices can share the form of the vectors: one scalar fills the diagonal and the other
    // elements are zero anyway, so mat2(0.0) is all zero.
    const char* const floatVectors[] = {"vec2",   "vec3",   "vec4",   "mat2",   "mat3",   "mat4",
                                        "mat2x2", "mat2x3", "mat2x4", "mat3x2", "mat3x3", "mat3x4",
                                        "mat4x2", "mat4x3", "mat4x4"};
    for (const char* t : floatVectors)
        if (type == t)
            return type + "(0.0)";
    for (const char* t : {"ivec2", "ivec3", "ivec4"})
        if (type == t)
            return type + "(0)";
    for (const char* t : {"uvec2", "uvec3", "uvec4"})
        if (type == t)
            return type + "(0u)";
    for (const char* t : {"bvec2", "bvec3", "bvec4"})
        if (type == t)
            return type + "(false)";
    return std::string();
}

// The tokens must come from this same source, since their offsets index it. The strict comparison
// in the sort keeps insertions at an equal offset in the order they were found.
std::vector<TextInsertion> findZeroingInsertions(const std::string& source, const std::vector<GlslToken>& tokens)
{
    std::vector<TextInsertion> insertions = Zeroing(source, tokens).run();
    // Out parameters are found at their body's brace, after the declarations before it: in order.
    for (std::size_t i = 1; i < insertions.size(); ++i)
        for (std::size_t j = i; j > 0 && insertions[j - 1].offset > insertions[j].offset; --j)
            std::swap(insertions[j - 1], insertions[j]);
    return insertions;
}

// Needs the insertions sorted by offset: with a smaller offset after a larger one, the unsigned
// length of the piece to copy would wrap. For offsets 8 and 15 it copies characters 0 to 7, the
// first text, characters 8 to 14, the second text, then the rest.
std::string applyInsertions(const std::string& source, const std::vector<TextInsertion>& insertions)
{
    std::size_t extra = 0;
    for (const TextInsertion& insertion : insertions)
        extra += insertion.text.size();
    std::string out;
    out.reserve(source.size() + extra);
    std::size_t from = 0;
    for (const TextInsertion& insertion : insertions) {
        out.append(source, from, insertion.offset - from);
        out += insertion.text;
        from = insertion.offset;
    }
    out.append(source, from, std::string::npos);
    return out;
}
