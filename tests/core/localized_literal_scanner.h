// Finds the Korean templates that the sources hand to L(...), Lc(...) and LocalizedCopy(...),
// so that a test can check each one against the English catalogue.
//
// The scanner reads C++ source text the way the compiler would see the calls: comments and
// preprocessor lines are skipped, string and character literals are read whole (prefixes,
// escapes, raw strings), and the argument list of each call is split at its top-level commas.
// Each argument made only of string literals (adjacent literals join) is a piece of the
// template; any other argument becomes the next placeholder {0}, {1}, ... A call with one
// argument that is not a literal (L(copy), declarations such as L(const LocalizedCopy&)) gives
// no template.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellwick::testing {

struct ScannedTemplate {
    std::string templateText;  // UTF-8
    std::string file;          // as given to the scanner
    int line = 0;              // 1-based line of the call's name
};

// Every call of L, Lc or LocalizedCopy in `source` that yields a template.
std::vector<ScannedTemplate> scanLocalizedTemplates(std::string_view source, const std::string& file = {});

// The same over every .h and .cpp file below `root` (recursively), in a stable order.
std::vector<ScannedTemplate> scanLocalizedTemplatesInTree(const std::filesystem::path& root);

// True when the UTF-8 text holds at least one Hangul syllable or letter.
bool containsHangul(std::string_view utf8);

}  // namespace pellwick::testing
