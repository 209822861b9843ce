// ScanFormat: any format over any input into targets of every kind and width. Stores stay
// inside their targets (ASan watches the guard bytes around each one), and running out of
// targets is the documented exception, nothing else.
#include "FuzzCommon.h"

#include "util/CFunctions.h"
#include "util/UWin1252.h"

#include <cstring>
#include <memory>

namespace {

// Each target lives in its own heap block of exactly its size, so a store wider than the
// target is an overflow ASan reports.
template <typename T>
T *Alloc(std::vector<std::unique_ptr<char[]>> &keep)
{
    keep.emplace_back(new char[sizeof(T)]);
    return new (keep.back().get()) T();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Format and input are separated by the first zero byte (no zero byte: empty input).
    const QByteArray all = FuzzBytes(data, size);
    const qsizetype cut = all.indexOf('\0');
    const QString format = FromWin1252(cut < 0 ? all : all.left(cut));
    const QString input = cut < 0 ? QString() : FromWin1252(all.mid(cut + 1));

    std::vector<std::unique_ptr<char[]>> keep;
    QString s1, s2;
    QByteArray b1;
    std::vector<TScanTarget> targets = {
        Alloc<int8_t>(keep),   Alloc<int16_t>(keep),  Alloc<int32_t>(keep), Alloc<int64_t>(keep),
        Alloc<uint8_t>(keep),  Alloc<uint16_t>(keep), Alloc<uint32_t>(keep), Alloc<uint64_t>(keep),
        Alloc<float>(keep),    Alloc<double>(keep),   &s1,                   &b1,
        static_cast<int *>(nullptr), &s2,             Alloc<char>(keep),     Alloc<long double>(keep),
    };
    // The target list repeats once so long formats reach every kind in every position.
    const std::vector<TScanTarget> first = targets;
    targets.insert(targets.end(), first.rbegin(), first.rend());
    try {
        const int n = ScanFormat(input, format, targets);
        FUZZ_CHECK(n >= 0 && n <= int(targets.size()), QString::number(n));
    } catch (const TScanError &e) {
        FUZZ_CHECK(std::strcmp(e.what(), "Insufficent pointers for format specifiers!") == 0, QString::fromUtf8(e.what()));
    }
    // The plain case callers use: two integers.
    int major = 0, minor = 0;
    try {
        ScanFormat(input, QStringLiteral("%d.%d"), {&major, &minor});
        ScanFormat(format, QStringLiteral("%x %[^=]=%s"), {&major, &s1, &s2});
    } catch (const TScanError &) {
        FuzzFail("two targets for two conversions ran short");
    }
    return 0;
}
