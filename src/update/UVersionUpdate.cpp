#include "update/UVersionUpdate.h"

#include "util/CFunctions.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"
#include "util/UVersionInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>

const char *const DefaultUpdateServer = "https://www.orvan.example";

namespace {

const char *const kSection = "options";
const QString kSoftwarePath = QStringLiteral("/uploads/Software/");
const QString kReportPath = QStringLiteral("/uploads/php/reportuse.php");

// A version file is a few characters, the answer to the report two; anything longer is not
// what was asked for.
constexpr qint64 kMaxTextBody = 4096;
// No installer of ours comes near this; a larger announcement is refused before it fills the disk.
constexpr qint64 kMaxInstaller = qint64(1) << 30;
constexpr int kMaxRedirects = 5;

QString gLastError;
bool gDownloadCancelled = false;

void Fail(const QString &why) { gLastError = why; }

const QString kCancelled = QStringLiteral("the download was cancelled");

struct UpdateConfigLimits {
    qint64 BaseMs;
    qint64 MinRate;
};

QString CaFileInForce()
{
    const QString env = qEnvironmentVariable("ZENTA_UPDATE_CA");
    return env.isEmpty() ? UpdateConfig().CaFile : env;
}

// The address of `path` on the server, refused unless the server is reached over HTTPS.
bool ServerUrl(const QString &path, QUrl &url)
{
    const QString base = UpdateServerUrl();
    QUrl u(base, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty()) {
        Fail(QStringLiteral("the update server address \"%1\" is not valid").arg(base));
        return false;
    }
    if (u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        Fail(QStringLiteral("the update server address \"%1\" does not begin with https://").arg(base));
        return false;
    }
    QString prefix = u.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    u.setPath(prefix + path);
    u.setQuery(QString());
    u.setFragment(QString());
    url = u;
    return true;
}

// A request that checks the server's certificate (against the system's and the extra trusted
// certificates) and lets every redirect be looked at before it is followed.
bool PrepareRequest(const QUrl &url, QNetworkRequest &request)
{
    if (!QSslSocket::supportsSsl()) {
        Fail(QStringLiteral("TLS is not available on this system (the OpenSSL libraries are missing)"));
        return false;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = CaFileInForce();
    if (!caFile.isEmpty()) {
        QFile f(caFile);
        if (!f.open(QIODevice::ReadOnly)) {
            Fail(QStringLiteral("cannot read the certificate file \"%1\": %2").arg(QDir::toNativeSeparators(caFile), f.errorString()));
            return false;
        }
        const QList<QSslCertificate> certs = QSslCertificate::fromData(f.read(1 << 20), QSsl::Pem);
        // A file meant to add trust that adds none would only make the next error puzzling.
        if (certs.isEmpty()) {
            Fail(QStringLiteral("no certificate in \"%1\"").arg(QDir::toNativeSeparators(caFile)));
            return false;
        }
        conf.addCaCertificates(certs);
    }
    request = QNetworkRequest(url);
    request.setSslConfiguration(conf);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(UpdateConfig().StallTimeout);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The body as the server stores it: its announced length is what proves it complete.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, UpdateProgramName() + QLatin1Char('/') + OwnVersion());
    return true;
}

QString RedirectTrouble(const QUrl &last)
{
    return QStringLiteral("the update server redirects in a loop or too often (last to \"%1\")").arg(last.toString());
}

// One request on its way: redirects only to HTTPS, a time-out over all, the reason of a failure.
class TRequest {
public:
    TRequest() = default;
    TRequest(const TRequest &) = delete;
    TRequest &operator=(const TRequest &) = delete;
    ~TRequest()
    {
        if (FReply) {
            FReply->abort();
            delete FReply;
        }
    }

    void Start(QNetworkReply *reply)
    {
        FReply = reply;
        FVisited = {reply->url().adjusted(QUrl::NormalizePathSegments)};
        QObject::connect(reply, &QNetworkReply::redirected, reply, [this](const QUrl &to) {
            const QUrl target = FReply->url().resolved(to);
            const QUrl normal = target.adjusted(QUrl::NormalizePathSegments);
            if (target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
                Abort(QStringLiteral("the server redirected to \"%1\", which is not HTTPS").arg(target.toString()));
            } else if (FVisited.contains(normal) || FVisited.size() > kMaxRedirects) {
                // Followed on, a loop ends only at the redirect limit, with an answer that says
                // nothing of the loop. (The network layer may report one redirect twice, so a
                // second sight of an address is a loop or merely too many redirects.)
                Abort(RedirectTrouble(target));
            } else {
                FVisited.append(normal);
                emit FReply->redirectAllowed();
            }
        });
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [this](const QList<QSslError> &errors) {
            // Only recorded: a certificate that does not check out ends the request.
            QStringList texts;
            for (const QSslError &e : errors)
                texts << e.errorString();
            FSslErrors = texts.join(QStringLiteral("; "));
        });
    }

    // Aborts the request with `why` (a body too long, a file that cannot be written).
    void Abort(const QString &why)
    {
        if (FRefused.isEmpty())
            FRefused = why;
        if (FReply)
            FReply->abort();
    }

    // Waits in a nested event loop until the reply has finished, at most `timeoutMs` (0: only
    // the stall time-out of the request applies).
    void Wait(int timeoutMs)
    {
        if (!FReply->isFinished()) {
            QEventLoop loop;
            QObject::connect(FReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, [this] {
                FTimedOut = true;
                FReply->abort();
            });
            if (timeoutMs > 0)
                timer.start(timeoutMs);
            loop.exec();
        }
        // The program is ending (every event loop was told to stop): give the request up.
        if (!FReply->isFinished())
            Abort(QStringLiteral("the program is ending"));
    }

    QNetworkReply *Reply() const { return FReply; }

    int Status() const { return FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    // True when the request ended with "200 OK"; otherwise false with the reason recorded.
    bool Succeeded() const
    {
        const QNetworkReply::NetworkError error = FReply->error();
        if (!FRefused.isEmpty()) {
            Fail(FRefused);
        } else if (FTimedOut || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            Fail(QStringLiteral("the update server did not answer in time"));
        } else if (!FSslErrors.isEmpty() || error == QNetworkReply::SslHandshakeFailedError) {
            Fail(QStringLiteral("the update server's certificate is not trusted: %1")
                     .arg(FSslErrors.isEmpty() ? FReply->errorString() : FSslErrors));
        } else if (error == QNetworkReply::TooManyRedirectsError) {
            Fail(QStringLiteral("the update server redirected too often"));
        } else if ((Status() >= 100 && Status() < 200) || (Status() >= 300 && Status() < 400)) {
            // No final answer: the network layer gave up on a chain of redirects without a word
            // (it reports the interim status it last saw, "100" among them).
            Fail(RedirectTrouble(FReply->url()));
        } else if (Status() != 0 && Status() != 200) {
            Fail(QStringLiteral("the update server answered %1 %2")
                     .arg(Status())
                     .arg(FReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        } else if (error != QNetworkReply::NoError) {
            Fail(QStringLiteral("cannot reach the update server: %1").arg(FReply->errorString()));
        } else if (Status() != 200) {
            Fail(QStringLiteral("the update server gave no HTTP answer"));
        } else {
            return true;
        }
        return false;
    }

private:
    QPointer<QNetworkReply> FReply;
    QList<QUrl> FVisited;  // the request's address and every redirect followed
    QString FRefused;
    QString FSslErrors;
    bool FTimedOut = false;
};

// A short text from the server (the version file, the answer to the report), or false.
bool ReadTextReply(TRequest &request, QByteArray &body, int timeoutMs)
{
    QNetworkReply *reply = request.Reply();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&request, &body, reply] {
        body += reply->read(kMaxTextBody + 1 - body.size());
        if (body.size() > kMaxTextBody)
            request.Abort(QStringLiteral("the update server's answer is too long"));
    });
    request.Wait(timeoutMs);
    if (!request.Succeeded())
        return false;
    body += reply->read(kMaxTextBody + 1 - body.size());
    if (body.size() > kMaxTextBody) {
        Fail(QStringLiteral("the update server's answer is too long"));
        return false;
    }
    return true;
}

} // namespace

TUpdateConfig &UpdateConfig()
{
    static TUpdateConfig config;
    return config;
}

void TUpdateSettings::GetSettings(const TMemIniFile &F)
{
    const QString section = QString::fromLatin1(kSection);
    ReportUsage = F.ReadBool(section, QStringLiteral("reportusage"), ReportUsage);
    UpdateConfig().Server = F.ReadString(section, QStringLiteral("updateserver"), UpdateConfig().Server).trimmed();
}

void TUpdateSettings::PutSettings(TMemIniFile &F) const
{
    F.WriteBool(QString::fromLatin1(kSection), QStringLiteral("reportusage"), ReportUsage);
}

TUpdateSettings &UpdateSettings()
{
    static TUpdateSettings settings;
    return settings;
}

// ---- Names and versions -------------------------------------------------------------------------

QString UpdateProgramName()
{
    // The name the program was built as, not the one it was started by: the window and
    // zentactl belong to one installation and ask for the same files.
    return QFileInfo(TVersionInfo().OriginalFileName()).completeBaseName();
}

QString VersionFileName() { return UpdateProgramName() + QStringLiteral("_vn.txt"); }

QString InstallerName()
{
#ifdef Q_OS_WIN
    return UpdateProgramName() + QStringLiteral("-install.msi");
#else
    return UpdateProgramName() + QStringLiteral("-install.deb");
#endif
}

QString UpdateServerUrl()
{
    const QString env = qEnvironmentVariable("ZENTA_UPDATE_URL").trimmed();
    if (!env.isEmpty())
        return env;
    return UpdateConfig().Server.isEmpty() ? QString::fromLatin1(DefaultUpdateServer) : UpdateConfig().Server;
}

QString OwnVersion()
{
    return UpdateConfig().OwnVersion.isEmpty() ? TVersionInfo().FileVersion() : UpdateConfig().OwnVersion;
}

QString ServerTextForDisplay(const QString &text)
{
    constexpr int kMax = 64;
    QString shown;
    int chars = 0;
    for (QChar c : text) {
        if (chars == kMax) {
            shown += QStringLiteral("...");
            break;
        }
        ++chars;
        if (c.isPrint() && !c.isSurrogate())
            shown += c;
        else if (c.unicode() < 0x100)
            shown += QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return shown;
}

int VersionValue(const QString &text)
{
    int major = 0;
    int minor = 0;
    try {
        if (ScanFormat(text, QStringLiteral("%d.%d"), {&major, &minor}) < 2)
            return -1;
    } catch (const TScanError &) {
        return -1;
    }
    // No version is negative, and a huge number would overflow the value.
    if (major < 0 || minor < 0 || major > 1000000 || minor > 1000000)
        return -1;
    return major * 100 + minor;
}

int CompareVersions(const QString &own, const QString &published)
{
    const int mine = VersionValue(own);
    const int theirs = VersionValue(published);
    if (mine < 0 || theirs < 0)
        return 2;
    return mine >= theirs ? 1 : 0;
}

// ---- Requests -----------------------------------------------------------------------------------

int CheckSoftwareVersion()
{
    gLastError.clear();
    const QString own = OwnVersion();
    if (VersionValue(own) < 0) {
        Fail(QStringLiteral("the program's own version \"%1\" cannot be read").arg(own));
        return 2;
    }
    const QString published = GetPublishedVersion();
    if (published.isEmpty())
        return 2;
    const int result = CompareVersions(own, published);
    if (result == 2)
        Fail(QStringLiteral("the published version \"%1\" cannot be read").arg(ServerTextForDisplay(published)));
    return result;
}

QString GetPublishedVersion()
{
    gLastError.clear();
    QUrl url;
    QNetworkRequest request;
    if (!ServerUrl(kSoftwarePath + VersionFileName(), url) || !PrepareRequest(url, request))
        return QString();
    QNetworkAccessManager manager;
    TRequest r;
    r.Start(manager.get(request));
    QByteArray body;
    if (!ReadTextReply(r, body, UpdateConfig().RequestTimeout))
        return QString();
    const QString text = QString::fromUtf8(body).trimmed();
    if (text.isEmpty())
        Fail(QStringLiteral("the published version file is empty"));
    return text;
}

bool DownloadSoftwareUpdate(const QString &target, const TDownloadControl &control)
{
    gLastError.clear();
    gDownloadCancelled = false;
    const QString name = QFileInfo(target).fileName();
    QUrl url;
    QNetworkRequest request;
    if (name.isEmpty() || !ServerUrl(kSoftwarePath + name, url) || !PrepareRequest(url, request))
        return false;
    // Written beside the target under a name of its own and put in place only when complete:
    // a broken transfer leaves no installer that could be started.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        Fail(QStringLiteral("cannot write \"%1\": %2").arg(QDir::toNativeSeparators(target), file.errorString()));
        return false;
    }
    QNetworkAccessManager manager;
    TRequest r;
    QNetworkReply *reply = manager.get(request);
    r.Start(reply);
    qint64 received = 0;
    qint64 announced = -1;
    auto take = [&] {
        // Only the body of the final "200" answer goes into the file.
        if (r.Status() != 200)
            return;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > kMaxInstaller) {
            r.Abort(QStringLiteral("the installer is larger than any installer of this program"));
            return;
        }
        if (file.write(chunk) != chunk.size())
            r.Abort(QStringLiteral("cannot write \"%1\": %2").arg(QDir::toNativeSeparators(target), file.errorString()));
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (r.Status() != 200 || !length.isValid())
            return;
        announced = length.toLongLong();
        if (announced > kMaxInstaller)
            r.Abort(QStringLiteral("the installer is larger than any installer of this program"));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    // The whole download's limit, Cancel and the progress, looked at while the transfer waits.
    const UpdateConfigLimits limits{UpdateConfig().DownloadBaseTimeout, std::max(UpdateConfig().DownloadMinRate, 1)};
    QElapsedTimer clock;
    clock.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, reply, [&] {
        if (control.Cancelled && control.Cancelled()) {
            gDownloadCancelled = true;
            r.Abort(kCancelled);
            return;
        }
        const qint64 basis = std::max(announced, received);
        const qint64 allowed = limits.BaseMs + basis * 1000 / limits.MinRate;
        if (clock.elapsed() > allowed) {
            r.Abort(QStringLiteral("the installer did not arrive in time (%1 of %2 bytes in %3 s)")
                        .arg(received)
                        .arg(announced >= 0 ? QString::number(announced) : QStringLiteral("an unknown number of"))
                        .arg(clock.elapsed() / 1000));
            return;
        }
        if (control.Progress)
            control.Progress(received, announced);
    });
    watch.start(100);
    r.Wait(0);
    watch.stop();
    if (!r.Succeeded()) {
        file.cancelWriting();
        return false;
    }
    take();
    // Only a body that is provably whole is an installer: its announced length arrived, or
    // (chunked transfer, HTTP/1.1) the terminating chunk did, without which the reply would
    // have ended with an error above.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool chunked = reply->rawHeader("Transfer-Encoding").trimmed().toLower().endsWith("chunked");
    if (length.isValid()) {
        if (received != length.toLongLong()) {
            Fail(QStringLiteral("the installer arrived incomplete (%1 of %2 bytes)").arg(received).arg(length.toLongLong()));
            file.cancelWriting();
            return false;
        }
    } else if (!chunked) {
        Fail(QStringLiteral("the update server did not announce the installer's length"));
        file.cancelWriting();
        return false;
    }
    if (received == 0) {
        Fail(QStringLiteral("the update server sent an empty installer"));
        file.cancelWriting();
        return false;
    }
    if (control.Progress)
        control.Progress(received, received);
    if (!file.commit()) {
        Fail(QStringLiteral("cannot write \"%1\": %2").arg(QDir::toNativeSeparators(target), file.errorString()));
        return false;
    }
    return true;
}

bool LastDownloadCancelled() { return gDownloadCancelled; }

bool StartInstaller(const QString &path)
{
    gLastError.clear();
    if (!QFileInfo(path).isFile()) {
        Fail(QStringLiteral("\"%1\" not found").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (!UpdateConfig().OpenFile || !UpdateConfig().OpenFile(path)) {
        Fail(QStringLiteral("cannot open \"%1\"").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

QList<QPair<QString, QString>> UsageReportFields(const QStringList &usage)
{
    const QString model = size_t(ReaderType) < ModelPrefixes.size() ? QString::fromLatin1(ModelPrefixes[ReaderType]).trimmed() : QString();
    return {
        {QStringLiteral("serno"), BytesToHex(ReaderSerial.data(), int(ReaderSerial.size()))},
        {QStringLiteral("model"), model},
        {QStringLiteral("version"), QStringLiteral("v%1").arg(QString::number(FirmwareVersion, 16).toUpper())},
        {QStringLiteral("reportuse"), usage.join(QLatin1Char(';')).remove(QLatin1Char('"'))},
    };
}

bool SendUsageReport(const QStringList &usage)
{
    gLastError.clear();
    if (!ReaderSerialValid) {
        Fail(QStringLiteral("the reader has no valid serial number"));
        return false;
    }
    QUrl url;
    QNetworkRequest request;
    if (!ServerUrl(kReportPath, url) || !PrepareRequest(url, request))
        return false;
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : UsageReportFields(usage)) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        form->append(part);
    }
    QNetworkAccessManager manager;
    TRequest r;
    QNetworkReply *reply = manager.post(request, form);
    form->setParent(reply);
    r.Start(reply);
    QByteArray body;
    if (!ReadTextReply(r, body, UpdateConfig().ReportTimeout))
        return false;
    if (body.trimmed() != "OK") {
        Fail(QStringLiteral("the update server did not take the usage report"));
        return false;
    }
    return true;
}

QString LastUpdateError() { return gLastError; }
