#include "regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

QString NotRegularFileText(const QString &path)
{
    return QStringLiteral("%1 is not a regular file").arg(path);
}

TRegularFileRead ReadRegularFile(const QString &path, qint64 limit, TOverLimit over)
{
    TRegularFileRead result;
    // Non-blocking, so opening a FIFO that nobody writes returns at once; the type is then taken
    // from the open descriptor, so the path cannot be swapped between the test and the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = SystemError(errno);
        return result;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.error = file.errorString();
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = SystemError(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = TRegularFileRead::TStatus::NotRegular;
        result.error = NotRegularFileText(path);
        return result;
    }
    if (info.st_size > limit && over == TOverLimit::Refuse) {
        result.status = TRegularFileRead::TStatus::TooLarge;
        return result;
    }
    // One byte more than the limit tells a file that grew since fstat() from one that fits.
    result.bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        result.bytes.clear();
        result.error = file.errorString();
        return result;
    }
    if (result.bytes.size() > limit) {
        if (over == TOverLimit::Refuse) {
            result.bytes.clear();
            result.status = TRegularFileRead::TStatus::TooLarge;
            return result;
        }
        result.bytes.truncate(limit);
    }
    result.status = TRegularFileRead::TStatus::Ok;
    return result;
}
