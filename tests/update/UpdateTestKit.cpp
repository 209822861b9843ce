/*
 * Holds the fixtures the update tests share: three certificates made lazily once each, an object
 * that sets the update URL and CA variables for its lifetime, a free loopback port, and a runner
 * for the command-line tool. The runner spins a local event loop, so this process's server keeps
 * answering while the child runs.
 */
#include "UpdateTestKit.h"

#include "LinkTestKit.h"

#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

namespace updatetest {

namespace {

// Only logs openssl's message; callers detect the failure by the empty CertFile.
TTestCert Make(const QString &name, const QString &alt)
{
    QString error;
    TTestCert cert = MakeTestCert(name, alt, &error);
    if (cert.CertFile.isEmpty())
        qWarning("%s", qPrintable(error));
    return cert;
}

} // namespace

const TTestCert &ServerCert()
{
    // Made once per process on first use. "server" and "other" name the same host but are separate
    // self-signed certificates, so trusting one does not trust the other.
    static const TTestCert cert = Make(QStringLiteral("server"), QStringLiteral("IP:127.0.0.1,DNS:localhost"));
    return cert;
}

const TTestCert &OtherCert()
{
    static const TTestCert cert = Make(QStringLiteral("other"), QStringLiteral("IP:127.0.0.1,DNS:localhost"));
    return cert;
}

const TTestCert &ElsewhereCert()
{
    // Valid only for a different host name, so it fails host checking even when trusted.
    static const TTestCert cert = Make(QStringLiteral("elsewhere"), QStringLiteral("DNS:elsewhere.example"));
    return cert;
}

TUpdateEnv::TUpdateEnv(const QString &baseUrl, const QString &caFile)
{
    qputenv("ZENTA_UPDATE_URL", baseUrl.toUtf8());
    if (caFile.isEmpty())
        qunsetenv("ZENTA_UPDATE_CA");
    else
        qputenv("ZENTA_UPDATE_CA", caFile.toUtf8());
}

// Unsets both variables rather than restoring any earlier values.
TUpdateEnv::~TUpdateEnv()
{
    qunsetenv("ZENTA_UPDATE_URL");
    qunsetenv("ZENTA_UPDATE_CA");
}

// Binds port 0 to learn a free port and releases it at once, so nothing in this process listens
// there afterwards.
quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The loop ends when the process finishes, reports an error, or reaches timeoutMs. A process still
// running after that is killed and reported as hung with exitCode -1, and a crash also gives -1.
TCtlRun RunZentactl(const QStringList &args, int timeoutMs)
{
    TCtlRun r;
    const QString program = ToolProgram(QStringLiteral("zentactl"));
    if (program.isEmpty()) {
        r.err = QStringLiteral("zentactl not found");
        return r;
    }
    QProcess p;
    p.start(program, args);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Skipped when the process is already not running, since then no signal would end the loop
    // before the timeout.
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("zentactl hung");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace updatetest
