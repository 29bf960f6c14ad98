// Reading a file that a user named (an EDID file, a firmware package): regular files only, so a
// FIFO or a device path cannot block the program for ever, and never more bytes than the caller
// can use, so a huge file is refused without being read.
#pragma once

#include <QByteArray>
#include <QString>

struct TRegularFileRead {
    enum class TStatus { Ok, NotRegular, TooLarge, Unreadable };
    TStatus status = TStatus::Unreadable;
    QByteArray bytes;
    QString error; // the system's text, or the program's for NotRegular and TooLarge
    bool ok() const { return status == TStatus::Ok; }
};

// "<path> is not a regular file", as both programs report it.
QString NotRegularFileText(const QString &path);

// What to do with a regular file longer than the limit: refuse it unread (TooLarge), or return
// its first `limit` bytes.
enum class TOverLimit { Refuse, Cut };
TRegularFileRead ReadRegularFile(const QString &path, qint64 limit, TOverLimit over);
