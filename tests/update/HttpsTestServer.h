#pragma once
// A small web server for the update tests, in the test's own process and thread: HTTPS with a
// self-signed certificate made by the openssl program (or plain HTTP), one answer per path as
// the test sets it, and a record of every request as it arrived (method, path, headers, body).
// The client under test waits in a nested event loop, which is what lets the server answer.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QTcpServer>

// One certificate with its key, made once per test run.
struct TTestCert {
    QString CertFile;  // PEM
    QString KeyFile;   // PEM
};
// `name` tells the certificates apart; `altNames` is the subjectAltName value
// ("IP:127.0.0.1,DNS:localhost"). Empty files and a message in `error` when openssl fails.
TTestCert MakeTestCert(const QString &name, const QString &altNames, QString *error);

struct TTestRoute {
    int Status = 200;
    QByteArray Reason = "OK";
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    // Content-Length announced: -1 the body's size, -2 none (the body ends when the
    // connection closes).
    qint64 Announced = -1;
    // Bytes of the body actually sent before the connection is closed; -1 all of it.
    qint64 SendOnly = -1;
    // Read the request and never answer.
    bool Hang = false;
    // "Transfer-Encoding: chunked" (no Content-Length): the body in chunks of 4096 bytes and
    // the terminating chunk, unless SendOnly cuts the body (then no terminator follows).
    bool Chunked = false;
    // Send the body one byte every TrickleMs milliseconds (0: at once).
    int TrickleMs = 0;
};

struct TTestRequest {
    QByteArray Method;
    QByteArray Path;
    QMap<QByteArray, QByteArray> Headers;  // names in lower case
    QByteArray Body;
};

// The fields of a multipart/form-data body in their order (name, value).
QList<QPair<QString, QByteArray>> FormFields(const TTestRequest &request);

class THttpsTestServer : public QTcpServer {
    Q_OBJECT
public:
    // `cert` empty: plain HTTP.
    explicit THttpsTestServer(const TTestCert &cert = TTestCert(), QObject *parent = nullptr);
    bool Start();
    // "https://127.0.0.1:PORT" (or "http://...").
    QString BaseUrl() const;

    QMap<QByteArray, TTestRoute> Routes;  // by path; other paths get "404 Not Found"
    QList<TTestRequest> Requests;
    // Connections that were accepted (also those whose TLS handshake failed).
    int Connections = 0;

protected:
    void incomingConnection(qintptr handle) override;

private:
    void Answer(class QTcpSocket *socket, const TTestRequest &request);
    TTestCert FCert;
};
