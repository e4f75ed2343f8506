#include "monitor_fakes.h"

#include <gtest/gtest.h>

namespace pellwick::testing {

std::optional<KernelProcessRecord> FakeProcessKernel::read(qint32 pid) const
{
    ++reads_;
    if (pid <= 1)
        return std::nullopt;
    const auto it = records_.find(pid);
    if (it == records_.end())
        return std::nullopt;
    return it->second;
}

bool FakeProcessKernel::list(std::vector<KernelProcessRecord>& records, QString&) const
{
    records.clear();
    for (const auto& [pid, record] : records_)
        records.push_back(record);
    return true;
}

QString FakeProcessKernel::executablePath(qint32 pid) const
{
    const auto it = records_.find(pid);
    return it == records_.end() ? QString() : it->second.executablePath;
}

KernelProcessRecord& FakeProcessKernel::add(qint32 pid, quint32 userID, qint32 parentPID, QString path)
{
    KernelProcessRecord r;
    r.pid = pid;
    r.userID = userID;
    r.parentPID = parentPID;
    r.startSeconds = 1'700'000'000 + static_cast<quint64>(pid);
    r.startMicroseconds = 250'000;
    r.executablePath = std::move(path);
    return records_[pid] = r;
}

namespace {
class RecordingPinned : public PinnedProcess {
public:
    RecordingPinned(RecordingSignalSender& owner, qint32 pid) : owner_(owner), pid_(pid) {}
    SignalOutcome send(int signalNumber) override
    {
        if (owner_.failIfCalled)
            ADD_FAILURE() << "a signal was sent to " << pid_;
        owner_.sent.emplace_back(pid_, signalNumber);
        errno = owner_.outcome.error;
        return owner_.outcome;
    }

private:
    RecordingSignalSender& owner_;
    qint32 pid_;
};
}  // namespace

std::unique_ptr<PinnedProcess> RecordingSignalSender::pin(qint32 pid, int& error)
{
    if (failIfCalled)
        ADD_FAILURE() << "process " << pid << " was pinned for a signal";
    pinned.push_back(pid);
    error = pinError;
    if (pinError != 0)
        return nullptr;
    return std::make_unique<RecordingPinned>(*this, pid);
}

}  // namespace pellwick::testing
