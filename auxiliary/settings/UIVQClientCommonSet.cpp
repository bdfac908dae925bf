/*
 * Edits three save folders, held in Set.ini, in a frameless dialog. The constructor hides the
 * microphone row and, when cloud download is off, the cloud row, then loads the rows. Rows missing
 * a stored folder, or naming one that no longer exists, show a per-row default. The change buttons
 * open a folder chooser for one row; OK writes every shown row back and closes, and the close
 * button closes without writing.
 */
#include "auxiliary/settings/UIVQClientCommonSet.h"
#include "ui_UIVQClientCommonSet.h"

#include "app/common/CommonHelpers.h"
#include "app/paths/DataPaths.h"
#include "auxiliary/AuxiliaryResources.h"
#include "shell/common/FolderDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>


namespace {

const char kLiveKey[] = "LiveLocalRecordSavePath";
const char kAlertKey[] = "AlertMsgVideoSavePath";
const char kCloudKey[] = "CloudStorageVideoSavePath";

}  // namespace

CUIVQClientCommonSet::CUIVQClientCommonSet(QWidget* parent)
    : CUIDlgPopupParentOwner(parent), ui(std::make_unique<Ui::CUIVQClientCommonSet>()) {
    InitAuxiliaryResources();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->layout_ok->setAlignment(ui->pushButton_OK, Qt::AlignHCenter | Qt::AlignVCenter);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUIVQClientCommonSet::slot_btnClickClose);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &CUIVQClientCommonSet::slot_btnClickOK);
    connect(ui->pushButton_changeLiveLocalRecordVideoSavePath, &QPushButton::clicked, this,
            &CUIVQClientCommonSet::slot_btnClickChangeLiveLocalRecordPath);
    connect(ui->pushButton_changeAlertMsgVideoSavePath, &QPushButton::clicked, this,
            &CUIVQClientCommonSet::slot_btnClickChangeAlertMsgVideoPath);
    connect(ui->pushButton_changeCloudStorageVideoSavePath, &QPushButton::clicked, this,
            &CUIVQClientCommonSet::slot_btnClickChangeCloudStorageVideoPath);
    // the microphone is chosen elsewhere: its row never shows
    ui->label_Mic->hide();
    ui->comboBox_microphoneName->hide();
    // With cloud download off, the cloud row is hidden, and LoadOrSaveFolders neither reads nor
    // writes its key.
    if (!IsCloudStorageDownloadEnabled()) {
        ui->label_2->hide();
        ui->lineEdit_CloudStorageVideoSavePath->hide();
        ui->pushButton_changeCloudStorageVideoSavePath->hide();
    }
    // Loaded in the constructor, so the rows are filled before the dialog is shown.
    LoadOrSaveFolders(true);
}

CUIVQClientCommonSet::~CUIVQClientCommonSet() = default;

QString CUIVQClientCommonSet::DefaultLiveFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/Live";
    // Creating the folder here means the default always names an existing folder when the home
    // folder is writable.
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(folder);
}

QString CUIVQClientCommonSet::DefaultAlertFolder() {
    // Qt returns an empty string when it cannot determine the location, leaving the row empty.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString CUIVQClientCommonSet::DefaultCloudFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

void CUIVQClientCommonSet::LoadOrSaveFolders(bool load) {
    struct Row {
        const char* key;
        QLineEdit* edit;
        QString (*fallback)();
    };
    // Built anew on each call, so the cloud row's presence follows IsCloudStorageDownloadEnabled
    // at that moment for both load and save.
    QList<Row> rows{{kAlertKey, ui->lineEdit_AlertMsgVideoSavePath, &DefaultAlertFolder}};
    if (IsCloudStorageDownloadEnabled())
        rows.append({kCloudKey, ui->lineEdit_CloudStorageVideoSavePath, &DefaultCloudFolder});
    rows.append({kLiveKey, ui->lineEdit_LiveLocalRecordVideoSavePath, &DefaultLiveFolder});
    for (const Row& row : rows) {
        if (!load) {
            // Saving writes each row's text as it stands, with no check that the folder exists.
            WriteSetIni(row.key, row.edit->text());
            continue;
        }
        QString value;
        // A stored folder that is gone is erased from Set.ini at load time, before the user
        // presses OK. An empty stored value also fails exists() and is written empty again.
        if (ReadSetIni(row.key, value) && !QFileInfo(value).exists()) {
            WriteSetIni(row.key, QString());
            value.clear();
        }
        // Also reached when the key is missing, since value stays empty.
        if (value.isEmpty()) value = row.fallback();
        row.edit->setText(value);
    }
}

void CUIVQClientCommonSet::ChooseRowFolder(QLineEdit* row, QString (*fallback)()) {
    // The chooser gets the row's text first and the default second. A cancelled choice returns
    // empty and leaves the row unchanged.
    const QString folder = ChooseFolder(this, {row->text(), fallback()});
    if (!folder.isEmpty()) row->setText(QDir::toNativeSeparators(folder));
}

// Nothing is written; edits made by the choosers are lost.
void CUIVQClientCommonSet::slot_btnClickClose() { CloseDlg(); }

void CUIVQClientCommonSet::slot_btnClickOK() {
    // Rows are saved before closing.
    LoadOrSaveFolders(false);
    CloseDlg();
}

void CUIVQClientCommonSet::slot_btnClickChangeLiveLocalRecordPath() {
    ChooseRowFolder(ui->lineEdit_LiveLocalRecordVideoSavePath, &DefaultLiveFolder);
}

void CUIVQClientCommonSet::slot_btnClickChangeAlertMsgVideoPath() {
    ChooseRowFolder(ui->lineEdit_AlertMsgVideoSavePath, &DefaultAlertFolder);
}

void CUIVQClientCommonSet::slot_btnClickChangeCloudStorageVideoPath() {
    ChooseRowFolder(ui->lineEdit_CloudStorageVideoSavePath, &DefaultCloudFolder);
}

bool CUIVQClientCommonSet::IsPointOnControl(const QPoint& point) {
    // The cloud row's widgets are listed even when hidden.
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->lineEdit_LiveLocalRecordVideoSavePath,
                                  ui->lineEdit_AlertMsgVideoSavePath, ui->lineEdit_CloudStorageVideoSavePath,
                                  ui->pushButton_changeLiveLocalRecordVideoSavePath,
                                  ui->pushButton_changeAlertMsgVideoSavePath,
                                  ui->pushButton_changeCloudStorageVideoSavePath, ui->pushButton_OK});
}
