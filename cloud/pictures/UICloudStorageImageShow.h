#pragma once
// The cloud-picture viewer: a popup over the cloud playback page, modal over the main window's
// content (the main window's own controls stay usable), showing one camera's event pictures of
// one day as 92 x 52 tiles, five to a row, under the four parts of the day (evening,
// afternoon, morning, early morning; newest first). The user steps through the days
// of the service period or picks one in a calendar of the days that have pictures; a click on
// a tile closes the viewer with the picture's time (signal_closeMe), the close button with 0.
// The playback page creates it, places it, closes it on signal_closeMe and plays from the time.
//
// It opens with a total update of the camera's pictures (loading page), then asks for the
// shown day's list. It reaches the picture logic on every use through the cloud-video requests
// (interface 20); the logic reports back through IUIVQCloudStorageImagesShow while the page's
// GetImagesShow names this viewer. GUI thread only.
#include "shell/interface/IUIVQCloudStorageImagesShow.h"
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QDate>
#include <QGraphicsObject>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class QGraphicsScene;
class QGraphicsView;
class CUICalendarSelectValidDate;

namespace Ui {
class CUICloudStorageImageShow;
class CUICloudStorageImageShowSelectValidDate;
}  // namespace Ui

// One picture tile: asks for its picture the first time it is painted, shows the placeholder
// until it arrives (and for good when it fails), and reports a press with the picture's time.
class CUICloudStorageImageShowItemImage : public QGraphicsObject {
    Q_OBJECT
public:
    enum { StateNotRequested = 0, StateRequested = 1, StateAnswered = 2 };

    explicit CUICloudStorageImageShowItemImage(const STRU_CLOUDIMAGE_INFO& info, QGraphicsItem* parent = nullptr);
    ~CUICloudStorageImageShowItemImage() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    const STRU_CLOUDIMAGE_INFO& Info() const { return m_info; }
    int LoadState() const { return m_iLoadState; }
    const QImage& Image() const { return m_image; }

signals:
    void signal_btnClickItem(uint auiTime);

public slots:
    void slot_loadCloudImageResult(QString astrImgUrl, int aiResult, QImage aoImg);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    STRU_CLOUDIMAGE_INFO m_info;
    QImage m_image;
    int m_iLoadState = StateNotRequested;
};

// The label that opens a part of the day: its name and its time range.
class CUICloudStorageImageShowItemTime : public QGraphicsObject {
    Q_OBJECT
public:
    CUICloudStorageImageShowItemTime(const QString& name, const QString& range, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QString Name() const { return m_strName; }
    QString Range() const { return m_strRange; }

private:
    QString m_strName;
    QString m_strRange;
};

// The calendar over the viewer, on a dimmed background; a press on the background closes it
// (signal_closeMe with a null date).
class CUICloudStorageImageShowSelectValidDate : public QWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageImageShowSelectValidDate(QWidget* parent = nullptr);
    ~CUICloudStorageImageShowSelectValidDate() override;

    CUICalendarSelectValidDate* Calendar() const;

signals:
    void signal_closeMe(QDate aoDate);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<Ui::CUICloudStorageImageShowSelectValidDate> ui;
};

class CUICloudStorageImageShow : public CUIDlgPopupParentOwner, public IUIVQCloudStorageImagesShow {
    Q_OBJECT
public:
    // The parts of the day in the order they are tried.
    enum { PartEvening = 0, PartAfternoon = 1, PartMorning = 2, PartEarlyMorning = 3, PartCount = 4 };
    enum { TileWidth = 92, TileHeight = 52, TileGap = 5, RowLength = 5, LabelHeight = 30, SceneWidth = 460 };

    CUICloudStorageImageShow(QString deviceId, QString pinCode, QDate firstDay, QDate lastDay, QDate showDay,
                             QWidget* parent = nullptr);
    ~CUICloudStorageImageShow() override;

    void OnCloudImageUpdateResult(QString deviceId, QString pinCode, int failed, QDate day) override;
    void FillImageGrid(QString deviceId, QDate day, typeCloudImageInfoDatabase list) override;
    void ShowCalendar(QString deviceId, QList<QDate> days) override;

    bool IsPointOnControl(const QPoint& point) override;

    // The part of the day a picture on the given day belongs to; -1 for none.
    static int DayPartOf(const QDate& day, uint time);

    QDate ShownDay() const { return m_shownDay; }
    QGraphicsScene* Scene() const { return m_pScene; }
    CUICloudStorageImageShowSelectValidDate* CalendarOverlay() const { return m_pSelectDate; }

signals:
    void signal_closeMe(uint auiTime);

private slots:
    void slot_btnClickClose();
    void slot_btnClickPreDate();
    void slot_btnClickSelectDate();
    void slot_btnClickNextDate();
    void slot_stackedCurrentChanged(int index);
    void slot_itembtnClick(uint auiTime);
    void slot_clickOneDay(QDate aoDate);

private:
    void LoadShownDay(bool update);
    void ApplyDateButtons();

    std::unique_ptr<Ui::CUICloudStorageImageShow> ui;
    QString m_strDeviceId;
    QString m_strPinCode;
    QDate m_firstDay;
    QDate m_lastDay;
    QDate m_shownDay;
    QGraphicsScene* m_pScene = nullptr;
    QGraphicsView* m_pView = nullptr;
    QPointer<CUICloudStorageImageShowSelectValidDate> m_pSelectDate;
};
