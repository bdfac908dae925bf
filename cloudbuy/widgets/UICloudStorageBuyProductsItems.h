#pragma once
// The tiles of the purchase pages' scrolling strips: a camera (its last picture, name, PIN mark
// and service badge), a storage-days plan, and a service duration with its price and discount
// ribbon. The owning page sets the checked look with SetChecked (a tile never checks itself);
// the checked look wins over the hover look. GUI thread.
#include "services/session/DeviceInfo.h"
#include "shell/chrome/FramelessChrome.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class CUICloudStorageBuyProductsDayItem;
class CUICloudStorageBuyProductsDeviceItem;
class CUICloudStorageBuyProductsPriceItem;
}  // namespace Ui

// What the tiles share: a mouse press of any button emits signal_btnClick; the mouse inside
// sets the hover flag; the owning page sets the checked flag. After each change of a flag the
// tile updates its look (by default a border addressed to its object name, checked before hover;
// the border is painted with the style sheet).
class CCloudStorageBuyTile : public CStyledWidget {
    Q_OBJECT
public:
    void SetChecked(bool checked) { SetFlag(Checked, checked); }
    bool IsChecked() const { return (m_nFlags & Checked) != 0; }
    bool IsHover() const { return (m_nFlags & Hover) != 0; }

signals:
    void signal_btnClick();

protected:
    explicit CCloudStorageBuyTile(QWidget* parent) : CStyledWidget(parent) {}

    virtual void UpdateLook();
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum { Hover = 1, Checked = 2 };
    void SetFlag(int flag, bool on);

    int m_nFlags = 0;
};

// One storage-days plan, 178 x 104.
class CUICloudStorageBuyProductsDayItem : public CCloudStorageBuyTile {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyProductsDayItem(QWidget* parent = nullptr);
    ~CUICloudStorageBuyProductsDayItem() override;

    // index: the tile's place in its strip, which picks its colours (five, repeating).
    void SetData(int index, int days);
    int GetDays() const { return m_nDays; }

private:
    int m_nDays = 0;
    std::unique_ptr<Ui::CUICloudStorageBuyProductsDayItem> ui;
};

// One camera, 178 x 102. Its thumbnail comes from the frame-image loader (interface 10).
class CUICloudStorageBuyProductsDeviceItem : public CCloudStorageBuyTile {
    Q_OBJECT
public:
    enum { ServiceNone = 0, ServiceExpiresSoon = 1, ServiceExpired = 2 };

    explicit CUICloudStorageBuyProductsDeviceItem(QWidget* parent = nullptr);
    ~CUICloudStorageBuyProductsDeviceItem() override;

    void SetDeviceInfo(const STRU_DEVICE_INFO& device);
    STRU_DEVICE_INFO GetDeviceInfo() const { return m_device; }
    // 0 no badge, 1 service expires soon, 2 service expired.
    void SetServiceState(int state);
    int GetServiceState() const { return m_nServiceState; }
    QImage GetThumbnail() const { return m_thumbnail; }

public slots:
    // A camera's list thumbnail; every tile hears every camera's.
    void slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg);

protected:
    // The frame, thumbnail and badge are painted by the tile itself.
    void UpdateLook() override { update(); }
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadThumbnail();

    STRU_DEVICE_INFO m_device;
    QImage m_thumbnail;
    int m_nServiceState = ServiceNone;
    std::unique_ptr<Ui::CUICloudStorageBuyProductsDeviceItem> ui;
};

// One service duration with its price, 178 x 102; a positive discount adds a ribbon with the
// saving at the right end of the tile's lower band, clear of the price. A price too wide for the
// tile at the price's full size is written smaller.
class CUICloudStorageBuyProductsPriceItem : public CCloudStorageBuyTile {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyProductsPriceItem(QWidget* parent = nullptr);
    ~CUICloudStorageBuyProductsPriceItem() override;

    // price and discount in hundredths of a yuan.
    void SetData(int months, int price, int discount);
    int GetMonths() const { return m_nMonths; }
    // The ribbon; null without a discount.
    QWidget* Ribbon() const { return m_pRibbon; }
    // The ribbon's text, and the font it is written in.
    QString RibbonText() const;
    QFont RibbonFont() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitPrice();
    void PlaceRibbon();

    int m_nMonths = 0;
    int m_nDiscount = 0;
    int m_nRibbonPointSize = 8;
    QWidget* m_pRibbon = nullptr;
    std::unique_ptr<Ui::CUICloudStorageBuyProductsPriceItem> ui;
};
