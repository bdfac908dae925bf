/*
 * Sends the cloud-storage purchase requests (camera list, service periods, plans, order creation,
 * coupons, service-code check and order history) and turns their JSON replies into result calls.
 * Each Send method tags its request with a key and a parameter block carrying the caller's serial
 * and other values. DealHttpReplayJson routes each key to one reader, and DealHttpReplayJsonError
 * routes the same keys to failure results. The readers check for code "20000", pull members with
 * lenient helpers, and deliver to the purchase window or the cloud list, both looked up anew each
 * time, so a missing receiver just drops the result. Serials come back unchanged so callers can
 * match replies to requests.
 */
#include "cloudbuy/logic/LogicCloudStorageBuy.h"

#include "app/common/JsonHelpers.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/IUICloudStorageBuy.h"
#include "shell/interface/IUICloudStorageList.h"

#include <QDateTime>
#include <QSet>

#include <cjson/cJSON.h>

#include <limits>
#include <utility>

// Log lines name the request and the reply code, never a query: the service code, the camera
// PIN digest and the signature stay out of the logs.
namespace {

const std::wstring kLog = L"logicCloudStorageBuy.log";

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Both are looked up on each call and are null when nothing is registered; every caller checks
// before use.
IUICloudStorageBuy* BuyWindow() { return QueryInterface<IUICloudStorageBuy>(GetInterfaceMgr()); }
IUICloudStorageList* CloudList() { return QueryInterface<IUICloudStorageList>(GetInterfaceMgr()); }

// Reads the reply code as text. False (and logged) when it is missing, not text, or not
// "20000"; *code keeps what was read.
bool CheckCode(cJSON* root, const char* tag, QString* code) {
    // A missing or non-text code is cleared, so callers never see a half-read value.
    if (!GetJsonString(root, "code", code)) {
        VQ_LOG(kLog, 3, tag, "%s", "get code fail");
        code->clear();
        return false;
    }
    // The code is compared as text, so only exactly "20000" passes.
    if (*code != QLatin1String("20000")) {
        VQ_LOG(kLog, 3, tag, "errorcode!=2000(%s)", Utf8(*code).c_str());
        return false;
    }
    return true;
}

// The code as a number for the results that carry it: -1 when missing, 0 when not a number.
int CodeNumber(cJSON* root) {
    QString code;
    // A missing code gives -1; toInt gives 0 for text that is not a number, so "abc" gives 0 and
    // "40001" gives 40001.
    if (!GetJsonString(root, "code", &code)) return -1;
    return code.toInt();
}

cJSON* ArrayMember(cJSON* root, const char* name, const char* tag) {
    cJSON* item = cJSON_GetObjectItem(root, name);  // names match without regard to case
    // Anything that is not an array, including a missing member, gives null and a log line.
    if (!cJSON_IsArray(item)) {
        VQ_LOG(kLog, 3, tag, "%s", "get data fail");
        return nullptr;
    }
    return item;
}

// The start of a reader of a list reply: the list when the code is "20000" and the member is
// an array, else null (logged).
cJSON* ReplyList(cJSON* root, const char* tag, const char* name) {
    VQ_LOG(kLog, 0, tag, "enter");
    QString code;
    // The list member is looked up only after the code has passed.
    return CheckCode(root, tag, &code) ? ArrayMember(root, name, tag) : nullptr;
}

// A time the cloud sends in milliseconds, as whole seconds (truncated; out-of-range values
// are clamped rather than wrapped).
bool GetJsonTimeMs(cJSON* object, const char* name, uint* out) {
    double ms = 0;
    if (!GetJsonDouble(object, name, &ms)) return false;
    // For example, 1500000 ms gives 1500 s and 1999 ms gives 1 s.
    const double seconds = ms / 1000.0;
    // !(x > 0) also catches NaN, so NaN, zero and negative times all give 0.
    if (!(seconds > 0)) {
        *out = 0;
    } else if (seconds >= static_cast<double>(std::numeric_limits<uint>::max())) {
        *out = std::numeric_limits<uint>::max();
    } else {
        *out = static_cast<uint>(seconds);
    }
    // Returns true even when the value was clamped; false only when the member could not be read
    // as a number, and *out is then left alone.
    return true;
}

// These wrappers ignore the outcome, so the readers below never stop on a missing member.
void ReadTimeMs(cJSON* object, const char* name, uint* out) { GetJsonTimeMs(object, name, out); }
void ReadInt(cJSON* object, const char* name, int* out) { GetJsonInt(object, name, out); }
void ReadString(cJSON* object, const char* name, QString* out) { GetJsonString(object, name, out); }

// Takes seconds, not milliseconds, and applies the same rules: NaN, zero and negatives give the
// epoch, and large values clamp to the uint maximum.
QDateTime FromSeconds(double seconds) {
    if (!(seconds > 0)) return QDateTime::fromSecsSinceEpoch(0);
    if (seconds >= static_cast<double>(std::numeric_limits<uint>::max()))
        return QDateTime::fromSecsSinceEpoch(std::numeric_limits<uint>::max());
    return QDateTime::fromSecsSinceEpoch(static_cast<uint>(seconds));
}

// Encoding is off unless asked for; the camera id and the service code are the values that ask for
// it.
STRU_QUERY_ITEM Item(const char* name, const QString& value, bool encode = false) {
    return STRU_QUERY_ITEM{QString::fromLatin1(name), value, encode};
}

}  // namespace

void CLogicCloudStorageBuy::SendV5CloudDevices() {
    SendRequest(MakeVQSessionUrl(QStringLiteral("v5/cloud/devices")), DEF_VQHTTP_REQEST_URL_OmbraV5CloudDevices, true,
                STRU_HTTP_REQUEST_PARAM());
}

void CLogicCloudStorageBuy::SendV5CloudStatsAll(int target, int serial) {
    // The uid is sent empty. target (0 for the cloud list, 1 for the purchase window) and serial
    // ride in the param for DeliverStats.
    SendRequest(MakeVQSessionUrl(QStringLiteral("v5/cloud/stats"), {Item("uid", QString())}),
                DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStatsAll, true, STRU_HTTP_REQUEST_PARAM(target, serial));
}

void CLogicCloudStorageBuy::SendV5OrderpaymentProducts(int serial) {
    const QList<STRU_QUERY_ITEM> items = {Item("channel", QStringLiteral("2")), Item("language", QStringLiteral("zh-CN")),
                                          Item("currency", QStringLiteral("CNY")), Item("productid", QString())};
    SendRequest(MakeVQSessionUrl(QStringLiteral("v5/orderpayment/products"), items),
                DEF_VQHTTP_REQUEST_URL_OmbraV5OrderPaymentProducts, true, STRU_HTTP_REQUEST_PARAM(serial));
}

void CLogicCloudStorageBuy::SendV5OrderpaymentOrderGenerate(const QString& deviceId, const QString& serviceCode,
                                                            int productId, int mode, int serial) {
    QList<STRU_QUERY_ITEM> items;
    // Mode 0 orders plan productId; mode 1 pays with the service code as payment type 9.
    if (mode == 0) {
        items = {Item("uid", deviceId, true), Item("productid", QString::number(productId)),
                 Item("currency", QStringLiteral("CNY"))};
    } else if (mode == 1) {
        items = {Item("uid", deviceId, true), Item("currency", QStringLiteral("CNY")),
                 Item("paymenttype", QStringLiteral("9")), Item("password", serviceCode, true)};
    }
    // Any other mode posts to MakeVQUrl with no query items.
    const QUrl url = (mode == 0 || mode == 1) ? MakeVQSessionUrl(QStringLiteral("v5/orderpayment/order/generate"), items)
                                              : MakeVQUrl(QStringLiteral("v5/orderpayment/order/generate"));
    // Mode, serial and camera id go into var0, var1 and var2; both the reply handler and the error
    // handler read them back from there.
    PostRequest(url, DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrderGenerate, true,
                STRU_HTTP_REQUEST_PARAM(mode, serial, deviceId));
}

void CLogicCloudStorageBuy::SendV5CloudStorageChargeCoupon(int serial) {
    SendRequest(MakeVQSessionUrl(QStringLiteral("v5/cloudstoragecharge/coupon")),
                DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCoupon, true, STRU_HTTP_REQUEST_PARAM(serial));
}

void CLogicCloudStorageBuy::SendV5CloudStorageChargeCheckCharge(const QString& deviceId, const QString& serviceCode,
                                                                int serial) {
    SendRequest(MakeVQSessionUrl(QStringLiteral("v5/cloudstoragecharge/checkcharge"),
                                 {Item("uid", deviceId, true), Item("password", serviceCode, true)}),
                DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCheckCharge, true, STRU_HTTP_REQUEST_PARAM(serial));
}

void CLogicCloudStorageBuy::SendV5OrderpaymentOrders(int serial) {
    SendRequest(MakeVQSessionUrl(QStringLiteral("v5/orderpayment/orders")),
                DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrders, true, STRU_HTTP_REQUEST_PARAM(serial));
}

// Raw-data replies are ignored here; results go out only through the JSON handlers below.
void CLogicCloudStorageBuy::DealHttpReplayData(QString, QNetworkReply*, const STRU_HTTP_REQUEST_PARAM&) {}

// Keys that match none of the seven requests are dropped.
void CLogicCloudStorageBuy::DealHttpReplayJson(QString, QString requestKey, cJSON* root,
                                               const STRU_HTTP_REQUEST_PARAM& param) {
    if (requestKey == DEF_VQHTTP_REQEST_URL_OmbraV5CloudDevices) {
        DealHttpV5CloudDevices(root, param);
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStatsAll) {
        DealHttpV5CloudStats(root, param);
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbraV5OrderPaymentProducts) {
        DealHttpV5OrderPaymentProducts(root, param);
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrderGenerate) {
        DealHttpV5OrderPaymentOrderGenerate(root, param);
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCoupon) {
        DealHttpV5CloudStorageChargeCoupon(root, param);
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCheckCharge) {
        DealHttpV5CloudStorageChargeCheckCharge(root, param);
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrders) {
        DealHttpV5OrderpaymentOrders(root, param);
    }
}

void CLogicCloudStorageBuy::DealHttpReplayJsonError(QString, QString requestKey, int,
                                                    const STRU_HTTP_REQUEST_PARAM& param) {
    // var0 is the serial for products, coupons, check and orders; stats and order generation read
    // their own fields.
    const int serial = param.var0.toInt();
    if (requestKey == DEF_VQHTTP_REQEST_URL_OmbraV5CloudDevices) {
        DeliverDevices(false, {});
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStatsAll) {
        DeliverStats(false, {}, param);
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbraV5OrderPaymentProducts) {
        if (IUICloudStorageBuy* w = BuyWindow()) w->OnProductsResult(false, {}, serial);
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrderGenerate) {
        // Failure is reported as code -1, the same value a reply without a code gives.
        if (IUICloudStorageBuy* w = BuyWindow())
            w->OnOrderGenerateResult(-1, STRU_CLOUDSTORAGEBUY_ORDER_RESULT(), param.var0.toInt(), param.var2.toString(),
                                     param.var1.toInt());
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCoupon) {
        if (IUICloudStorageBuy* w = BuyWindow()) w->OnCouponResult(false, {}, serial);
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCheckCharge) {
        if (IUICloudStorageBuy* w = BuyWindow()) w->OnCheckChargeResult(-1, STRU_CLOUDSTORAGEBUY_CHARGE_CHECK(), serial);
    } else if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrders) {
        if (IUICloudStorageBuy* w = BuyWindow()) w->OnOrdersResult(false, {}, serial);
    }
}

void CLogicCloudStorageBuy::DeliverDevices(bool ok, const QList<STRU_DEVICE_INFO>& devices) {
    if (IUICloudStorageList* list = CloudList()) list->OnCloudDeviceListResult(ok, devices);
}

void CLogicCloudStorageBuy::DeliverStats(bool ok, const CloudStorageServiceTimeMap& times,
                                         const STRU_HTTP_REQUEST_PARAM& param) {
    const int target = param.var0.toInt();
    // Target 0 goes to the cloud list and 1 to the purchase window; any other target is dropped.
    if (target == 0) {
        if (IUICloudStorageList* list = CloudList()) list->OnCloudStatsResult(ok, times);
    } else if (target == 1) {
        if (IUICloudStorageBuy* w = BuyWindow()) w->OnCloudStatsResult(ok, times, param.var1.toInt());
    }
}

// A camera-list reply that is no success (the expired-session code included) is a failure:
// the cloud list then tells the user instead of showing an empty list.
void CLogicCloudStorageBuy::DealHttpV5CloudDevices(cJSON* root, const STRU_HTTP_REQUEST_PARAM&) {
    const char* tag = "CLogicCloudStorageBuy::DealHttpV5CloudDevices";
    VQ_LOG(kLog, 0, tag, "enter");
    QString code;
    if (!CheckCode(root, tag, &code)) return DeliverDevices(false, {});
    // models and uids are parallel arrays, and both are required.
    cJSON* models = ArrayMember(root, "models", tag);
    cJSON* uids = models ? ArrayMember(root, "uids", tag) : nullptr;
    if (!models || !uids) return DeliverDevices(false, {});
    const int count = cJSON_GetArraySize(uids);
    // Entries are paired by index, so a length mismatch fails the whole reply.
    if (cJSON_GetArraySize(models) != count) {
        VQ_LOG(kLog, 3, tag, "%s", "models.count!=uids.count");
        return DeliverDevices(false, {});
    }
    QList<std::pair<QString, int>> pairs;
    QSet<QString> seen;
    for (int i = 0; i < count; ++i) {
        cJSON* model = cJSON_GetArrayItem(models, i);
        cJSON* uid = cJSON_GetArrayItem(uids, i);
        // Pairs with the wrong types are skipped, not treated as failures.
        if (!cJSON_IsNumber(model) || !cJSON_IsString(uid)) continue;
        if (model->valueint == 4) continue;
        const QString id = QString::fromUtf8(uid->valuestring);
        // A repeated uid keeps its first model: uids [a, b, a] give a and b.
        if (seen.contains(id)) continue;
        seen.insert(id);
        pairs.append({id, model->valueint});
    }
    QList<STRU_DEVICE_INFO> devices;
    CVQUserInfoMgr* users = CVQUserInfoMgr::GetInstance();
    for (const auto& pair : pairs) {
        const QString model = QString::number(pair.second);
        // The model is checked as text after de-duplication; unsupported types are left out.
        if (!IsSupportedDeviceType(model)) continue;
        STRU_DEVICE_INFO device;
        // The user's own record is preferred; otherwise a minimal one is built from the uid, the
        // model and that model's type name.
        if (!users->GetDeviceInfo(pair.first, &device)) {
            // Reset so the fallback starts from defaults, whatever the lookup left behind.
            device = STRU_DEVICE_INFO();
            device.uid = pair.first;
            device.model = model;
            users->GetDeviceTypeName(pair.second, &device.name);
        }
        devices.append(device);
    }
    // An empty list after filtering is still reported as success.
    DeliverDevices(true, devices);
}

void CLogicCloudStorageBuy::DealHttpV5CloudStats(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    const char* tag = "CLogicCloudStorageBuy::DealHttpV5CloudStats";
    CloudStorageServiceTimeMap times;
    cJSON* devices = ReplyList(root, tag, "devices");
    // A failure delivers an empty map along with the param, so the right receiver gets it.
    if (!devices) return DeliverStats(false, times, param);
    cJSON* device = nullptr;
    cJSON_ArrayForEach(device, devices) {
        QString uid;
        double start = 0, end = 0;
        // An entry missing uid, start or end is skipped; start and end are in seconds here.
        if (!GetJsonString(device, "uid", &uid) || !GetJsonDouble(device, "start", &start) ||
            !GetJsonDouble(device, "end", &end))
            continue;
        times.emplace(uid, STRU_CLOUDSTORAGE_SERVICE_TIME{FromSeconds(start), FromSeconds(end)});
    }
    DeliverStats(true, times, param);
}

void CLogicCloudStorageBuy::DealHttpV5OrderPaymentProducts(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    const char* tag = "CLogicCloudStorageBuy::DealHttpV5OrderPaymentProducts";
    CloudStorageBuyProductMap products;
    cJSON* list = ReplyList(root, tag, "product_list");
    if (list) {
        cJSON* entry = nullptr;
        cJSON_ArrayForEach(entry, list) {
            int serviceTime = 0, id = 0, price = 0, type = 0, sku = 0, subtype = 0, coupon = 0, discount = 0;
            double rate = 0;
            QString currency;
            // every member is required; the first missing one drops the plan
            if (!GetJsonInt(entry, "service_time", &serviceTime) || !GetJsonDouble(entry, "discount_rate", &rate) ||
                !GetJsonInt(entry, "product_id", &id) || !GetJsonInt(entry, "product_price", &price) ||
                !GetJsonInt(entry, "product_type", &type) || !GetJsonString(entry, "product_currency", &currency) ||
                !GetJsonInt(entry, "sku", &sku) || !GetJsonInt(entry, "product_subtype", &subtype) ||
                !GetJsonInt(entry, "coupon", &coupon) || !GetJsonInt(entry, "discount", &discount))
                continue;
            STRU_CLOUDSTORAGEBUY_PRODUCT product;
            // Ids, type, subtype, duration, coupon and sku are kept as text; price and discount
            // stay numbers, and the rate is narrowed to float.
            product.product_id = QString::number(id);
            product.product_type = QString::number(type);
            product.product_subtype = QString::number(subtype);
            product.service_time = QString::number(serviceTime);
            product.product_price = price;
            product.product_currency = currency;
            product.discount = discount;
            product.discount_rate = static_cast<float>(rate);
            product.coupon = QString::number(coupon);
            product.sku = QString::number(sku);
            // Plans are grouped by subtype, then by service time.
            products[subtype].emplace(serviceTime, product);  // the first of a repeated pair stays
        }
    }
    // ok only says whether the list was found: a list whose plans were all dropped still reports
    // true with an empty map.
    if (IUICloudStorageBuy* w = BuyWindow()) w->OnProductsResult(list != nullptr, products, param.var0.toInt());
}

void CLogicCloudStorageBuy::DealHttpV5OrderPaymentOrderGenerate(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    const char* tag = "CLogicCloudStorageBuy::DealHttpV5OrderPaymentOrderGenerate";
    VQ_LOG(kLog, 0, tag, "enter");
    // The code number is read before CheckCode, so failure codes also reach the window.
    const int number = CodeNumber(root);
    STRU_CLOUDSTORAGEBUY_ORDER_RESULT order;
    QString code;
    // Fields are read only on success; otherwise the window gets a default order.
    if (CheckCode(root, tag, &code)) {
        ReadString(root, "uid", &order.uid);
        ReadString(root, "product_id", &order.product_id);
        ReadInt(root, "final_price", &order.final_price);
        ReadString(root, "original_price", &order.original_price);
        ReadTimeMs(root, "stat_time", &order.stat_time);
        ReadTimeMs(root, "end_time", &order.end_time);
        ReadInt(root, "product_type", &order.product_type);
        ReadInt(root, "product_subtype", &order.product_subtype);
        ReadString(root, "product_currency", &order.product_currency);
        ReadString(root, "order_code", &order.order_code);
    }
    if (IUICloudStorageBuy* w = BuyWindow())
        w->OnOrderGenerateResult(number, order, param.var0.toInt(), param.var2.toString(), param.var1.toInt());
}

void CLogicCloudStorageBuy::DealHttpV5CloudStorageChargeCoupon(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    const char* tag = "CLogicCloudStorageBuy::DealHttpV5CloudStorageChargeCoupon";
    CloudStorageBuyCouponList coupons;
    cJSON* list = ReplyList(root, tag, "coupon_list");
    if (list) {
        // The current time is in seconds, to compare with expired_date, which ReadTimeMs also
        // gives in seconds.
        const uint now = QDateTime::currentDateTime().toTime_t();
        cJSON* entry = nullptr;
        cJSON_ArrayForEach(entry, list) {
            STRU_CLOUDSTORAGEBUY_COUPON coupon;
            ReadTimeMs(entry, "created_date", &coupon.created_date);
            ReadTimeMs(entry, "expired_date", &coupon.expired_date);
            ReadInt(entry, "service_time", &coupon.service_time);
            ReadInt(entry, "subtype", &coupon.subtype);
            ReadInt(entry, "coupon_discount", &coupon.coupon_discount);
            ReadString(entry, "coupon_code", &coupon.coupon_code);
            ReadInt(entry, "coupon_type", &coupon.coupon_type);
            ReadInt(entry, "coupon_status", &coupon.coupon_status);
            ReadInt(entry, "sku_id", &coupon.sku_id);
            // Only coupons with status 0 that have not yet expired are kept; a missing
            // expired_date stays at its default, and for 0 the test fails, so such coupons are
            // dropped.
            if (coupon.coupon_status == 0 && now < coupon.expired_date) coupons.push_back(coupon);
        }
    }
    if (IUICloudStorageBuy* w = BuyWindow()) w->OnCouponResult(list != nullptr, coupons, param.var0.toInt());
}

void CLogicCloudStorageBuy::DealHttpV5CloudStorageChargeCheckCharge(cJSON* root,
                                                                    const STRU_HTTP_REQUEST_PARAM& param) {
    const char* tag = "CLogicCloudStorageBuy::DealHttpV5CloudStorageChargeCheckCharge";
    VQ_LOG(kLog, 0, tag, "enter");
    // Same pattern as order generation: the number is passed on, and fields are read only when the
    // code is "20000".
    const int number = CodeNumber(root);
    STRU_CLOUDSTORAGEBUY_CHARGE_CHECK check;
    QString code;
    if (CheckCode(root, tag, &code)) {
        ReadInt(root, "service_time", &check.service_time);
        ReadInt(root, "product_id", &check.product_id);
        ReadTimeMs(root, "end_time", &check.end_time);
        ReadTimeMs(root, "start_time", &check.start_time);
        ReadTimeMs(root, "expire_time", &check.expire_time);
        ReadInt(root, "product_subtype", &check.product_subtype);
    }
    if (IUICloudStorageBuy* w = BuyWindow()) w->OnCheckChargeResult(number, check, param.var0.toInt());
}

void CLogicCloudStorageBuy::DealHttpV5OrderpaymentOrders(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    const char* tag = "CLogicCloudStorageBuy::DealHttpV5OrderpaymentOrders";
    CloudStorageBuyOrderMap orders;
    cJSON* list = ReplyList(root, tag, "order_list");
    if (list) {
        cJSON* entry = nullptr;
        cJSON_ArrayForEach(entry, list) {
            STRU_CLOUDSTORAGEBUY_ORDER order;
            ReadString(entry, "uid", &order.uid);
            ReadInt(entry, "product_id", &order.product_id);
            ReadInt(entry, "status", &order.status);
            ReadInt(entry, "product_subType", &order.product_subType);
            ReadInt(entry, "product_type", &order.product_type);
            ReadString(entry, "order_code", &order.order_code);
            ReadString(entry, "currency", &order.currency);
            ReadInt(entry, "service_time", &order.service_time);
            ReadInt(entry, "price", &order.price);
            ReadTimeMs(entry, "end_time", &order.end_time);
            ReadTimeMs(entry, "create_time", &order.create_time);
            ReadTimeMs(entry, "start_time", &order.start_time);
            ReadString(entry, "user_id", &order.user_id);
            // The coupon fields are read only when the order says it has a coupon.
            GetJsonBool(entry, "ifhascoupon", &order.ifhascoupon);
            if (order.ifhascoupon) {
                ReadInt(entry, "coupon_discount", &order.coupon_discount);
                ReadString(entry, "coupon_code", &order.coupon_code);
                ReadInt(entry, "coupon_type", &order.coupon_type);
                ReadInt(entry, "sku_id", &order.sku_id);
            }
            // Orders are keyed by their order code.
            orders.emplace(order.order_code, order);
        }
    }
    // As with plans, ok is true whenever the list was found, even if it holds no usable orders.
    if (IUICloudStorageBuy* w = BuyWindow()) w->OnOrdersResult(list != nullptr, orders, param.var0.toInt());
}
