/*
 * Builds the modal about box: labels filled from version-info keys, and two pictures painted in
 * code at the dialog's device pixel ratio. A palette and a local style sheet together give white
 * text on blue. A click on the dialog or on its labels rejects the box, and so does any key. An
 * event filter on the web site label catches that label's press first, passes its text to OpenUrl
 * and consumes the event, so this click opens the site without closing the box. The box has a
 * fixed size and is centred on its screen each time it is shown.
 */
#include "dialogs/ui/UAbout.h"

#include "util/UVersionInfo.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

const char *const AboutWebsite = "www.orvan.example";

namespace {

const QColor kAboutBlue(0x00, 0x8A, 0xCC);

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent, int pointDelta = 0, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    // A delta of 0 keeps the inherited size. Bold is always set, so false also clears any
    // inherited bold.
    if (pointDelta)
        f.setPointSizeF(f.pointSizeF() + pointDelta);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

} // namespace

TFormAbout::TFormAbout(QWidget *parent) : QDialog(parent), VersInfo(std::make_unique<TVersionInfo>())
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kAboutBlue);
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Text, Qt::white);
    setPalette(pal);
    // The main window styles its own labels with a style sheet, and a style sheet above this
    // box makes Qt ignore the palette set here: the texts came out dark on the blue. A sheet
    // of its own keeps the box white on blue whoever owns it.
    setStyleSheet(QStringLiteral("#FormAbout { background: #008ACC; } QLabel { color: white; background: transparent; }"));

    OpenUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    const qreal dpr = devicePixelRatioF();
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(DrawLogo(dpr));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(DrawReader(dpr));
    Image2->setAlignment(Qt::AlignCenter);

    lblProductName = makeLabel(QStringLiteral("lblProductName"), VersInfo->GetKey(QStringLiteral("FileDescription")), this, 4, true);
    Label1 = makeLabel(QStringLiteral("Label1"), QStringLiteral("Reader configuration software for:"), this);
    Label2 = makeLabel(QStringLiteral("Label2"), QStringLiteral("+ ZENTA"), this, 0, true);
    Label3 = makeLabel(QStringLiteral("Label3"), QStringLiteral("+ VOSK DX(QR)"), this, 0, true);
    Label4 = makeLabel(QStringLiteral("Label4"), QStringLiteral("+ VOSK Smart"), this, 0, true);
    lblProductVersion = makeLabel(QStringLiteral("lblProductVersion"),
                                  QStringLiteral("Version: ") + VersInfo->GetKey(QStringLiteral("ProductVersion")), this);
    lblCopyright = makeLabel(QStringLiteral("lblCopyright"), VersInfo->GetKey(QStringLiteral("LegalCopyRight")), this);
    lblWebsite = makeLabel(QStringLiteral("lblWebsite"), QString::fromLatin1(AboutWebsite), this);
    QFont uf = lblWebsite->font();
    uf.setUnderline(true);
    lblWebsite->setFont(uf);
    lblWebsite->setCursor(Qt::PointingHandCursor);
    // Presses on this label reach eventFilter before the label itself sees them.
    lblWebsite->installEventFilter(this);

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(Image1);
    text->addSpacing(10);
    text->addWidget(lblProductName);
    text->addSpacing(6);
    text->addWidget(Label1);
    auto *models = new QVBoxLayout;
    models->setContentsMargins(16, 0, 0, 0);
    models->setSpacing(2);
    models->addWidget(Label2);
    models->addWidget(Label3);
    models->addWidget(Label4);
    text->addLayout(models);
    text->addStretch(1);
    text->addWidget(lblProductVersion);
    text->addWidget(lblCopyright);
    text->addSpacing(6);
    text->addWidget(lblWebsite);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 24, 28, 20);
    layout->setSpacing(28);
    layout->addWidget(Image2, 0, Qt::AlignTop);
    layout->addLayout(text, 1);

    // Never smaller than 560x330, larger if the texts need more room; the fixed size also stops
    // resizing.
    setFixedSize(sizeHint().expandedTo(QSize(560, 330)));
}

TFormAbout::~TFormAbout() = default;

void TFormAbout::mousePressEvent(QMouseEvent *event)
{
    // Labels and pictures let clicks through to here, so this covers everything but the link.
    event->accept();
    // exec then returns Rejected.
    reject();
}

void TFormAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // In the middle of the screen, wherever the main window happens to be.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFormAbout::keyPressEvent(QKeyEvent *event)
{
    // Any key closes the box, not only Escape.
    event->accept();
    reject();
}

bool TFormAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblWebsite && event->type() == QEvent::MouseButtonPress) {
        const QString site = lblWebsite->text();
        // fromUserInput turns a bare host name into a URL with a scheme; if OpenUrl is empty,
        // nothing is opened.
        if (OpenUrl)
            OpenUrl(QUrl::fromUserInput(site));
        // Returning true consumes the press. Otherwise QLabel would pass it on to the dialog,
        // whose mousePressEvent closes the box.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QPixmap TFormAbout::DrawLogo(qreal dpr)
{
    const QSize size(230, 52);
    // The pixmap is sized in device pixels and tagged with the ratio, so the drawing below uses
    // logical 230x52 coordinates; at ratio 2 the pixmap is 460x104.
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    // The mark: a reader face with three waves coming out of it.
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 10, 22, 32), 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(15, 26), 3.5, 3.5);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // Radii 10, 17 and 24 around (31, 26), which is 16 px right of the dot. Qt arc angles are
        // in 1/16 degree, and -40 to +40 makes each arc open to the right.
        const qreal r = 10 + i * 7;
        p.drawArc(QRectF(15 - r, 26 - r, 2 * r, 2 * r).translated(16, 0), -40 * 16, 80 * 16);
    }

    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(34);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text starts at x 70, clear of the largest arc, which ends at 31 + 24 = 55.
    p.drawText(QRectF(70, 0, size.width() - 70, size.height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("ORVAN"));
    return pm;
}

QPixmap TFormAbout::DrawReader(qreal dpr)
{
    const QSize size(150, 250);
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    // Soft shadow, then the housing of a wall reader.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    // The shadow is the body's shape moved 6 right and 8 down, drawn first so the body covers most
    // of it.
    p.drawRoundedRect(QRectF(24, 16, 110, 228), 22, 22);
    // The gradient runs from top to bottom, lighter at the top.
    QLinearGradient body(0, 0, 0, 230);
    body.setColorAt(0, QColor(0x3A, 0x3F, 0x47));
    body.setColorAt(1, QColor(0x1E, 0x22, 0x28));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(18, 8, 110, 228), 22, 22);

    // Glass front with the reading field ring.
    p.setBrush(QColor(0x2B, 0x30, 0x38));
    p.setPen(QPen(QColor(0x55, 0x5C, 0x66), 1.5));
    p.drawRoundedRect(QRectF(28, 18, 90, 208), 16, 16);
    p.setPen(QPen(QColor(0xFF, 0x87, 0x00), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(73, 92), 30, 30);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.drawEllipse(QPointF(73, 92), 18, 18);

    // Scanner window for QR codes.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x12, 0x16));
    p.drawRoundedRect(QRectF(50, 160, 46, 30), 6, 6);
    p.setBrush(QColor(0x00, 0x8A, 0xCC, 160));
    p.drawRoundedRect(QRectF(56, 168, 34, 4), 2, 2);

    // Status LED.
    p.setBrush(QColor(0x6C, 0xE0, 0x7A));
    p.drawEllipse(QPointF(73, 210), 3, 3);
    return pm;
}
