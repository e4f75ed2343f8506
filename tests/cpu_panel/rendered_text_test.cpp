// Tests of rendering a catalogue text again in the other language: plain rows, rows with
// placeholders (filled with pieces that are catalogue texts themselves, or not), and texts
// that are no catalogue text.
#include "cpu_panel/rendered_text.h"

#include <gtest/gtest.h>

namespace pellwick {
namespace {

QString english(const char* korean, QStringList values = {})
{
    LocalizedCopy copy{QString::fromUtf8(korean)};
    copy.values = std::move(values);
    return L10n::render(copy, AppLanguage::english);
}

QString korean(const char* templateText, QStringList values = {})
{
    LocalizedCopy copy{QString::fromUtf8(templateText)};
    copy.values = std::move(values);
    return L10n::render(copy, AppLanguage::korean);
}

TEST(RenderedText, ACatalogueTextComesBackInEitherLanguage)
{
    struct Case {
        const char* name;
        QString korean;
        QString english;
    };
    const QString seconds = english("{0}분 {1}초", {"2", "10"});
    const Case cases[] = {
        {"plain", korean("현재 화면에서 사용 중인 앱입니다."), english("현재 화면에서 사용 중인 앱입니다.")},
        {"a duration inside", korean("{0} 전에 사용했습니다.", {korean("{0}분 {1}초", {"2", "10"})}),
         english("{0} 전에 사용했습니다.", {seconds})},
        {"a reason quoting another",
         korean("보호 중인 앱에 속한 프로세스입니다. {0}", {korean("재생·녹음 중일 수 있어 자동 종료하지 않습니다.")}),
         english("보호 중인 앱에 속한 프로세스입니다. {0}", {english("재생·녹음 중일 수 있어 자동 종료하지 않습니다.")})},
        {"a piece that is no catalogue text", korean("프로세스 목록을 읽지 못했습니다. {0}", {"EACCES (13)"}),
         english("프로세스 목록을 읽지 못했습니다. {0}", {"EACCES (13)"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.korean, c.english);
        for (const QString& from : {c.korean, c.english}) {
            EXPECT_EQ(RenderedText::inLanguage(from, AppLanguage::english), c.english);
            EXPECT_EQ(RenderedText::inLanguage(from, AppLanguage::korean), c.korean);
        }
    }
}

TEST(RenderedText, OtherTextsStayAsTheyAre)
{
    for (const QString& text : {QString(), QStringLiteral("Operation not permitted"), QStringLiteral("{0} {1}"),
                                QStringLiteral("현재 화면에서 사용 중인 앱입니다. "), QStringLiteral("{x}")}) {
        EXPECT_EQ(RenderedText::inLanguage(text, AppLanguage::english), text);
        EXPECT_EQ(RenderedText::inLanguage(text, AppLanguage::korean), text);
    }
}

}  // namespace
}  // namespace pellwick
