/*
 * Cuts a GLSL text into tokens in a single pass and reads the words of preprocessor lines. The
 * scanner moves one position forward through the text, counting lines and columns as it goes, and
 * records offsets instead of copying text. The helpers that compare a token or take a directive
 * apart therefore need the same, unchanged source that was tokenized.
 */
#include "wallpaper/GlslTokens.h"

#include <cctype>
#include <cstring>

namespace {

bool isIdentifierStart(char c)
{
    // The cast matters: the ctype functions are undefined for negative values, which a UTF-8 byte
    // can be where char is signed.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// GLSL's operators of more than one character, longest first.
const char* const kLongOperators[] = {"<<=", ">>=", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&",
                                      "||",  "^^",  "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};

// Holds a reference to the source, which must outlive the scanner. One object serves one run,
// since the position is never reset.
class Scanner {
public:
    explicit Scanner(const std::string& source) : _source(source) {}

    // Blanks and comments continue the loop without touching lineStart, so a '#' after an indent
    // or a leading comment still opens a directive. Each token takes at least one byte, so the
    // loop ends.
    std::vector<GlslToken> run()
    {
        std::vector<GlslToken> tokens;
        bool lineStart = true;  // only blanks so far on this line: a '#' here starts a directive
        while (_at < _source.size()) {
            const char c = _source[_at];
            if (c == '\n') {
                advance(1);
                lineStart = true;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                advance(1);
                continue;
            }
            if (c == '\\' && next(1) == '\n') {  // a continued line outside a directive
                advance(2);
                continue;
            }
            if (c == '/' && next(1) == '/') {
                while (_at < _source.size() && _source[_at] != '\n')
                    advance(1);
                continue;
            }
            if (c == '/' && next(1) == '*') {
                advance(2);
                while (_at < _source.size() && !(_source[_at] == '*' && next(1) == '/'))
                    advance(1);
                // At a closing mark this steps over its two bytes; a comment left open has already
                // run to the end of the text.
                advance(_at < _source.size() ? 2 : 0);
                continue;
            }
            GlslToken token;
            token.offset = _at;
            token.line = _line;
            token.column = _column;
            // A '#' later in a line falls through to the operators as a single byte.
            if (c == '#' && lineStart) {
                token.kind = GlslToken::Kind::Directive;
                scanDirective();
            } else if (isIdentifierStart(c)) {
                token.kind = GlslToken::Kind::Identifier;
                while (_at < _source.size() && isIdentifierChar(_source[_at]))
                    advance(1);
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && std::isdigit(static_cast<unsigned char>(next(1))))) {
                token.kind = GlslToken::Kind::Number;
                scanNumber();
            } else {
                token.kind = GlslToken::Kind::Operator;
                advance(operatorLength());
            }
            token.length = _at - token.offset;
            tokens.push_back(token);
            lineStart = token.kind == GlslToken::Kind::Directive;
        }
        return tokens;
    }

private:
    // Gives a zero byte past the end, so looking ahead needs no bounds check by the caller.
    char next(std::size_t ahead) const
    {
        return _at + ahead < _source.size() ? _source[_at + ahead] : '\0';
    }

    // Line and column are kept right only because _at moves nowhere else; it stops at the end of
    // the text even if count asks for more.
    void advance(std::size_t count)
    {
        for (std::size_t i = 0; i < count && _at < _source.size(); ++i, ++_at) {
            if (_source[_at] == '\n') {
                ++_line;
                _column = 1;
            } else {
                ++_column;
            }
        }
    }

    // To the end of the line; a backslash before the line feed continues it. The line feed itself
    // is left for the main loop, which then starts a new line.
    void scanDirective()
    {
        while (_at < _source.size() && _source[_at] != '\n') {
            if (_source[_at] == '\\' && next(1) == '\n') {
                advance(2);
                continue;
            }
            // With Windows line ends the backslash is followed by two bytes. Taken singly, the
            // line feed would end the directive too early.
            if (_source[_at] == '\\' && next(1) == '\r' && next(2) == '\n') {
                advance(3);
                continue;
            }
            advance(1);
        }
    }

    // Digits, a fraction, an exponent with its sign, hexadecimal digits and suffixes (u, f, lf).
    void scanNumber()
    {
        // In hexadecimal an 'e' is a digit, so a sign after it is an operator: 1e-5 is one token,
        // but 0xE+1 is three.
        const bool hex = _source[_at] == '0' && (next(1) == 'x' || next(1) == 'X');
        while (_at < _source.size()) {
            const char c = _source[_at];
            // The first byte is a digit or a dot and is taken here, so the look back at _at - 1
            // below stays inside the text.
            if (isIdentifierChar(c) || c == '.')
                advance(1);
            else if ((c == '+' || c == '-') && !hex && (_source[_at - 1] == 'e' || _source[_at - 1] == 'E'))
                advance(1);
            else
                break;
        }
    }

    std::size_t operatorLength() const
    {
        // The order of the table decides: "<<=" is tried before "<<", so a <<= b gives one
        // operator, not two.
        for (const char* op : kLongOperators) {
            const std::size_t n = std::strlen(op);
            if (_source.compare(_at, n, op) == 0)
                return n;
        }
        return 1;
    }

    const std::string& _source;
    std::size_t _at = 0;
    int _line = 1;
    int _column = 1;
};

} // namespace

bool GlslToken::is(const std::string& source, const char* word) const
{
    // Comparing lengths first keeps "in" from matching the start of "int".
    const std::size_t n = std::strlen(word);
    return length == n && source.compare(offset, n, word) == 0;
}

std::vector<GlslToken> tokenizeGlsl(const std::string& source)
{
    return Scanner(source).run();
}

namespace {

// The words of a directive: after the '#', separated by blanks and continued lines.
std::size_t skipBlanks(const std::string& source, std::size_t at, std::size_t end)
{
    // Backslashes and line feeds count as blanks because a directive token keeps its
    // continuations.
    while (at < end) {
        const char c = source[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\\' || c == '\n')
            ++at;
        else
            break;
    }
    return at;
}

std::string wordAt(const std::string& source, std::size_t at, std::size_t end)
{
    // Returns an empty string when the byte at `at` cannot belong to a word. Digits may come
    // first, so the 300 of "#version 300 es" is a word.
    std::size_t stop = at;
    while (stop < end && isIdentifierChar(source[stop]))
        ++stop;
    return source.substr(at, stop - at);
}

} // namespace

std::string directiveName(const std::string& source, const GlslToken& directive)
{
    const std::size_t end = directive.offset + directive.length;
    // The + 1 steps over the '#'.
    return wordAt(source, skipBlanks(source, directive.offset + 1, end), end);
}

std::string directiveArgument(const std::string& source, const GlslToken& directive)
{
    const std::size_t end = directive.offset + directive.length;
    std::size_t at = skipBlanks(source, directive.offset + 1, end);
    // Moves past the name by its length. "#define F(x) x" then yields "F", as the parenthesis ends
    // the word, and a quoted argument yields an empty string.
    at += wordAt(source, at, end).size();
    return wordAt(source, skipBlanks(source, at, end), end);
}
