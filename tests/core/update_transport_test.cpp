// The update check's real network transport against servers on 127.0.0.1: an https server
// with a test certificate the test trusts, and a plain http server. The servers record every
// request, so a transport that follows a redirect it should refuse is caught by the request
// it sends, not only by the answer it gives.
#include "core/update_service.h"

#include "support/test_application.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

using namespace pellwick;
using pellwick::testing::ensureApplication;
using pellwick::testing::waitFor;

namespace {

QByteArray fixture(const char* name)
{
    QFile file(QString::fromLocal8Bit(qgetenv("PELLWICK_SOURCE_DIR")) + QStringLiteral("/tests/core/data/") +
               QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray response(int status, const QByteArray& body, const QByteArray& extraHeaders = {})
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Found") + "\r\n";
    out += "Content-Type: application/json\r\nConnection: close\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += extraHeaders;
    out += "\r\n" + body;
    return out;
}

QByteArray redirectTo(const QString& target)
{
    return response(302, {}, "Location: " + target.toUtf8() + "\r\n");
}

// Answers each request from a table of paths and remembers the paths asked for.
class LocalServer {
public:
    explicit LocalServer(bool tls)
    {
        if (tls) {
            auto* server = new QSslServer;
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(QSslCertificate(fixture("test-server.crt")));
            conf.setPrivateKey(QSslKey(fixture("test-server.key"), QSsl::Rsa));
            conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            // The server speaks HTTP/1.1 only; the client must not be offered HTTP/2.
            conf.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
            server->setSslConfiguration(conf);
            server_.reset(server);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
        EXPECT_TRUE(server_->listen(QHostAddress::LocalHost));
    }
    quint16 port() const { return server_->serverPort(); }
    void route(const QByteArray& path, QByteArray answer) { routes_[path] = std::move(answer); }
    QList<QByteArray> requested;

private:
    void accept()
    {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n"))
                    return;
                const QByteArray path = buffer->split(' ').value(1);
                requested.append(path);
                const auto it = routes_.find(path);
                socket->write(it != routes_.end() ? it->second : response(404, "{}"));
                socket->flush();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    std::unique_ptr<QTcpServer> server_;
    std::map<QByteArray, QByteArray> routes_;
};

class UpdateTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QSslSocket::supportsSsl()) << "no TLS backend";
        const QSslCertificate certificate(fixture("test-server.crt"));
        ASSERT_FALSE(certificate.isNull()) << "the test certificate is missing";
        saved_ = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved_;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(saved_); }

    QString https(const char* path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(secure.port()).arg(QLatin1String(path));
    }
    QString http(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(plain.port()).arg(QLatin1String(path));
    }

    // One fetch through the real transport, waited for on the event loop.
    std::optional<FetchResult> fetch(const QString& address)
    {
        std::optional<FetchResult> result;
        UpdateService::networkFetch({})(QUrl(address), [&](FetchResult r) { result = r; });
        waitFor([&] { return result.has_value(); }, 20000);
        return result;
    }

    // The servers' sockets need the application's event loop: it exists before they do. The
    // suite's theme tests need a GUI application, whichever test runs first.
    QCoreApplication& application = ensureApplication(pellwick::testing::ApplicationKind::gui);
    LocalServer secure{true};
    LocalServer plain{false};
    const QByteArray manifest =
        R"({"version":"1.2.4","downloadURL":"https://127.0.0.1/pellwick.deb","notes":"Fixes"})";

private:
    QSslConfiguration saved_;
};

}  // namespace

TEST_F(UpdateTransport, FetchesAManifestAndFollowsRedirectsOnTheSameHost)
{
    secure.route("/update.json", response(200, manifest));
    secure.route("/moved.json", redirectTo(https("/update.json")));
    secure.route("/relative.json", redirectTo(QStringLiteral("/update.json")));
    for (const char* path : {"/update.json", "/moved.json", "/relative.json"}) {
        SCOPED_TRACE(path);
        const auto result = fetch(https(path));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->kind, FetchResult::Kind::release) << secure.requested.join(' ').toStdString();
        EXPECT_EQ(result->release, (ReleaseInfo{"1.2.4", "https://127.0.0.1/pellwick.deb", "Fixes"}));
    }
    EXPECT_EQ(secure.requested,
              (QList<QByteArray>{"/update.json", "/moved.json", "/update.json", "/relative.json", "/update.json"}));
}

TEST_F(UpdateTransport, RefusedRedirectsAreNeverRequested)
{
    plain.route("/update.json", response(200, manifest));
    secure.route("/update.json", response(200, manifest));
    secure.route("/to-http.json", redirectTo(http("/update.json")));
    secure.route("/to-user.json",
                 redirectTo(QStringLiteral("https://someone@127.0.0.1:%1/with-user.json").arg(secure.port())));
    secure.route("/with-user.json", response(200, manifest));
    secure.route("/to-other-host.json",
                 redirectTo(QStringLiteral("https://localhost:%1/other-host.json").arg(secure.port())));
    secure.route("/other-host.json", response(200, manifest));
    for (const char* path : {"/to-http.json", "/to-user.json", "/to-other-host.json"}) {
        SCOPED_TRACE(path);
        const auto result = fetch(https(path));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->kind, FetchResult::Kind::failed);
    }
    EXPECT_TRUE(plain.requested.isEmpty()) << "a redirect to plain http was followed";
    EXPECT_EQ(secure.requested, (QList<QByteArray>{"/to-http.json", "/to-user.json", "/to-other-host.json"}))
        << "a refused redirect was followed";
}

TEST_F(UpdateTransport, RefusesPlainHttpUntrustedAndOversizedAnswers)
{
    plain.route("/update.json", response(200, manifest));
    EXPECT_EQ(fetch(http("/update.json"))->kind, FetchResult::Kind::failed);
    EXPECT_TRUE(plain.requested.isEmpty()) << "an http address was fetched";

    QByteArray big = manifest;
    big.chop(1);
    big += QByteArray(ManifestReceiver::maximumBodyBytes, ' ') + '}';
    secure.route("/big.json", response(200, big));
    EXPECT_EQ(fetch(https("/big.json"))->kind, FetchResult::Kind::failed);
    secure.route("/missing.json", response(404, manifest));
    EXPECT_EQ(fetch(https("/missing.json"))->kind, FetchResult::Kind::failed);

    // Without the test certificate among the trusted ones the same server is refused.
    QSslConfiguration::setDefaultConfiguration(QSslConfiguration());
    secure.route("/update.json", response(200, manifest));
    EXPECT_EQ(fetch(https("/update.json"))->kind, FetchResult::Kind::failed);
}
