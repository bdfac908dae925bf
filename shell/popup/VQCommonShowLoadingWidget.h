#pragma once
// Three dots in a row; the strong dot steps one place to the right every 300 ms while the
// widget is shown.

#include <QTimer>
#include <QWidget>
#include <memory>

namespace Ui {
class CVQCommonShowLoadingWidget;
}

class CVQCommonShowLoadingWidget : public QWidget {
    Q_OBJECT
public:
    explicit CVQCommonShowLoadingWidget(QWidget* parent = nullptr);
    ~CVQCommonShowLoadingWidget() override;

    // The picture number (1 strong, 2, 3 faint) each dot shows now.
    int DotPicture(int dot) const { return m_pictures[dot]; }
    bool IsRunning() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void slot_timeoutLoad();

private:
    void SetPictures(int a, int b, int c);

    QTimer m_timer;
    int m_phase = 0;
    int m_pictures[3] = {1, 2, 3};
    QWidget* m_dots[3] = {nullptr, nullptr, nullptr};  // the form's three dots

    // The form (VQCommonShowLoadingWidget.ui).
    std::unique_ptr<Ui::CVQCommonShowLoadingWidget> ui;
};
