// The manual update check: fetching and strictly validating the manifest, for the General
// page's update section.
#include "core/update_service.h"

#include "core/json_object.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <utility>

namespace pellwick {

namespace {

// Longest a check may take in all, even when the server keeps sending a byte now and then.
constexpr int overallDeadlineMs = 60'000;
constexpr int maximumRedirects = 5;

const QString& httpsScheme()
{
    static const QString scheme = QStringLiteral("https");
    return scheme;
}

// Characters as a reader counts them (grapheme clusters), not UTF-16 units.
qsizetype characterCount(const QString& text, qsizetype stopAfter)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++count > stopAfter)
            break;
    }
    return count;
}

std::optional<QString> hostOf(const QUrl& url)
{
    if (!url.isValid())
        return std::nullopt;
    return url.host();
}

QStringList splitHosts(const QString& list)
{
    QStringList hosts;
    for (const QString& piece : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString host = piece.trimmed().toLower();
        if (!host.isEmpty())
            hosts.append(host);
    }
    return hosts;
}

}  // namespace

// ReleaseInfo

std::optional<ReleaseInfo> ReleaseInfo::fromJson(const QByteArray& json)
{
    const std::optional<QJsonObject> parsed = jsonObject(json);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& object = *parsed;
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue download = object.value(QLatin1String("downloadURL"));
    const QJsonValue notes = object.value(QLatin1String("notes"));
    if (!version.isString() || !download.isString() || !notes.isString())
        return std::nullopt;
    return ReleaseInfo{version.toString(), download.toString(), notes.toString()};
}

QByteArray ReleaseInfo::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("version"), version);
    object.insert(QLatin1String("downloadURL"), downloadURL);
    object.insert(QLatin1String("notes"), notes);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// AppVersion

std::optional<AppVersion> AppVersion::parse(const QString& text)
{
    // Split keeping empty pieces: "1..3" has an empty middle piece and fails below.
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    AppVersion v;
    for (qsizetype i = 0; i < 3; ++i) {
        const QString& piece = pieces[i];
        if (piece.isEmpty() || piece.size() > 5)
            return std::nullopt;
        int value = 0;
        for (const QChar c : piece) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');  // at most 99999: no overflow
        }
        v.parts[static_cast<std::size_t>(i)] = value;
    }
    return v;
}

// ManifestReceiver

ManifestReceiver::ManifestReceiver(QUrl requested, QStringList allowedHosts)
    : requested_(std::move(requested)), allowedHosts_(std::move(allowedHosts))
{
}

bool ManifestReceiver::allowRedirect(const QUrl& target) const
{
    const QUrl resolved = requested_.resolved(target);
    if (!resolved.isValid() || resolved.scheme() != httpsScheme() || resolved.host().isEmpty())
        return false;
    if (!resolved.userInfo().isEmpty() || resolved.authority().contains(QLatin1Char('@')))
        return false;
    return UpdateService::hasAllowedUpdateHost(hostOf(resolved), hostOf(requested_), allowedHosts_);
}

bool ManifestReceiver::acceptDeclaredLength(qint64 contentLength) const
{
    return contentLength <= maximumBodyBytes;
}

bool ManifestReceiver::append(QByteArrayView chunk)
{
    if (overLimit_)
        return false;
    if (chunk.size() > maximumBodyBytes - body_.size()) {
        overLimit_ = true;
        return false;
    }
    body_.append(chunk);
    return true;
}

std::optional<ReleaseInfo> ManifestReceiver::finish(int httpStatus, const QUrl& finalUrl) const
{
    if (httpStatus != 200)
        return std::nullopt;
    if (!finalUrl.isValid() || finalUrl.scheme() != httpsScheme())
        return std::nullopt;
    if (!UpdateService::hasAllowedUpdateHost(hostOf(finalUrl), hostOf(requested_), allowedHosts_))
        return std::nullopt;
    if (requested_.scheme() != httpsScheme())
        return std::nullopt;
    if (overLimit_ || body_.size() > maximumBodyBytes)
        return std::nullopt;
    return ReleaseInfo::fromJson(body_);
}

// UpdateService

UpdateService::UpdateService(Configuration configuration, Fetch fetch, QObject* parent)
    : QObject(parent), config_(std::move(configuration)), fetch_(std::move(fetch))
{
    for (QString& host : config_.allowedHosts)
        host = host.trimmed().toLower();
    if (!fetch_)
        fetch_ = networkFetch(config_.allowedHosts);
}

UpdateService::~UpdateService() = default;

UpdateService::Configuration UpdateService::buildConfiguration()
{
    Configuration c;
    const QString manifest = QStringLiteral(PELLWICK_UPDATE_MANIFEST_URL);
    c.endpoint = manifest.isEmpty() ? std::nullopt : httpsURL(manifest);
    const QString version = QStringLiteral(PELLWICK_VERSION);
    c.currentVersion = version.isEmpty() ? QStringLiteral("0.0.0") : version;
    c.allowedHosts = splitHosts(QStringLiteral(PELLWICK_UPDATE_ALLOWED_HOSTS));
    c.packageSuffix = QStringLiteral(PELLWICK_UPDATE_PACKAGE_SUFFIX);
    return c;
}

UpdateService& UpdateService::shared()
{
    static UpdateService* instance = new UpdateService(buildConfiguration());  // lives as long as the program
    return *instance;
}

std::optional<QUrl> UpdateService::httpsURL(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // QUrl lowercases the scheme and repairs sloppy input, so look at the raw text first and
    // parse strictly.
    if (!text->startsWith(QLatin1String("https:")))
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != httpsScheme() || url.host().isEmpty())
        return std::nullopt;
    // Any user information, even an empty one ("https://@host"), is refused.
    if (!url.userName().isEmpty() || !url.password().isEmpty() || !url.userInfo().isEmpty() ||
        url.authority().contains(QLatin1Char('@')))
        return std::nullopt;
    return url;
}

bool UpdateService::hasAllowedUpdateHost(const std::optional<QString>& host, const std::optional<QString>& matching,
                                         const QStringList& allowedHosts)
{
    if (!host || !matching)
        return false;
    const QString a = host->toLower();
    const QString b = matching->toLower();
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    return allowedHosts.contains(a) && allowedHosts.contains(b);
}

bool UpdateService::isAcceptable(const ReleaseInfo& release) const
{
    if (!AppVersion::parse(release.version))
        return false;
    const std::optional<QUrl> download = httpsURL(release.downloadURL);
    if (!download || !config_.endpoint)
        return false;
    if (!hasAllowedUpdateHost(download->host(), config_.endpoint->host(), config_.allowedHosts))
        return false;
    if (config_.packageSuffix.isEmpty() || !download->path(QUrl::FullyDecoded).endsWith(config_.packageSuffix))
        return false;
    return characterCount(release.notes, maximumNotesCharacters) <= maximumNotesCharacters;
}

void UpdateService::check()
{
    if (checking_)
        return;
    const std::optional<AppVersion> current = AppVersion::parse(config_.currentVersion);
    const bool usableEndpoint =
        config_.endpoint && httpsURL(config_.endpoint->toString(QUrl::FullyEncoded)).has_value();
    if (!usableEndpoint || !current) {
        setStatus({UpdateStatus::Kind::unconfigured, {}});
        return;
    }
    setChecking(true);
    const quint64 generation = ++generation_;
    QPointer<UpdateService> self(this);
    fetch_(*config_.endpoint, [self, generation](FetchResult result) {
        if (self)
            self->finishCheck(generation, result);
    });
}

void UpdateService::finishCheck(quint64 generation, const FetchResult& result)
{
    // A transport that answers twice, or late, is ignored.
    if (!checking_ || generation != generation_)
        return;
    switch (result.kind) {
    case FetchResult::Kind::cancelled:
        break;
    case FetchResult::Kind::failed:
        setStatus({UpdateStatus::Kind::failed, {}});
        break;
    case FetchResult::Kind::release: {
        const ReleaseInfo& release = result.release;
        if (!isAcceptable(release)) {
            setStatus({UpdateStatus::Kind::failed, {}});
            break;
        }
        const std::optional<AppVersion> current = AppVersion::parse(config_.currentVersion);
        const std::optional<AppVersion> remote = AppVersion::parse(release.version);
        if (current && remote && *current < *remote) {
            setAvailable(release);
            setStatus({UpdateStatus::Kind::available, release.version});
        } else {
            setAvailable(std::nullopt);
            setStatus({UpdateStatus::Kind::current, {}});
        }
        break;
    }
    }
    setChecking(false);
}

void UpdateService::setStatus(UpdateStatus status)
{
    status_ = std::move(status);
    emit statusChanged();
}

void UpdateService::setAvailable(std::optional<ReleaseInfo> release)
{
    available_ = std::move(release);
    emit availableChanged();
}

void UpdateService::setChecking(bool checking)
{
    checking_ = checking;
    emit isCheckingChanged(checking);
}

LocalizedCopy UpdateService::messageCopy(const UpdateStatus& status)
{
    switch (status.kind) {
    case UpdateStatus::Kind::available:
        return Lc(status.version, " 업데이트가 있습니다. 설치 전 진행 중인 작업을 저장해 주세요.");
    case UpdateStatus::Kind::idle:
        return Lc("업데이트 확인은 버튼을 누를 때만 진행됩니다.");
    case UpdateStatus::Kind::unconfigured:
        return Lc("공식 업데이트 배포를 준비 중입니다.");
    case UpdateStatus::Kind::current:
        return Lc("최신 버전을 사용하고 있습니다.");
    case UpdateStatus::Kind::failed:
        break;
    }
    return Lc("업데이트를 확인하지 못했습니다. 현재 앱과 설정은 그대로 유지됩니다.");
}

QString UpdateService::message(AppLanguage language) const
{
    return L10n::render(messageCopy(status_), language);
}

QString UpdateService::message() const
{
    return L10n::render(messageCopy(status_));
}

// The network request

namespace {

class ManifestRequest : public QObject {
public:
    ManifestRequest(const QUrl& url, const QStringList& allowedHosts, UpdateService::FetchDone done)
        : receiver_(url, allowedHosts), url_(url), done_(std::move(done))
    {
    }

    void start()
    {
        // A manager of its own per check: no cookies, cache or credentials outlive it.
        manager_ = new QNetworkAccessManager(this);
        manager_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        manager_->setStrictTransportSecurityEnabled(false);

        QNetworkRequest request(url_);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(maximumRedirects);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        request.setRawHeader("Accept", "application/json");
        // The size limit counts the bytes as they arrive; ask for them uncompressed.
        request.setRawHeader("Accept-Encoding", "identity");

        reply_ = manager_->get(request);
        connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& target) {
            if (receiver_.allowRedirect(target))
                emit reply_->redirectAllowed();
            else
                abortOurs();
        });
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
            bool ok = false;
            const qint64 declared = length.toLongLong(&ok);
            if (ok && !receiver_.acceptDeclaredLength(declared))
                abortOurs();
        });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { readBody(); });
        connect(reply_, &QNetworkReply::downloadProgress, this, [this] { idle_.start(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { complete(); });

        idle_.setSingleShot(true);
        idle_.setInterval(UpdateService::transferTimeoutMs);
        connect(&idle_, &QTimer::timeout, this, [this] { abortOurs(); });
        idle_.start();
        deadline_.setSingleShot(true);
        deadline_.setInterval(overallDeadlineMs);
        connect(&deadline_, &QTimer::timeout, this, [this] { abortOurs(); });
        deadline_.start();
    }

private:
    void readBody()
    {
        if (aborted_ || !reply_)
            return;
        idle_.start();
        if (!receiver_.append(reply_->readAll()))
            abortOurs();
    }

    void abortOurs()
    {
        if (aborted_ || finished_)
            return;
        aborted_ = true;
        if (reply_)
            reply_->abort();  // emits finished, which reports the failure
    }

    void complete()
    {
        if (finished_)
            return;
        finished_ = true;
        idle_.stop();
        deadline_.stop();
        if (!aborted_)
            readBody();

        FetchResult result = FetchResult::failure();
        const QNetworkReply::NetworkError error = reply_->error();
        if (aborted_) {
            result = FetchResult::failure();  // our own abort (limit, redirect, timeout) is a failure
        } else if (error == QNetworkReply::OperationCanceledError) {
            result = FetchResult::cancellation();  // someone else ended the transfer
        } else if (error == QNetworkReply::NoError) {
            const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (std::optional<ReleaseInfo> release = receiver_.finish(status, reply_->url()))
                result = FetchResult::ok(std::move(*release));
        }
        reply_->deleteLater();
        reply_ = nullptr;
        auto done = std::move(done_);
        deleteLater();  // also ends the manager and its connections
        if (done)
            done(std::move(result));
    }

    ManifestReceiver receiver_;
    QUrl url_;
    UpdateService::FetchDone done_;
    QNetworkAccessManager* manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QTimer idle_;
    QTimer deadline_;
    bool aborted_ = false;
    bool finished_ = false;
};

}  // namespace

UpdateService::Fetch UpdateService::networkFetch(QStringList allowedHosts)
{
    return [hosts = std::move(allowedHosts)](const QUrl& url, FetchDone done) {
        // Never send anything to an address that fails the rules, whatever the caller passed.
        if (!httpsURL(url.toString(QUrl::FullyEncoded))) {
            QTimer::singleShot(0, [done = std::move(done)] { done(FetchResult::failure()); });
            return;
        }
        auto* request = new ManifestRequest(url, hosts, std::move(done));
        request->start();
    };
}

}  // namespace pellwick
