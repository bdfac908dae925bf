#pragma once
// The picture banner at the top of the product page. Its pictures are the
// data.cloud_storage.images[].url entries of the application configuration, each with "_pc"
// before the last dot of its URL, loaded through the web-picture cache (interface 24). While
// visible it shows one picture for 3 s, then slides the next one in from the right in 50 ticks
// of 10 ms. Round page buttons at the bottom right mark the current picture; hovering one shows
// its picture and stops the rotation until the mouse leaves. Its timers come from the timer source
// (GetLogicTimerSource) in force when it is made. GUI thread.
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class ILogicTimerSource;
class QHBoxLayout;
class QPushButton;

struct STRU_BANNER_PICTURE {
    QString url;                     // after the "_pc" rewrite
    QImage image;                    // null until loaded
    QPushButton* button = nullptr;   // page button, a child of the banner
};

class CUICloudStorageBuyProductsBanner : public QWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyProductsBanner(QWidget* parent = nullptr);
    ~CUICloudStorageBuyProductsBanner() override;

    const QList<STRU_BANNER_PICTURE>& Pictures() const { return m_pictures; }
    int CurrentIndex() const { return m_nCurrent; }
    bool IsSliding() const { return m_nSliding != 0; }
    int SlideStep() const { return m_nStep; }

    // A picture URL with "_pc" before its last dot; empty when it has no dot.
    static QString PcPictureUrl(const QString& url);

public slots:
    void slot_WebImageDownloadResult(bool abSuccess, QString astrUrl, QImage aoImg);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadPictures();
    void StartDwell();
    void StartSlide();
    void StopTimers();
    void CheckOnly(int index);

    ILogicTimerSource* m_pTimers;
    QHBoxLayout* m_pLayout;
    QList<STRU_BANNER_PICTURE> m_pictures;
    int m_nSliding = 0;
    int m_nCurrent = 0;
    int m_nDwellTimer = 0;
    int m_nSlideTimer = 0;
    int m_nStep = 0;
};
