// Writes the Wireshark dissector of the tool's traces from its template, filling in the command
// names from the tool's own table, so the dissector names every command the tool knows.
//   make_dissector TEMPLATE OUTPUT
#include "link/UCommandNames.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: make_dissector TEMPLATE OUTPUT\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Error: cannot read %s\n", argv[1]);
        return 1;
    }
    QString text = QString::fromUtf8(in.readAll());
    QString table = QStringLiteral("local command_names = {\n");
    for (const TCommandName &n : CommandNames()) {
        QString name = QString::fromLatin1(n.Name);
        name.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        table += QStringLiteral("    [0x%1] = \"%2\",\n").arg(QString::number(n.Code, 16).toUpper().rightJustified(3, QLatin1Char('0'))).arg(name);
    }
    table += QStringLiteral("}");
    if (!text.contains(QLatin1String("@COMMAND_NAMES@"))) {
        std::fprintf(stderr, "Error: %s has no @COMMAND_NAMES@\n", argv[1]);
        return 1;
    }
    text.replace(QLatin1String("@COMMAND_NAMES@"), table);
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    const QByteArray bytes = text.toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "Error: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
