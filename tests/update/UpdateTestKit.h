#pragma once
// What the update tests share: the certificates, a server that serves the version file and the
// installer, and the environment that points the tool at it.
#include "HttpsTestServer.h"

#include <QProcessEnvironment>
#include <QString>
#include <QtTest>
#include <memory>

namespace updatetest {

// The certificate of 127.0.0.1 the tests trust, one nobody trusts, and one for another host.
const TTestCert &ServerCert();
const TTestCert &OtherCert();
const TTestCert &ElsewhereCert();

// Points the update requests at `baseUrl`, trusting `caFile` (empty: only the system's
// certificates), through the environment variables a private mirror would use. Undone when
// the object goes.
class TUpdateEnv {
public:
    TUpdateEnv(const QString &baseUrl, const QString &caFile);
    ~TUpdateEnv();
};

// A port on which nothing listens.
quint16 ClosedPort();

// zentactl run with the environment of the process, while this process keeps serving
// (the server lives in the test's event loop).
struct TCtlRun {
    int exitCode = -1;
    QString out;
    QString err;
};
TCtlRun RunZentactl(const QStringList &args, int timeoutMs = 60000);

} // namespace updatetest
