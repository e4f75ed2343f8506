/*
 * Finds the texts given to L, Lc and LocalizedCopy in C++ source without compiling it. The lexer
 * turns the source into a flat list of tokens, dropping comments and directives and decoding
 * string literals; the scan then looks for those names, splits the argument list behind them and
 * joins the literals, with a numbered placeholder for each other argument. Calls it cannot make
 * sense of give no template and no error, so an empty result proves nothing by itself. The tree
 * scan does this for the headers and sources under a directory.
 */
#include "localized_literal_scanner.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pellwick::testing {

namespace {

enum class Kind { identifier, string, character, number, punct };

// The text of a string token has neither quotes nor prefix, so a literal holding "(" has the same
// text as the bracket. Test kind as well as text.
struct Token {
    Kind kind;
    std::string text;  // identifier name, punctuation, or the decoded value of a string literal
    int line;
};

// Bytes from 0x80 up are parts of UTF-8 sequences and count as letters, so a name outside ASCII
// stays one token.
bool isIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, std::uint32_t cp)
{
    // Surrogates and values past 0x10FFFF have no valid UTF-8 form, so U+FFFD takes their place.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+D3C9 splits into 0xD, 0x0F and 0x09 and comes out as the bytes ED 8F 89.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Good for one run(): i_ and line_ only move forward and are not reset. The tokens own their text,
// but s_ is a view, so the source has to stay alive until run() returns.
class Lexer {
public:
    explicit Lexer(std::string_view src) : s_(src) {}

    std::vector<Token> run()
    {
        std::vector<Token> tokens;
        bool lineStart = true;  // only whitespace seen since the last newline
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
                lineStart = true;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++i_;
                continue;
            }
            if (c == '\\' && peek(1) == '\n') {  // line splice outside a literal
                i_ += 2;
                ++line_;
                continue;
            }
            // Comments have to be caught before the fallback at the end of the loop, or their
            // words would be read as code.
            if (c == '/' && peek(1) == '/') {
                skipLineComment();
                continue;
            }
            if (c == '/' && peek(1) == '*') {
                skipBlockComment();
                continue;
            }
            // Whitespace, comments and splices leave lineStart set, so a directive behind a
            // comment on the same line is still found. A "#" after other code is plain
            // punctuation.
            if (c == '#' && lineStart) {
                skipPreprocessorLine();
                continue;
            }
            lineStart = false;
            if (isIdentStart(c)) {
                lexIdentifierOrPrefixedLiteral(tokens);
                continue;
            }
            if (isDigit(c) || (c == '.' && isDigit(peek(1)))) {
                lexNumber(tokens);
                continue;
            }
            if (c == '"') {
                // Taken before reading, because a splice inside the literal moves line_ on.
                const int startLine = line_;
                tokens.push_back({Kind::string, readQuoted('"'), startLine});
                continue;
            }
            if (c == '\'') {
                const int startLine = line_;
                tokens.push_back({Kind::character, readQuoted('\''), startLine});
                continue;
            }
            tokens.push_back({Kind::punct, std::string(1, c), line_});
            ++i_;
        }
        return tokens;
    }

private:
    // Gives '\0' past the end, so tests for two characters need no bounds check of their own.
    char peek(size_t ahead) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }

    void skipLineComment()
    {
        // Stops in front of the newline, because run() has to count it and set lineStart.
        while (i_ < s_.size() && s_[i_] != '\n') {
            if (s_[i_] == '\\' && peek(1) == '\n') {  // a spliced line continues the comment
                i_ += 2;
                ++line_;
                continue;
            }
            ++i_;
        }
    }

    void skipBlockComment()
    {
        // Both opening characters are skipped first, so that the opening star cannot also serve as
        // the closing one. The std::min below keeps i_ inside the source when the comment has no
        // end.
        i_ += 2;
        while (i_ < s_.size() && !(s_[i_] == '*' && peek(1) == '/')) {
            if (s_[i_] == '\n')
                ++line_;
            ++i_;
        }
        i_ = std::min(s_.size(), i_ + 2);
    }

    void skipPreprocessorLine()
    {
        // Up to the end of the logical line; comments inside are skipped too, so that a
        // block comment spanning lines does not end the directive early or late.
        while (i_ < s_.size() && s_[i_] != '\n') {
            if (s_[i_] == '\\' && peek(1) == '\n') {
                i_ += 2;
                ++line_;
                continue;
            }
            if (s_[i_] == '/' && peek(1) == '*') {
                skipBlockComment();
                continue;
            }
            if (s_[i_] == '/' && peek(1) == '/') {
                skipLineComment();
                continue;
            }
            // The value is dropped; reading it keeps a comment sign inside quotes from being taken
            // for a comment. A lone apostrophe, as in the text of an #error, runs no further than
            // its line.
            if (s_[i_] == '"' || s_[i_] == '\'') {
                readQuoted(s_[i_]);
                continue;
            }
            ++i_;
        }
    }

    void lexIdentifierOrPrefixedLiteral(std::vector<Token>& tokens)
    {
        const size_t start = i_;
        while (i_ < s_.size() && isIdentChar(s_[i_]))
            ++i_;
        // A prefix counts only if the quote follows at once: L"가" becomes a string token, so its L
        // cannot look like a call, while L("가") leaves the identifier L.
        const std::string_view word = s_.substr(start, i_ - start);
        const char next = i_ < s_.size() ? s_[i_] : '\0';
        const bool encoding = word == "u8" || word == "u" || word == "U" || word == "L";
        const bool raw = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
        if (next == '"' && (encoding || raw)) {
            const int startLine = line_;
            tokens.push_back({Kind::string, raw ? readRaw() : readQuoted('"'), startLine});
            return;
        }
        if (next == '\'' && encoding) {
            const int startLine = line_;
            tokens.push_back({Kind::character, readQuoted('\''), startLine});
            return;
        }
        tokens.push_back({Kind::identifier, std::string(word), line_});
    }

    void lexNumber(std::vector<Token>& tokens)
    {
        // A preprocessing number: digits, letters, dots, digit separators, exponent signs.
        const size_t start = i_;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            // A sign belongs to the number only after an exponent letter: 1e-5 is one token, 1-5
            // is three.
            if ((c == '+' || c == '-') && i_ > start) {
                const char prev = s_[i_ - 1];
                if (prev == 'e' || prev == 'E' || prev == 'p' || prev == 'P') {
                    ++i_;
                    continue;
                }
                break;
            }
            // In 1'000 the quote joins the digits. Read as an opening quote it would swallow what
            // follows on the line, including the comma and the next literal.
            if (c == '\'' && i_ + 1 < s_.size() && isIdentChar(s_[i_ + 1])) {
                i_ += 2;
                continue;
            }
            if (isIdentChar(c) || c == '.') {
                ++i_;
                continue;
            }
            break;
        }
        tokens.push_back({Kind::number, std::string(s_.substr(start, i_ - start)), line_});
    }

    // Reads a quoted literal starting at the opening quote; returns its decoded value (UTF-8).
    // An unterminated literal ends at the end of its line.
    std::string readQuoted(char quote)
    {
        std::string out;
        ++i_;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == quote) {
                ++i_;
                return out;
            }
            if (c == '\n')
                return out;
            if (c != '\\') {
                out.push_back(c);
                ++i_;
                continue;
            }
            readEscape(out);
        }
        return out;
    }

    void readEscape(std::string& out)
    {
        ++i_;  // the backslash
        if (i_ >= s_.size())
            return;
        const char e = s_[i_++];
        switch (e) {
        case '\n': ++line_; return;  // line splice inside a literal
        case 'n': out.push_back('\n'); return;
        case 't': out.push_back('\t'); return;
        case 'r': out.push_back('\r'); return;
        case 'a': out.push_back('\a'); return;
        case 'b': out.push_back('\b'); return;
        case 'f': out.push_back('\f'); return;
        case 'v': out.push_back('\v'); return;
        case 'x': {
            // Takes as many hex digits as follow and keeps the low byte; the mask keeps v bounded
            // over long runs. Each \x gives one byte, so \xED\x8F\x89 together make U+D3C9.
            std::uint32_t v = 0;
            while (i_ < s_.size() && hexValue(s_[i_]) >= 0)
                v = ((v << 4) | static_cast<std::uint32_t>(hexValue(s_[i_++]))) & 0xFFFFFFu;
            out.push_back(static_cast<char>(v & 0xFF));
            return;
        }
        case 'u':
        case 'U': {
            const int digits = e == 'u' ? 4 : 8;
            std::uint32_t v = 0;
            for (int k = 0; k < digits && i_ < s_.size() && hexValue(s_[i_]) >= 0; ++k)
                v = (v << 4) | static_cast<std::uint32_t>(hexValue(s_[i_++]));
            appendUtf8(out, v);
            return;
        }
        default:
            break;
        }
        if (e >= '0' && e <= '7') {
            // At most three digits, counting the first: for \101 the value goes 1, 8, 65, which is
            // 'A'.
            std::uint32_t v = static_cast<std::uint32_t>(e - '0');
            for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k)
                v = (v << 3) | static_cast<std::uint32_t>(s_[i_++] - '0');
            out.push_back(static_cast<char>(v & 0xFF));
            return;
        }
        out.push_back(e);  // \" \' \\ \? and anything unknown stand for themselves
    }

    // R"delim( ... )delim" starting at the opening quote.
    std::string readRaw()
    {
        ++i_;
        const size_t open = s_.find('(', i_);
        if (open == std::string_view::npos) {
            i_ = s_.size();
            return {};
        }
        // The delimiter is part of the closing mark: for R"x(a)b)x" the mark is )x" and the first
        // ")" stays in the text. Backslashes are not decoded in a raw string.
        const std::string closing = ")" + std::string(s_.substr(i_, open - i_)) + "\"";
        const size_t end = s_.find(closing, open + 1);
        // Without a closing mark the rest of the source becomes the literal and lexing ends.
        const size_t stop = end == std::string_view::npos ? s_.size() : end;
        std::string out(s_.substr(open + 1, stop - open - 1));
        line_ += static_cast<int>(std::count(out.begin(), out.end(), '\n'));
        i_ = end == std::string_view::npos ? s_.size() : end + closing.size();
        return out;
    }

    std::string_view s_;
    size_t i_ = 0;
    // Counted from 1. Code that steps over a newline has to add to it, or the lines of all later
    // tokens are wrong.
    int line_ = 1;
};

bool isOpen(const Token& t) { return t.kind == Kind::punct && (t.text == "(" || t.text == "[" || t.text == "{"); }
bool isClose(const Token& t) { return t.kind == Kind::punct && (t.text == ")" || t.text == "]" || t.text == "}"); }
bool isPunct(const Token& t, const char* p) { return t.kind == Kind::punct && t.text == p; }

struct Argument {
    size_t begin;
    size_t end;  // one past the last token
};

// Splits the argument list whose opening bracket is tokens[open]; returns false if unbalanced.
bool splitArguments(const std::vector<Token>& tokens, size_t open, std::vector<Argument>& args)
{
    // The loop starts on the opening bracket itself, so depth is 1 inside the list and only commas
    // at that depth separate arguments. In L(f(a, b), "개") the comma between a and b is at depth
    // 2, which leaves two arguments.
    int depth = 0;
    size_t argBegin = open + 1;
    for (size_t k = open; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (isOpen(t)) {
            ++depth;
        } else if (isClose(t)) {
            --depth;
            if (depth == 0) {
                // L() yields no argument at all, but an empty place after a comma still counts as
                // one.
                if (k > argBegin || !args.empty())
                    args.push_back({argBegin, k});
                return true;
            }
        } else if (depth == 1 && isPunct(t, ",")) {
            args.push_back({argBegin, k});
            argBegin = k + 1;
        }
    }
    return false;
}

bool isLiteralArgument(const std::vector<Token>& tokens, const Argument& a)
{
    if (a.begin == a.end)
        return false;
    // Adjacent strings form one literal, but QString("x,y") starts with an identifier and so
    // becomes a placeholder.
    for (size_t k = a.begin; k < a.end; ++k) {
        if (tokens[k].kind != Kind::string)
            return false;
    }
    return true;
}

// Builds the template of the call whose argument list opens at tokens[open].
bool templateOfCall(const std::vector<Token>& tokens, size_t open, std::string& out)
{
    std::vector<Argument> args;
    if (!splitArguments(tokens, open, args) || args.empty())
        return false;
    if (args.size() == 1 && !isLiteralArgument(tokens, args.front()))
        return false;  // L(copy), or a declaration such as L(const LocalizedCopy& copy)
    out.clear();
    // Numbers follow the argument order, as in the builder: L(m, "분 ", s, "초") gives {0} to m and
    // {1} to s. From two arguments on no literal is required, so L(a, b) gives "{0}{1}".
    int placeholder = 0;
    for (const Argument& a : args) {
        if (isLiteralArgument(tokens, a)) {
            for (size_t k = a.begin; k < a.end; ++k)
                out += tokens[k].text;
        } else {
            out += "{" + std::to_string(placeholder++) + "}";
        }
    }
    return true;
}

}  // namespace

// Decodes the UTF-8 by hand and stops at the first hit. Continuation bytes are masked but not
// verified, and a sequence cut off at the end is read as a shorter one.
bool containsHangul(std::string_view utf8)
{
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = b0;
        size_t len = 1;
        // The longest form is tested first, since a lead byte of 0xF0 also passes the two tests
        // below.
        if (b0 >= 0xF0 && i + 3 < utf8.size()) {
            cp = ((b0 & 0x07u) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
            len = 4;
        } else if (b0 >= 0xE0 && i + 2 < utf8.size()) {
            cp = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            len = 3;
        } else if (b0 >= 0xC0 && i + 1 < utf8.size()) {
            cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        }
        // Syllables first, then the jamo blocks: basic, compatibility, extended A and B. The bytes
        // E3 85 8B give 0x3000 + 0x140 + 0x0B = U+314B, so a lone consonant counts as Hangul too.
        if ((cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) ||
            (cp >= 0xA960 && cp <= 0xA97F) || (cp >= 0xD7B0 && cp <= 0xD7FF))
            return true;
        i += len;
    }
    return false;
}

// Moves on by one token even after a hit, so a call nested in the arguments is found as well,
// behind the outer one. After an unbalanced call the scan goes on in the same way.
std::vector<ScannedTemplate> scanLocalizedTemplates(std::string_view source, const std::string& file)
{
    const std::vector<Token> tokens = Lexer(source).run();
    std::vector<ScannedTemplate> found;
    std::string text;
    // Written as k + 1 < size() because size() - 1 would wrap around for an empty list.
    for (size_t k = 0; k + 1 < tokens.size(); ++k) {
        const Token& name = tokens[k];
        if (name.kind != Kind::identifier)
            continue;
        const Token& next = tokens[k + 1];
        if (name.text == "L" || name.text == "Lc") {
            if (isPunct(next, "(") && templateOfCall(tokens, k + 1, text))
                found.push_back({text, file, name.line});
            continue;
        }
        if (name.text != "LocalizedCopy")
            continue;
        // LocalizedCopy("…"), LocalizedCopy{"…"}
        if ((isPunct(next, "(") || isPunct(next, "{")) && templateOfCall(tokens, k + 1, text)) {
            found.push_back({text, file, name.line});
            continue;
        }
        // LocalizedCopy name("…"), LocalizedCopy name{"…"}, LocalizedCopy name = "…";
        if (next.kind == Kind::identifier && k + 2 < tokens.size()) {
            const Token& after = tokens[k + 2];
            if ((isPunct(after, "(") || isPunct(after, "{")) && templateOfCall(tokens, k + 2, text)) {
                found.push_back({text, file, name.line});
            } else if (isPunct(after, "=")) {
                // Accepts an initialiser made of nothing but strings up to ";" or ",". For = "a" +
                // b the "+" follows the string, so nothing is recorded; for = L("a") no string
                // comes first, and the loop meets that L later by itself.
                size_t m = k + 3;
                std::string joined;
                while (m < tokens.size() && tokens[m].kind == Kind::string)
                    joined += tokens[m++].text;
                if (m > k + 3 && m < tokens.size() && (isPunct(tokens[m], ";") || isPunct(tokens[m], ",")))
                    found.push_back({joined, file, name.line});
            }
        }
    }
    return found;
}

std::vector<ScannedTemplate> scanLocalizedTemplatesInTree(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // Errors go to ec instead of being thrown: a root that cannot be opened gives an empty result,
    // and a failing step ends the walk with the files found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const auto ext = it->path().extension();
        if (ext == ".h" || ext == ".cpp")
            files.push_back(it->path());
    }
    // Directory iteration has no specified order; sorting keeps the result the same from run to
    // run.
    std::sort(files.begin(), files.end());
    std::vector<ScannedTemplate> all;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto found = scanLocalizedTemplates(source, std::filesystem::relative(path, root).generic_string());
        all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return all;
}

}  // namespace pellwick::testing
