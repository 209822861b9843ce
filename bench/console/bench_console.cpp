// How fast the console window takes log entries, while it fills up and once it holds its
// 65,536 lines (from then on every entry also drops the oldest line). A firmware update logs
// thousands of frames; the cost of one entry must not grow with the length of the log.
//
//   QT_QPA_PLATFORM=offscreen bench_console [--rounds N]
//
// Prints the mean time per entry for each block of 16,384 entries. Goal: the blocks at the cap
// cost about what the blocks below it cost (no growth with the log), under 100 us per entry
// even in a debug build.
#include "link/ui/UComm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int rounds = 8;
    const QStringList args = app.arguments();
    const int r = int(args.indexOf(QStringLiteral("--rounds")));
    if (r > 0 && r + 1 < args.size())
        rounds = std::max(1, args[r + 1].toInt());

    TCommLink link;
    TFormComm form(&link);
    form.resize(1000, 600);
    form.show();
    QApplication::processEvents();

    QTextStream out(stdout);
    constexpr int block = 16384;
    const QString text = QStringLiteral("0102ORVAN ZENTA v174 and some more reply data 0123456789ABCDEF");
    int n = 0;
    for (int b = 0; b < rounds; ++b) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < block; ++i, ++n)
            form.AppendString(text + QString::number(n), (n & 1) ? clLogGreen : clLogOlive);
        QApplication::processEvents();  // the repaint of the view belongs to the cost
        const double us = double(t.nsecsElapsed()) / 1000.0 / block;
        out << QStringLiteral("entries %1..%2: %3 us per entry, %4 lines in the log")
                   .arg(n - block + 1, 7)
                   .arg(n, 7)
                   .arg(us, 6, 'f', 1)
                   .arg(form.LogLineCount())
            << Qt::endl;
    }
    return 0;
}
