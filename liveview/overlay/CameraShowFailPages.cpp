#include "liveview/overlay/CameraShowFailPages.h"

#include "liveview/LiveViewResources.h"
#include "liveview/overlay/VideoShowFailTexts.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "shell/chrome/FramelessChrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
constexpr int kMessageGap = 10;  // fixed gap between the picture and the message

QLabel* NewPictureLabel(const char* name, QSize size, const QString& style) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setFixedSize(size);
    label->setStyleSheet(style);
    return label;
}
}  // namespace

CCameraShowFailPicturePage::CCameraShowFailPicturePage(QWidget* parent, const char* pageName, QSize designSize,
                                                       QWidget* picture, const char* messageName, int bottomSpacer)
    : QWidget(parent), m_picture(picture) {
    InitLiveViewResources();
    setObjectName(pageName);
    resize(designSize);

    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    picture->setParent(this);
    verticalLayout_2->addWidget(picture);

    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addItem(new QSpacerItem(20, kMessageGap, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_message = new QLabel(widget);
    m_message->setObjectName(messageName);
    m_message->setMinimumSize(0, 0);
    m_message->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_message->setStyleSheet(QStringLiteral("color: rgb(210,210,210); font-family: \"微软雅黑\"; font-size: 16px;"));
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    verticalLayout->addWidget(m_message);
    verticalLayout->addItem(new QSpacerItem(20, bottomSpacer, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_2->addWidget(widget);

    verticalLayout_2->setAlignment(picture, Qt::AlignHCenter | Qt::AlignVCenter);
}

void CCameraShowFailPicturePage::SetMessageText(const QString& text) {
    m_message->setText(text);
    AdjustMessageVisibility();
}

void CCameraShowFailPicturePage::AdjustMessageVisibility() {
    const QSize preferred = m_message->sizeHint();
    const bool fits = width() >= preferred.width() && (height() - m_picture->height()) / 2 >= preferred.height() + kMessageGap;
    m_message->setVisible(fits);
}

void CCameraShowFailPicturePage::resizeEvent(QResizeEvent* event) {
    AdjustMessageVisibility();
    QWidget::resizeEvent(event);
}

CCameraShowFailWidgetConnecting::CCameraShowFailWidgetConnecting(QWidget* parent)
    : CCameraShowFailPicturePage(parent, "CCameraShowFailWidgetConnecting", QSize(404, 161),
                                 NewPictureLabel("label_connect_img", QSize(39, 62), liveview::ConnectImgStyle(0)),
                                 "label_4", 25) {
    label_connect_img = static_cast<QLabel*>(PictureWidget());
    label_4 = MessageLabel();
}

CCameraShowFailWidgetConnectFail::CCameraShowFailWidgetConnectFail(QWidget* parent)
    : CCameraShowFailPicturePage(parent, "CCameraShowFailWidgetConnectFail", QSize(420, 228), new QPushButton, "label_5", 0) {
    pushButton_retry = static_cast<QPushButton*>(PictureWidget());
    pushButton_retry->setObjectName(QStringLiteral("pushButton_retry"));
    pushButton_retry->setFixedSize(80, 80);
    pushButton_retry->setCursor(Qt::PointingHandCursor);
    pushButton_retry->setFocusPolicy(Qt::NoFocus);
    pushButton_retry->setStyleSheet(liveview::RetryButtonStyle());
    label_5 = MessageLabel();
}

CCameraShowFailWidgetNotSupport::CCameraShowFailWidgetNotSupport(QWidget* parent)
    : CCameraShowFailPicturePage(
          parent, "CCameraShowFailWidgetNotSupport", QSize(410, 140),
          NewPictureLabel("label", QSize(60, 60),
                          QStringLiteral("border-image: url(:/VQClient/Resources/mainvideo_fail_notsupport.png);")),
          "label_7", 0) {
    label = static_cast<QLabel*>(PictureWidget());
    label_7 = MessageLabel();
}

CCameraShowFailWidgetPinCodeInput::CCameraShowFailWidgetPinCodeInput(QWidget* parent) : QWidget(parent) {
    InitLiveViewResources();
    setObjectName(QStringLiteral("CCameraShowFailWidgetPinCodeInput"));
    resize(456, 193);

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    widget_2 = new QWidget(this);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    auto* verticalLayout_6 = new QVBoxLayout(widget_2);
    verticalLayout_6->setObjectName(QStringLiteral("verticalLayout_6"));
    verticalLayout_6->setSpacing(0);
    verticalLayout_6->setContentsMargins(0, 0, 0, 10);
    verticalLayout_6->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    widget = new QWidget(widget_2);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* horizontalLayout_2 = new QHBoxLayout(widget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->addItem(new QSpacerItem(94, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    widget_pincode_flag = new QWidget(widget);
    widget_pincode_flag->setObjectName(QStringLiteral("widget_pincode_flag"));
    widget_pincode_flag->setFixedSize(18, 16);
    widget_pincode_flag->setStyleSheet(QStringLiteral("image: url(:/VQClient/Resources/mainlogin_errorshow_flag.png);"));
    horizontalLayout_2->addWidget(widget_pincode_flag);
    label_pincode_msg = new CLabelAutoClip(widget);
    label_pincode_msg->setObjectName(QStringLiteral("label_pincode_msg"));
    label_pincode_msg->setStyleSheet(QStringLiteral("color: rgb(240,240,240); font-family: \"微软雅黑\"; font-size: 14px;"));
    label_pincode_msg->setAlignment(Qt::AlignCenter);
    horizontalLayout_2->addWidget(label_pincode_msg);
    horizontalLayout_2->addItem(new QSpacerItem(94, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_6->addWidget(widget);
    verticalLayout->addWidget(widget_2);

    auto* horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    widget_pincode = new CUIPinCodeInputWidget(this);
    widget_pincode->setObjectName(QStringLiteral("widget_pincode"));
    widget_pincode->setFixedSize(197, 50);
    widget_pincode->setFocusPolicy(Qt::ClickFocus);
    horizontalLayout_3->addWidget(widget_pincode);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_3);
    verticalLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

CCameraShowFailWidgetPause::CCameraShowFailWidgetPause(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CCameraShowFailWidgetPause"));
    resize(443, 215);
    auto* verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
}
