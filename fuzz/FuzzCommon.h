#pragma once
// What every fuzz target shares: one QCoreApplication for the whole run (timers, files and the
// per-user folder need it), a private temporary folder for files, and a check that turns a
// broken invariant into a crash libFuzzer keeps as a finding.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Creates the application once; safe to call on every input.
void FuzzInitApp();

// A folder of this process for files the target writes (QStandardPaths points inside it too).
QString FuzzTempFolder();

// Prints `what` and aborts, so libFuzzer saves the input.
[[noreturn]] void FuzzFail(const char *what, const QString &detail = QString());

#define FUZZ_CHECK(cond, detail)                 \
    do {                                         \
        if (!(cond))                             \
            FuzzFail(#cond, (detail));           \
    } while (0)

inline QByteArray FuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
