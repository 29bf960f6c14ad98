// The matrix's serial line as a pseudo-terminal: the program opens the slave path like a
// serial port. The simulator keeps the master and one slave descriptor open, so the slave
// stays in raw mode and can be closed and reopened by clients at will.
#pragma once

#include <QObject>
#include <memory>

namespace mxsim {

class FdStream;
class SimCore;
class StreamSession;

class PtyEndpoint : public QObject {
    Q_OBJECT
public:
    PtyEndpoint(SimCore &core, QObject *parent = nullptr);
    ~PtyEndpoint() override;
    bool open(const QString &linkPath, QString *error);
    QString slavePath() const { return m_slavePath; }
    QString linkPath() const { return m_linkPath; }

private:
    SimCore &m_core;
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_linkPath;
    std::unique_ptr<FdStream> m_stream;
    StreamSession *m_session = nullptr;
};

} // namespace mxsim
