/*
 * Turns the text of a wallpaper folder's manifest into a FolderManifest, or into one error with
 * its line number. parseManifest cuts the text into lines and gives them in order to a single
 * ManifestParser, which reads the syntax of each through a fresh LineReader and then checks the
 * meaning. The parser remembers the current section between lines, so a key belongs to the last
 * header above it. The first error ends the parse and leaves the manifest partly filled.
 */
#include "wallpaper/FolderManifest.h"

#include <cctype>
#include <vector>

using cocos2d::backend::TargetFormat;
using cocos2d::backend::TextureFilter;
using cocos2d::backend::TextureWrap;

// These names are also the section names the manifest accepts, because passFromName compares
// against them: changing one changes the file format as well as the messages.
const char* passName(PassId pass)
{
    switch (pass) {
    case PassId::BufferA: return "Buffer A";
    case PassId::BufferB: return "Buffer B";
    case PassId::BufferC: return "Buffer C";
    case PassId::BufferD: return "Buffer D";
    case PassId::Image: return "Image";
    }
    return "";
}

// For the passes listed, the same text as passName with ".glsl" added; a value outside them gives
// an empty string.
const char* defaultPassFile(PassId pass)
{
    switch (pass) {
    case PassId::BufferA: return "Buffer A.glsl";
    case PassId::BufferB: return "Buffer B.glsl";
    case PassId::BufferC: return "Buffer C.glsl";
    case PassId::BufferD: return "Buffer D.glsl";
    case PassId::Image: return "Image.glsl";
    }
    return "";
}

namespace {

// kind tells which of text, boolean and table holds the value; the others keep their defaults.
// Tables keep the order in which their keys were written and do not nest, since value() refuses a
// table inside a table.
struct Value {
    enum class Kind { String, Boolean, Table };
    Kind kind = Kind::String;
    std::string text;
    bool boolean = false;
    std::vector<std::pair<std::string, Value>> table;
};

// One line of the manifest, read left to right.
class LineReader {
public:
    // Only references are kept, so the line and the error string must outlive the reader.
    LineReader(const std::string& line, std::string& error) : _line(line), _error(error) {}

    void skipBlanks()
    {
        while (_at < _line.size() && (_line[_at] == ' ' || _line[_at] == '\t'))
            ++_at;
    }
    // A # counts as a comment only between tokens; inside quotes string() consumes it as an
    // ordinary character.
    bool atEnd()
    {
        skipBlanks();
        return _at >= _line.size() || _line[_at] == '#';
    }
    // On a mismatch only blanks are consumed, so a caller can try one character after another at
    // the same place.
    bool take(char c)
    {
        skipBlanks();
        if (_at < _line.size() && _line[_at] == c) {
            ++_at;
            return true;
        }
        return false;
    }
    // The end of the line reads as '\0', which lets callers compare the result without a bounds
    // check.
    char peek()
    {
        skipBlanks();
        return _at < _line.size() ? _line[_at] : '\0';
    }

    // A bare key (letters, digits, '_', '-') or a quoted one.
    bool key(std::string& out)
    {
        skipBlanks();
        if (peek() == '"')
            return string(out);
        const std::size_t start = _at;
        while (_at < _line.size() && (std::isalnum(static_cast<unsigned char>(_line[_at])) || _line[_at] == '_' ||
                                      _line[_at] == '-'))
            ++_at;
        out = _line.substr(start, _at - start);
        if (out.empty())
            return fail("expected a key, then = and a value");
        return true;
    }

    // Reads up to the closing quote on the same line. \n and \t become a newline and a tab, and
    // any other escaped character stands for itself, so a\"b is read as a"b.
    bool string(std::string& out)
    {
        if (!take('"'))
            return fail("expected a \"quoted\" string");
        out.clear();
        while (_at < _line.size() && _line[_at] != '"') {
            char c = _line[_at++];
            // A backslash that ends the line has nothing to escape; it is kept, and the string
            // then fails as not closed.
            if (c == '\\' && _at < _line.size()) {
                const char e = _line[_at++];
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
            }
            out += c;
        }
        if (_at >= _line.size())
            return fail("a string is not closed: add the ending \"");
        ++_at;
        return true;
    }

    // Reads a string, a boolean or, where allowTable is set, a table. On failure out may already
    // be partly filled, so callers must not use it then.
    bool value(Value& out, bool allowTable)
    {
        const char c = peek();
        if (c == '"') {
            out.kind = Value::Kind::String;
            return string(out.text);
        }
        if (c == '{' && allowTable) {
            take('{');
            out.kind = Value::Kind::Table;
            // An empty table is good syntax here; channel() turns it down later because it names
            // no source.
            if (take('}'))
                return true;
            for (;;) {
                std::string name;
                Value item;
                if (!key(name))
                    return false;
                if (!take('='))
                    return fail("expected = after " + name);
                // With allowTable false, a { here falls through to the word case below and fails
                // with the message for table values.
                if (!value(item, false))
                    return false;
                for (const auto& existing : out.table)
                    if (existing.first == name)
                        return fail(name + " is given twice");
                out.table.emplace_back(name, item);
                // Each item is followed by } or a comma. A comma just before } is an error,
                // because the next turn expects a key.
                if (take('}'))
                    return true;
                if (!take(','))
                    return fail("expected , or } after " + name);
            }
        }
        std::string word;
        const std::size_t start = _at;
        while (_at < _line.size() && std::isalpha(static_cast<unsigned char>(_line[_at])))
            word += _line[_at++];
        // The whole run of letters is compared, so "trueish" is refused here, while "true1" yields
        // true and then fails in the caller for having more after the value.
        if (word == "true" || word == "false") {
            out.kind = Value::Kind::Boolean;
            out.boolean = word == "true";
            return true;
        }
        _at = start;
        return fail(allowTable ? "a value is a \"string\", true, false or a { table }"
                               : "a value in a table is a \"string\", true or false");
    }

    bool fail(const std::string& message)
    {
        // The first message wins, so the exact reason found deepest in the line is not replaced by
        // a more general one. The false result lets callers write return fail(...).
        if (_error.empty())
            _error = message;
        return false;
    }

private:
    const std::string& _line;
    std::string& _error;
    std::size_t _at = 0;
};

// The match is exact, capitals and the single space included. On false, pass is left as it was.
bool passFromName(const std::string& name, PassId& pass)
{
    for (int i = 0; i < kPassCount; ++i) {
        if (name == passName(static_cast<PassId>(i))) {
            pass = static_cast<PassId>(i);
            return true;
        }
    }
    return false;
}

// "A" to "D" or "Image", and also "Buffer A".
bool bufferFromName(const std::string& name, PassId& pass)
{
    // Relies on Buffer A to Buffer D being the values 0 to 3 of PassId: 'C' - 'A' is 2, which is
    // Buffer C.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'D') {
        pass = static_cast<PassId>(name[0] - 'A');
        return true;
    }
    return passFromName(name, pass);
}

// Works on the text alone, without looking at the disk. It refuses an empty path, a leading slash
// or backslash, a colon in second place as in a drive letter, and any segment that is exactly
// "..".
bool insideFolder(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'))
        return false;
    std::size_t start = 0;
    // Either kind of slash separates segments. "a/../b" is cut into "a" and "..", and stops there
    // with false; "..stone.png" passes, since the whole segment is compared. The <= also admits
    // the empty segment after a trailing slash.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

class ManifestParser {
public:
    ManifestParser(FolderManifest& manifest, ManifestError& error) : _manifest(manifest), _error(error) {}

    // Takes the lines in file order, since section() sets what assign() later relies on. Blank
    // lines and comment lines succeed without changing the section.
    bool line(const std::string& text, int number)
    {
        _number = number;
        std::string message;
        LineReader reader(text, message);
        if (reader.atEnd())
            return true;
        if (reader.take('['))
            return section(reader, message);
        std::string name;
        Value value;
        if (!reader.key(name))
            return fail(message);
        if (!reader.take('='))
            return fail("expected = after " + name + ": one key = value a line");
        if (!reader.value(value, true))
            return fail(message);
        // A trailing comment is allowed here, because atEnd() stops at #.
        if (!reader.atEnd())
            return fail("there is more after the value: one key = value a line");
        return assign(name, value);
    }

private:
    enum class Section { None, Pass, Common };

    // Adds the current line number to the message, which a LineReader does not know; reader errors
    // therefore pass through here as well.
    bool fail(const std::string& message)
    {
        _error.line = _number;
        _error.message = message;
        return false;
    }

    // Reads a header after its [ and makes it the current section. A failed header leaves the
    // previous section current, but parsing stops there anyway.
    bool section(LineReader& reader, std::string& message)
    {
        std::string name;
        if (reader.peek() == '"') {
            if (!reader.string(name))
                return fail(message);
        } else {
            // A bare name, spaces inside it allowed: [Buffer A].
            while (reader.peek() != ']' && reader.peek() != '\0') {
                std::string word;
                if (!reader.key(word))
                    return fail(message);
                // Words are joined by one space, so [Buffer   A] still names "Buffer A". Each turn
                // consumes a word or fails, so the loop ends; [] gives an empty name, refused
                // below as unknown.
                name += (name.empty() ? "" : " ") + word;
            }
        }
        if (!reader.take(']'))
            return fail("a section is [Name]: the closing ] is missing");
        if (!reader.atEnd())
            return fail("there is more after [" + name + "]");
        // Common is tested first because it is not a PassId and passFromName would refuse it.
        if (name == "Common") {
            if (_manifest.commonDeclared)
                return fail("[Common] appears twice");
            _manifest.commonDeclared = true;
            _section = Section::Common;
            return true;
        }
        PassId pass;
        if (!passFromName(name, pass))
            return fail("unknown section [" + name + "]: the passes are Image, Buffer A to Buffer D and Common");
        PassSpec& entry = _manifest.pass(pass);
        if (entry.declared)
            return fail("[" + name + "] appears twice");
        entry.declared = true;
        entry.line = _number;
        _section = Section::Pass;
        _pass = pass;
        // One flag for each entry of keys in assign(), cleared for the new section; the two sizes
        // must stay equal.
        _given.assign(6, false);
        return true;
    }

    bool assign(const std::string& name, const Value& value)
    {
        if (_section == Section::None)
            return fail(name + " = ... stands before any [section]: put it under [Image] or [Buffer A]");
        if (_section == Section::Common) {
            if (name != "file")
                return fail("unknown key " + name + " in [Common]: it has only file");
            if (_commonFileGiven)
                return fail("file is given twice in [Common]");
            // Never reset, as [Common] itself can appear only once.
            _commonFileGiven = true;
            return fileName(value, _manifest.commonFile);
        }
        PassSpec& entry = _manifest.pass(_pass);
        static const char* const keys[] = {"file", "format", "iChannel0", "iChannel1", "iChannel2", "iChannel3"};
        int which = -1;
        // The position in keys drives the rest: 0 is file, 1 is format, 2 to 5 are the channels.
        // Reordering the list would send values to the wrong field.
        for (int i = 0; i < 6; ++i)
            if (name == keys[i])
                which = i;
        if (which < 0)
            return fail("unknown key " + name + " in [" + passName(_pass) +
                        "]: a pass has file, format and iChannel0 to iChannel3");
        if (_given[static_cast<std::size_t>(which)])
            return fail(name + " is given twice in [" + passName(_pass) + "]");
        _given[static_cast<std::size_t>(which)] = true;
        if (which == 0)
            return fileName(value, entry.file);
        if (which == 1) {
            if (_pass == PassId::Image)
                return fail("format is for buffers: the image pass draws the picture itself");
            if (value.kind != Value::Kind::String || (value.text != "float" && value.text != "half"))
                return fail("format is \"float\" (32 bits a channel) or \"half\" (16 bits)");
            entry.format = value.text == "half" ? TargetFormat::Half : TargetFormat::Float;
            return true;
        }
        // iChannel3 has position 5 and so lands in channels[3].
        ChannelSpec& channel = entry.channels[which - 2];
        channel.line = _number;
        return this->channel(value, channel);
    }

    // Shared by passes and [Common]; out is written only when the name passes both checks.
    bool fileName(const Value& value, std::string& out)
    {
        if (value.kind != Value::Kind::String || value.text.empty())
            return fail("file is a \"file name\" in the wallpaper's folder");
        if (!insideFolder(value.text))
            return fail("file names stay inside the wallpaper's folder: \"" + value.text + "\"");
        out = value.text;
        return true;
    }

    // Accepts the short form, a string, or a table with options, then applies the rules that need
    // the complete channel: which options go with which source, and the defaults for images.
    bool channel(const Value& value, ChannelSpec& channel)
    {
        if (value.kind == Value::Kind::Boolean)
            return fail("a channel is a buffer (\"Buffer A\"), an image file (\"stone.png\") or a { table }");
        // These record that a key was written, which its value cannot show: previous = false on an
        // image is still an error, although false may look like saying nothing.
        bool filterGiven = false, wrapGiven = false, flipGiven = false, previousGiven = false;
        if (value.kind == Value::Kind::String) {
            if (value.text.empty())
                return fail("a channel's string names a buffer (\"Buffer A\") or an image file");
            // In the short form a single letter is a file name: "A" becomes an image called A,
            // while "Buffer A" is the buffer. In a table, buffer = "A" does name the buffer.
            if (bufferFromName(value.text, channel.buffer) && value.text.size() > 1) {
                channel.source = ChannelSpec::Source::Buffer;
            } else {
                channel.source = ChannelSpec::Source::Image;
                channel.image = value.text;
            }
        } else {
            for (const auto& item : value.table) {
                const std::string& key = item.first;
                const Value& v = item.second;
                const bool source = key == "buffer" || key == "image" || key == "missing";
                // value() has already refused the same key twice; this catches two different
                // sources, such as buffer followed by image.
                if (source && channel.source != ChannelSpec::Source::None)
                    return fail("a channel reads one thing: buffer, image or missing, not two of them");
                if (key == "buffer") {
                    if (v.kind != Value::Kind::String || !bufferFromName(v.text, channel.buffer))
                        return fail("buffer is \"A\", \"B\", \"C\", \"D\" or \"Image\"");
                    channel.source = ChannelSpec::Source::Buffer;
                } else if (key == "image") {
                    if (v.kind != Value::Kind::String || v.text.empty())
                        return fail("image is a \"file name\" in the wallpaper's folder");
                    channel.source = ChannelSpec::Source::Image;
                    channel.image = v.text;
                } else if (key == "missing") {
                    if (v.kind != Value::Kind::String || v.text.empty())
                        return fail("missing says what the input is: \"keyboard\", \"cubemap\", ...");
                    channel.source = ChannelSpec::Source::Missing;
                    channel.missing = v.text;
                } else if (key == "previous" || key == "flip") {
                    if (v.kind != Value::Kind::Boolean)
                        return fail(key + " is true or false");
                    (key == "previous" ? channel.previous : channel.flip) = v.boolean;
                    (key == "previous" ? previousGiven : flipGiven) = true;
                } else if (key == "filter") {
                    if (v.kind != Value::Kind::String ||
                        (v.text != "nearest" && v.text != "linear" && v.text != "mipmap"))
                        return fail("filter is \"nearest\", \"linear\" or \"mipmap\"");
                    channel.filter = v.text == "nearest" ? TextureFilter::Nearest
                                     : v.text == "linear" ? TextureFilter::Linear
                                                          : TextureFilter::Mipmap;
                    filterGiven = true;
                } else if (key == "wrap") {
                    if (v.kind != Value::Kind::String || (v.text != "clamp" && v.text != "repeat" && v.text != "mirror"))
                        return fail("wrap is \"clamp\", \"repeat\" or \"mirror\"");
                    channel.wrap = v.text == "clamp" ? TextureWrap::Clamp
                                   : v.text == "repeat" ? TextureWrap::Repeat
                                                        : TextureWrap::Mirror;
                    wrapGiven = true;
                } else {
                    return fail("unknown key " + key +
                                " in a channel: it has buffer, image, missing, previous, flip, filter and wrap");
                }
            }
            if (channel.source == ChannelSpec::Source::None)
                return fail("a channel's table names what it reads: buffer = \"A\", image = \"stone.png\" or "
                            "missing = \"keyboard\"");
        }
        // Checked after the loop so that keys may come in any order: previous may stand before
        // buffer in the table.
        if (previousGiven && channel.source != ChannelSpec::Source::Buffer)
            return fail("previous goes with a buffer");
        if (flipGiven && channel.source != ChannelSpec::Source::Image)
            return fail("flip goes with an image");
        // Both forms meet here, so the path check and defaults cover each. An image with only wrap
        // = "clamp" keeps Clamp and gets Mipmap; other sources keep the filter and wrap
        // ChannelSpec starts with.
        if (channel.source == ChannelSpec::Source::Image) {
            if (!insideFolder(channel.image))
                return fail("image files stay inside the wallpaper's folder: \"" + channel.image + "\"");
            if (!filterGiven)
                channel.filter = TextureFilter::Mipmap;
            if (!wrapGiven)
                channel.wrap = TextureWrap::Repeat;
        }
        return true;
    }

    FolderManifest& _manifest;
    ManifestError& _error;
    int _number = 0;
    Section _section = Section::None;
    // Means something only while _section is Pass.
    PassId _pass = PassId::Image;
    std::vector<bool> _given;
    bool _commonFileGiven = false;
};

} // namespace

bool parseManifest(const std::string& text, FolderManifest& manifest, ManifestError& error)
{
    // Both results start afresh, so nothing from an earlier parse remains, even when this one
    // fails.
    manifest = FolderManifest();
    error = ManifestError();
    ManifestParser parser(manifest, error);
    int number = 1;
    std::size_t start = 0;
    // Empty text counts as one blank line and succeeds with no section declared. A last line
    // without a newline is still parsed: in "a\nb" the second line starts at 2, ends at 3, the
    // text's size, and the loop breaks.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Files with CRLF line ends leave a \r here, which would otherwise count as extra text
        // after the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!parser.line(line, number))
            return false;
        if (end == text.size())
            break;
        start = end + 1;
        ++number;
    }
    return true;
}
