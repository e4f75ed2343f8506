// The autostart entry reader, over whatever sits at our entry's place. An entry that is not
// ours is never changed or removed; the entry we write for any program path reads back as
// that path, so the registration shows as on.
#include "core/xdg_autostart_entry.h"

#include "fuzz_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

using namespace pellwick;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch file opens");
    file.write(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_autostart_entry";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;

    FuzzedDataProvider input(data, size);
    // A program file name of any characters but the folder separator and NUL.
    QString programName = QString::fromUtf8(input.ConsumeRandomLengthString(48).c_str());
    programName.remove(QLatin1Char('/'));
    if (programName.isEmpty() || programName == QLatin1String(".") || programName == QLatin1String(".."))
        programName = QStringLiteral("pellwick");
    const QByteArray existing = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    const QString base = pellwick::fuzz::scratchFolder();
    const QString config = base + QStringLiteral("/config");
    const QString bin = base + QStringLiteral("/bin");
    QDir(config).removeRecursively();
    QDir(bin).removeRecursively();
    QDir().mkpath(config + QStringLiteral("/autostart"));
    QDir().mkpath(bin);
    const QString program = bin + QLatin1Char('/') + programName;
    {
        QFile file(program);
        if (!file.open(QIODevice::WriteOnly))
            return 0;  // a name the file system refuses (too long, not valid for it)
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    XdgAutostartEntry entry([config] { return config; }, [program] { return std::optional<QString>(program); });
    const QString path = entry.entryPath();

    // Someone else's (or a damaged) entry.
    writeFile(path, existing);
    (void)entry.status();
    const auto removed = entry.remove();
    const bool gone = !QFile::exists(path);
    FUZZ_CHECK(gone || fileBytes(path) == existing, "removing changes no entry, it removes ours whole");
    if (gone)
        FUZZ_CHECK(!removed.has_value(), "a removed entry is no failure");

    writeFile(path, existing);
    const auto installed = entry.install();
    const auto expected = XdgAutostartEntry::contents(program);
    if (installed) {
        FUZZ_CHECK(fileBytes(path) == existing, "a refused registration leaves the entry as it was");
    } else {
        FUZZ_CHECK(expected && fileBytes(path) == *expected, "a registration writes our entry");
        FUZZ_CHECK(entry.status() == LoginItemStatus::enabled, "our entry reads back as our program");
        FUZZ_CHECK(!entry.remove() && !QFile::exists(path), "our entry is removed");
    }
    return 0;
}
