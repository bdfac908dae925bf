/*
 * Each double turns every result or request it receives into one line of text in its results list
 * and keeps the last payload it was handed in a field, so a test can check both what arrived and
 * the data itself. BuyWindows owns both doubles and a fake main window, and registers the doubles
 * under their interfaces when it is built. Code that looks these interfaces up through that window
 * therefore reaches the recorders. All() joins the two lists without interleaving them, so a test
 * that mixes both windows must count deliveries or sort rather than rely on arrival order.
 */
#pragma once
// Doubles of the purchase window and the cloud list that record every result they receive,
// registered in a test main window under their interface numbers.
#include "services/session/DeviceInfo.h"
#include "shell/interface/IUICloudStorageBuy.h"
#include "shell/interface/IUICloudStorageList.h"
#include "tests/support/FakeMainWindow.h"

#include <QStringList>

// One result as text, so that a test compares whole deliveries.
class RecordingBuyWindow : public IUICloudStorageBuy {
public:
    // Every override appends exactly one line here except SetDevice and GenerateOrder, which
    // record nothing, so a count of lines is a count of results and of the requests that are
    // recorded.
    QStringList results;
    // These payload fields hold only the last delivery of their kind and are overwritten even when
    // the result reports failure.
    CloudStorageBuyProductMap products;
    CloudStorageServiceTimeMap times;
    CloudStorageBuyCouponList coupons;
    CloudStorageBuyOrderMap orders;
    STRU_CLOUDSTORAGEBUY_ORDER_RESULT order;
    STRU_CLOUDSTORAGEBUY_CHARGE_CHECK check;

    void SetDevice(const QString&) override {}
    void ShowPage(int page) override { results << QString("page %1").arg(page); }
    void GenerateOrder(const QString&, int, int) override {}
    void CheckServiceCode(const QString& id, const QString& code) override {
        results << QString("checkcode %1 %2").arg(id, code);
    }
    void QueryOrders() override { results << "queryorders"; }
    void OnProductsResult(bool ok, const CloudStorageBuyProductMap& p, int serial) override {
        products = p;
        // The count is of plans summed over every outer group, not of groups; a bool passed to arg
        // prints as 1 or 0.
        results << QString("products %1 %2 #%3").arg(ok).arg(Count(p)).arg(serial);
    }
    void OnCloudStatsResult(bool ok, const CloudStorageServiceTimeMap& t, int serial) override {
        times = t;
        results << QString("stats %1 %2 #%3").arg(ok).arg(t.size()).arg(serial);
    }
    void OnOrderGenerateResult(int code, STRU_CLOUDSTORAGEBUY_ORDER_RESULT o, int mode, const QString& id,
                               int serial) override {
        order = o;
        results << QString("generate %1 mode%2 %3 #%4").arg(code).arg(mode).arg(id).arg(serial);
    }
    void OnCouponResult(bool ok, const CloudStorageBuyCouponList& c, int serial) override {
        coupons = c;
        results << QString("coupons %1 %2 #%3").arg(ok).arg(c.size()).arg(serial);
    }
    void OnCheckChargeResult(int code, const STRU_CLOUDSTORAGEBUY_CHARGE_CHECK& c, int serial) override {
        check = c;
        results << QString("check %1 #%2").arg(code).arg(serial);
    }
    void OnOrdersResult(bool ok, const CloudStorageBuyOrderMap& o, int serial) override {
        orders = o;
        results << QString("orders %1 %2 #%3").arg(ok).arg(o.size()).arg(serial);
    }
    // Sums the inner sizes: outer groups holding 3 and 2 plans give 5, the figure the simulator
    // test expects for its product list.
    static size_t Count(const CloudStorageBuyProductMap& p) {
        size_t n = 0;
        for (const auto& days : p) n += days.second.size();
        return n;
    }
};

class RecordingCloudList : public IUICloudStorageList {
public:
    QStringList results;
    QList<STRU_DEVICE_INFO> devices;
    CloudStorageServiceTimeMap times;

    void RequestCloudDeviceList() override {}
    void OnCloudDeviceListResult(bool ok, const QList<STRU_DEVICE_INFO>& d) override {
        devices = d;
        QStringList ids;
        // Each device becomes uid/model and the list is joined by commas, so an empty or failed
        // list reads "devices 0 []".
        for (const STRU_DEVICE_INFO& device : d) ids << device.uid + "/" + device.model;
        results << QString("devices %1 [%2]").arg(ok).arg(ids.join(','));
    }
    void OnCloudStatsResult(bool ok, const CloudStorageServiceTimeMap& t) override {
        times = t;
        results << QString("liststats %1 %2").arg(ok).arg(t.size());
    }
};

// A main window with both doubles registered.
struct BuyWindows {
    RecordingBuyWindow buy;
    RecordingCloudList list;
    omdtest::FakeMainWindow window;
    // buy and list are declared before window, so the window is destroyed first and never outlives
    // the doubles whose addresses it holds.
    BuyWindows() {
        window.Add<IUICloudStorageBuy>(&buy);
        window.Add<IUICloudStorageList>(&list);
    }
    // The list's lines always come before the buy window's, whatever the order in which they
    // arrived.
    QStringList All() const { return list.results + buy.results; }
};
