/*
 * Guards the English catalogue from two sides: the keys in a list and the Korean templates found
 * in the source tree must have a row, and a row must keep the structure of its key. The tree test
 * reads the sources at run time through the literal scanner, so it also sees texts that no test
 * displays. Missing rows and faulty rows are gathered in one string, so that a single run lists
 * them all. The other tests pin how render() finds a row and how the scanner rebuilds templates,
 * on which the tree test relies.
 */
#include "core/english_catalogue.h"
#include "core/localization.h"
#include "localized_literal_scanner.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace pellwick;
using pellwick::testing::containsHangul;
using pellwick::testing::scanLocalizedTemplates;
using pellwick::testing::scanLocalizedTemplatesInTree;

namespace {

// The environment variable wins over the path fixed at build time, and an empty value counts as
// unset. With neither, the result is an empty path, so the callers' paths are relative to the
// working directory.
std::filesystem::path sourceDir()
{
    if (const char* env = std::getenv("PELLWICK_SOURCE_DIR"); env && *env)
        return env;
#ifdef PELLWICK_SOURCE_DIR_DEFAULT
    return PELLWICK_SOURCE_DIR_DEFAULT;
#else
    return {};
#endif
}

// One key per line; "\n" stands for a line break and "\\" for a backslash. Spaces are kept.
std::vector<QString> readKeyList(const std::filesystem::path& path)
{
    // In binary mode getline() removes nothing but the "\n", so a "\r" before it would become part
    // of the key. A file that cannot be opened gives an empty list, which the caller has to check.
    std::ifstream in(path, std::ios::binary);
    std::vector<QString> keys;
    std::string line;
    while (std::getline(in, line)) {
        std::string key;
        for (size_t i = 0; i < line.size(); ++i) {
            // Both characters of an escape are consumed together, so "\\n" in the file gives a
            // backslash and the letter n, not a line break. A backslash before another character,
            // or at the end of the line, stays as it is.
            if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == '\\')) {
                key.push_back(line[i + 1] == 'n' ? '\n' : '\\');
                ++i;
            } else {
                key.push_back(line[i]);
            }
        }
        keys.push_back(QString::fromUtf8(key));
    }
    return keys;
}

// Placeholder numbers in order of appearance ("{0}", "{12}", ...).
std::vector<int> placeholders(const QString& text)
{
    // Repeats are kept so that the caller can count uses: "{1} and {0}{1}" gives 1, 0, 1.
    static const QRegularExpression re(QStringLiteral("\\{(\\d+)\\}"));
    std::vector<int> found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found.push_back(it.next().captured(1).toInt());
    return found;
}

// Writes a line break as the two characters "\n", so that a reported text stays on one line.
std::string show(const QString& s)
{
    return QString(s).replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString();
}

}  // namespace

TEST(EnglishCatalogue, HoldsEveryListedKey)
{
    const auto path = sourceDir() / "tests/core/catalogue_keys.txt";
    const std::vector<QString> keys = readKeyList(path);
    // Without this stop an unreadable list would pass, because the loop below would have nothing
    // to check.
    ASSERT_FALSE(keys.empty()) << "no keys read from " << path;

    std::string missing;
    QSet<QString> seen;
    for (const QString& key : keys) {
        EXPECT_FALSE(seen.contains(key)) << "listed twice: " << show(key);
        seen.insert(key);
        if (!EnglishCopy::catalog().contains(key))
            missing += "\n  \"" + show(key) + "\"";
    }
    EXPECT_TRUE(missing.empty()) << "keys without a catalogue row:" << missing;
}

TEST(EnglishCatalogue, RowsAreUniqueAndKeepPlaceholdersAndLineBreaks)
{
    const auto& rows = EnglishCopy::rows();
    std::map<QString, int> count;
    std::string problems;
    for (const auto& [ko, en] : rows) {
        const QString key = QString::fromUtf8(ko);
        const QString english = QString::fromUtf8(en);
        // Equal to 2 rather than above 1, so a key with three rows is reported once.
        if (++count[key] == 2)
            problems += "\n  duplicate key \"" + show(key) + "\"";

        // A key is a template as the builder makes it: placeholders 0, 1, 2, ... in order.
        const std::vector<int> keyNumbers = placeholders(key);
        for (size_t i = 0; i < keyNumbers.size(); ++i) {
            if (keyNumbers[i] != static_cast<int>(i)) {
                problems += "\n  placeholders out of order in \"" + show(key) + "\"";
                break;
            }
        }
        // Each placeholder of the key has to appear exactly once in the English text, in whatever
        // order. For a key with {0} and {1}, the text "{1} of {1}" gives two reports: {0} used 0
        // times and {1} used 2 times.
        std::map<int, int> uses;
        for (int n : placeholders(english))
            ++uses[n];
        for (int n : keyNumbers) {
            if (uses[n] != 1)
                problems += "\n  {" + std::to_string(n) + "} used " + std::to_string(uses[n]) + " times in \"" +
                            show(english) + "\" for \"" + show(key) + "\"";
        }
        for (const auto& [n, times] : uses) {
            // Key numbers start at 0, so for a key with two placeholders {2} is the first number
            // without a value.
            if (n >= static_cast<int>(keyNumbers.size()))
                problems += "\n  stray {" + std::to_string(n) + "} in \"" + show(english) + "\"";
        }
        if (key.count(QLatin1Char('\n')) != english.count(QLatin1Char('\n')))
            problems += "\n  line breaks differ: \"" + show(key) + "\" / \"" + show(english) + "\"";
        if (english.trimmed().isEmpty() || containsHangul(en))
            problems += "\n  not an English text: \"" + show(english) + "\" for \"" + show(key) + "\"";
    }
    // A row that did not reach the lookup table, for instance because another has the same key,
    // shows up here as a difference in size.
    EXPECT_EQ(EnglishCopy::catalog().size(), static_cast<qsizetype>(rows.size()));
    EXPECT_TRUE(problems.empty()) << problems;
}

TEST(EnglishCatalogue, EveryKoreanTemplateInTheSourcesHasARow)
{
    const auto src = sourceDir() / "src";
    // The scan reports no error for a missing directory and just finds nothing, so the path is
    // checked first.
    ASSERT_TRUE(std::filesystem::is_directory(src)) << src;
    const auto found = scanLocalizedTemplatesInTree(src);

    // The scan must see the sources at all: the duration texts are always there.
    bool sawDuration = false;
    std::string missing;
    for (const auto& t : found) {
        sawDuration = sawDuration || t.templateText == "{0}분 {1}초";
        // A template such as "{0}% · {1}" holds no Korean, so it needs no row.
        if (!containsHangul(t.templateText))
            continue;
        if (!EnglishCopy::catalog().contains(QString::fromStdString(t.templateText)))
            missing += "\n  " + t.file + ":" + std::to_string(t.line) + "  \"" +
                       show(QString::fromStdString(t.templateText)) + "\"";
    }
    EXPECT_TRUE(sawDuration) << "the scan of " << src << " found none of the known templates";
    EXPECT_TRUE(missing.empty()) << "Korean templates without an English row (add them at the end of "
                                    "src/core/english_catalogue.cpp):"
                                 << missing;
}

TEST(EnglishCatalogue, LookupIsByTheExactTemplate)
{
    // A miss is no error: render() falls back to the template with its values filled in, so those
    // rows expect the Korean itself. Values go in untranslated, which is why the title stays
    // Korean inside the English sentence.
    struct Case {
        LocalizedCopy copy;
        const char* english;
    };
    const Case cases[] = {
        // English puts the placeholders in another order.
        {Lc("Lv. ", 5, "에 '", QStringLiteral("손 흔들기"), "' 달성"), "'손 흔들기' at Lv. 5"},
        // One extra space, or one missing, finds nothing: the Korean is shown.
        {LocalizedCopy("최고 레벨입니다 "), "최고 레벨입니다 "},
        {LocalizedCopy("최고  레벨입니다"), "최고  레벨입니다"},
        {LocalizedCopy("마지막 확인 "), "Updated "},
        {LocalizedCopy("마지막 확인"), "마지막 확인"},
        // The rendered text is not a key: the key holds "{0}", not the value.
        {LocalizedCopy("Lv. 5에 '손 흔들기' 달성"), "Lv. 5에 '손 흔들기' 달성"},
        {LocalizedCopy("벌써 3일째야!"), "벌써 3일째야!"},
        {Lc("벌써 ", 3, "일째야!"), "Day 3 together!"},
        // Line breaks match only at the same place.
        {Lc(QStringLiteral("node"), "\n무시 목록에 추가했어요"), "node\nAdded to the ignore list"},
        {Lc(QStringLiteral("node"), " 무시 목록에 추가했어요"), "node 무시 목록에 추가했어요"},
        {Lc(QStringLiteral("node"), "\r\n무시 목록에 추가했어요"), "node\r\n무시 목록에 추가했어요"},
        {LocalizedCopy("Mac과 함께하는\n작은 친구"), "A little company\nfor your computer"},
        {LocalizedCopy("Mac과 함께하는 작은 친구"), "Mac과 함께하는 작은 친구"},
        {LocalizedCopy("Mac과 함께하는\n\n작은 친구"), "Mac과 함께하는\n\n작은 친구"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L10n::render(c.copy, AppLanguage::english).toStdString(), c.english) << show(c.copy.templateText);
}

TEST(LocalizedLiteralScanner, RebuildsTemplatesFromCalls)
{
    // Most sources are raw literals, so their backslashes reach the scanner as written and it has
    // to decode them itself. The expected templates stand in the order in which the calls begin.
    struct Case {
        const char* source;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {R"(L("평온");)", {"평온"}},
        {R"(L(m, "분 ", s, "초");)", {"{0}분 {1}초"}},
        {R"(Lc("Lv. ", level, "에 '", title, "' 달성"))", {"Lv. {0}에 '{1}' 달성"}},
        // Adjacent literals join; escapes and prefixes are decoded.
        {R"(L(name, "\n무시 " "목록에 추가했어요"))", {"{0}\n무시 목록에 추가했어요"}},
        {R"(L(u8"평온"))", {"평온"}},
        {R"(L("따옴표 \"안\" \\ 끝"))", {"따옴표 \"안\" \\ 끝"}},
        {R"(L("\uD3C9\uC628"))", {"평온"}},
        {"L(R\"x(원시 \"문자열\")x\")", {"원시 \"문자열\""}},
        // Commas inside nested calls, strings and characters do not split an argument.
        {R"(L(f(a, b), "개, 그리고 ", QString("x,y")))", {"{0}개, 그리고 {1}"}},
        {R"(L(c == ',' ? a : b, "자"))", {"{0}자"}},
        {R"(L(1'000, "원"))", {"{0}원"}},
        {R"(L([&] { return g(1, 2); }(), "끝"))", {"{0}끝"}},
        // Nested calls give both templates, the outer one first.
        {R"(L(L("안쪽"), " 바깥"))", {"{0} 바깥", "안쪽"}},
        // Comments and preprocessor lines are not code.
        {"// L(\"주석\")\n/* L(\"블록\") */ L(/* 값 */ n, \"개\")", {"{0}개"}},
        {"#define X L(\"매크로\")\nint y;", {}},
        // Not a template: a copy passed on, declarations, other names, wide literals.
        {R"(L(copy); QString L(const LocalizedCopy& copy); return L(Lc(parts...));)", {}},
        {R"(LL("가"); xL("가"); Lcx("가"); obj.Label("가"); auto w = L"가"; L();)", {}},
        // The copy type itself.
        {R"(LocalizedCopy("복사"); LocalizedCopy{"중괄호"}; const LocalizedCopy title = "제목";)",
         {"복사", "중괄호", "제목"}},
        {R"(LocalizedCopy copy("이름 붙은");)", {"이름 붙은"}},
        {R"(LocalizedCopy Lc(const Parts&... parts); LocalizedCopy(const char* literal) : t(literal) {})", {}},
        // An unbalanced call gives nothing and does not stop the scan.
        {R"(L("끝나지 않음")", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& t : scanLocalizedTemplates(c.source))
            got.push_back(t.templateText);
        EXPECT_EQ(got, c.expected) << c.source;
    }
}

TEST(LocalizedLiteralScanner, ReportsTheLineOfEachCall)
{
    const auto found = scanLocalizedTemplates("int a;\n/* one\ntwo */\nx = L(\"셋\\\n넷\");\ny = Lc(R\"(다\n섯)\");\nz = L(\"여섯\");",
                                              "file.cpp");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].line, 4);
    EXPECT_EQ(found[0].templateText, "셋넷");  // a spliced line inside a literal
    EXPECT_EQ(found[1].line, 6);
    EXPECT_EQ(found[1].templateText, "다\n섯");
    EXPECT_EQ(found[2].line, 8);
    EXPECT_EQ(found[2].file, "file.cpp");
}

TEST(LocalizedLiteralScanner, RecognisesHangul)
{
    EXPECT_TRUE(containsHangul("평온"));
    EXPECT_TRUE(containsHangul("Lv. {0} 달성!"));
    EXPECT_TRUE(containsHangul("ㅋ"));  // compatibility jamo
    EXPECT_FALSE(containsHangul("{0}% · {1}"));
    EXPECT_FALSE(containsHangul("日本語 · café"));
    EXPECT_FALSE(containsHangul(""));
}
