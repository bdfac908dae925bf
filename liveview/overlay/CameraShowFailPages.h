#pragma once
// The five status pages of a grid cell's state overlay: connecting, connection failed, not
// supported, PIN entry and paused. They are passive: the cell's overlay creates them on first
// use, writes their texts and pictures through the public members below and shows one at a
// time. They paint no background, so the overlay's picture shows through.
//
// Each page's layout is its form (CameraShowFailWidget*.ui); the public members point into it.
// The pages with a picture above a message hide the message whenever it does not fit below
// the picture (AdjustMessageVisibility), and show it again when the page grows.

#include <QWidget>
#include <memory>

class CUIPinCodeInputWidget;
class QLabel;
class QPushButton;

namespace Ui {
class CCameraShowFailWidgetConnecting;
class CCameraShowFailWidgetConnectFail;
class CCameraShowFailWidgetNotSupport;
class CCameraShowFailWidgetPinCodeInput;
class CCameraShowFailWidgetPause;
}  // namespace Ui

// Indexes under which the cell's overlay creates and shows the pages.
enum ECameraShowFailPage {
    CameraShowFailPageConnecting = 0,
    CameraShowFailPageConnectFail = 1,
    CameraShowFailPageNotSupport = 2,
    CameraShowFailPagePinCodeInput = 3,
    CameraShowFailPagePause = 4,
};

// The message fit of the three pages with a picture above a message.
class CCameraShowFailPicturePage : public QWidget {
    Q_OBJECT
public:
    // Sets the message and runs the message fit.
    void SetMessageText(const QString& text);
    // Shows the message only when the page is as wide as its preferred width and half of the
    // height left beside the picture holds its preferred height plus the 10-pixel gap.
    void AdjustMessageVisibility();

    QWidget* PictureWidget() const { return m_picture; }
    QLabel* MessageLabel() const { return m_message; }

protected:
    explicit CCameraShowFailPicturePage(QWidget* parent);
    // Names the form's picture (fixed size) and message label; each page calls it once its
    // form is set up.
    void SetParts(QWidget* picture, QLabel* message);
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_picture = nullptr;
    QLabel* m_message = nullptr;
};

class CCameraShowFailWidgetConnecting : public CCameraShowFailPicturePage {
    Q_OBJECT
public:
    explicit CCameraShowFailWidgetConnecting(QWidget* parent = nullptr);
    ~CCameraShowFailWidgetConnecting() override;
    QLabel* label_connect_img;  // the animation picture, 39 x 62
    QLabel* label_4;            // the message

private:
    std::unique_ptr<Ui::CCameraShowFailWidgetConnecting> ui;
};

class CCameraShowFailWidgetConnectFail : public CCameraShowFailPicturePage {
    Q_OBJECT
public:
    explicit CCameraShowFailWidgetConnectFail(QWidget* parent = nullptr);
    ~CCameraShowFailWidgetConnectFail() override;
    QPushButton* pushButton_retry;  // the refresh button, 80 x 80
    QLabel* label_5;                // the message

private:
    std::unique_ptr<Ui::CCameraShowFailWidgetConnectFail> ui;
};

class CCameraShowFailWidgetNotSupport : public CCameraShowFailPicturePage {
    Q_OBJECT
public:
    explicit CCameraShowFailWidgetNotSupport(QWidget* parent = nullptr);
    ~CCameraShowFailWidgetNotSupport() override;
    QLabel* label;    // the picture, 60 x 60
    QLabel* label_7;  // the message

private:
    std::unique_ptr<Ui::CCameraShowFailWidgetNotSupport> ui;
};

class CCameraShowFailWidgetPinCodeInput : public QWidget {
    Q_OBJECT
public:
    explicit CCameraShowFailWidgetPinCodeInput(QWidget* parent = nullptr);
    ~CCameraShowFailWidgetPinCodeInput() override;
    // Nothing to fit: the message breaks into lines where the cell is narrow.
    void AdjustMessageVisibility() {}

    QWidget* widget_2;
    QWidget* widget;                      // the message row
    QWidget* widget_pincode_flag;         // the warning flag, 18 x 16
    QLabel* label_pincode_msg;            // the message, broken into lines where it is wider than the row
    CUIPinCodeInputWidget* widget_pincode;  // the four PIN boxes, 197 x 50

private:
    std::unique_ptr<Ui::CCameraShowFailWidgetPinCodeInput> ui;
};

class CCameraShowFailWidgetPause : public QWidget {
    Q_OBJECT
public:
    explicit CCameraShowFailWidgetPause(QWidget* parent = nullptr);
    ~CCameraShowFailWidgetPause() override;
    void AdjustMessageVisibility() {}

private:
    std::unique_ptr<Ui::CCameraShowFailWidgetPause> ui;
};
