#include "settings_window/update_check_control.h"

#include "core/update_service.h"
#include "settings_fixture.h"

#include <QLabel>
#include <QTest>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

class UpdateControlTest : public SettingsFixture {
protected:
    std::unique_ptr<UpdateService> service(bool configured)
    {
        UpdateService::Configuration config;
        if (configured)
            config.endpoint = QUrl("https://updates.example.org/manifest.json");
        config.currentVersion = "1.0.0";
        config.allowedHosts = {"updates.example.org"};
        config.packageSuffix = ".deb";
        return std::make_unique<UpdateService>(config, [this](const QUrl&, UpdateService::FetchDone done) {
            ++fetches;
            pending = std::move(done);
        });
    }
    QString text(QWidget* root, const char* name) { return find<QLabel>(root, name)->text(); }
    bool shown(QWidget* root, const char* name) { return find<QWidget>(root, name)->isVisibleTo(root); }

    int fetches = 0;
    UpdateService::FetchDone pending;
};

}  // namespace

TEST_F(UpdateControlTest, FollowsTheCheckFromIdleToAvailableAndKeepsTheLinkAfterAFailure)
{
    auto updates = service(true);
    UpdateCheckControl control(*settings, *updates);
    QList<QUrl> opened;
    control.setUrlOpener([&](const QUrl& u) { opened << u; });
    auto* button = find<QAbstractButton>(&control, "update-check-button");
    EXPECT_EQ(text(&control, "update-version"), "Pellwick 1.0.0");
    EXPECT_EQ(button->text(), "업데이트 확인");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(text(&control, "update-status"), "업데이트 확인은 버튼을 누를 때만 진행됩니다.");
    EXPECT_FALSE(shown(&control, "update-download-link"));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "확인 중…");
    EXPECT_FALSE(button->isEnabled());
    updates->check();  // a second check while one runs does nothing
    EXPECT_EQ(fetches, 1);

    // Notes are plain text: markup is shown as written.
    pending(FetchResult::ok({"1.2.0", "https://updates.example.org/pellwick_1.2.0.deb", "<b>Faster</b> & calmer"}));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(text(&control, "update-status"), "1.2.0 업데이트가 있습니다. 설치 전 진행 중인 작업을 저장해 주세요.");
    auto* notes = find<QLabel>(&control, "update-notes");
    EXPECT_EQ(notes->text(), "<b>Faster</b> & calmer");
    EXPECT_EQ(notes->textFormat(), Qt::PlainText);
    auto* link = find<QAbstractButton>(&control, "update-download-link");
    EXPECT_TRUE(shown(&control, "update-download-link"));
    EXPECT_TRUE(shown(&control, "update-install-note"));
    EXPECT_EQ(link->text(), "Pellwick 1.2.0 설치 파일 다운로드");
    EXPECT_EQ(link->accessibleName(), link->text());
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl("https://updates.example.org/pellwick_1.2.0.deb"));

    // A later failure keeps the release on offer under the failed line.
    QTest::mouseClick(button, Qt::LeftButton);
    pending(FetchResult::failure());
    EXPECT_EQ(text(&control, "update-status"), "업데이트를 확인하지 못했습니다. 현재 앱과 설정은 그대로 유지됩니다.");
    EXPECT_TRUE(shown(&control, "update-download-link"));

    // Up to date: no link.
    QTest::mouseClick(button, Qt::LeftButton);
    pending(FetchResult::ok({"1.0.0", "https://updates.example.org/pellwick_1.0.0.deb", ""}));
    EXPECT_EQ(text(&control, "update-status"), "최신 버전을 사용하고 있습니다.");
    EXPECT_FALSE(shown(&control, "update-download-link"));
    EXPECT_FALSE(shown(&control, "update-notes"));
    EXPECT_TRUE(control.linkTarget().isEmpty());

    // The language follows at once.
    settings->setLanguage(AppLanguage::english);
    EXPECT_EQ(button->text(), "Check for updates");
    EXPECT_EQ(text(&control, "update-status"), "You're up to date");
}

TEST_F(UpdateControlTest, WithoutAManifestAddressThePressShowsTheUnavailableLineAtOnce)
{
    auto updates = service(false);
    UpdateCheckControl control(*settings, *updates);
    auto* button = find<QAbstractButton>(&control, "update-check-button");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(fetches, 0);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "업데이트 확인");
    EXPECT_EQ(text(&control, "update-status"), "공식 업데이트 배포를 준비 중입니다.");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(text(&control, "update-status"), "공식 업데이트 배포를 준비 중입니다.");
}

TEST_F(UpdateControlTest, AddressesThatAreNotSafeNeverBecomeALink)
{
    for (const char* address : {"http://updates.example.org/p.deb", "https://user:pw@updates.example.org/p.deb",
                                "https://elsewhere.example.com/p.deb", "https:///p.deb",
                                "https://updates.example.org/p.sh"}) {
        auto updates = service(true);
        UpdateCheckControl control(*settings, *updates);
        updates->check();
        pending(FetchResult::ok({"2.0.0", address, "notes"}));
        EXPECT_FALSE(shown(&control, "update-download-link")) << address;
        EXPECT_TRUE(control.linkTarget().isEmpty()) << address;
    }
}
