#pragma once
// The product page of the purchase window: the user picks a camera, a storage-days plan and a
// service duration, sees the price of each duration and the calendar period the service would
// cover, ticks the service agreement and goes on to the order (GenerateOrder of the purchase
// window, interface 22). It also links to the service-code page, the help page and the
// agreement. The offer is the same for every camera; only the period and the camera badges
// depend on the camera. GUI thread.
#include "shell/chrome/FramelessChrome.h"
#include "shell/interface/CloudStorageBuyRecords.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class CUICloudStorageBuyProducts;
}
class CUICloudStorageBuyProductsDeviceItem;
class CUICloudStorageBuyProductsDayItem;
class CUICloudStorageBuyProductsPriceItem;
class CCloudStorageBuyScrollLeftRight;
class CUICloudStorageBuyProductsBanner;

// The period a purchase of months would cover, given today's date and the camera's service on
// record (null: none). A running service (its end later than now) is extended from the day
// after its end and the period ends one day before the same day of the month; otherwise it
// starts today and ends on the same day of the month (the month's last day where that day does
// not exist).
struct STRU_CLOUDSTORAGEBUY_PERIOD {
    QDate start;
    QDate end;
};
STRU_CLOUDSTORAGEBUY_PERIOD CloudStorageBuyServicePeriod(const QDateTime& now,
                                                         const STRU_CLOUDSTORAGE_SERVICE_TIME* service, int months);

class CUICloudStorageBuyProducts : public CStyledWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyProducts(QWidget* parent = nullptr);
    ~CUICloudStorageBuyProducts() override;

    // The camera to put first and select at the next SetData; nothing is refilled now.
    void SetDeviceId(const QString& deviceId);
    // Keeps both maps and rebuilds the camera, storage-days and duration strips.
    void SetData(const CloudStorageBuyProductMap& products, const CloudStorageServiceTimeMap& times);

    CUICloudStorageBuyProductsDeviceItem* SelectedDeviceItem() const { return m_pSelectedDevice; }
    CUICloudStorageBuyProductsDayItem* SelectedDayItem() const { return m_pSelectedDay; }
    CUICloudStorageBuyProductsPriceItem* SelectedPriceItem() const { return m_pSelectedPrice; }
    CCloudStorageBuyScrollLeftRight* DeviceStrip() const;
    CCloudStorageBuyScrollLeftRight* DayStrip() const;
    CCloudStorageBuyScrollLeftRight* PriceStrip() const;
    CUICloudStorageBuyProductsBanner* Banner() const;

    // Where the help link and the agreement link lead.
    static QUrl HelpPageUrl();
    static QUrl AgreementPageUrl();

public slots:
    void slot_btnClickDeviceItem();
    void slot_btnClickProductSubType();
    void slot_btnClickProductPrice();
    void slot_btnClickGoToPay();
    void slot_btnToggledAgreeAgreement(bool abChecked);
    void slot_btnClickChargeConvert();
    void slot_btnClickDetail();
    void slot_btnClickFuWuXieYi();

protected:
    void changeEvent(QEvent* event) override;

private:
    void FillDeviceItems();
    void FillDayItems();
    void FillPriceItems();
    void UpdateServiceTimeText();
    void FitServiceTimeText();
    void FitNotes();

    CloudStorageBuyProductMap m_products;
    CloudStorageServiceTimeMap m_serviceTimes;
    CUICloudStorageBuyProductsDeviceItem* m_pSelectedDevice = nullptr;
    CUICloudStorageBuyProductsDayItem* m_pSelectedDay = nullptr;
    CUICloudStorageBuyProductsPriceItem* m_pSelectedPrice = nullptr;
    QString m_strPreselectedId;

    std::unique_ptr<Ui::CUICloudStorageBuyProducts> ui;
};
