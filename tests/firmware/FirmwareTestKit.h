#pragma once
// Firmware images made up by the tests: the .qfw text layout with a header record and data
// records of pseudo-random bytes. They only have to look like images to the tool and to the
// simulated bootloader; they are never stored in the source tree.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QString>

struct TTestImage {
    QString Text;
    QList<QByteArray> Records;

    // `family` is the three family bytes as hex ("000002"); `mode` the fifth header byte.
    static TTestImage Make(int records, int recordSize = 48, const QByteArray &familyHex = "000002", uint8_t mode = 0,
                           quint32 seed = 1)
    {
        TTestImage img;
        QRandomGenerator rng(seed);
        img.Text = QStringLiteral("?") + QString::fromLatin1(familyHex) + QStringLiteral("5A")
                   + QStringLiteral("%1").arg(mode, 2, 16, QLatin1Char('0')).toUpper() + QStringLiteral("\r\n");
        for (int i = 0; i < records; ++i) {
            QByteArray r(recordSize, '\0');
            for (char &c : r)
                c = char(rng.bounded(256));
            img.Records << r;
            img.Text += QLatin1Char('!') + QString::fromLatin1(r.toHex().toUpper()) + QStringLiteral("\r\n");
        }
        return img;
    }

    // What the simulated bootloader reports for these records: SHA-256 over each record as a
    // length byte followed by its bytes.
    QByteArray Digest() const
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const QByteArray &r : Records) {
            h.addData(QByteArray(1, char(r.size())));
            h.addData(r);
        }
        return h.result().toHex().toUpper();
    }

    bool Save(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(Text.toLatin1()) == Text.size();
    }
};
