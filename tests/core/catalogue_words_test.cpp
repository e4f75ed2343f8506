// The texts speak of this system and use one name for each thing: no English row and no Korean
// text the sources show names another platform, and the English names the automatic quit, the
// companion and the CPU panel one way each.
#include "core/english_catalogue.h"
#include "localized_literal_scanner.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <cstdlib>
#include <filesystem>

using namespace pellwick;

namespace {

std::filesystem::path sourceDir()
{
    const char* env = std::getenv("PELLWICK_SOURCE_DIR");
    return env ? std::filesystem::path(env) : std::filesystem::path();
}

// Words of another platform, and the names the English no longer uses.
const QRegularExpression& englishWordsOfElsewhere()
{
    static const QRegularExpression re(
        QStringLiteral("\\bMac\\b|macOS|menu bar|menu-bar|Login Items|Low Power Mode|Reduce Motion|System Settings|"
                       "\\bDock\\b|\\bFinder\\b|in Applications"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression& otherNamesOfOneThing()
{
    static const QRegularExpression re(
        QStringLiteral("auto-termination|automatic(ally)? quit|auto quit|\\bcharacters?\\b|CPU monitor|CPU window|"
                       "usage window|management window"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression& koreanWordsOfElsewhere()
{
    static const QRegularExpression re(
        QStringLiteral("Mac|macOS|메뉴바|로그인 항목|저전력|동작 줄이기|설치 프로그램"));
    return re;
}

}  // namespace

TEST(CatalogueWords, NoEnglishRowNamesAnotherPlatformOrASecondNameForOneThing)
{
    std::string found;
    for (const auto& [ko, en] : EnglishCopy::rows()) {
        const QString english = QString::fromUtf8(en);
        if (englishWordsOfElsewhere().match(english).hasMatch() || otherNamesOfOneThing().match(english).hasMatch())
            found += "\n  \"" + std::string(en) + "\"";
    }
    EXPECT_TRUE(found.empty()) << found;
}

TEST(CatalogueWords, NoKoreanTextOfTheSourcesNamesAnotherPlatform)
{
    const auto src = sourceDir() / "src";
    ASSERT_TRUE(std::filesystem::is_directory(src)) << src;
    std::string found;
    for (const auto& t : pellwick::testing::scanLocalizedTemplatesInTree(src)) {
        if (t.file.find("english_catalogue") != std::string::npos)
            continue;
        if (koreanWordsOfElsewhere().match(QString::fromStdString(t.templateText)).hasMatch())
            found += "\n  " + t.file + ":" + std::to_string(t.line) + " \"" + t.templateText + "\"";
    }
    EXPECT_TRUE(found.empty()) << found;
}
