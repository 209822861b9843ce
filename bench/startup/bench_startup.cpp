// How long the main window takes to start, against a bare Qt window doing the same drawing.
// The tool starts with every page's model but builds a page's frame only when its category is
// first shown, and draws the category images once; what start-up costs beyond the drawing
// must stay small, also as more pages arrive.
//
//   bench_startup [--runs N] [--all-frames]
//
// Each run makes a window, starts it, shows it and renders it once (QWidget::grab), and then
// throws it away; a first run of each kind warms fonts and styles up and is not counted.
//   tool:  TFormMain with its flows, documents and settings (in a temporary per-user folder),
//          FormCreate, show, render;
//   bare:  a QMainWindow with the same bar of buttons and images, the logo, a list of the 16
//          categories with their images and switches, the page area with its 16 sheets
//          (hidden, as the tool's is at start) and the status lines, show, render.
// The figure is the ratio of the medians, tool / bare. Goal: at most 2.5. With --all-frames
// the tool also shows every configuration category once before it renders (the start-up as
// it was when every frame was built at start), for comparison; the goal is judged on the plain
// start-up. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "app/ui/UIcons.h"
#include "app/ui/UMain.h"
#include "app/ui/UMainFlows.h"
#include "util/UGlobals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr double kGoalRatio = 2.5;

void Settle(QWidget &w)
{
    QApplication::processEvents();
    (void)w.grab();
}

double ToolRun(bool allFrames)
{
    QElapsedTimer t;
    t.start();
    {
        TFormMain form;
        TMainFlows flows;
        flows.Install(form);
        form.FormCreate({});
        if (allFrames) {
            for (int i = TFormMain::catBle; i <= TFormMain::catSettings; ++i)
                form.SelectPage(i);
            form.SelectPage(-1);
        }
        form.show();
        Settle(form);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // Saving the working document at the end is not start-up.
        form.AutoUpdateTimer->stop();
        return ms;
    }
}

// The same drawing without the tool: images, buttons, list, tabs, status lines.
double BareRun()
{
    QElapsedTimer t;
    t.start();
    QMainWindow w;
    w.setWindowIcon(icons::AppIcon());
    QFont f = w.font();
    f.setPointSize(12);
    w.setFont(f);
    const qreal dpr = w.devicePixelRatioF();
    auto *central = new QWidget(&w);
    auto *outer = new QVBoxLayout(central);
    auto *top = new QWidget(central);
    auto *topLayout = new QHBoxLayout(top);
    const icons::Button buttons[] = {icons::Button::File, icons::Button::Connect, icons::Button::Options,
                                     icons::Button::Send, icons::Button::Read, icons::Button::Help};
    const char *captions[] = {"FILE", "CONNECT", "OPTIONS", "SEND", "READ", "HELP"};
    for (int i = 0; i < 6; ++i) {
        auto *b = new QToolButton(top);
        b->setText(QString::fromLatin1(captions[i]));
        b->setIcon(icons::ButtonIcon(buttons[i], 28, dpr));
        b->setIconSize(QSize(28, 28));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(132, 72);
        topLayout->addWidget(b);
    }
    (void)icons::ButtonIcon(icons::Button::Disconnect, 28, dpr);
    (void)icons::ButtonIcon(icons::Button::Send, 22, dpr);
    topLayout->addStretch(1);
    auto *logo = new QLabel(top);
    logo->setPixmap(icons::Wordmark(dpr));
    topLayout->addWidget(logo);
    outer->addWidget(top);

    auto *middle = new QHBoxLayout;
    auto *list = new QListWidget(central);
    list->setFixedWidth(324);
    list->setIconSize(QSize(24, 24));
    const QList<QIcon> images = icons::CategoryImages(24, dpr);
    const QList<QPixmap> states = icons::StateImages(dpr);
    auto *tabs = new QTabWidget(central);
    tabs->setIconSize(QSize(24, 24));
    for (int i = 0; i < 16; ++i) {
        auto *item = new QListWidgetItem(images.value(i), QStringLiteral("CATEGORY %1").arg(i), list);
        item->setSizeHint(QSize(300, 40));
        item->setData(Qt::DecorationRole + 1000, states.value(i % 2));
        tabs->addTab(new QWidget, images.value(i), item->text());
        tabs->setTabVisible(i, false);
    }
    // As in the tool, no category is selected at start and the page area is hidden.
    tabs->hide();
    middle->addWidget(list);
    middle->addWidget(tabs, 1);
    outer->addLayout(middle, 1);
    auto *status = new QWidget(central);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->addWidget(new QLabel(QStringLiteral("Connected to"), status));
    statusLayout->addWidget(new QLabel(QStringLiteral("firmware"), status), 1);
    outer->addWidget(status);
    w.setCentralWidget(central);
    w.resize(1200, 880);
    w.show();
    Settle(w);
    return double(t.nsecsElapsed()) / 1e6;
}

double Median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int runs = 15;
    const int r = int(args.indexOf(QStringLiteral("--runs")));
    if (r > 0 && r + 1 < args.size())
        runs = std::max(1, args[r + 1].toInt());
    const bool allFrames = args.contains(QStringLiteral("--all-frames"));

    // The window reads and writes its settings and working document in a folder of its own.
    QTemporaryDir appData;
    qputenv("ZENTA_APPDATA_DIR", appData.path().toLocal8Bit());

    QTextStream out(stdout);
    // Warm-up: fonts, style, the first window of the process.
    BareRun();
    ToolRun(false);

    QList<double> tool, toolAll, bare;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so a machine that gets busier weighs on both alike.
        bare << BareRun();
        tool << ToolRun(false);
        if (allFrames)
            toolAll << ToolRun(true);
    }
    const double b = Median(bare);
    const double t = Median(tool);
    const double ratio = b > 0 ? t / b : 0;
    out << QStringLiteral("bare Qt window: %1 ms (median of %2 runs)").arg(b, 0, 'f', 1).arg(runs) << Qt::endl;
    out << QStringLiteral("main window:    %1 ms, ratio %2 (goal at most %3): %4")
               .arg(t, 0, 'f', 1)
               .arg(ratio, 0, 'f', 2)
               .arg(kGoalRatio, 0, 'f', 1)
               .arg(ratio <= kGoalRatio ? QStringLiteral("met") : QStringLiteral("MISSED"))
        << Qt::endl;
    if (allFrames) {
        const double a = Median(toolAll);
        out << QStringLiteral("every frame built at start: %1 ms, ratio %2 (for comparison)")
                   .arg(a, 0, 'f', 1)
                   .arg(b > 0 ? a / b : 0, 0, 'f', 2)
            << Qt::endl;
    }
    out << (ratio <= kGoalRatio ? "goal met" : "GOAL MISSED") << Qt::endl;
    return 0;
}
