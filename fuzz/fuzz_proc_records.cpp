// The /proc readers: the stat, status and boot-time parsers on raw bytes, and the kernel
// port reading a fixture tree written from the same bytes. A record that is read belongs to
// the pid asked for, starts no earlier than boot and adds its CPU times without wrapping.
#include "platform/proc_process_kernel.h"

#include "fuzz_check.h"

#include <QDir>
#include <QFile>

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <limits>

using namespace pellwick;

namespace {

void write(const QString& path, const std::string& bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the fixture file opens");
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string stat = input.ConsumeRandomLengthString(512);
    const std::string status = input.ConsumeRandomLengthString(1024);
    const std::string procStat = input.ConsumeRemainingBytesAsString();

    const auto statFields = ProcProcessKernel::parseStat(QByteArray::fromStdString(stat));
    const auto statusFields = ProcProcessKernel::parseStatus(QByteArray::fromStdString(status));
    const auto boot = ProcProcessKernel::parseBootTime(QByteArray::fromStdString(procStat));

    // The same bytes as a /proc tree of one process, read through the port.
    static int round = 0;
    const QString root = pellwick::fuzz::scratchFolder() + QStringLiteral("/proc-%1").arg(++round % 4);
    constexpr qint32 pid = 4242;
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/4242"));
    write(root + QStringLiteral("/stat"), procStat);
    write(root + QStringLiteral("/4242/stat"), stat);
    write(root + QStringLiteral("/4242/status"), status);
    ::symlink("/usr/bin/true", QFile::encodeName(root + QStringLiteral("/4242/exe")).constData());

    ProcProcessKernel kernel(QFile::encodeName(root), 100);
    const auto record = kernel.read(pid);
    if (record) {
        FUZZ_CHECK(statFields && statusFields && boot, "a record needs all three files to parse");
        FUZZ_CHECK(record->pid == pid, "the record is the pid asked for");
        FUZZ_CHECK(statusFields->tgid == pid, "a thread is never read as a process");
        FUZZ_CHECK(record->parentPID == statFields->parentPID, "the parent comes from stat");
        FUZZ_CHECK(record->userID == statusFields->effectiveUid, "the owner comes from status");
        FUZZ_CHECK(record->startSeconds >= *boot, "a process starts no earlier than boot");
        FUZZ_CHECK(record->startMicroseconds < 1'000'000, "microseconds stay below a second");
        FUZZ_CHECK(record->cpuTicks >= statFields->utime && record->cpuTicks >= statFields->stime,
                   "CPU times add without wrapping");
    }
    FUZZ_CHECK(!kernel.read(1) && !kernel.read(-pid), "pids of 1 or less are never read");
    return 0;
}
