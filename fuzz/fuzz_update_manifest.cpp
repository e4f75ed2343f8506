// The update manifest as it arrives, in pieces, from the network, and the redirects a server
// asks for. A release is only ever offered when it passes every rule: a newer three-part
// version, an https download on an allowed host ending in the package suffix, short notes.
#include "core/update_service.h"

#include "fuzz_check.h"

#include <QCoreApplication>
#include <QUrl>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

using namespace pellwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_update_manifest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;

    FuzzedDataProvider input(data, size);
    const QString redirect = QString::fromStdString(input.ConsumeRandomLengthString(200));
    const std::vector<uint8_t> pieceSizes = input.ConsumeBytes<uint8_t>(8);
    const std::string body = input.ConsumeRemainingBytesAsString();

    const QUrl endpoint(QStringLiteral("https://updates.example/pellwick/manifest.json"));
    const QStringList allowed{QStringLiteral("downloads.example")};

    // A redirect is followed only to https on an allowed host, without user information.
    {
        ManifestReceiver receiver(endpoint, allowed);
        // A relative target (an empty one included) is taken against the address asked for.
        const QUrl target = endpoint.resolved(QUrl(redirect, QUrl::StrictMode));
        if (receiver.allowRedirect(QUrl(redirect, QUrl::StrictMode))) {
            FUZZ_CHECK(target.scheme() == QLatin1String("https"), "redirects stay on https");
            FUZZ_CHECK(target.userInfo().isEmpty(), "redirects carry no user information");
            const QString host = target.host().toLower();
            FUZZ_CHECK(host == QLatin1String("updates.example") || host == QLatin1String("downloads.example"),
                       "redirects stay on allowed hosts");
        }
    }

    UpdateService::Configuration configuration{endpoint, QStringLiteral("1.2.3"), allowed, QStringLiteral(".deb")};
    const auto fetch = [&](const QUrl& url, UpdateService::FetchDone done) {
        ManifestReceiver receiver(url, allowed);
        size_t at = 0;
        size_t next = 0;
        bool accepted = true;
        while (at < body.size() && accepted) {
            const size_t piece = pieceSizes.empty() ? body.size() : 1 + pieceSizes[next++ % pieceSizes.size()] * 64u;
            const size_t n = std::min(piece, body.size() - at);
            accepted = receiver.append(QByteArrayView(body.data() + at, static_cast<qsizetype>(n)));
            at += n;
        }
        FUZZ_CHECK(receiver.body().size() <= ManifestReceiver::maximumBodyBytes, "the body stays within its limit");
        FUZZ_CHECK(accepted == (body.size() <= size_t(ManifestReceiver::maximumBodyBytes)),
                   "only a body over the limit is refused");
        const auto release = receiver.finish(200, url);
        done(release ? FetchResult::ok(*release) : FetchResult::failure());
    };
    UpdateService service(configuration, fetch);
    service.check();
    FUZZ_CHECK(!service.isChecking(), "the check has ended");
    FUZZ_CHECK(!service.message().isEmpty(), "the outcome reads as a message");

    if (const auto& offered = service.available()) {
        FUZZ_CHECK(service.status().kind == UpdateStatus::Kind::available, "an offered release is announced");
        FUZZ_CHECK(service.isAcceptable(*offered), "an offered release passes every rule");
        const auto version = AppVersion::parse(offered->version);
        FUZZ_CHECK(version && *version > *AppVersion::parse(QStringLiteral("1.2.3")), "only a newer version");
        const QUrl download(offered->downloadURL);
        FUZZ_CHECK(download.scheme() == QLatin1String("https"), "downloads are https");
        FUZZ_CHECK(download.path(QUrl::FullyDecoded).endsWith(QLatin1String(".deb")), "downloads are packages");
        const QString host = download.host().toLower();
        FUZZ_CHECK(host == QLatin1String("updates.example") || host == QLatin1String("downloads.example"),
                   "downloads come from allowed hosts");
    }

    if (const auto release = ReleaseInfo::fromJson(QByteArray::fromStdString(body))) {
        const auto again = ReleaseInfo::fromJson(release->toJson());
        FUZZ_CHECK(again && *again == *release, "decode, encode, decode gives the same manifest");
    }
    return 0;
}
