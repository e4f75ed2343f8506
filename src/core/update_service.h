// The manual check for a newer version: fetches a small JSON manifest when the user asks,
// validates it strictly and publishes the outcome. Nothing is downloaded or installed here,
// and nothing runs on a timer.
//
// The manifest address, the hosts downloads may come from and the accepted package suffix
// are fixed when the program is built; nothing the user or another program does at run time
// can change them.
#pragma once

#include "core/localization.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <compare>
#include <functional>
#include <optional>

namespace pellwick {

// The manifest: {"version": ..., "downloadURL": ..., "notes": ...}; all three keys are
// required strings, other keys are ignored.
struct ReleaseInfo {
    QString version;
    QString downloadURL;
    QString notes;

    static std::optional<ReleaseInfo> fromJson(const QByteArray& json);
    QByteArray toJson() const;

    bool operator==(const ReleaseInfo&) const = default;
};

// A version "a.b.c": exactly three pieces of 1 to 5 ASCII digits each.
struct AppVersion {
    std::array<int, 3> parts{};

    static std::optional<AppVersion> parse(const QString& text);

    auto operator<=>(const AppVersion&) const = default;
};

// The outcome of one fetch as the transport reports it.
struct FetchResult {
    enum class Kind { release, failed, cancelled };
    Kind kind = Kind::failed;
    ReleaseInfo release;  // meaningful for `release` only

    static FetchResult ok(ReleaseInfo r) { return {Kind::release, std::move(r)}; }
    static FetchResult failure() { return {Kind::failed, {}}; }
    static FetchResult cancellation() { return {Kind::cancelled, {}}; }
};

// The rules of one manifest download, fed by the transport as the exchange goes on. The
// transport must abort when a call returns false.
class ManifestReceiver {
public:
    static constexpr qsizetype maximumBodyBytes = 32'768;

    ManifestReceiver(QUrl requested, QStringList allowedHosts);

    // A redirect may only go to an https address without user information on an allowed host.
    bool allowRedirect(const QUrl& target) const;
    // False as soon as the body declared by the server is too long.
    bool acceptDeclaredLength(qint64 contentLength) const;
    // Appends the next piece of the body; false once the body passes the limit.
    bool append(QByteArrayView chunk);
    // The release once the exchange has ended with `httpStatus` at `finalUrl`.
    std::optional<ReleaseInfo> finish(int httpStatus, const QUrl& finalUrl) const;

    const QByteArray& body() const { return body_; }
    bool overLimit() const { return overLimit_; }

private:
    QUrl requested_;
    QStringList allowedHosts_;
    QByteArray body_;
    bool overLimit_ = false;
};

// The update check's state. `available` carries the newer release's version as the manifest gives it.
struct UpdateStatus {
    enum class Kind { available, idle, unconfigured, current, failed };
    Kind kind = Kind::idle;
    QString version;

    bool operator==(const UpdateStatus&) const = default;
};

class UpdateService : public QObject {
    Q_OBJECT
public:
    using FetchDone = std::function<void(FetchResult)>;
    // Starts fetching the manifest at a URL and calls `done` once, on the main thread.
    using Fetch = std::function<void(const QUrl&, FetchDone done)>;

    struct Configuration {
        std::optional<QUrl> endpoint;
        QString currentVersion;
        QStringList allowedHosts;  // lowercased; downloads on the manifest's own host are always allowed
        QString packageSuffix;     // the download address's path must end with it (case-sensitive)
    };

    static constexpr int transferTimeoutMs = 15'000;
    static constexpr qsizetype maximumNotesCharacters = 4'000;

    // Tests build their own instance; `fetch` defaults to the network request.
    explicit UpdateService(Configuration configuration, Fetch fetch = {}, QObject* parent = nullptr);
    ~UpdateService() override;

    // The program's instance, configured from the build.
    static UpdateService& shared();
    static Configuration buildConfiguration();

    // Starts a check when none is running; the outcome arrives through the signals.
    void check();

    bool isChecking() const { return checking_; }
    const UpdateStatus& status() const { return status_; }
    const std::optional<ReleaseInfo>& available() const { return available_; }
    const std::optional<QUrl>& endpoint() const { return config_.endpoint; }
    const QString& currentVersion() const { return config_.currentVersion; }

    QString message(AppLanguage language) const;
    QString message() const;
    static LocalizedCopy messageCopy(const UpdateStatus& status);

    // A URL only for text that begins with "https:", parses strictly, has a host and no user information.
    static std::optional<QUrl> httpsURL(const std::optional<QString>& text);
    // Equal hosts (ignoring case) match; otherwise both must be on the allowed list.
    static bool hasAllowedUpdateHost(const std::optional<QString>& host, const std::optional<QString>& matching,
                                     const QStringList& allowedHosts);
    // The checks a release must pass before it is offered, in order.
    bool isAcceptable(const ReleaseInfo& release) const;

    // The real fetch: a GET over the network with no cache, TLS errors never ignored, each
    // redirect checked and the body limited while it arrives.
    static Fetch networkFetch(QStringList allowedHosts);

signals:
    void isCheckingChanged(bool checking);
    void statusChanged();
    void availableChanged();

private:
    void finishCheck(quint64 generation, const FetchResult& result);
    void setStatus(UpdateStatus status);
    void setAvailable(std::optional<ReleaseInfo> release);
    void setChecking(bool checking);

    Configuration config_;
    Fetch fetch_;
    bool checking_ = false;
    quint64 generation_ = 0;
    UpdateStatus status_;
    std::optional<ReleaseInfo> available_;
};

}  // namespace pellwick
