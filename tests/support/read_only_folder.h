// A folder the calling thread cannot write into for the length of a scope, also when the tests
// run as root: its mode becomes 0555, and a thread that could override file modes
// (CAP_DAC_OVERRIDE, which root holds) gives that up until the scope ends. Capabilities belong
// to each thread, so only the calling thread is affected. Needs no mount.
#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pellwick::testing {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : folder_(QFile::encodeName(folder))
    {
        struct stat st {};
        if (::stat(folder_.constData(), &st) != 0)
            return;
        savedMode_ = st.st_mode & 07777;
        if (::chmod(folder_.constData(), 0555) != 0)
            return;
        changedMode_ = true;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) == 0) {
            __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
            reduced[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
            droppedCapability_ = ::syscall(SYS_capset, &header_, reduced) == 0;
        }
        // Whatever the means, the folder must refuse a new file.
        const QByteArray probe = folder_ + "/.read-only-probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        active_ = fd < 0 && (errno == EACCES || errno == EPERM);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.constData());
        }
    }
    ~ReadOnlyFolder() { release(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether the folder refuses new files now.
    bool active() const { return active_; }

    // Makes the folder writable again before the scope ends.
    void release()
    {
        if (droppedCapability_)
            ::syscall(SYS_capset, &header_, saved_);
        droppedCapability_ = false;
        if (changedMode_)
            ::chmod(folder_.constData(), savedMode_);
        changedMode_ = false;
        active_ = false;
    }

private:
    QByteArray folder_;
    mode_t savedMode_ = 0700;
    bool changedMode_ = false;
    bool droppedCapability_ = false;
    bool active_ = false;
    __user_cap_header_struct header_ {};
    __user_cap_data_struct saved_[2] {};
};

}  // namespace pellwick::testing
