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
#include <QPair>

#include <memory>

class QPushButton;

namespace Ui {
class CMenuSelectVideoResolution;
class CMenuSelectSDCardPlaySpeed;
class CMenuSelectCloudStoragePlaySpeed;
}

class CMenuSelectValue : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    // The button that reports value, or null.
    QPushButton* ButtonOfValue(int value) const;

signals:
    // The chosen value, or 0 for no choice. At most once per menu.
    void signal_SelectResult(int value);

protected:
    explicit CMenuSelectValue(QWidget* parent);
    // Called once the menu's form is set up: each button with the value it reports.
    void BindButtons(const QList<QPair<QPushButton*, int>>& buttons);
    // The form's texts again, in the current language.
    virtual void RetranslateUi() = 0;

    // Reports value unless something was reported already.
    void ReportResult(int value);
    void changeEvent(QEvent* event) override;

private slots:
    // Runs after the activation change that lost the menu its activation has been handled.
    void slot_reportDeactivated();

private:
    QList<QPair<QPushButton*, int>> m_buttons;
    bool m_bSelectResultSent = false;
};

// The live resolution: HD 3, SD 2, Auto 1.
class CMenuSelectVideoResolution : public CMenuSelectValue {
    Q_OBJECT
public:
    explicit CMenuSelectVideoResolution(QWidget* parent = nullptr);
    ~CMenuSelectVideoResolution() override;
    // Checks each button whose current text equals text exactly.
    void SetCurrentResolution(QString text);

    QPushButton* pushButton_HD = nullptr;
    QPushButton* pushButton_SD = nullptr;
    QPushButton* pushButton_Auto = nullptr;

private slots:
    void slot_btnClickHD();
    void slot_btnClickSD();
    void slot_btnClickAuto();

private:
    void RetranslateUi() override;
    std::unique_ptr<Ui::CMenuSelectVideoResolution> ui;  // MenuSelectVideoResolution.ui
};

// The SD-card playback speed: 8X, 4X, 1X.
class CMenuSelectSDCardPlaySpeed : public CMenuSelectValue {
    Q_OBJECT
public:
    explicit CMenuSelectSDCardPlaySpeed(QWidget* parent = nullptr);
    ~CMenuSelectSDCardPlaySpeed() override;
    // Checks the button of that speed; any other value checks nothing. Never unchecks.
    void SetCurrentSpeed(int speed);

    QPushButton* pushButton_X8 = nullptr;
    QPushButton* pushButton_X4 = nullptr;
    QPushButton* pushButton_X1 = nullptr;

private slots:
    void slot_btnClickX8();
    void slot_btnClickX4();
    void slot_btnClickX1();

private:
    void RetranslateUi() override;
    std::unique_ptr<Ui::CMenuSelectSDCardPlaySpeed> ui;  // MenuSelectSDCardPlaySpeed.ui
};

// The cloud playback speed: 32X, 16X, 8X, 4X, 1X.
class CMenuSelectCloudStoragePlaySpeed : public CMenuSelectValue {
    Q_OBJECT
public:
    explicit CMenuSelectCloudStoragePlaySpeed(QWidget* parent = nullptr);
    ~CMenuSelectCloudStoragePlaySpeed() override;
    // Checks the button of that speed; any other value checks nothing. Never unchecks.
    void SetCurrentSpeed(int speed);

    QPushButton* pushButton_X32 = nullptr;
    QPushButton* pushButton_X16 = nullptr;
    QPushButton* pushButton_X8 = nullptr;
    QPushButton* pushButton_X4 = nullptr;
    QPushButton* pushButton_X1 = nullptr;

private slots:
    void slot_btnClickX32();
    void slot_btnClickX16();
    void slot_btnClickX8();
    void slot_btnClickX4();
    void slot_btnClickX1();

private:
    void RetranslateUi() override;
    std::unique_ptr<Ui::CMenuSelectCloudStoragePlaySpeed> ui;  // MenuSelectCloudStoragePlaySpeed.ui
};
