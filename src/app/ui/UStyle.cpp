#include "app/ui/UStyle.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

void ApplyLightStyle(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xF6, 0xF7, 0xF9));
    p.setColor(QPalette::WindowText, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF1, 0xF3, 0xF5));
    p.setColor(QPalette::Text, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::Button, QColor(0xF1, 0xF3, 0xF5));
    p.setColor(QPalette::ButtonText, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::ToolTipBase, Qt::white);
    p.setColor(QPalette::ToolTipText, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::Highlight, QColor(0xFF, 0x87, 0x00));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x00, 0x8A, 0xCC));
    p.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x90, 0x98));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0xA8, 0xAE, 0xB6));
    app.setPalette(p);
    QFont f = QApplication::font();
    f.setPointSize(WindowPointSize);
    app.setFont(f);
}
