/*
 * Writes and reads the command lines and key-value text of desktop entries. Writing goes from
 * arguments to quoted words, then doubled percent signs, then string escapes; reading undoes these
 * layers in the opposite order, and a change to one side needs its counterpart on the other. The
 * group parser returns raw values, so a caller passes an Exec value straight to the argument
 * reader, which undoes the string escapes itself, and other string values through the unescaping
 * function.
 */
#include "Desktop/DesktopEntry.h"

namespace korvane::DesktopEntry {

namespace {

constexpr std::string_view reservedCharacters = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view escapedInQuotes = "\"`$\\";

std::string quotedArgument(const std::string& argument) {
    // An empty argument is quoted too: as "" it survives, while bare it would vanish between two
    // separators.
    if (!argument.empty() && argument.find_first_of(reservedCharacters) == std::string::npos) {
        return argument;
    }
    std::string quoted = "\"";
    for (char c : argument) {
        if (escapedInQuotes.find(c) != std::string_view::npos) {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string escapedValue(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// "%%" becomes "%"; every other field code ("%f", "%U", …) expands to nothing here.
std::string withoutFieldCodes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The character after a '%' is consumed with it, so "%%f" gives "%f" and not an empty
        // string. A lone '%' at the end is dropped.
        if (text[i] != '%') {
            out += text[i];
        } else if (i + 1 < text.size()) {
            if (text[++i] == '%') {
                out += '%';
            }
        }
    }
    return out;
}

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Blanks off both ends, and the carriage return of a line that ended in CR LF.
std::string_view trimmedEntryLine(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::string execValue(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        // Each argument adds at least two quotes or one character, so an empty line here means the
        // first argument.
        if (!line.empty()) {
            line += ' ';
        }
        for (char c : quotedArgument(argument)) {
            line += c;
            if (c == '%') {
                line += '%';
            }
        }
    }
    // String escaping comes last, over the quoting's own backslashes: the argument a$b becomes
    // "a\$b" with its quotes and is stored as "a\\$b".
    return escapedValue(line);
}

std::optional<std::vector<std::string>> execArguments(std::string_view value) {
    // Field codes go before the line is split, so "app %U" gives the single argument app, while a
    // quoted "%f" leaves an empty argument.
    const std::string line = withoutFieldCodes(unescapedValue(value));
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < line.size()) {
        if (isSeparator(line[i])) {
            ++i;
            continue;
        }
        // Quoted and bare parts that touch build one argument: a"b c"d gives ab cd.
        std::string argument;
        while (i < line.size() && !isSeparator(line[i])) {
            if (line[i] == '"') {
                // A quoted part: a backslash escapes the four characters that need it, and
                // stands for itself before any other.
                for (++i;; ++i) {
                    if (i >= line.size()) {
                        return std::nullopt;
                    }
                    if (line[i] == '"') {
                        break;
                    }
                    if (line[i] == '\\' && i + 1 < line.size() &&
                        escapedInQuotes.find(line[i + 1]) != std::string_view::npos) {
                        ++i;
                    }
                    argument += line[i];
                }
                ++i;
            } else if (line[i] == '\\' && i + 1 < line.size()) {
                argument += line[i + 1];
                i += 2;
            } else {
                argument += line[i++];
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::map<std::string, std::string, std::less<>> mainGroup(std::string_view text) {
    std::map<std::string, std::string, std::less<>> keys;
    bool inMainGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmedEntryLine(text.substr(0, end));
        // A last line without a newline leaves the text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        // Only the first '=' splits the line: "Exec=env A=1 app" gives the key Exec and the value
        // "env A=1 app".
        const std::size_t equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos) {
            continue;
        }
        // emplace leaves an existing key alone, so the first of repeated keys wins.
        keys.emplace(std::string(trimmedEntryLine(line.substr(0, equals))),
                     std::string(trimmedEntryLine(line.substr(equals + 1))));
    }
    return keys;
}

std::string unescapedValue(std::string_view raw) {
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        switch (raw[++i]) {
        case 's':
            value += ' ';
            break;
        case 'n':
            value += '\n';
            break;
        case 't':
            value += '\t';
            break;
        case 'r':
            value += '\r';
            break;
        case '\\':
            value += '\\';
            break;
        default:
            // An unknown escape keeps its backslash, which execArguments relies on: a stored
            // "a\$b" still reaches the unquoting step with its \$ intact.
            value += '\\';
            value += raw[i];
        }
    }
    return value;
}

} // namespace korvane::DesktopEntry
