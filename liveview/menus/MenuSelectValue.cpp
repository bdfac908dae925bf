#include "liveview/menus/MenuSelectValue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const char kMenuStyle[] =
    "QDialog{background-color: rgb(25, 25, 25);}"
    "QPushButton{color: rgb(190,190,190); background-color: rgba(0,0,0,0); border: none;"
    " font-family: \"微软雅黑\"; font-size: 12px;}"
    "QPushButton:hover{border: 1px solid rgb(10, 140, 128); border-radius: 2px; color: rgb(196,196,196);"
    " background-color: rgb(10, 140, 128);}"
    "QPushButton:checked{border: 1px solid rgb(196, 196, 196); border-radius: 2px; color: rgb(196,196,196);}";

}  // namespace

CMenuSelectValue::CMenuSelectValue(QWidget* parent, const char* context, const QList<SRow>& rows, QSize designSize,
                                   QSize topSpacer, QSize bottomSpacer)
    : CUIDlgPopupParentOwner(parent), m_context(context), m_rows(rows) {
    setObjectName(QString::fromLatin1(context));
    resize(designSize);
    setStyleSheet(QString::fromUtf8(kMenuStyle));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(2);
    layout->setContentsMargins(5, 0, 5, 0);
    layout->addItem(new QSpacerItem(topSpacer.width(), topSpacer.height(), QSizePolicy::Minimum, QSizePolicy::Expanding));
    for (const SRow& row : m_rows) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(row.objectName));
        button->setFixedSize(40, 20);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCheckable(true);
        button->setChecked(false);
        layout->addWidget(button);
        m_buttons << button;
    }
    layout->addItem(
        new QSpacerItem(bottomSpacer.width(), bottomSpacer.height(), QSizePolicy::Minimum, QSizePolicy::Expanding));
    RetranslateUi();

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
}

QPushButton* CMenuSelectValue::ButtonOfValue(int value) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].value == value) return m_buttons[i];
    return nullptr;
}

void CMenuSelectValue::ReportResult(int value) {
    if (m_bSelectResultSent) return;
    emit signal_SelectResult(value);
    m_bSelectResultSent = true;
}

void CMenuSelectValue::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        // Report once the activation change has been handled completely: a click on a button
        // that took the activation along reports its value first.
        QMetaObject::invokeMethod(this, "slot_reportDeactivated", Qt::QueuedConnection);
    } else if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
    }
    CUIDlgPopupParentOwner::changeEvent(event);
}

void CMenuSelectValue::slot_reportDeactivated() { ReportResult(0); }

void CMenuSelectValue::RetranslateUi() {
    for (int i = 0; i < m_rows.size(); ++i)
        m_buttons[i]->setText(QCoreApplication::translate(m_context, m_rows[i].text));
}

// ---- the three menus ----

CMenuSelectVideoResolution::CMenuSelectVideoResolution(QWidget* parent)
    : CMenuSelectValue(parent, "CMenuSelectVideoResolution",
                       {{"pushButton_HD", QT_TRANSLATE_NOOP("CMenuSelectVideoResolution", "HD"), 3},
                        {"pushButton_SD", QT_TRANSLATE_NOOP("CMenuSelectVideoResolution", "SD"), 2},
                        {"pushButton_Auto", QT_TRANSLATE_NOOP("CMenuSelectVideoResolution", "Auto"), 1}},
                       QSize(96, 182), QSize(20, 40), QSize(20, 40)),
      pushButton_HD(ButtonOfValue(3)),
      pushButton_SD(ButtonOfValue(2)),
      pushButton_Auto(ButtonOfValue(1)) {
    connect(pushButton_HD, SIGNAL(clicked()), this, SLOT(slot_btnClickHD()));
    connect(pushButton_SD, SIGNAL(clicked()), this, SLOT(slot_btnClickSD()));
    connect(pushButton_Auto, SIGNAL(clicked()), this, SLOT(slot_btnClickAuto()));
}

void CMenuSelectVideoResolution::SetCurrentResolution(QString text) {
    for (QPushButton* button : {pushButton_HD, pushButton_SD, pushButton_Auto})
        if (button->text() == text) button->setChecked(true);
}

void CMenuSelectVideoResolution::slot_btnClickHD() { ReportResult(3); }
void CMenuSelectVideoResolution::slot_btnClickSD() { ReportResult(2); }
void CMenuSelectVideoResolution::slot_btnClickAuto() { ReportResult(1); }

CMenuSelectSDCardPlaySpeed::CMenuSelectSDCardPlaySpeed(QWidget* parent)
    : CMenuSelectValue(parent, "CMenuSelectSDCardPlaySpeed",
                       {{"pushButton_X8", QT_TRANSLATE_NOOP("CMenuSelectSDCardPlaySpeed", "8X"), 8},
                        {"pushButton_X4", QT_TRANSLATE_NOOP("CMenuSelectSDCardPlaySpeed", "4X"), 4},
                        {"pushButton_X1", QT_TRANSLATE_NOOP("CMenuSelectSDCardPlaySpeed", "1X"), 1}},
                       QSize(96, 68), QSize(20, 1), QSize(20, 0)),
      pushButton_X8(ButtonOfValue(8)),
      pushButton_X4(ButtonOfValue(4)),
      pushButton_X1(ButtonOfValue(1)) {
    connect(pushButton_X8, SIGNAL(clicked()), this, SLOT(slot_btnClickX8()));
    connect(pushButton_X4, SIGNAL(clicked()), this, SLOT(slot_btnClickX4()));
    connect(pushButton_X1, SIGNAL(clicked()), this, SLOT(slot_btnClickX1()));
}

void CMenuSelectSDCardPlaySpeed::SetCurrentSpeed(int speed) {
    if (QPushButton* button = ButtonOfValue(speed)) button->setChecked(true);
}

void CMenuSelectSDCardPlaySpeed::slot_btnClickX8() { ReportResult(8); }
void CMenuSelectSDCardPlaySpeed::slot_btnClickX4() { ReportResult(4); }
void CMenuSelectSDCardPlaySpeed::slot_btnClickX1() { ReportResult(1); }

CMenuSelectCloudStoragePlaySpeed::CMenuSelectCloudStoragePlaySpeed(QWidget* parent)
    : CMenuSelectValue(parent, "CMenuSelectCloudStoragePlaySpeed",
                       {{"pushButton_X32", QT_TRANSLATE_NOOP("CMenuSelectCloudStoragePlaySpeed", "32X"), 32},
                        {"pushButton_X16", QT_TRANSLATE_NOOP("CMenuSelectCloudStoragePlaySpeed", "16X"), 16},
                        {"pushButton_X8", QT_TRANSLATE_NOOP("CMenuSelectCloudStoragePlaySpeed", "8X"), 8},
                        {"pushButton_X4", QT_TRANSLATE_NOOP("CMenuSelectCloudStoragePlaySpeed", "4X"), 4},
                        {"pushButton_X1", QT_TRANSLATE_NOOP("CMenuSelectCloudStoragePlaySpeed", "1X"), 1}},
                       QSize(96, 124), QSize(20, 2), QSize(20, 4)),
      pushButton_X32(ButtonOfValue(32)),
      pushButton_X16(ButtonOfValue(16)),
      pushButton_X8(ButtonOfValue(8)),
      pushButton_X4(ButtonOfValue(4)),
      pushButton_X1(ButtonOfValue(1)) {
    connect(pushButton_X32, SIGNAL(clicked()), this, SLOT(slot_btnClickX32()));
    connect(pushButton_X16, SIGNAL(clicked()), this, SLOT(slot_btnClickX16()));
    connect(pushButton_X8, SIGNAL(clicked()), this, SLOT(slot_btnClickX8()));
    connect(pushButton_X4, SIGNAL(clicked()), this, SLOT(slot_btnClickX4()));
    connect(pushButton_X1, SIGNAL(clicked()), this, SLOT(slot_btnClickX1()));
}

void CMenuSelectCloudStoragePlaySpeed::SetCurrentSpeed(int speed) {
    if (QPushButton* button = ButtonOfValue(speed)) button->setChecked(true);
}

void CMenuSelectCloudStoragePlaySpeed::slot_btnClickX32() { ReportResult(32); }
void CMenuSelectCloudStoragePlaySpeed::slot_btnClickX16() { ReportResult(16); }
void CMenuSelectCloudStoragePlaySpeed::slot_btnClickX8() { ReportResult(8); }
void CMenuSelectCloudStoragePlaySpeed::slot_btnClickX4() { ReportResult(4); }
void CMenuSelectCloudStoragePlaySpeed::slot_btnClickX1() { ReportResult(1); }
