#pragma once
// Lets a test act on a modal dialog while the code under test waits in its exec(): the action
// runs as soon as a modal widget is up. A dialog still open long after that is rejected, so a
// test that goes wrong fails instead of hanging.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace modal {

// `attempts` is generous: on a busy machine the first dialog of a process can take seconds.
inline void whenShown(std::function<void(QWidget *)> action, int attempts = 6000)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto remaining = std::make_shared<int>(attempts);
    QObject::connect(timer, &QTimer::timeout, [timer, remaining, action] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(w);
            // Safety net: nothing a test does should leave a dialog open for seconds.
            QTimer::singleShot(5000, w, [w] {
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                    d->reject();
            });
            return;
        }
        if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace modal
