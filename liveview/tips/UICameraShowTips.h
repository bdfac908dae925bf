#pragma once
// Small frameless popups over the top of a video area: the toast, the local-recording tip,
// the inactivity notice and the cloud select-time tip. They only show what their owners give
// them and report button clicks; where they stand and what a click means is the owner's.
// Owners size them with GetTipSize, place them in global coordinates and close them through
// CloseDlg (which deletes them); Escape, Return and Enter neither close nor accept them.

#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QDateTime>
#include <QSize>
#include <memory>

class ILogicTimerSource;
class QLabel;
class QPushButton;

namespace Ui {
class CUICameraVideoShowCommonTip;
class CUICameraShowLocalRecordTip;
class CUICameraShowNotifyPauseVideo;
class CUICameraShowCloudStorageSelectTimeTip;
}

// The toast: a dark translucent strip with a text, or the target time of a seek with two
// direction arrows. It asks its owner to destroy it when its countdown expires.
class CUICameraVideoShowCommonTip : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    explicit CUICameraVideoShowCommonTip(QWidget* parent = nullptr);
    ~CUICameraVideoShowCommonTip() override;

    void ShowText(QString text);
    // atLimit: "Can't move any more", arrows unchanged; otherwise the time as "MM/dd hh:mm:ss"
    // with the arrow of the direction highlighted.
    void ShowSeekTime(QDateTime time, bool forward, bool atLimit);
    // The preferred width of the text, at least 400, by 50.
    QSize GetTipSize() const;
    // Restarts the countdown after which signal_DestoryMe is emitted once (a timer of the source
    // in force when the tip was made, GetLogicTimerSource).
    void StartHideTimer(int milliseconds);
    bool IsHideTimerRunning() const { return m_nHideTimerId != 0; }

signals:
    void signal_DestoryMe();

protected:
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RetranslateUi();

    ILogicTimerSource* m_pTimers;
    int m_nHideTimerId = 0;
    bool m_atLimit = false;

    // The form (UICameraVideoShowCommonTip.ui).
    std::unique_ptr<Ui::CUICameraVideoShowCommonTip> ui;
};

// Common part of the three white tips: a text on the left, two buttons on the right, each laid
// out by its own form.
class CUICameraShowWhiteTip : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    // The preferred width of the text plus both buttons plus 54, at least 453, by 64.
    QSize GetTipSize() const;
    QLabel* TextLabel() const { return m_label; }

protected:
    explicit CUICameraShowWhiteTip(QWidget* parent);
    // Called once the form is set up: its text and buttons, and whether showing or clicking the
    // tip may take the activation from the main window.
    void BindForm(QLabel* label, QPushButton* first, QPushButton* second, bool noActivate);

    QLabel* m_label = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_second = nullptr;
};

// Shown while a local recording runs: the recorded time, Cancel and Save.
class CUICameraShowLocalRecordTip : public CUICameraShowWhiteTip {
    Q_OBJECT
public:
    explicit CUICameraShowLocalRecordTip(QWidget* parent = nullptr);
    ~CUICameraShowLocalRecordTip() override;
    // "The video has recorded hh:mm:ss" (hours of 100 or more take three digits).
    void SetRecordSeconds(qint64 seconds);

signals:
    void signal_btnClickCancel();
    void signal_btnClickSave();

private slots:
    void slot_btnClickCancel();
    void slot_btnClickSave();

protected:
    void changeEvent(QEvent* event) override;

private:
    void RetranslateUi();
    qint64 m_seconds = 0;
    std::unique_ptr<Ui::CUICameraShowLocalRecordTip> ui;  // UICameraShowLocalRecordTip.ui
};

// The inactivity notice with its countdown, Pause and Remain on.
class CUICameraShowNotifyPauseVideo : public CUICameraShowWhiteTip {
    Q_OBJECT
public:
    explicit CUICameraShowNotifyPauseVideo(QWidget* parent = nullptr);
    ~CUICameraShowNotifyPauseVideo() override;
    void SetCountdownText(QString countdown);

signals:
    void signal_btnClickPause();
    void signal_btnClickContinueWatch();

private slots:
    void slot_btnClickPause();
    void slot_btnClickContinueWatch();

protected:
    void changeEvent(QEvent* event) override;

private:
    void RetranslateUi();
    QString m_countdown;
    bool m_hasCountdown = false;
    std::unique_ptr<Ui::CUICameraShowNotifyPauseVideo> ui;  // UICameraShowNotifyPauseVideo.ui
};

// The cloud-playback page's tip while the user chooses a stretch of video: a text, Cancel and
// OK. The buttons do nothing here; the owner connects "pushButton_OK" and "pushButton_Cancel".
class CUICameraShowCloudStorageSelectTimeTip : public CUICameraShowWhiteTip {
    Q_OBJECT
public:
    explicit CUICameraShowCloudStorageSelectTimeTip(QWidget* parent = nullptr);
    ~CUICameraShowCloudStorageSelectTimeTip() override;
    void SetTipText(QString text);

private slots:
    void slot_btnClickOK();
    void slot_btnClickCancel();

protected:
    void changeEvent(QEvent* event) override;

private:
    void RetranslateUi();
    std::unique_ptr<Ui::CUICameraShowCloudStorageSelectTimeTip> ui;  // UICameraShowCloudStorageSelectTimeTip.ui
};
