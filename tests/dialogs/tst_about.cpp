// The about box: its texts come from the version information, a click on the web site opens
// it, any other click or any key closes the box.
#include "ModalHelper.h"
#include "TestRegistry.h"
#include "dialogs/ui/UAbout.h"
#include "util/UVersionInfo.h"

#include <QImage>
#include <QLabel>
#include <QScreen>

// Each slot builds its own TFormAbout, so no state carries over between tests, and the class is
// run through the shared registry rather than its own main.
class TestAbout : public QObject {
    Q_OBJECT
private slots:
    // The first check keeps the product-name comparison from passing on two empty strings; the
    // other labels are compared with the same version keys, the version with a "Version: " prefix.
    void texts()
    {
        TFormAbout about;
        TVersionInfo vi;
        QVERIFY(!vi.GetKey("FileDescription").isEmpty());
        QCOMPARE(about.lblProductName->text(), vi.GetKey("FileDescription"));
        QCOMPARE(about.lblProductVersion->text(), QStringLiteral("Version: ") + vi.GetKey("ProductVersion"));
        QCOMPARE(about.lblCopyright->text(), vi.GetKey("LegalCopyRight"));
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QVERIFY(about.lblWebsite->font().underline());
        QCOMPARE(about.lblWebsite->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!about.Image1->pixmap().isNull());
        QVERIFY(!about.Image2->pixmap().isNull());
    }

    // The owner is small and near the top-left corner, so a box centred on its owner, around (159,
    // 109), would fail here on an ordinary screen; the 2-pixel tolerance absorbs rounding when a
    // size is odd.
    void centredOnTheScreen()
    {
        QWidget owner;
        owner.setGeometry(10, 10, 300, 200);
        owner.show();
        TFormAbout about(&owner);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // The available geometry leaves out task bars and docks, so the centre here is that of the
        // usable area.
        const QPoint mid = about.screen()->availableGeometry().center();
        const QPoint centre = about.geometry().center();
        QVERIFY(qAbs(centre.x() - mid.x()) <= 2 && qAbs(centre.y() - mid.y()) <= 2);
    }

    // The box is shown from the main window, whose style sheet must not darken its texts.
    void whiteTextOnBlueUnderAStyledOwner_data()
    {
        QTest::addColumn<QString>("ownerSheet");
        QTest::newRow("plain owner") << QString();
        // In the styled row, the sheet gives QWidget a dark text colour, which would reach the
        // box's labels through the owner unless the box sets its own.
        QTest::newRow("styled owner") << QStringLiteral("QLabel#Other { color: #2B3038; } QWidget { color: #22262B; }");
    }
    void whiteTextOnBlueUnderAStyledOwner()
    {
        QFETCH(QString, ownerSheet);
        QWidget owner;
        owner.setStyleSheet(ownerSheet);
        TFormAbout about(&owner);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // The box is grabbed as rendered, and each label's rectangle is clipped to the image so
        // pixelColor is never asked for a point outside it.
        const QImage img = about.grab().toImage();
        for (QLabel *l : {about.lblProductName, about.Label1, about.Label2, about.lblProductVersion, about.lblWebsite}) {
            const QRect r = l->geometry().intersected(img.rect());
            int light = 0, dark = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    // Only clearly light or clearly dark pixels are counted; the blue background
                    // and the anti-aliased edges of letters fall between the two bounds and are
                    // ignored.
                    if (c.lightness() > 220)
                        ++light;
                    else if (c.lightness() < 60)
                        ++dark;
                }
            // A label passes only if it shows some white text and not a single dark pixel; on
            // failure the message names the label.
            QVERIFY2(light > 0 && dark == 0, qPrintable(l->objectName()));
        }
    }

    // Enter and Escape are keys a dialog normally handles itself, so they are tested next to plain
    // keys.
    void anyKeyCloses_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("letter") << int(Qt::Key_A);
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("escape") << int(Qt::Key_Escape);
        QTest::newRow("function key") << int(Qt::Key_F5);
    }
    void anyKeyCloses()
    {
        QFETCH(int, key);
        TFormAbout about;
        bool opened = false;
        // The hook stands in for opening a browser and records whether any key reached the
        // web-site action.
        about.OpenUrl = [&](const QUrl &) { opened = true; };
        // whenShown must be armed before exec(), because exec() does not return until the box
        // closes; the timer fires inside exec's own event loop.
        modal::whenShown([&](QWidget *w) { QTest::keyClick(w, Qt::Key(key)); });
        about.exec();  // returns only when the key closed it (or the safety net did)
        QVERIFY(!about.isVisible());
        QVERIFY(!opened);
    }

    void clicks_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("opensSite");
        // An empty target means a click on the box itself rather than on a child.
        QTest::newRow("background") << "" << true << false;
        QTest::newRow("product name") << "lblProductName" << true << false;
        QTest::newRow("logo") << "Image1" << true << false;
        QTest::newRow("reader picture") << "Image2" << true << false;
        QTest::newRow("web site") << "lblWebsite" << false << true;
    }
    void clicks()
    {
        QFETCH(QString, target);
        QFETCH(bool, closes);
        QFETCH(bool, opensSite);
        TFormAbout about;
        QUrl opened;
        about.OpenUrl = [&](const QUrl &url) { opened = url; };
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QWidget *w = target.isEmpty() ? static_cast<QWidget *>(&about) : about.findChild<QWidget *>(target);
        QVERIFY(w);
        // For the background the click goes four pixels in from the bottom-left corner, a spot
        // taken to lie clear of the labels and pictures.
        const QPoint at = target.isEmpty() ? QPoint(4, about.height() - 4) : w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        // QTest::mouseClick delivers the events at once, so visibility can be checked with no
        // wait.
        QCOMPARE(!about.isVisible(), closes);
        QCOMPARE(opened.isValid(), opensSite);
        // The opened address must contain the text the label shows, so the link and what the user
        // reads agree.
        if (opensSite)
            QVERIFY(opened.toString().contains(about.lblWebsite->text()));
    }
};

// The class is registered as TestAbout, the name that selects it on the command line.
ZTEST_REGISTER(TestAbout)
#include "tst_about.moc"
