#pragma once
// What the end-to-end tests over the real main window share: where their pictures go, what the X
// server shows of a widget, and a click on a row of the device list as the pointer makes it.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QtTest/QTest>

namespace omdtest {

// <build>/tests/e2e/<name>
inline QString E2EShotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("OMD_BINARY_DIR", ".") + "/tests/e2e";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// What the screen shows of a widget (the video is drawn by a window of its own over it).
inline QImage ScreenShot(QWidget* w) {
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

// Clicks the widget under the middle of a row of a list, as the pointer would.
inline void ClickListItem(QListWidget* list, QListWidgetItem* item) {
    list->scrollToItem(item);
    QWidget* viewport = list->viewport();
    const QPoint at = list->visualItemRect(item).center();
    QWidget* target = viewport->childAt(at);
    if (!target) target = viewport;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(viewport, at));
}

}  // namespace omdtest
