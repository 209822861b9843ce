#pragma once
// The about box: product, version, copyright and the maker's web site. Any click outside the
// web site link, or any key, closes it.
#include <QDialog>
#include <QUrl>
#include <functional>
#include <memory>

class QLabel;
class TVersionInfo;

// The maker's web site shown in the about box. Kept in one place so that a release for a
// given market only changes this line.
extern const char *const AboutWebsite;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);
    ~TFormAbout() override;

    QLabel *Image1 = nullptr;      // the maker's logo
    QLabel *lblProductName = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Image2 = nullptr;      // a picture of a reader
    QLabel *lblProductVersion = nullptr;
    QLabel *lblCopyright = nullptr;
    QLabel *lblWebsite = nullptr;
    std::unique_ptr<TVersionInfo> VersInfo;

    // How the web site is opened; the default hands it to the desktop's browser.
    std::function<void(const QUrl &)> OpenUrl;

    // Drawn here rather than shipped as files, so the pictures scale with the screen.
    static QPixmap DrawLogo(qreal dpr = 1.0);
    static QPixmap DrawReader(qreal dpr = 1.0);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
