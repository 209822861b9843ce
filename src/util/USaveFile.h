#pragma once
// Writing a file so that a crash or a kill in the middle leaves the old file or the new one,
// never a mixture: the bytes go to a temporary file beside the target (QSaveFile names it
// "<file>.XXXXXX", six random letters), which is renamed over the target when complete.
//
// Files the tool writes may hold keys and passwords: a new file is created readable and
// writable by its owner only; an existing file keeps its mode.
//
// A save killed after its temporary was complete but before the rename leaves that temporary
// beside the file. The next save of the same file removes it, but only what is beyond doubt
// such a temporary of this file (SaveLeftovers), never a file of the user's.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Whether `bytes` are a complete file of the kind being saved (a protected document, a key
// update file, a settings file).
using TCompleteFileCheck = std::function<bool(const QByteArray &bytes)>;

// Writes `bytes` to `path` atomically. With `isComplete`, the leftovers of earlier saves of
// `path` are removed first. False with the system's reason in `reason`; the old file then stays
// as it was.
bool SaveFileAtomic(const QString &path, const QByteArray &bytes, QString &reason, const TCompleteFileCheck &isComplete = {});

// Whether `name` has the form of a temporary file QSaveFile makes for a target named
// `target`: the target's name, a dot and six letters as its random generator chooses them,
// upper and lower case mixed, and not words a person would choose ("backup", "BACKUP",
// "Backup", "BakOld"). Some temporaries fail this too; they stay, as they did before.
bool IsSaveTemporaryName(const QString &name, const QString &target);

// The finished temporaries of earlier saves of `path` in its folder: a name of that form, a
// regular file of this user (not a link, no other names), and contents that `isComplete`
// accepts (at most 64 MiB are looked at).
QStringList SaveLeftovers(const QString &path, const TCompleteFileCheck &isComplete);
