/*
 * Builds the status pages declared alongside. Three of them share a base class. Once a subclass
 * names its picture and message through SetParts, the base rechecks on every resize and every text
 * change whether the message fits beside the picture, and hides it when it does not. Each
 * constructor sets up its form and copies the form's widgets into its public members; the picture
 * pages then hand their picture and message to the base. The PIN-entry and paused pages derive
 * from QWidget directly and run no message fit.
 */
#include "liveview/overlay/CameraShowFailPages.h"
#include "ui_CameraShowFailWidgetConnectFail.h"
#include "ui_CameraShowFailWidgetConnecting.h"
#include "ui_CameraShowFailWidgetNotSupport.h"
#include "ui_CameraShowFailWidgetPause.h"
#include "ui_CameraShowFailWidgetPinCodeInput.h"

#include "liveview/LiveViewResources.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "shell/chrome/FramelessChrome.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace {
constexpr int kMessageGap = 10;  // the form's fixed gap between the picture and the message
}  // namespace

// Runs in the base constructor, so it always precedes the subclass's setupUi.
CCameraShowFailPicturePage::CCameraShowFailPicturePage(QWidget* parent) : QWidget(parent) { InitLiveViewResources(); }

// Until this runs, AdjustMessageVisibility returns at once.
void CCameraShowFailPicturePage::SetParts(QWidget* picture, QLabel* message) {
    m_picture = picture;
    m_message = message;
}

void CCameraShowFailPicturePage::SetMessageText(const QString& text) {
    // m_message is used unchecked here, so SetParts must already have run.
    m_message->setText(text);
    AdjustMessageVisibility();
}

void CCameraShowFailPicturePage::AdjustMessageVisibility() {
    if (!m_message || !m_picture) return;
    const QSize preferred = m_message->sizeHint();
    // The integer half of the height left over must hold the message plus the gap. Page 200 tall,
    // picture 62: (200-62)/2 = 69 ≥ 20+10, so a 20-pixel message is shown. At 100 tall: (100-62)/2
    // = 19 < 30, so it is hidden.
    const bool fits = width() >= preferred.width() && (height() - m_picture->height()) / 2 >= preferred.height() + kMessageGap;
    m_message->setVisible(fits);
}

void CCameraShowFailPicturePage::resizeEvent(QResizeEvent* event) {
    // width() and height() already report the new size here, so the fit uses it.
    AdjustMessageVisibility();
    QWidget::resizeEvent(event);
}

CCameraShowFailWidgetConnecting::CCameraShowFailWidgetConnecting(QWidget* parent)
    : CCameraShowFailPicturePage(parent), ui(new Ui::CCameraShowFailWidgetConnecting) {
    ui->setupUi(this);
    label_connect_img = ui->label_connect_img;
    label_4 = ui->label_4;
    // The connecting picture and its progress line take part in the fit.
    SetParts(label_connect_img, label_4);
}

CCameraShowFailWidgetConnecting::~CCameraShowFailWidgetConnecting() = default;

CCameraShowFailWidgetConnectFail::CCameraShowFailWidgetConnectFail(QWidget* parent)
    : CCameraShowFailPicturePage(parent), ui(new Ui::CCameraShowFailWidgetConnectFail) {
    ui->setupUi(this);
    pushButton_retry = ui->pushButton_retry;
    label_5 = ui->label_5;
    // The retry button stands in as the picture, so its height is the one subtracted.
    SetParts(pushButton_retry, label_5);
}

CCameraShowFailWidgetConnectFail::~CCameraShowFailWidgetConnectFail() = default;

CCameraShowFailWidgetNotSupport::CCameraShowFailWidgetNotSupport(QWidget* parent)
    : CCameraShowFailPicturePage(parent), ui(new Ui::CCameraShowFailWidgetNotSupport) {
    ui->setupUi(this);
    label = ui->label;
    label_7 = ui->label_7;
    SetParts(label, label_7);
}

CCameraShowFailWidgetNotSupport::~CCameraShowFailWidgetNotSupport() = default;

// Not a picture page, so it runs the resource initialisation itself before its form is built.
CCameraShowFailWidgetPinCodeInput::CCameraShowFailWidgetPinCodeInput(QWidget* parent)
    : QWidget(parent), ui(new Ui::CCameraShowFailWidgetPinCodeInput) {
    InitLiveViewResources();
    ui->setupUi(this);
    widget_2 = ui->widget_2;
    widget = ui->widget;
    widget_pincode_flag = ui->widget_pincode_flag;
    label_pincode_msg = ui->label_pincode_msg;
    widget_pincode = ui->widget_pincode;
}

CCameraShowFailWidgetPinCodeInput::~CCameraShowFailWidgetPinCodeInput() = default;

// Only the form is built; this page exposes no widgets.
CCameraShowFailWidgetPause::CCameraShowFailWidgetPause(QWidget* parent)
    : QWidget(parent), ui(new Ui::CCameraShowFailWidgetPause) {
    ui->setupUi(this);
}

CCameraShowFailWidgetPause::~CCameraShowFailWidgetPause() = default;
