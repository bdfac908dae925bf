// The single-camera page's local recording and snapshots: the save folder and file names, the
// recording tip with its time, the 30-minute limit, the messages after saving or failing and
// the question before the page is left while a recording runs.
#include "liveview/single/CameraShowOne.h"
#include "ui_CameraShowOne.h"

#include "app/common/CommonHelpers.h"
#include "app/paths/DataPaths.h"
#include "camera/render/UICameraShowWidget.h"
#include "camera/showmgr/ILogicCameraShowOne.h"
#include "liveview/single/LocalSaveFiles.h"
#include "liveview/tips/UICameraShowTips.h"
#include "shell/common/FolderDialog.h"
#include "shell/interface/IUIMain.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QSignalBlocker>

namespace {

// The Set.ini key of the folder used for both recordings and snapshots.
const char kSavePathKey[] = "LiveLocalRecordSavePath";
// Holds "1" once the user ticked the check box of the snapshot message; later snapshots then save
// without a message.
const char kSnapshotNoTipKey[] = "SnapshotSuccessNotShowTip";
// Recordings stop at this many seconds, 30 minutes, checked on each duration report.
constexpr qint64 kRecordLimitSeconds = 1800;

using MessageResult = STRU_LOCAL_SAVE_ANSWER;

MessageResult RunMessage(QWidget* parent, const QString& text, bool plainText, int buttons, const QString& okText,
                         const QString& cancelText = QString(), const QString& checkText = QString()) {
    return RunLocalSaveMessage(parent, text, plainText, buttons, okText, cancelText, checkText);
}

// "Saved to <folder>" with "Opening folder"; OK shows the file in the file manager.
void ShowSavedMessage(QWidget* parent, const QString& sentence, const QString& file, const QString& checkText,
                      bool* checked = nullptr) {
    // Buttons 3 means OK and Cancel (bits 0 and 1); OK is labelled "Opening folder" and opens the
    // file's folder.
    const MessageResult answer = RunMessage(parent, LocalSavedMessageText(sentence, file), false, 3,
                                            QCoreApplication::translate("CCameraShowOne", "Opening folder"),
                                            QCoreApplication::translate("CCameraShowOne", "Cancel"), checkText);
    // The check box state is passed back only when the caller asked for it, whichever button
    // closed the box.
    if (checked) *checked = answer.checked;
    if (answer.result == CVQCommonShowDlg::ResultOK) ShowFileInExplorer(file);
}

// A failure message; names the folder when it cannot be written.
QString FailureText(const QString& sentence, const QString& file) {
    QString text = sentence;
    const QFileInfo folder(QFileInfo(file).path());
    // The folder note is added only for a given path whose folder is missing or read-only; the
    // folder is named with the platform's separators.
    if (!file.isEmpty() && (!folder.isDir() || !folder.isWritable()))
        text += "\n" + QCoreApplication::translate("CCameraShowOne", "The folder %1 cannot be written.")
                            .arg(QDir::toNativeSeparators(folder.filePath()));
    return text;
}

}  // namespace

QString CCameraShowOne::ChooseLocalSaveFile(const QString& fileName, const QString& filter) {
    QString folder;
    // A remembered folder that no longer exists is forgotten, so the user is asked again instead
    // of saving into a missing path.
    if (ReadSetIni(kSavePathKey, folder) && !folder.isEmpty() && !QFileInfo::exists(folder)) {
        WriteSetIni(kSavePathKey, QString());
        folder.clear();
    }
    if (folder.isEmpty()) {
        // The answer is stored even when empty, so after a cancelled dialog the next save asks
        // again.
        folder = ChooseFolder(this, {QDir::homePath()});
        WriteSetIni(kSavePathKey, folder);
    }
    if (folder.isEmpty()) return QString();
    // Adds the separator so that the folder and name join; for example C:/v and a.mp4 give
    // C:/v/a.mp4.
    if (!folder.endsWith('/')) folder += '/';
    QString path = folder + fileName;
    // When the name is taken the save dialog opens at that path; its empty answer on cancel is
    // returned as the cancelled case.
    if (QFileInfo::exists(path)) {
        // The chosen file is replaced only once the new one has been written.
        path = QFileDialog::getSaveFileName(this, QString(), path, filter);
    }
    return path;
}

// ---- recording ----

void CCameraShowOne::SetRecordButtonChecked(bool checked) {
    // The button's signals are blocked while its state is set, so the record slot does not run
    // again.
    const QSignalBlocker block(ui->pushButton_localRecord);
    ui->pushButton_localRecord->setChecked(checked);
}

void CCameraShowOne::RestoreResolutionButton() {
    // Disabled while a recording runs; afterwards it follows the play button, so a disabled play
    // button keeps it disabled.
    ui->pushButton_videoResolution->setEnabled(ui->pushButton_videoPlay->isEnabled());
}

void CCameraShowOne::slot_btnClickLocalRecord(bool checked) {
    // A check starts a recording; an uncheck stops it and reports the outcome.
    if (checked) {
        StartLocalRecord();
        return;
    }
    ILogicCameraShowOne* logic = Logic();
    // The path is taken before the recording stops so that the saved message can name it.
    const QString path = logic ? logic->GetLocalRecordFile() : QString();
    CloseLocalRecordTip();
    RestoreResolutionButton();
    // Needs both a logic and a successful stop; without a logic the failure message shows.
    const bool saved = logic && logic->StopLocalRecord();
    if (saved)
        ShowSavedMessage(this, tr("Your video has been saved to"), path, QString());
    else
        RunMessage(nullptr, tr("Video recording failed"), true, 1, QString());
}

void CCameraShowOne::StartLocalRecord() {
    // Named after the camera and now; the mp4 filter is used only if the save dialog opens for an
    // existing file.
    const QString path = ChooseLocalSaveFile(
        LocalRecordFileName(m_stCameraShowItem.deviceInfo.name, QDateTime::currentDateTime()), "*.mp4");
    // A cancelled folder or file choice unchecks the button the click had just checked.
    if (path.isEmpty()) {
        SetRecordButtonChecked(false);
        return;
    }
    // Disabled before the recording starts; each failure path below restores it.
    ui->pushButton_videoResolution->setEnabled(false);
    if (!Logic() || !Logic()->SetLocalRecordFile(path)) {
        SetRecordButtonChecked(false);
        RestoreResolutionButton();
        RunMessage(this, FailureText(tr("Video recording failed"), path), true, 1, tr("OK"));
        return;
    }
    // The tip is made once per recording, since CloseLocalRecordTip clears the pointer; it is
    // shown only where popups may show, but placed every time.
    if (!m_pLocalRecordTip) {
        m_pLocalRecordTip = new CUICameraShowLocalRecordTip(this);
        connect(m_pLocalRecordTip, SIGNAL(signal_btnClickCancel()), this, SLOT(slot_notifyLocalRecordCancel()));
        connect(m_pLocalRecordTip, SIGNAL(signal_btnClickSave()), this, SLOT(slot_notifyLocalRecordSave()));
        if (MayShowPopups()) m_pLocalRecordTip->show();
    }
    PlaceLocalRecordTip();
}

void CCameraShowOne::PlaceLocalRecordTip() {
    if (!m_pLocalRecordTip) return;
    // Centred along the top of the video area, 0 pixels below it.
    m_pLocalRecordTip->setGeometry(TopCentreOfVideo(m_pLocalRecordTip->GetTipSize(), 0));
}

void CCameraShowOne::CloseLocalRecordTip() {
    if (!m_pLocalRecordTip) return;
    // The pointer is cleared before CloseDlg, so anything run by the close finds no tip and a
    // second close does nothing.
    CUICameraShowLocalRecordTip* tip = m_pLocalRecordTip;
    m_pLocalRecordTip = nullptr;
    tip->CloseDlg();
}

void CCameraShowOne::slot_notifyLocalRecordSave() {
    // Unchecks without re-entering the click slot, then takes the same stop-and-report path as an
    // uncheck.
    SetRecordButtonChecked(false);
    slot_btnClickLocalRecord(false);
}

void CCameraShowOne::slot_notifyLocalRecordCancel() {
    ILogicCameraShowOne* logic = Logic();
    const QString path = logic ? logic->GetLocalRecordFile() : QString();
    // Only a file this recording completed is deleted; a recording that failed left none, and
    // a file that stood at the path before is still there.
    if (logic && logic->StopLocalRecord() && !path.isEmpty()) QFile::remove(path);
    SetRecordButtonChecked(false);
    CloseLocalRecordTip();
    // A one-second toast instead of a modal message.
    ShowCommonTip(tr("Recording cancelled"), 1000);
    RestoreResolutionButton();
}

void CCameraShowOne::OnLocalRecordDuration(qint64 seconds) {
    if (m_pLocalRecordTip) m_pLocalRecordTip->SetRecordSeconds(seconds);
    // Below the limit only the tip's time changes; for example 1799 returns here and 1800 stops
    // the recording.
    if (seconds < kRecordLimitSeconds) return;
    ILogicCameraShowOne* logic = Logic();
    // Nothing is stopped when no file is being recorded, so reports after the stop do nothing.
    if (!logic || logic->GetLocalRecordFile().isEmpty()) return;
    SetRecordButtonChecked(false);
    const QString path = logic->GetLocalRecordFile();
    const bool saved = logic->StopLocalRecord();
    CloseLocalRecordTip();
    RestoreResolutionButton();
    if (saved)
        ShowSavedMessage(this, tr("The video reaches 30 minute maximum record time and has been saved to"), path,
                         QString());
    else
        RunMessage(nullptr, tr("Video recording failed"), true, 1, QString());
}

void CCameraShowOne::OnLocalRecordError() {
    // The failure is reported first, then the recording is stopped and its file removed as on
    // Cancel.
    RunMessage(this, tr("Video recording failed"), true, 1, tr("OK"));
    slot_notifyLocalRecordCancel();
}

bool CCameraShowOne::ConfirmLeaveWhileRecording() {
    // Without a recording running the page may be left at once.
    if (!Logic() || Logic()->GetLocalRecordFile().isEmpty()) return true;
    const MessageResult answer = RunMessage(this,
                                            tr("You are recording a video. If you navigate away from this page, you "
                                               "will stop recording and the video will be saved. Do you want to "
                                               "leave this page?"),
                                            true, 3, tr("Leave"), tr("Cancel"));
    // Anything but Leave, including closing the box, keeps the page.
    if (answer.result != CVQCommonShowDlg::ResultOK) return false;
    SetRecordButtonChecked(false);
    // Leave stops and saves the recording, shows the saved message, then allows leaving.
    slot_btnClickLocalRecord(false);
    return true;
}

// ---- snapshot ----

void CCameraShowOne::slot_btnClickSnapCamera() {
    const QString path = ChooseLocalSaveFile(
        LocalSnapshotFileName(m_stCameraShowItem.deviceInfo.name, QDateTime::currentDateTime()), "*.jpg");
    // A cancelled choice ends the snapshot without a message.
    if (path.isEmpty()) return;
    CUICameraShowWidget* video = ui->widget_video;
    // Without a frame nothing is written, even though a file was chosen.
    if (!video->HasVideoFrame()) return;
    // The picture at the frame's own size; the frame lock is held only while it is copied.
    const QImage picture = video->GrabVideoFrame();
    if (picture.isNull()) return;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // encode leaves an existing file untouched.
    const bool saved = file.open(QIODevice::WriteOnly) && picture.save(&file, "JPG") && file.commit();
    if (!saved) {
        RunMessage(this, FailureText(tr("Taking photo failed"), path), true, 1, tr("OK"));
        return;
    }
    QString noTip;
    // "1" means the user asked not to be reminded.
    if (ReadSetIni(kSnapshotNoTipKey, noTip) && noTip == "1") return;
    bool dontRemind = false;
    ShowSavedMessage(this, tr("Your photo has been saved to"), path, tr("Don't remind me again"), &dontRemind);
    // The preference is stored only when the box was ticked.
    if (dontRemind) WriteSetIni(kSnapshotNoTipKey, "1");
}
