#pragma once
// The small one-shot menus that open above a toolbar button and let the user pick one value
// from a short column of buttons: the live resolution, the SD-card playback speed and the
// cloud playback speed.
//
// A menu lives for one choice. Its owner creates it, marks the current value, places it,
// shows and activates it and connects signal_SelectResult. The menu reports exactly one
// result: the value of the clicked button, or 0 when it lost activation before any click.
// The owner then closes it with CloseDlg, which deletes it. Escape and a plain close() leave
// it open.

#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QList>
#include <QSize>

class QPushButton;

class CMenuSelectValue : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    // One button of the column.
    struct SRow {
        const char* objectName;
        const char* text;  // translated in the context of the menu's class
        int value;
    };

    // The button that reports value, or null.
    QPushButton* ButtonOfValue(int value) const;

signals:
    // The chosen value, or 0 for no choice. At most once per menu.
    void signal_SelectResult(int value);

protected:
    // context: the class name, for the translations; designSize, topSpacer, bottomSpacer: the
    // form's sizes before the owner places the menu.
    CMenuSelectValue(QWidget* parent, const char* context, const QList<SRow>& rows, QSize designSize,
                     QSize topSpacer, QSize bottomSpacer);

    // Reports value unless something was reported already.
    void ReportResult(int value);
    void changeEvent(QEvent* event) override;

private slots:
    // Runs after the activation change that lost the menu its activation has been handled.
    void slot_reportDeactivated();

private:
    void RetranslateUi();

    const char* m_context;
    QList<SRow> m_rows;
    QList<QPushButton*> m_buttons;
    bool m_bSelectResultSent = false;
};

// The live resolution: HD 3, SD 2, Auto 1.
class CMenuSelectVideoResolution : public CMenuSelectValue {
    Q_OBJECT
public:
    explicit CMenuSelectVideoResolution(QWidget* parent = nullptr);
    // Checks each button whose current text equals text exactly.
    void SetCurrentResolution(QString text);

    QPushButton* pushButton_HD;
    QPushButton* pushButton_SD;
    QPushButton* pushButton_Auto;

private slots:
    void slot_btnClickHD();
    void slot_btnClickSD();
    void slot_btnClickAuto();
};

// The SD-card playback speed: 8X, 4X, 1X.
class CMenuSelectSDCardPlaySpeed : public CMenuSelectValue {
    Q_OBJECT
public:
    explicit CMenuSelectSDCardPlaySpeed(QWidget* parent = nullptr);
    // Checks the button of that speed; any other value checks nothing. Never unchecks.
    void SetCurrentSpeed(int speed);

    QPushButton* pushButton_X8;
    QPushButton* pushButton_X4;
    QPushButton* pushButton_X1;

private slots:
    void slot_btnClickX8();
    void slot_btnClickX4();
    void slot_btnClickX1();
};

// The cloud playback speed: 32X, 16X, 8X, 4X, 1X.
class CMenuSelectCloudStoragePlaySpeed : public CMenuSelectValue {
    Q_OBJECT
public:
    explicit CMenuSelectCloudStoragePlaySpeed(QWidget* parent = nullptr);
    // Checks the button of that speed; any other value checks nothing. Never unchecks.
    void SetCurrentSpeed(int speed);

    QPushButton* pushButton_X32;
    QPushButton* pushButton_X16;
    QPushButton* pushButton_X8;
    QPushButton* pushButton_X4;
    QPushButton* pushButton_X1;

private slots:
    void slot_btnClickX32();
    void slot_btnClickX16();
    void slot_btnClickX8();
    void slot_btnClickX4();
    void slot_btnClickX1();
};
