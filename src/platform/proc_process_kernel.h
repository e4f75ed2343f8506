// ProcessKernel over /proc (or a fixture tree laid out like it).
#pragma once

#include "platform/process_kernel.h"

#include <QByteArray>

#include <mutex>
#include <optional>

namespace pellwick {

class ProcProcessKernel : public ProcessKernel {
public:
    explicit ProcProcessKernel(QByteArray root = "/proc", double ticksPerSecond = 0 /* 0: sysconf */);

    std::optional<KernelProcessRecord> read(qint32 pid) const override;
    QString executablePath(qint32 pid) const override;
    double ticksPerSecond() const override { return ticksPerSecond_; }

    // Pure parsers, exposed for tests. The name in `stat` may hold blanks, ')' and line
    // breaks, so fields are read after the last ')'.
    struct StatFields {
        qint32 parentPID = 0;
        quint64 utime = 0;
        quint64 stime = 0;
        quint64 startTicks = 0;  // since boot
    };
    static std::optional<StatFields> parseStat(const QByteArray& text);
    struct StatusFields {
        qint32 tgid = -1;
        quint32 effectiveUid = 0;
    };
    static std::optional<StatusFields> parseStatus(const QByteArray& text);
    static std::optional<quint64> parseBootTime(const QByteArray& procStat);

private:
    std::optional<quint64> bootTime() const;

    QByteArray root_;
    double ticksPerSecond_;
    mutable std::once_flag bootOnce_;
    mutable std::optional<quint64> bootTime_;
};

}  // namespace pellwick
