/*
 * Fills the user-info popup once from the session: a display name, a round photo, the camera count
 * and the version. It records which button closed it, for the caller to read through
 * GetCloseResult. SetTexts rebuilds the two texts that join stored values with translations, both
 * at construction and on each language change.
 */
#include "account/UIUserInfoShow.h"
#include "ui_UIUserInfoShow.h"

#include "app/common/CommonHelpers.h"
#include "app/common/PictureGuard.h"
#include "app/paths/DataPaths.h"
#include "services/session/VQUserInfoMgr.h"

#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>

void InitUserInfoResources() {
    // A function-local static is initialised only once, so the resource registration runs on the
    // first call only.
    static const bool done = [] {
        Q_INIT_RESOURCE(userinfo);
        return true;
    }();
    (void)done;
}

namespace {

QString DisplayName(const STRU_VQ_USER_INFO& user) {
    // The first non-empty of name, e-mail and mobile wins; for example, no name plus an e-mail
    // gives the e-mail. With all three empty, the numeric user id is shown.
    for (const std::wstring* text : {&user.name, &user.email, &user.mobile})
        if (!text->empty()) return QString::fromStdWString(*text);
    return QString::number(user.userid);
}

// The photo the sign-in cached for the user, or the built-in picture; cut round.
QPixmap UserPhoto(qint64 userid) {
    const int side = 134;
    // Example: user id 42 looks for 42.png in that folder. A missing or unreadable file falls back
    // to the built-in picture.
    const QString path = GetUserPhotoDirPath(QStringLiteral("vq")) + QString::number(userid) + ".png";
    const QImage cached = QFileInfo(path).isFile() ? LoadPictureFile(path) : QImage();
    if (!cached.isNull())
        return CreateRoundPixmap(QPixmap::fromImage(cached), side);
    return CreateRoundPixmap(QPixmap(QStringLiteral(":/VQClient/Resources/userphoto_134.png")), side);
}

}  // namespace

CUIUserInfoShow::CUIUserInfoShow(QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui::CUIUserInfoShow) {
    InitUserInfoResources();
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUIUserInfoShow::slot_btnClickClose);
    connect(ui->pushButton_logout, &QPushButton::clicked, this, &CUIUserInfoShow::slot_btnClickLogout);
    connect(ui->btnGetVer, &QPushButton::clicked, this, [this] {
        // Each close path sets the result before CloseDlg, so the caller can read it once the
        // dialog has closed.
        m_nCloseResult = CloseResultGetNewVersion;
        CloseDlg();
    });
    FillUserInfo();
}

CUIUserInfoShow::~CUIUserInfoShow() = default;

void CUIUserInfoShow::FillUserInfo() {
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    const STRU_VQ_USER_INFO user = session->GetVQUserInfo();
    const QString name = DisplayName(user);
    ui->label_nickname->setToolTip(name);
    // The full name stays in the tool tip, while the label text is elided to the label's width
    // less 10 pixels.
    ui->label_nickname->setText(
        GetElidedText(ui->label_nickname->fontMetrics(), name, ui->label_nickname->width() - 10));
    m_nCameraCount = static_cast<int>(session->GetDeviceMap()->size());
    ui->label_photo->setPixmap(UserPhoto(user.userid));
    m_strVersion = GetAppVersion();
    SetTexts();
}

void CUIUserInfoShow::SetTexts() {
    // Example: 3 cameras become "3" joined to the translated " Camera(s)", whose leading space
    // separates the two.
    ui->label_devicecount->setText(QStringLiteral("%1%2").arg(m_nCameraCount).arg(tr(" Camera(s)")));
    ui->label_ver->setText(QStringLiteral("%1:%2").arg(tr("Version"), m_strVersion));
}

void CUIUserInfoShow::SetNewVersionButtonVisible(bool visible) { ui->btnGetVer->setVisible(visible); }

void CUIUserInfoShow::slot_btnClickClose() {
    m_nCloseResult = CloseResultClose;
    CloseDlg();
}

void CUIUserInfoShow::slot_btnClickLogout() {
    m_nCloseResult = CloseResultLogout;
    CloseDlg();
}

bool CUIUserInfoShow::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->pushButton_logout, ui->label_nickname, ui->btnGetVer});
}

void CUIUserInfoShow::keyPressEvent(QKeyEvent* event) {
    // Esc takes the close path and is not passed on, so the base class never sees it.
    if (event->key() == Qt::Key_Escape) {
        slot_btnClickClose();
        return;
    }
    CUIDlgPopupParentOwner::keyPressEvent(event);
}

void CUIUserInfoShow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        SetTexts();
    }
    CUIDlgPopupParentOwner::changeEvent(event);
}
