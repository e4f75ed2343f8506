#include "core/update_service.h"

#include "support/test_application.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pellwick;

namespace {

using Kind = UpdateStatus::Kind;

const QStringList makerHosts{QStringLiteral("pellwick.example"), QStringLiteral("www.pellwick.example")};

UpdateService::Configuration config(const QString& endpoint = QStringLiteral("https://pellwick.example/update.json"),
                                    const QString& version = QStringLiteral("1.2.3"))
{
    UpdateService::Configuration c;
    c.endpoint = endpoint.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(endpoint));
    c.currentVersion = version;
    c.allowedHosts = makerHosts;
    c.packageSuffix = QStringLiteral(".deb");
    return c;
}

ReleaseInfo release(const QString& version, const QString& download = QStringLiteral("https://pellwick.example/pellwick.deb"),
                    const QString& notes = QStringLiteral("Fixes"))
{
    return {version, download, notes};
}

// A fetch the test answers by hand; it records every URL it was asked for.
struct ManualFetch {
    std::vector<QUrl> requests;
    std::vector<UpdateService::FetchDone> pending;

    UpdateService::Fetch fetch()
    {
        return [this](const QUrl& url, UpdateService::FetchDone done) {
            requests.push_back(url);
            pending.push_back(std::move(done));
        };
    }
    void answer(FetchResult result)
    {
        ASSERT_FALSE(pending.empty());
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(std::move(result));
    }
};

// A scripted server: the exchange runs through the same rules as the network transport.
struct ScriptedExchange {
    std::vector<QUrl> redirects;
    QByteArray body;
    int chunkSize = 1000;
    int httpStatus = 200;
};

UpdateService::Fetch scriptedFetch(ScriptedExchange exchange, QStringList hosts = makerHosts)
{
    return [exchange, hosts](const QUrl& url, UpdateService::FetchDone done) {
        ManifestReceiver receiver(url, hosts);
        QUrl current = url;
        for (const QUrl& target : exchange.redirects) {
            if (!receiver.allowRedirect(target))
                return done(FetchResult::failure());
            current = url.resolved(target);
        }
        if (!receiver.acceptDeclaredLength(exchange.body.size()))
            return done(FetchResult::failure());
        for (qsizetype at = 0; at < exchange.body.size(); at += exchange.chunkSize) {
            if (!receiver.append(exchange.body.mid(at, exchange.chunkSize)))
                return done(FetchResult::failure());
        }
        if (auto r = receiver.finish(exchange.httpStatus, current))
            return done(FetchResult::ok(*r));
        done(FetchResult::failure());
    };
}

// A manifest padded with spaces to exactly `size` bytes.
QByteArray manifestOfSize(qsizetype size)
{
    QByteArray json = release(QStringLiteral("1.2.4")).toJson();
    json.chop(1);  // the closing brace goes last
    json.append(QByteArray(size - json.size() - 1, ' '));
    json.append('}');
    return json;
}

}  // namespace

TEST(AppVersion, ParsesExactlyThreeShortDecimalPieces)
{
    const struct {
        const char* text;
        std::optional<std::array<int, 3>> parts;
    } cases[] = {
        {"1.2.3", std::array{1, 2, 3}},
        {"01.2.3", std::array{1, 2, 3}},
        {"12345.0.0", std::array{12345, 0, 0}},
        {"0.0.0", std::array{0, 0, 0}},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1..3", std::nullopt},
        {"1.2.3 ", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"v1.2.3", std::nullopt},
        {"123456.0.0", std::nullopt},
        {"+1.2.3", std::nullopt},
        {"1.-2.3", std::nullopt},
        {"1.2.3-beta", std::nullopt},
        {"١.2.3", std::nullopt},  // digits of other scripts do not count
        {"", std::nullopt},
        {"..", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = AppVersion::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(v.has_value(), c.parts.has_value()) << c.text;
        if (v) {
            EXPECT_EQ(v->parts, *c.parts) << c.text;
        }
    }

    const auto v = [](const char* t) { return *AppVersion::parse(QString::fromUtf8(t)); };
    EXPECT_LT(v("1.2.3"), v("1.2.10"));  // numeric, not textual
    EXPECT_LT(v("1.9.99"), v("1.10.0"));
    EXPECT_LT(v("0.0.0"), v("0.0.1"));
    EXPECT_EQ(v("01.02.003"), v("1.2.3"));
    EXPECT_FALSE(v("2.0.0") < v("1.99999.99999"));
}

TEST(UpdateService, HttpsUrlRules)
{
    const struct {
        std::optional<QString> text;
        bool accepted;
    } cases[] = {
        {QStringLiteral("https://pellwick.example/update.json"), true},
        {QStringLiteral("https://pellwick.example:8443/u.json?x=1"), true},
        {QStringLiteral("HTTPS://pellwick.example/update.json"), false},  // scheme case: QUrl would lowercase it
        {QStringLiteral("Https://pellwick.example/"), false},
        {QStringLiteral("http://pellwick.example/"), false},
        {QStringLiteral(" https://pellwick.example/"), false},
        {QStringLiteral("https://user@pellwick.example/"), false},
        {QStringLiteral("https://user:pw@pellwick.example/"), false},
        {QStringLiteral("https://:pw@pellwick.example/"), false},
        {QStringLiteral("https://@pellwick.example/"), false},  // even empty user information
        {QStringLiteral("https:///update.json"), false},        // empty host
        {QStringLiteral("https:pellwick.example"), false},
        {QStringLiteral("https://"), false},
        {QStringLiteral("https://pellwick.example/a b"), false},  // strict parse: no repairs
        {QStringLiteral("https://pellwick.example/%zz"), false},
        {QStringLiteral(""), false},
        {std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateService::httpsURL(c.text).has_value(), c.accepted) << c.text.value_or("(none)").toStdString();
}

TEST(ReleaseInfo, DecodesOnlyObjectsWithTheThreeStrings)
{
    EXPECT_EQ(ReleaseInfo::fromJson(R"({"version":"1.0.0","downloadURL":"https://a/b.deb","notes":"n","extra":1})"),
              (ReleaseInfo{"1.0.0", "https://a/b.deb", "n"}));
    const char* refused[] = {
        R"({"version":"1.0.0","downloadURL":"https://a/b.deb"})",
        R"({"version":1,"downloadURL":"https://a/b.deb","notes":"n"})",
        R"({"version":"1.0.0","downloadURL":null,"notes":"n"})",
        R"([{"version":"1.0.0","downloadURL":"https://a/b.deb","notes":"n"}])",
        R"({"version":"1.0.0","downloadURL":"https://a/b.deb","notes":"n"} trailing)",
        "",
        "\xff\xfe",
    };
    for (const char* json : refused)
        EXPECT_FALSE(ReleaseInfo::fromJson(json).has_value()) << json;
    const ReleaseInfo r = release(QStringLiteral("3.0.0"), QStringLiteral("https://x/y.deb"), QStringLiteral("줄\n\"q\""));
    EXPECT_EQ(ReleaseInfo::fromJson(r.toJson()), r);
}

TEST(ManifestReceiver, BodyLimitIsEnforcedAsItArrives)
{
    const QUrl url(QStringLiteral("https://pellwick.example/update.json"));
    {
        ManifestReceiver r(url, makerHosts);
        const QByteArray body = manifestOfSize(ManifestReceiver::maximumBodyBytes);
        for (qsizetype at = 0; at < body.size(); at += 4096)
            ASSERT_TRUE(r.append(body.mid(at, 4096)));
        EXPECT_TRUE(r.finish(200, url).has_value());
    }
    {
        // The byte past the limit is refused the moment it arrives; nothing after it is kept.
        ManifestReceiver r(url, makerHosts);
        EXPECT_TRUE(r.append(QByteArray(ManifestReceiver::maximumBodyBytes, ' ')));
        EXPECT_FALSE(r.append("x"));
        EXPECT_TRUE(r.overLimit());
        EXPECT_FALSE(r.append(""));
        EXPECT_EQ(r.body().size(), ManifestReceiver::maximumBodyBytes);
        EXPECT_FALSE(r.finish(200, url).has_value());
    }
    ManifestReceiver r(url, makerHosts);
    EXPECT_TRUE(r.acceptDeclaredLength(32'768));
    EXPECT_FALSE(r.acceptDeclaredLength(32'769));
}

TEST(ManifestReceiver, RedirectsAndFinalAnswer)
{
    const QUrl url(QStringLiteral("https://pellwick.example/update.json"));
    ManifestReceiver r(url, makerHosts);
    const struct {
        const char* target;
        bool allowed;
    } redirects[] = {
        {"https://pellwick.example/v2/update.json", true},
        {"https://PELLWICK.example/update.json", true},
        {"https://www.pellwick.example/update.json", true},  // the two maker hosts accept each other
        {"/elsewhere.json", true},                            // relative: same host
        {"http://pellwick.example/update.json", false},
        {"https://evil.example/update.json", false},
        {"https://pellwick.example.evil.example/update.json", false},
        {"https://user@pellwick.example/update.json", false},
        {"ftp://pellwick.example/update.json", false},
    };
    for (const auto& c : redirects)
        EXPECT_EQ(r.allowRedirect(QUrl(QString::fromUtf8(c.target))), c.allowed) << c.target;

    // A foreign manifest host trusts nobody but itself.
    ManifestReceiver foreign(QUrl(QStringLiteral("https://mirror.example/u.json")), makerHosts);
    EXPECT_FALSE(foreign.allowRedirect(QUrl(QStringLiteral("https://pellwick.example/u.json"))));

    ManifestReceiver done(url, makerHosts);
    ASSERT_TRUE(done.append(release(QStringLiteral("1.0.0")).toJson()));
    EXPECT_TRUE(done.finish(200, url).has_value());
    EXPECT_FALSE(done.finish(201, url).has_value());
    EXPECT_FALSE(done.finish(304, url).has_value());
    EXPECT_FALSE(done.finish(200, QUrl(QStringLiteral("http://pellwick.example/update.json"))).has_value());
    EXPECT_FALSE(done.finish(200, QUrl(QStringLiteral("https://evil.example/update.json"))).has_value());
    EXPECT_FALSE(done.finish(200, QUrl()).has_value());

    ManifestReceiver plain(QUrl(QStringLiteral("http://pellwick.example/update.json")), makerHosts);
    ASSERT_TRUE(plain.append(release(QStringLiteral("1.0.0")).toJson()));
    EXPECT_FALSE(plain.finish(200, QUrl(QStringLiteral("https://pellwick.example/update.json"))).has_value());
}

TEST(UpdateService, ValidatesTheReleaseBeforeOffering)
{
    const QString notes4000(4000, QLatin1Char('n'));
    QString emoji4000;
    for (int i = 0; i < 4000; ++i)
        emoji4000 += QString::fromUtf8("😀");  // two UTF-16 units, one character each
    const struct {
        ReleaseInfo r;
        Kind expected;
        const char* why;
    } cases[] = {
        {release("1.2.10"), Kind::available, "numeric comparison"},
        {release("1.2.3"), Kind::current, "same version"},
        {release("1.2.2"), Kind::current, "an older remote is not offered"},
        {release("1.2"), Kind::failed, "remote version does not parse"},
        {release("1.3.0", "HTTPS://pellwick.example/p.deb"), Kind::failed, "scheme case"},
        {release("1.3.0", "http://pellwick.example/p.deb"), Kind::failed, "not https"},
        {release("1.3.0", "https://me@pellwick.example/p.deb"), Kind::failed, "user information"},
        {release("1.3.0", "https:///p.deb"), Kind::failed, "empty host"},
        {release("1.3.0", "https://evil.example/p.deb"), Kind::failed, "foreign host"},
        {release("1.3.0", "https://PellWick.Example/p.deb"), Kind::available, "manifest host in another case"},
        {release("1.3.0", "https://www.pellwick.example/p.deb"), Kind::available, "the other maker host"},
        {release("1.3.0", "https://pellwick.example/p.DEB"), Kind::failed, "suffix case"},
        {release("1.3.0", "https://pellwick.example/p.pkg"), Kind::failed, "another package kind"},
        {release("1.3.0", "https://pellwick.example/p.deb?x=1"), Kind::available, "query is not part of the path"},
        {release("1.3.0", "https://pellwick.example/p.deb/"), Kind::failed, "trailing slash"},
        {release("1.3.0", "https://pellwick.example/p.deb", notes4000), Kind::available, "4,000 characters of notes"},
        {release("1.3.0", "https://pellwick.example/p.deb", notes4000 + "n"), Kind::failed, "4,001 characters"},
        {release("1.3.0", "https://pellwick.example/p.deb", emoji4000), Kind::available, "characters, not code units"},
    };
    for (const auto& c : cases) {
        ManualFetch fetch;
        UpdateService service(config(), fetch.fetch());
        service.check();
        fetch.answer(FetchResult::ok(c.r));
        EXPECT_EQ(service.status().kind, c.expected) << c.why;
        EXPECT_EQ(service.available().has_value(), c.expected == Kind::available) << c.why;
        EXPECT_FALSE(service.isChecking()) << c.why;
    }
}

TEST(UpdateService, ScriptedExchangesThroughTheTransportRules)
{
    const struct {
        ScriptedExchange exchange;
        Kind expected;
        const char* why;
    } cases[] = {
        {{{}, manifestOfSize(32'768)}, Kind::available, "32,768 bytes"},
        {{{}, manifestOfSize(32'769)}, Kind::failed, "32,769 bytes"},
        {{{}, manifestOfSize(32'769), 32'769}, Kind::failed, "32,769 bytes at once"},
        {{{QUrl("http://pellwick.example/u.json")}, manifestOfSize(200)}, Kind::failed, "redirect to http"},
        {{{QUrl("https://evil.example/u.json")}, manifestOfSize(200)}, Kind::failed, "redirect to a foreign host"},
        {{{QUrl("https://www.pellwick.example/u.json")}, manifestOfSize(200)}, Kind::available, "redirect between maker hosts"},
        {{{}, manifestOfSize(200), 1000, 404}, Kind::failed, "not found"},
        {{{}, "{not json"}, Kind::failed, "undecodable"},
    };
    for (const auto& c : cases) {
        UpdateService service(config(), scriptedFetch(c.exchange));
        service.check();
        EXPECT_EQ(service.status().kind, c.expected) << c.why;
    }
}

TEST(UpdateService, CheckStateMachine)
{
    ManualFetch fetch;
    UpdateService service(config(), fetch.fetch());
    EXPECT_EQ(service.status().kind, Kind::idle);
    EXPECT_FALSE(service.isChecking());
    EXPECT_FALSE(service.available().has_value());

    std::vector<std::string> events;
    QObject::connect(&service, &UpdateService::isCheckingChanged, [&](bool on) { events.push_back(on ? "checking" : "done"); });
    QObject::connect(&service, &UpdateService::availableChanged, [&] { events.push_back("available"); });
    QObject::connect(&service, &UpdateService::statusChanged, [&] { events.push_back("status"); });

    service.check();
    EXPECT_TRUE(service.isChecking());
    ASSERT_EQ(fetch.requests.size(), 1u);
    EXPECT_EQ(fetch.requests[0], QUrl("https://pellwick.example/update.json"));

    // A second press while checking does nothing at all.
    service.check();
    EXPECT_EQ(fetch.requests.size(), 1u);
    EXPECT_EQ(events, std::vector<std::string>{"checking"});

    fetch.answer(FetchResult::ok(release("1.2.10")));
    EXPECT_EQ(events, (std::vector<std::string>{"checking", "available", "status", "done"}));
    EXPECT_EQ(service.status(), (UpdateStatus{Kind::available, "1.2.10"}));
    ASSERT_TRUE(service.available().has_value());
    EXPECT_EQ(service.available()->version, "1.2.10");
    EXPECT_FALSE(service.isChecking());

    // A failure keeps the release found earlier while the status shows the failure.
    service.check();
    fetch.answer(FetchResult::failure());
    EXPECT_EQ(service.status().kind, Kind::failed);
    EXPECT_TRUE(service.available().has_value());

    // So does a release that fails validation.
    service.check();
    fetch.answer(FetchResult::ok(release("9.9.9", "https://evil.example/p.deb")));
    EXPECT_EQ(service.status().kind, Kind::failed);
    EXPECT_TRUE(service.available().has_value());

    // A cancelled check leaves status and release as they were.
    service.check();
    events.clear();
    fetch.answer(FetchResult::cancellation());
    EXPECT_EQ(service.status().kind, Kind::failed);
    EXPECT_TRUE(service.available().has_value());
    EXPECT_FALSE(service.isChecking());
    EXPECT_EQ(events, std::vector<std::string>{"done"});

    // Only a successful check replaces the release: up to date clears it.
    service.check();
    fetch.answer(FetchResult::ok(release("1.2.3")));
    EXPECT_EQ(service.status().kind, Kind::current);
    EXPECT_FALSE(service.available().has_value());
    EXPECT_EQ(fetch.requests.size(), 5u);
}

TEST(UpdateService, LateOrRepeatedAnswersAreIgnored)
{
    UpdateService::FetchDone kept;
    auto service = std::make_unique<UpdateService>(config(), [&](const QUrl&, UpdateService::FetchDone done) {
        done(FetchResult::ok(release("1.2.4")));
        kept = done;
    });
    service->check();
    EXPECT_EQ(service->status().kind, Kind::available);
    kept(FetchResult::failure());  // answering again changes nothing
    EXPECT_EQ(service->status().kind, Kind::available);
    service.reset();
    kept(FetchResult::failure());  // nor after the service is gone
}

TEST(UpdateService, UnusableConfigurationIsUnconfiguredOnEveryCheck)
{
    const struct {
        const char* endpoint;
        const char* version;
    } cases[] = {
        {"", "1.2.3"},
        {"http://pellwick.example/update.json", "1.2.3"},
        {"https://user@pellwick.example/update.json", "1.2.3"},
        {"https:///update.json", "1.2.3"},
        {"https://pellwick.example/update.json", "1.0"},
        {"https://pellwick.example/update.json", ""},
    };
    for (const auto& c : cases) {
        ManualFetch fetch;
        UpdateService service(config(QString::fromUtf8(c.endpoint), QString::fromUtf8(c.version)), fetch.fetch());
        bool checkingSeen = false;
        QObject::connect(&service, &UpdateService::isCheckingChanged, [&] { checkingSeen = true; });
        for (int i = 0; i < 2; ++i) {
            service.check();
            EXPECT_EQ(service.status().kind, Kind::unconfigured) << c.endpoint << " " << c.version;
        }
        EXPECT_TRUE(fetch.requests.empty()) << c.endpoint;
        EXPECT_FALSE(checkingSeen) << c.endpoint;
    }

    // A running version of 0.0.0 finds any valid remote version newer.
    ManualFetch fetch;
    UpdateService fresh(config(QStringLiteral("https://pellwick.example/update.json"), QStringLiteral("0.0.0")),
                        fetch.fetch());
    fresh.check();
    fetch.answer(FetchResult::ok(release("0.0.1")));
    EXPECT_EQ(fresh.status().kind, Kind::available);
}

TEST(UpdateService, OrdinaryBuildIsUnconfigured)
{
    const UpdateService::Configuration built = UpdateService::buildConfiguration();
    EXPECT_TRUE(AppVersion::parse(built.currentVersion).has_value());
    EXPECT_EQ(built.packageSuffix, ".deb");
    if (built.endpoint)
        GTEST_SKIP() << "this build carries a manifest address";
    ManualFetch fetch;
    UpdateService service(built, fetch.fetch());
    service.check();
    EXPECT_EQ(service.status().kind, Kind::unconfigured);
    EXPECT_TRUE(fetch.requests.empty());
}

TEST(UpdateService, StatusTexts)
{
    const struct {
        UpdateStatus status;
        const char* korean;
    } cases[] = {
        {{Kind::idle, {}}, "업데이트 확인은 버튼을 누를 때만 진행됩니다."},
        {{Kind::unconfigured, {}}, "공식 업데이트 배포를 준비 중입니다."},
        {{Kind::current, {}}, "최신 버전을 사용하고 있습니다."},
        {{Kind::failed, {}}, "업데이트를 확인하지 못했습니다. 현재 앱과 설정은 그대로 유지됩니다."},
        {{Kind::available, "1.2.10"}, "1.2.10 업데이트가 있습니다. 설치 전 진행 중인 작업을 저장해 주세요."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L10n::render(UpdateService::messageCopy(c.status), AppLanguage::korean), QString::fromUtf8(c.korean));

    // The version is a value of the template, not part of it.
    EXPECT_EQ(UpdateService::messageCopy({Kind::available, "{0}"}).templateText,
              "{0} 업데이트가 있습니다. 설치 전 진행 중인 작업을 저장해 주세요.");
    EXPECT_EQ(L10n::render(UpdateService::messageCopy({Kind::available, "{0}"}), AppLanguage::korean),
              "{0} 업데이트가 있습니다. 설치 전 진행 중인 작업을 저장해 주세요.");

    const struct {
        UpdateStatus status;
        const char* english;
    } english[] = {
        {{Kind::idle, {}}, "Updates are checked only when you ask."},
        {{Kind::unconfigured, {}}, "Official updates are coming soon"},
        {{Kind::current, {}}, "You're up to date"},
        {{Kind::failed, {}}, "Could not check for updates. Your app and settings are unchanged."},
        {{Kind::available, "1.2.10"}, "Version 1.2.10 is available. Save your work before installing."},
    };
    for (const auto& c : english)
        EXPECT_EQ(L10n::render(UpdateService::messageCopy(c.status), AppLanguage::english), QString::fromUtf8(c.english));

    ManualFetch fetch;
    UpdateService service(config(), fetch.fetch());
    EXPECT_EQ(service.message(AppLanguage::korean), "업데이트 확인은 버튼을 누를 때만 진행됩니다.");
    EXPECT_EQ(service.message(AppLanguage::english), "Updates are checked only when you ask.");
}

TEST(UpdateService, NetworkFetchRefusesAnAddressThatFailsTheRules)
{
    pellwick::testing::ensureApplication(pellwick::testing::ApplicationKind::gui);
    for (const char* address : {"http://127.0.0.1:9/update.json", "https://user@127.0.0.1:9/update.json"}) {
        std::optional<FetchResult> result;
        QEventLoop loop;
        UpdateService::networkFetch(makerHosts)(QUrl(address), [&](FetchResult r) {
            result = r;
            loop.quit();
        });
        EXPECT_FALSE(result.has_value()) << "answers later, on the event loop";
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_TRUE(result.has_value()) << address;
        EXPECT_EQ(result->kind, FetchResult::Kind::failed) << address;
    }
}
