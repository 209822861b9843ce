// The encrypted container: any file decrypts or fails with a message, never past its buffers;
// what EncryptLines wrote always decrypts to the same lines.
#include "FuzzCommon.h"

#include "keys/UCryptFile.h"
#include "util/UWin1252.h"

namespace {

TAesKey DocumentKey() { return DeriveKey("cXp4"); }

QString Joined(const QStringList &lines) { return lines.join(QStringLiteral("\\n")); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const QByteArray body = FuzzBytes(data + 1, size - 1);

    if (mode % 3 == 0) {
        // The bytes of a file as they are read from disk.
        QStringList lines = SplitLinesWin1252(body);
        const QStringList before = lines;
        TAesKey key = DocumentKey();
        const TCryptResult r = DecryptLines(lines, key);
        FUZZ_CHECK(r.ok() == r.error.isEmpty(), r.error);
        if (!r.ok())
            FUZZ_CHECK(lines == before, r.error);
        return 0;
    }

    // The bytes as the lines of a document: they survive encryption and decryption, with the
    // characters the container cannot hold (the zero byte) stored as "?".
    QStringList lines = SplitLinesWin1252(body);
    QStringList expected = lines;
    for (QString &line : expected)
        line.replace(QChar(0), QLatin1Char('?'));
    TAesKey key = DocumentKey();
    const TCryptResult enc = EncryptLines(lines, key);
    if (!enc.ok()) {
        FUZZ_CHECK(enc.status == TCryptStatus::TooLarge, enc.error);
        return 0;
    }
    // Through the file's bytes, as saving and opening do.
    QStringList file = SplitLinesWin1252(JoinLinesWin1252(lines));
    if (mode % 3 == 2 && file.size() > 1) {
        // One damaged character somewhere in the body: decrypting fails or gives lines, never
        // more (the content cannot be checked, the container has no checksum).
        const int row = 1 + (mode >> 2) % (file.size() - 1);
        QString &line = file[row];
        if (!line.isEmpty())
            line[(mode >> 1) % line.size()] = QChar(line[(mode >> 1) % line.size()].unicode() ^ (mode | 1));
        key = DocumentKey();
        const TCryptResult r = DecryptLines(file, key);
        FUZZ_CHECK(r.ok() == r.error.isEmpty(), r.error);
        return 0;
    }
    key = DocumentKey();
    const TCryptResult dec = DecryptLines(file, key);
    FUZZ_CHECK(dec.ok(), dec.error);
    FUZZ_CHECK(file == expected, Joined(file) + QStringLiteral("\n---\n") + Joined(expected));
    return 0;
}
