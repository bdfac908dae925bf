#pragma once
// The tiles of the purchase pages' scrolling strips: a camera (its last picture, name, PIN mark
// and service badge), a storage-days plan, and a service duration with its price and discount
// ribbon. Each emits signal_btnClick on a mouse press of any button and shows a hover look while
// the mouse is inside; the owning page sets the checked look with SetChecked (a tile never
// checks itself). The checked look wins over the hover look. GUI thread.
#include "services/session/DeviceInfo.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class CUICloudStorageBuyProductsDayItem;
class CUICloudStorageBuyProductsDeviceItem;
class CUICloudStorageBuyProductsPriceItem;
}  // namespace Ui

// The hover and checked flags shared by the tiles.
class CCloudStorageBuyTileFlags {
public:
    enum { Hover = 1, Checked = 2 };
    bool IsHover() const { return (m_nFlags & Hover) != 0; }
    bool IsChecked() const { return (m_nFlags & Checked) != 0; }
    // Whether the flag changed.
    bool Set(int flag, bool on) {
        const int before = m_nFlags;
        m_nFlags = on ? (m_nFlags | flag) : (m_nFlags & ~flag);
        return before != m_nFlags;
    }

private:
    int m_nFlags = 0;
};

// One storage-days plan, 178 x 104.
class CUICloudStorageBuyProductsDayItem : public QWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyProductsDayItem(QWidget* parent = nullptr);
    ~CUICloudStorageBuyProductsDayItem() override;

    // index: the tile's place in its strip, which picks its colours (five, repeating).
    void SetData(int index, int days);
    int GetDays() const { return m_nDays; }
    void SetChecked(bool checked);
    bool IsChecked() const { return m_flags.IsChecked(); }
    bool IsHover() const { return m_flags.IsHover(); }

signals:
    void signal_btnClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateLook();

    int m_nDays = 0;
    CCloudStorageBuyTileFlags m_flags;
    std::unique_ptr<Ui::CUICloudStorageBuyProductsDayItem> ui;
};

// One camera, 178 x 102. Its thumbnail comes from the frame-image loader (interface 10).
class CUICloudStorageBuyProductsDeviceItem : public QWidget {
    Q_OBJECT
public:
    enum { ServiceNone = 0, ServiceExpiresSoon = 1, ServiceExpired = 2 };

    explicit CUICloudStorageBuyProductsDeviceItem(QWidget* parent = nullptr);
    ~CUICloudStorageBuyProductsDeviceItem() override;

    void SetDeviceInfo(const STRU_DEVICE_INFO& device);
    STRU_DEVICE_INFO GetDeviceInfo() const { return m_device; }
    void SetChecked(bool checked);
    bool IsChecked() const { return m_flags.IsChecked(); }
    bool IsHover() const { return m_flags.IsHover(); }
    // 0 no badge, 1 service expires soon, 2 service expired.
    void SetServiceState(int state);
    int GetServiceState() const { return m_nServiceState; }
    QImage GetThumbnail() const { return m_thumbnail; }

public slots:
    // A camera's list thumbnail; every tile hears every camera's.
    void slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg);

signals:
    void signal_btnClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadThumbnail();

    STRU_DEVICE_INFO m_device;
    QImage m_thumbnail;
    CCloudStorageBuyTileFlags m_flags;
    int m_nServiceState = ServiceNone;
    std::unique_ptr<Ui::CUICloudStorageBuyProductsDeviceItem> ui;
};

// One service duration with its price, 178 x 102; a positive discount adds a corner ribbon.
class CUICloudStorageBuyProductsPriceItem : public QWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyProductsPriceItem(QWidget* parent = nullptr);
    ~CUICloudStorageBuyProductsPriceItem() override;

    // price and discount in hundredths of a yuan.
    void SetData(int months, int price, int discount);
    int GetMonths() const { return m_nMonths; }
    void SetChecked(bool checked);
    bool IsChecked() const { return m_flags.IsChecked(); }
    bool IsHover() const { return m_flags.IsHover(); }
    // The ribbon; null without a discount.
    QWidget* Ribbon() const { return m_pRibbon; }
    // The ribbon's text.
    QString RibbonText() const;

signals:
    void signal_btnClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateLook();

    int m_nMonths = 0;
    int m_nDiscount = 0;
    QWidget* m_pRibbon = nullptr;
    CCloudStorageBuyTileFlags m_flags;
    std::unique_ptr<Ui::CUICloudStorageBuyProductsPriceItem> ui;
};
