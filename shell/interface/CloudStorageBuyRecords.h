#pragma once
// The value records of the cloud-storage purchase: what the purchase requests read from the
// cloud's replies and hand to the purchase window and the cloud list. Plain values, copied
// freely. Times are whole seconds since 1970-01-01 UTC; money is in hundredths of the
// currency unit.
#include <QDateTime>
#include <QList>
#include <QString>

#include <list>
#include <map>

// A camera's cloud-storage service period.
struct STRU_CLOUDSTORAGE_SERVICE_TIME {
    QDateTime start;
    QDateTime end;
};
// Camera id -> service period; a camera not in the map has no service on record.
using CloudStorageServiceTimeMap = std::map<QString, STRU_CLOUDSTORAGE_SERVICE_TIME>;

// One plan on sale. The numbers the cloud sends are kept as decimal text where the pages only
// show or send them back.
struct STRU_CLOUDSTORAGEBUY_PRODUCT {
    QString product_id;
    QString product_type;
    QString product_subtype;  // days of rolling recording
    QString service_time;     // months of service
    int product_price = 0;
    QString product_currency;
    int discount = 0;
    float discount_rate = 0.0f;
    QString coupon;
    QString sku;
};
// Days of recording -> months of service -> plan; both levels ascending.
using CloudStorageBuyProductMap = std::map<int, std::map<int, STRU_CLOUDSTORAGEBUY_PRODUCT>>;

// One coupon of the signed-in user.
struct STRU_CLOUDSTORAGEBUY_COUPON {
    uint created_date = 0;
    uint expired_date = 0;
    int service_time = 0;
    int subtype = 0;
    int coupon_discount = 0;
    QString coupon_code;
    int coupon_type = 0;
    int coupon_status = 0;
    int sku_id = 0;
};
// The usable coupons, in reply order.
using CloudStorageBuyCouponList = std::list<STRU_CLOUDSTORAGEBUY_COUPON>;

// The order that order generation created.
struct STRU_CLOUDSTORAGEBUY_ORDER_RESULT {
    QString uid;
    QString product_id;
    int final_price = 0;
    uint stat_time = 0;
    uint end_time = 0;
    QString original_price;
    int product_type = 0;
    QString product_currency;
    int product_subtype = 0;
    QString order_code;
};

// What a service code would give a camera.
struct STRU_CLOUDSTORAGEBUY_CHARGE_CHECK {
    int service_time = 0;
    int product_id = 0;
    uint end_time = 0;
    uint start_time = 0;
    uint expire_time = 0;
    int product_subtype = 0;
};

// One order of the signed-in user. status 2 means paid.
struct STRU_CLOUDSTORAGEBUY_ORDER {
    QString uid;
    int product_id = 0;
    int status = 0;
    int product_subType = 0;
    int product_type = 0;
    QString order_code;
    QString currency;
    int service_time = 0;
    int price = 0;
    uint end_time = 0;
    uint create_time = 0;
    uint start_time = 0;
    QString user_id;
    bool ifhascoupon = false;
    int coupon_discount = 0;
    QString coupon_code;
    int coupon_type = 0;
    int sku_id = 0;
};
// Order code -> order, ascending; the first order of a repeated code stays.
using CloudStorageBuyOrderMap = std::map<QString, STRU_CLOUDSTORAGEBUY_ORDER>;

// The display text of a service duration in months ("一年" for 12, "%1个月" for a count
// without a name of its own).
QString GetCloudStorageServiceTimeText(int months);
