#include "util/USaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kMaxLeftover = qint64(64) * 1024 * 1024;

bool IsAsciiLetter(QChar c) { return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')); }

// A file of this user with no other name and no link in its place: what QSaveFile creates.
bool IsOwnPlainFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
#ifdef Q_OS_UNIX
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
#else
    return true;
#endif
}

} // namespace

bool IsSaveTemporaryName(const QString &name, const QString &target)
{
    if (target.isEmpty() || name.size() != target.size() + 7 || !name.startsWith(target) || name.at(target.size()) != QLatin1Char('.'))
        return false;
    const QString suffix = name.right(6);
    int upper = 0;
    for (QChar c : suffix) {
        if (!IsAsciiLetter(c))
            return false;
        upper += c.isUpper() ? 1 : 0;
    }
    // Words a person would give a copy: all in one case ("backup", "BACKUP"), or capitalised
    // words ("Backup", "BakOld").
    if (upper == 0 || upper == 6)
        return false;
    static const QRegularExpression words(QStringLiteral("^([A-Z][a-z]+)+$"));
    return !words.match(suffix).hasMatch();
}

QStringList SaveLeftovers(const QString &path, const TCompleteFileCheck &isComplete)
{
    QStringList found;
    if (!isComplete)
        return found;
    const QFileInfo target(path);
    const QDir dir = target.absoluteDir();
    const QString name = target.fileName();
    // Listed in full: a name pattern would read brackets in the file's own name as a pattern.
    const QStringList candidates = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &candidate : candidates) {
        if (!IsSaveTemporaryName(candidate, name))
            continue;
        const QString full = dir.filePath(candidate);
        if (!IsOwnPlainFile(full))
            continue;
        QFile f(full);
        if (f.size() > kMaxLeftover || !f.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = f.read(kMaxLeftover + 1);
        f.close();
        const bool complete = bytes.size() <= kMaxLeftover && isComplete(bytes);
        bytes.fill('\0'); // it may hold keys
        if (complete)
            found << full;
    }
    return found;
}

bool SaveFileAtomic(const QString &path, const QByteArray &bytes, QString &reason, const TCompleteFileCheck &isComplete)
{
    for (const QString &leftover : SaveLeftovers(path, isComplete))
        QFile::remove(leftover);

    const bool existed = QFileInfo::exists(path);
    QSaveFile f(path);
    // Each step is checked on its own, with its reason taken at once. A disk that fills up
    // takes part of a write without an error, and only the next write is refused with the
    // reason; and commit() forgets a failure of the final flush and says "Unknown error".
    bool ok = f.open(QIODevice::WriteOnly);
    // Before the first byte: the temporary becomes the file, with this mode.
    if (ok && !existed)
        ok = f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && f.flush();
    reason = f.errorString();
    if (ok) {
        ok = f.commit();
        reason = f.errorString();
    } else {
        f.cancelWriting();
    }
    if (ok)
        reason.clear();
    return ok;
}
