// Base64: any text decodes without overrun, and any bytes survive encoding and decoding, in
// memory and through the stream forms.
#include "FuzzCommon.h"

#include "util/UBase64.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzBytes(data, size);

    // As text: decoding never fails; whole groups give at most three bytes each.
    const QByteArray decoded = Base64DecodeText(input);
    FUZZ_CHECK(decoded.size() <= input.size() / 4 * 3, QString::number(decoded.size()));

    // As bytes: the round trip is exact.
    const QByteArray text = Base64EncodeBytes(input);
    FUZZ_CHECK(Base64DecodeText(text) == input, QString::fromLatin1(text));
    // Lines of 40 characters, each followed by CR LF, the last one possibly shorter.
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size() - 1; ++i)
        FUZZ_CHECK(lines[i].size() == 41 && lines[i].endsWith('\r'), QString::fromLatin1(text));
    FUZZ_CHECK(lines.last().size() < 40 && !lines.last().contains('\r'), QString::fromLatin1(text));

    // The stream forms give the same as the in-memory forms.
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    FUZZ_CHECK(Base64DecodeStream(in, out), QString());
    FUZZ_CHECK(out.data() == decoded, QString());
    return 0;
}
