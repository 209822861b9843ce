/*
 * Implements an in-process test web server on top of QTcpServer. Each accepted socket is either
 * plain TCP or TLS, using PEM files that MakeTestCert makes once per name with the openssl
 * program. The socket gathers bytes until the header and the full Content-Length body are in,
 * records the request in Requests, and then Answer writes the route for its path and closes. A
 * route can hang, announce a different length, cut the body, chunk it or trickle it one byte per
 * timer tick, so client error paths can be driven from a test. FormFields separately splits a
 * recorded multipart/form-data body into its named fields.
 */
#include "HttpsTestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {

// A single temporary directory for the whole process, made on the first call and kept until exit;
// MakeTestCert relies on its files outliving each call so it can reuse them by name.
QTemporaryDir &CertDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A file that cannot be opened gives an empty array rather than an error, so a missing PEM reaches
// the socket as an empty certificate or key.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// openssl runs only when no certificate file for this name exists yet, so later calls with the
// same name return the same pair and ignore a different altNames. On any failure both paths stay
// empty and error is written without a null check, so callers must pass a valid pointer.
TTestCert MakeTestCert(const QString &name, const QString &altNames, QString *error)
{
    TTestCert cert;
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        *error = QStringLiteral("the openssl program is missing (package openssl)");
        return cert;
    }
    const QString certFile = CertDir().filePath(name + QStringLiteral("-cert.pem"));
    const QString keyFile = CertDir().filePath(name + QStringLiteral("-key.pem"));
    if (!QFile::exists(certFile)) {
        QProcess p;
        // A self-signed P-256 EC certificate with an unencrypted key (-nodes), valid for two days,
        // with CN set to name; the EC key type matches QSsl::Ec when the key is loaded for each
        // connection.
        p.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                          "-keyout", keyFile, "-out", certFile, "-days", "2", "-subj", "/CN=" + name,
                          "-addext", "subjectAltName=" + altNames});
        // A 30 s timeout and a nonzero exit both count as failure, and openssl's stderr becomes
        // the message.
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            *error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
            return cert;
        }
    }
    cert.CertFile = certFile;
    cert.KeyFile = keyFile;
    return cert;
}

// Walks the body part by part: a part starts after "--boundary" and CR LF, its headers end at the
// first blank line, and its value runs up to the CR LF before the next boundary. With boundary X,
// the body "--X\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--X--" gives ("a", "1").
// Parsing stops at the first malformed part and keeps the fields found before it, and a part
// without name="..." gets an empty name.
QList<QPair<QString, QByteArray>> FormFields(const TTestRequest &request)
{
    QList<QPair<QString, QByteArray>> fields;
    const QByteArray type = request.Headers.value("content-type");
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("boundary=\"?([^\";]+)")).match(QString::fromLatin1(type));
    if (!type.startsWith("multipart/form-data") || !m.hasMatch())
        return fields;
    const QByteArray boundary = "--" + m.captured(1).toLatin1();
    qsizetype pos = request.Body.indexOf(boundary);
    while (pos >= 0) {
        pos += boundary.size();
        // "--" right after a boundary marks the closing delimiter, which ends the list.
        if (request.Body.mid(pos, 2) == "--")
            break;
        pos += 2;  // CR LF
        const qsizetype headEnd = request.Body.indexOf("\r\n\r\n", pos);
        const qsizetype next = request.Body.indexOf("\r\n" + boundary, pos);
        // headEnd past next means the blank line belongs to a later part, so this part has no
        // header end of its own.
        if (headEnd < 0 || next < 0 || headEnd > next)
            break;
        const QByteArray head = request.Body.mid(pos, headEnd - pos);
        const QRegularExpressionMatch n = QRegularExpression(QStringLiteral("name=\"([^\"]*)\"")).match(QString::fromLatin1(head));
        fields.append({n.captured(1), request.Body.mid(headEnd + 4, next - headEnd - 4)});
        // Skipping the CR LF leaves pos on the next boundary, which the loop then steps over.
        pos = next + 2;
    }
    return fields;
}

// An empty cert makes this server speak plain HTTP for its whole life, and BaseUrl and
// incomingConnection both branch on that.
THttpsTestServer::THttpsTestServer(const TTestCert &cert, QObject *parent) : QTcpServer(parent), FCert(cert) {}

// Port 0 lets the system pick a free loopback port, which serverPort() then reports.
bool THttpsTestServer::Start() { return listen(QHostAddress::LocalHost, 0); }

QString THttpsTestServer::BaseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(FCert.CertFile.isEmpty() ? "http" : "https").arg(serverPort());
}

void THttpsTestServer::incomingConnection(qintptr handle)
{
    // Counted before any handshake, so a connection whose TLS handshake fails still shows up here
    // even though no request is recorded.
    ++Connections;
    QTcpSocket *socket = nullptr;
    if (FCert.CertFile.isEmpty()) {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
    } else {
        auto *ssl = new QSslSocket(this);
        ssl->setSocketDescriptor(handle);
        // The certificate and key are read from disk again for every connection.
        ssl->setLocalCertificate(QSslCertificate(ReadAll(FCert.CertFile)));
        ssl->setPrivateKey(QSslKey(ReadAll(FCert.KeyFile), QSsl::Ec));
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->startServerEncryption();
        socket = ssl;
    }
    // The per-connection buffer lives on the heap and is freed when the socket is destroyed, and
    // the socket deletes itself after disconnecting.
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Each read re-scans for the header end. If the headers end at offset 100 with Content-Length
    // 20, the handler waits until the buffer holds 124 bytes and takes bytes 104 to 123 as the
    // body. A missing Content-Length means an empty body, and for a repeated header name the last
    // one wins.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        TTestRequest request;
        const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
        // The request line is split on spaces: the first word is the method and the second the
        // path exactly as sent.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Method = first.value(0);
        request.Path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.Headers.value("content-length", "0").toLongLong();
        if (buffer->size() < headEnd + 4 + length)
            return;
        request.Body = buffer->mid(headEnd + 4, length);
        buffer->clear();
        Requests.append(request);
        Answer(socket, request);
    });
}

// Unknown paths get 404 with the body "no such file", and a Hang route returns before writing
// anything, leaving the connection open. Content-Length comes from Announced, not from what is
// sent: with a 200000-byte Body, SendOnly 100000 and Announced -1, the header says 200000 but only
// 100000 bytes follow before the close.
void THttpsTestServer::Answer(QTcpSocket *socket, const TTestRequest &request)
{
    TTestRoute route;
    if (Routes.contains(request.Path)) {
        route = Routes.value(request.Path);
    } else {
        route.Status = 404;
        route.Reason = "Not Found";
        route.Body = "no such file";
    }
    if (route.Hang)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(route.Status) + ' ' + route.Reason + "\r\n";
    for (const auto &[name, value] : route.Headers)
        out += name + ": " + value + "\r\n";
    if (route.Chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else if (route.Announced != -2)
        out += "Content-Length: " + QByteArray::number(route.Announced == -1 ? route.Body.size() : route.Announced) + "\r\n";
    out += "Connection: close\r\n\r\n";
    // SendOnly cuts the body before chunking, so the chunk framing describes only the bytes kept.
    const QByteArray body = route.SendOnly >= 0 ? route.Body.left(route.SendOnly) : route.Body;
    QByteArray payload;
    if (route.Chunked) {
        // Chunk sizes are written in hex: a 10000-byte body becomes chunks of 4096, 4096 and 1808
        // bytes, headed "1000", "1000" and "710".
        for (qsizetype at = 0; at < body.size(); at += 4096) {
            const QByteArray chunk = body.mid(at, 4096);
            payload += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        // The zero-length terminating chunk is sent only for an uncut body, so a cut chunked body
        // ends with the connection closing mid-stream.
        if (route.SendOnly < 0)
            payload += "0\r\n\r\n";
    } else {
        payload = body;
    }
    if (route.TrickleMs <= 0) {
        socket->write(out + payload);
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    // The headers go out at once, and the payload, chunk framing included, follows one byte per
    // tick. The timer is a child of the socket and dies with it, and the shared counter lets the
    // copied, non-mutable lambda advance its position.
    socket->write(out);
    socket->flush();
    // One byte at a time until the body is out or the client gave up.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, payload, sent] {
        if (*sent >= payload.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(payload.mid((*sent)++, 1));
        socket->flush();
    });
    timer->start(route.TrickleMs);
}
