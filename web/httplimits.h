// What one client may cost the service: every buffer, wait and count of the HTTP front has a
// bound here. The defaults suit a LAN service with one small page; tests and unusual sites set
// them with --limit NAME=VALUE.
#pragma once

#include <QString>
#include <QStringList>

struct THttpLimits {
    qint64 requestLine = 8 * 1024;  // bytes, beyond which 414
    qint64 headerBytes = 16 * 1024; // the whole head, beyond which 431
    int headerCount = 64;           // header lines, beyond which 431
    qint64 body = 16 * 1024;        // request body, by Content-Length or as chunks: 413
    qint64 output = 256 * 1024;     // answers not yet taken by the client; more is not read
    int pipeline = 16;              // requests of one connection waiting for their answers
    int headerMs = 5000;            // from the first byte of a request to its whole head and body
    int idleMs = 60000;             // a keep-alive connection with nothing to do
    int sendMs = 10000;             // output that does not move for this long: the client is gone
    int connections = 512;          // open connections in all
    int perClient = 32;             // open connections of one address
    int tokenReserve = 16;          // of `connections`, kept for requests carrying the token
    qint64 wsMessage = 4 * 1024;    // an incoming WebSocket message; more closes the socket
    int wsPingMs = 30000;           // a ping to each WebSocket client this often
    int wsPongMs = 10000;           // and its pong within this, or the socket is closed

    // "NAME=VALUE" with a name above written with dashes (header-ms, per-client, ...).
    bool Set(const QString &assignment, QString *error);
    static QStringList Names();
};
