#pragma once
// Names of the files the single-camera page saves: recordings and snapshots of a camera,
// named after the camera and the moment of the click.

#include <QDateTime>
#include <QString>

class QWidget;

// "<name>_yyyyMMddhhmmss_Record.mp4" or "<name>_yyyyMMddhhmmss_Snapshot.jpg" (local time), the
// camera's name (it comes from the cloud) made safe by ShownNameAsFileName (app/paths/DataPaths.h).
QString LocalRecordFileName(const QString& cameraName, const QDateTime& when);
QString LocalSnapshotFileName(const QString& cameraName, const QDateTime& when);
// The rich text of the "saved to" messages: the sentence and the file's folder, centred.
QString LocalSavedMessageText(const QString& sentence, const QString& filePath);

// The answer of a message box about a saved file: CVQCommonShowDlg's result and its check box.
struct STRU_LOCAL_SAVE_ANSWER {
    int result = 2;  // 0 OK, 1 Cancel, 2 closed
    bool checked = false;
};
// Runs the common message box modally, centred over `over` (null: over its parent). buttons: bit
// 0 OK, bit 1 Cancel; an empty checkText shows no check box.
STRU_LOCAL_SAVE_ANSWER RunLocalSaveMessage(QWidget* parent, const QString& text, bool plainText, int buttons,
                                           const QString& okText, const QString& cancelText = QString(),
                                           const QString& checkText = QString(), QWidget* over = nullptr);
