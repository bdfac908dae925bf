// Cloud-storage purchase routes of the maker's cloud: the cameras that can have cloud storage,
// the plans on sale, the user's coupons, orders and their payment, and the redemption of
// service codes; and the banner pictures of the purchase page.
//
// These replies carry their members at the top level beside "code" (no "data" object), with
// the cloud's own type quirks: "code" is always text; "product_id" is a number in the plan list
// and in the order list but text in the order-generation reply, as is "original_price".
//
// Data set members read here (all optional, at the top level):
//   "cloudBuy": {
//     "products": [...],        the plan list as sent (default: five plans, below)
//     "coupons": [{"coupon_code", "coupon_status", "coupon_discount", "service_time", "subtype",
//                  "coupon_type", "sku_id", "expiresInDays"}],   (default: four, below)
//     "serviceCodes": [{"code", "product_id"}]                    (default: two)
//   }
// The service periods of all cameras (v5/cloud/stats with an empty uid) are the cloud-video
// routes' (RoutesCloudVideo.cpp).
#include "SimServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace cloudsim {

namespace {

const char kDefaults[] = R"({
  "products": [
    {"product_id": 101, "product_type": 1, "product_subtype": 7, "service_time": 1, "product_price": 1500,
     "product_currency": "CNY", "discount": 0, "discount_rate": 1.0, "coupon": 0, "sku": 1001},
    {"product_id": 102, "product_type": 1, "product_subtype": 7, "service_time": 3, "product_price": 4000,
     "product_currency": "CNY", "discount": 500, "discount_rate": 0.9, "coupon": 1, "sku": 1002},
    {"product_id": 103, "product_type": 1, "product_subtype": 7, "service_time": 12, "product_price": 15000,
     "product_currency": "CNY", "discount": 3000, "discount_rate": 0.8, "coupon": 1, "sku": 1003},
    {"product_id": 201, "product_type": 1, "product_subtype": 30, "service_time": 1, "product_price": 3000,
     "product_currency": "CNY", "discount": 0, "discount_rate": 1.0, "coupon": 0, "sku": 2001},
    {"product_id": 202, "product_type": 1, "product_subtype": 30, "service_time": 12, "product_price": 28000,
     "product_currency": "CNY", "discount": 6000, "discount_rate": 0.8, "coupon": 1, "sku": 2002}
  ],
  "coupons": [
    {"coupon_code": "CPN-SPRING", "coupon_status": 0, "coupon_discount": 500, "service_time": 12, "subtype": 7,
     "coupon_type": 1, "sku_id": 1003, "expiresInDays": 30},
    {"coupon_code": "CPN-USED", "coupon_status": 1, "coupon_discount": 800, "service_time": 12, "subtype": 7,
     "coupon_type": 1, "sku_id": 1003, "expiresInDays": 30},
    {"coupon_code": "CPN-OLD", "coupon_status": 0, "coupon_discount": 800, "service_time": 1, "subtype": 7,
     "coupon_type": 1, "sku_id": 1001, "expiresInDays": -1},
    {"coupon_code": "CPN-NINE", "coupon_status": 0, "coupon_discount": 990, "service_time": 0, "subtype": 0,
     "coupon_type": 7, "sku_id": 0, "expiresInDays": 60}
  ],
  "serviceCodes": [
    {"code": "123456789012345678", "product_id": 103},
    {"code": "876543210987654321", "product_id": 201}
  ]
})";

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The data set's member of "cloudBuy", else the default.
const cJSON* Member(Context& ctx, const char* name) {
    static cJSON* defaults = cJSON_Parse(kDefaults);
    const cJSON* own = cJSON_GetObjectItemCaseSensitive(ctx.data->Root(), "cloudBuy");
    const cJSON* item = own ? cJSON_GetObjectItemCaseSensitive(own, name) : nullptr;
    return item ? item : cJSON_GetObjectItemCaseSensitive(defaults, name);
}

int IntOf(const cJSON* object, const char* name, int fallback = 0) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsNumber(item) ? item->valueint : fallback;
}

std::string TextOf(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? item->valuestring : "";
}

// {"code": code, members of root...}; takes root (may be null).
Reply TopReply(const std::string& code, cJSON* root = nullptr) {
    if (!root) root = cJSON_CreateObject();
    cJSON_AddItemToObject(root, "code", cJSON_CreateString(code.c_str()));
    Reply reply;
    char* text = cJSON_PrintUnformatted(root);
    reply.body = text;
    cJSON_free(text);
    cJSON_Delete(root);
    reply.code = code;
    return reply;
}

bool OnAccount(const OwnAccount& account, const std::string& uid) {
    for (const DeviceGrant& grant : account.devices)
        if (grant.uid == uid) return true;
    return false;
}

const cJSON* FindProduct(Context& ctx, int productId) {
    const cJSON* product = nullptr;
    cJSON_ArrayForEach(product, Member(ctx, "products")) {
        if (IntOf(product, "product_id", -1) == productId) return product;
    }
    return nullptr;
}

const cJSON* FindCoupon(Context& ctx, const std::string& code) {
    const cJSON* coupon = nullptr;
    cJSON_ArrayForEach(coupon, Member(ctx, "coupons")) {
        if (TextOf(coupon, "coupon_code") == code) return coupon;
    }
    return nullptr;
}

int64_t CouponExpiryMs(const cJSON* coupon) {
    return NowMs() / 1000 * 1000 + static_cast<int64_t>(IntOf(coupon, "expiresInDays")) * 86400000;
}

// The product a service code gives, or null for an unknown or used code.
const cJSON* ServiceCodeProduct(Context& ctx, const std::string& code) {
    for (const std::string& used : ctx.data->usedServiceCodes)
        if (used == code) return nullptr;
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, Member(ctx, "serviceCodes")) {
        if (TextOf(entry, "code") == code) return FindProduct(ctx, IntOf(entry, "product_id", -1));
    }
    return nullptr;
}

// A day of the local calendar.
struct Day {
    int year = 1970, month = 1, day = 1;  // month 1..12
};

Day LocalDay(int64_t seconds) {
    const std::tm tm = LocalTimeOf(seconds);
    return Day{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The same day of the month, months later; the month's last day where that day does not exist.
Day AddMonths(const Day& from, int months) {
    const int index = from.year * 12 + (from.month - 1) + months;
    Day to{index / 12, index % 12 + 1, 0};
    to.day = std::min(from.day, DaysInMonth(to.year, to.month));
    return to;
}

// Seconds since 1970 of a local time on day (mktime also moves a day number out of its month's
// range into the next or previous month).
int64_t LocalSeconds(const Day& day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = day.year - 1900;
    tm.tm_mon = day.month - 1;
    tm.tm_mday = day.day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

Day AddDays(const Day& from, int days) {
    return LocalDay(LocalSeconds(Day{from.year, from.month, from.day + days}, 12, 0, 0));
}

// The service period a plan of months bought now gives the camera, in calendar months of local
// days: without a running service from now to the end of the same day of the month months
// later; a running service (its end later than now) is extended from the start of the day after
// its end to the end of the day before the same day of the month months after that. A day that
// does not exist in its month becomes the month's last day. Milliseconds.
void PlanPeriod(Context& ctx, const std::string& uid, int months, int64_t nowMs, int64_t* startMs, int64_t* endMs) {
    months = std::max(months, 0);
    const int64_t now = nowMs / 1000;
    int64_t start = 0, end = 0, subType = 0;
    const Camera* camera = ctx.data->FindCamera(uid);
    if (camera && CloudService(*ctx.data, *camera, &start, &end, &subType) && end > now) {
        const Day first = AddDays(LocalDay(end), 1);
        const Day last = AddDays(AddMonths(first, months), -1);
        *startMs = LocalSeconds(first, 0, 0, 0) * 1000;
        *endMs = LocalSeconds(last, 23, 59, 59) * 1000;
        return;
    }
    *startMs = nowMs;
    *endMs = LocalSeconds(AddMonths(LocalDay(now), months), 23, 59, 59) * 1000;
}

// A paid order (or a redeemed code) adds its months to the camera's service as it stands now,
// by PlanPeriod's rule: a running service keeps its start and lasts to the end of the new
// period, else the new period is the service. The order records the period it gave, which the
// orders list shows from then on (an order left unpaid while the service grew is extended from
// the service's end at its payment, not from the end it saw at its creation).
void GrantService(Context& ctx, DataSet::BuyOrder* order) {
    const int64_t nowMs = NowMs();
    int64_t start = 0, end = 0, subType = 0;
    const Camera* camera = ctx.data->FindCamera(order->uid);
    const bool running = camera && CloudService(*ctx.data, *camera, &start, &end, &subType) && end > nowMs / 1000;
    PlanPeriod(ctx, order->uid, order->serviceTime, nowMs, &order->startMs, &order->endMs);
    DataSet::PaidService& service = ctx.data->paidServices[order->uid];
    service.start = running ? start : order->startMs / 1000;
    service.end = order->endMs / 1000;
    service.subType = order->subtype;
}

cJSON* OrderResult(const DataSet::BuyOrder& order, const cJSON* product) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "uid", order.uid.c_str());
    cJSON_AddStringToObject(root, "product_id", std::to_string(order.productId).c_str());
    cJSON_AddNumberToObject(root, "final_price", order.finalPrice);
    cJSON_AddStringToObject(root, "original_price",
                            std::to_string(order.price + IntOf(product, "discount")).c_str());
    cJSON_AddNumberToObject(root, "stat_time", static_cast<double>(order.startMs));
    cJSON_AddNumberToObject(root, "end_time", static_cast<double>(order.endMs));
    cJSON_AddNumberToObject(root, "product_type", IntOf(product, "product_type"));
    cJSON_AddNumberToObject(root, "product_subtype", order.subtype);
    cJSON_AddStringToObject(root, "product_currency", TextOf(product, "product_currency").c_str());
    cJSON_AddStringToObject(root, "order_code", order.orderCode.c_str());
    return root;
}

DataSet::BuyOrder NewOrder(Context& ctx, const std::string& uid, const cJSON* product) {
    DataSet::BuyOrder order;
    order.userid = ctx.account->userid;
    order.uid = uid;
    order.productId = IntOf(product, "product_id");
    // The plan sells at its price; its "discount" is what that saves on the list price.
    order.price = IntOf(product, "product_price");
    order.finalPrice = order.price;
    order.serviceTime = IntOf(product, "service_time");
    order.subtype = IntOf(product, "product_subtype");
    order.createMs = NowMs();
    PlanPeriod(ctx, uid, order.serviceTime, order.createMs, &order.startMs, &order.endMs);
    char code[32];
    std::snprintf(code, sizeof code, "OC%08d", ctx.data->nextOrder++);
    order.orderCode = code;
    return order;
}

Reply CloudDevices(Context& ctx) {
    cJSON* root = cJSON_CreateObject();
    cJSON* models = cJSON_AddArrayToObject(root, "models");
    cJSON* uids = cJSON_AddArrayToObject(root, "uids");
    for (const DeviceGrant& grant : ctx.account->devices) {
        const Camera* camera = ctx.data->FindCamera(grant.uid);
        if (!camera || camera->model.empty() || camera->model.find_first_not_of("0123456789") != std::string::npos)
            continue;
        cJSON_AddItemToArray(models, cJSON_CreateNumber(std::stoi(camera->model)));
        cJSON_AddItemToArray(uids, cJSON_CreateString(camera->uid.c_str()));
    }
    return TopReply("20000", root);
}

Reply Products(Context& ctx) {
    if (ctx.Item("channel") != "2" || ctx.Item("language") != "zh-CN" || ctx.Item("currency") != "CNY" ||
        !ctx.Item("productid").empty())
        return BadQuery("bad-values");
    cJSON* root = cJSON_CreateObject();
    cJSON_AddItemToObject(root, "product_list", cJSON_Duplicate(Member(ctx, "products"), true));
    return TopReply("20000", root);
}

// mode 0: uid, productid, currency; mode 1 (a service code): uid, currency, paymenttype=9, password.
Reply OrderGenerate(Context& ctx) {
    std::vector<std::string> names;
    for (const QueryItem& item : ctx.target.items) names.push_back(item.name);
    const std::vector<std::string> buy = {"seq", "userid", "uid", "productid", "currency", "hmac"};
    const std::vector<std::string> redeem = {"seq", "userid", "uid", "currency", "paymenttype", "password", "hmac"};
    if (names != buy && names != redeem) return BadQuery("bad-query");
    if (ctx.Item("currency") != "CNY") return BadQuery("bad-values");
    const std::string uid = ctx.Item("uid");
    if (!OnAccount(*ctx.account, uid)) return TopReply("20105");
    if (names == redeem) {
        if (ctx.Item("paymenttype") != "9") return BadQuery("bad-values");
        const std::string code = ctx.Item("password");
        const cJSON* product = ServiceCodeProduct(ctx, code);
        if (!product) return TopReply("51016");
        ctx.data->usedServiceCodes.push_back(code);
        DataSet::BuyOrder order = NewOrder(ctx, uid, product);
        order.finalPrice = 0;
        order.status = 2;
        order.serviceCode = true;
        GrantService(ctx, &order);
        ctx.data->buyOrders.push_back(order);
        return TopReply("20000", OrderResult(order, product));
    }
    const std::string productText = ctx.Item("productid");
    const cJSON* product = nullptr;
    try {
        product = FindProduct(ctx, std::stoi(productText));
    } catch (...) {
        return BadQuery("bad-values");
    }
    if (!product) return TopReply("51001");
    for (const DataSet::BuyOrder& order : ctx.data->buyOrders)
        if (order.userid == ctx.account->userid && order.uid == uid && order.status != 2) return TopReply("51010");
    DataSet::BuyOrder order = NewOrder(ctx, uid, product);
    ctx.data->buyOrders.push_back(order);
    return TopReply("20000", OrderResult(order, product));
}

bool CouponUsed(Context& ctx, const std::string& code) {
    for (const std::string& used : ctx.data->usedCoupons)
        if (used == code) return true;
    return false;
}

// Every coupon of the user, the used and expired ones too (the client keeps the usable ones); a
// coupon an order was paid with comes back used (status 1).
Reply Coupons(Context& ctx) {
    cJSON* root = cJSON_CreateObject();
    cJSON* list = cJSON_AddArrayToObject(root, "coupon_list");
    const cJSON* coupon = nullptr;
    cJSON_ArrayForEach(coupon, Member(ctx, "coupons")) {
        cJSON* entry = cJSON_CreateObject();
        cJSON_AddNumberToObject(entry, "created_date", static_cast<double>(NowMs() - 86400000LL));
        cJSON_AddNumberToObject(entry, "expired_date", static_cast<double>(CouponExpiryMs(coupon)));
        for (const char* name : {"service_time", "subtype", "coupon_discount", "coupon_type", "sku_id"})
            cJSON_AddNumberToObject(entry, name, IntOf(coupon, name));
        cJSON_AddNumberToObject(entry, "coupon_status",
                                CouponUsed(ctx, TextOf(coupon, "coupon_code")) ? 1 : IntOf(coupon, "coupon_status"));
        cJSON_AddStringToObject(entry, "coupon_code", TextOf(coupon, "coupon_code").c_str());
        cJSON_AddItemToArray(list, entry);
    }
    return TopReply("20000", root);
}

Reply CheckCharge(Context& ctx) {
    if (!OnAccount(*ctx.account, ctx.Item("uid"))) return TopReply("20105");
    const cJSON* product = ServiceCodeProduct(ctx, ctx.Item("password"));
    if (!product) return TopReply("51016");
    const int64_t now = NowMs();
    const int months = IntOf(product, "service_time");
    int64_t start = 0, end = 0;
    PlanPeriod(ctx, ctx.Item("uid"), months, now, &start, &end);
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "service_time", months);
    cJSON_AddNumberToObject(root, "product_id", IntOf(product, "product_id"));
    cJSON_AddNumberToObject(root, "start_time", static_cast<double>(start));
    cJSON_AddNumberToObject(root, "end_time", static_cast<double>(end));
    cJSON_AddNumberToObject(root, "expire_time", static_cast<double>(now + 365 * 86400000LL));
    cJSON_AddNumberToObject(root, "product_subtype", IntOf(product, "product_subtype"));
    return TopReply("20000", root);
}

Reply Orders(Context& ctx) {
    cJSON* root = cJSON_CreateObject();
    cJSON* list = cJSON_AddArrayToObject(root, "order_list");
    for (const DataSet::BuyOrder& order : ctx.data->buyOrders) {
        if (order.userid != ctx.account->userid) continue;
        cJSON* entry = cJSON_CreateObject();
        cJSON_AddStringToObject(entry, "uid", order.uid.c_str());
        cJSON_AddNumberToObject(entry, "product_id", order.productId);
        cJSON_AddNumberToObject(entry, "status", order.status);
        cJSON_AddNumberToObject(entry, "product_subType", order.subtype);
        cJSON_AddNumberToObject(entry, "product_type", 1);
        cJSON_AddStringToObject(entry, "order_code", order.orderCode.c_str());
        cJSON_AddStringToObject(entry, "currency", "CNY");
        cJSON_AddNumberToObject(entry, "service_time", order.serviceTime);
        cJSON_AddNumberToObject(entry, "price", order.finalPrice);
        cJSON_AddNumberToObject(entry, "end_time", static_cast<double>(order.endMs));
        cJSON_AddNumberToObject(entry, "create_time", static_cast<double>(order.createMs));
        cJSON_AddNumberToObject(entry, "start_time", static_cast<double>(order.startMs));
        cJSON_AddStringToObject(entry, "user_id", std::to_string(order.userid).c_str());
        const cJSON* coupon = order.couponCode.empty() ? nullptr : FindCoupon(ctx, order.couponCode);
        cJSON_AddBoolToObject(entry, "ifhascoupon", coupon != nullptr);
        if (coupon) {
            cJSON_AddNumberToObject(entry, "coupon_discount", IntOf(coupon, "coupon_discount"));
            cJSON_AddStringToObject(entry, "coupon_code", order.couponCode.c_str());
            cJSON_AddNumberToObject(entry, "coupon_type", IntOf(coupon, "coupon_type"));
            cJSON_AddNumberToObject(entry, "sku_id", IntOf(coupon, "sku_id"));
        }
        cJSON_AddItemToArray(list, entry);
    }
    return TopReply("20000", root);
}

// What the order costs with the coupon (empty: none): the final price less a usable coupon's
// discount, or the price a coupon of type 7 sets, never below 1. False when the coupon cannot
// be used (unknown, used up, not valid or expired).
bool AmountToPay(Context& ctx, const DataSet::BuyOrder& order, const std::string& couponCode, int* amount) {
    int discount = 0;
    bool setsPrice = false;
    if (!couponCode.empty()) {
        const cJSON* coupon = FindCoupon(ctx, couponCode);
        if (!coupon || CouponUsed(ctx, couponCode) || IntOf(coupon, "coupon_status") != 0 ||
            CouponExpiryMs(coupon) <= NowMs())
            return false;
        discount = IntOf(coupon, "coupon_discount");
        setsPrice = IntOf(coupon, "coupon_type") == 7;
    }
    const int price = setsPrice ? discount : order.finalPrice - discount;
    *amount = price >= 1 ? price : 1;
    return true;
}

// Pays the order: it uses the coupon (if any) up and gives the camera the plan's service from
// the service's end as it stands now (the order's period becomes the one given).
void PayOrder(Context& ctx, DataSet::BuyOrder* order, const std::string& couponCode) {
    order->status = 2;
    if (!couponCode.empty()) {
        order->couponCode = couponCode;
        ctx.data->usedCoupons.push_back(couponCode);
    }
    GrantService(ctx, order);
}

DataSet::BuyOrder* FindOrder(Context& ctx, const std::string& orderCode, const OwnAccount* account) {
    for (DataSet::BuyOrder& o : ctx.data->buyOrders)
        if ((!account || o.userid == account->userid) && o.orderCode == orderCode && !o.serviceCode) return &o;
    return nullptr;
}

std::string Yuan(int fen) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", fen / 100, fen % 100);
    return text;
}

// A page of the simulated payment service (what the phone would show), in the user's browser.
Reply PaymentHtml(int status, const std::string& title, const std::string& body) {
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Html(title) +
                 "</title><style>body{font-family:sans-serif;margin:40px;color:#333}"
                 "h1{font-size:22px}table{border-collapse:collapse;margin:12px 0}"
                 "td{padding:4px 16px 4px 0}button{font-size:16px;padding:8px 24px;margin:4px 0;"
                 "background:#e8294b;color:#fff;border:0;border-radius:18px;cursor:pointer}"
                 ".order{border:1px solid #ddd;border-radius:6px;padding:8px 16px;margin:12px 0}"
                 "p.note{color:#777}</style></head><body><h1>" + Html(title) + "</h1>" + body + "</body></html>";
    return reply;
}

std::string PaidText(const DataSet::BuyOrder& order, int amount) {
    return "<p>Order " + Html(order.orderCode) + " is paid: " + Yuan(amount) +
           " CNY.</p><p>Go back to the client's payment window and press &quot;I have paid&quot;.</p>";
}

// The payment page the phone opens from the QR code: seq, userid, amount, subject, ordercode,
// timestamp[, couponcode], hmac, signed over the values as they stand in the address (the
// subject percent-encoded). The amount is the cloud's (AmountToPay); any other amount is
// refused. A right amount pays the order.
//
// A browser (a GET that accepts text/html) gets a page with the order and a "Pay" button in
// place of paying at once; the button posts the same address, which pays and answers a page.
Reply Pay(Context& ctx) {
    std::vector<std::string> names;
    for (const QueryItem& item : ctx.target.items) names.push_back(item.name);
    std::vector<std::string> wanted = {"seq", "userid", "amount", "subject", "ordercode", "timestamp", "hmac"};
    const bool withCoupon = ctx.Has("couponcode");
    if (withCoupon) wanted.insert(wanted.end() - 1, "couponcode");
    if (names != wanted) return BadQuery("bad-query");
    const bool post = ctx.request->method == "POST";
    const bool browser = post || ctx.request->get_header_value("Accept").find("text/html") != std::string::npos;
    const std::string title = "OMDesk demo payment";
    auto refused = [&](const std::string& code, const std::string& verdict, const std::string& text) {
        Reply reply = browser ? PaymentHtml(200, title, "<p>" + Html(text) + "</p>") : TopReply(code);
        reply.code = code;
        reply.verdict = verdict;
        return reply;
    };
    DataSet::BuyOrder* order = FindOrder(ctx, ctx.Item("ordercode"), ctx.account);
    if (!order) return refused("51002", "", "There is no such order.");
    if (order->status == 2) return refused("51011", "", "This order is paid already.");
    const std::string couponCode = withCoupon ? ctx.Item("couponcode") : std::string();
    int expected = 0;
    if (!AmountToPay(ctx, *order, couponCode, &expected))
        return refused("51012", "bad-coupon", "The coupon cannot be used.");
    if (ctx.Item("amount") != std::to_string(expected))
        return refused("51013", "bad-amount", "The amount is not the order's.");
    if (browser && !post) {
        std::string body = "<table><tr><td>Service</td><td>" + Html(ctx.Item("subject")) + "</td></tr><tr><td>Order</td><td>" +
                           Html(order->orderCode) + "</td></tr>";
        if (withCoupon) body += "<tr><td>Coupon</td><td>" + Html(couponCode) + "</td></tr>";
        body += "<tr><td>Amount</td><td><b>" + Yuan(expected) + " CNY</b></td></tr></table>"
                "<form method=\"post\"><button type=\"submit\">Pay</button></form>"
                "<p class=\"note\">A simulated payment: nothing is charged.</p>";
        Reply reply = PaymentHtml(200, title, body);
        reply.code = "page";
        return reply;
    }
    PayOrder(ctx, order, couponCode);
    if (browser) {
        Reply reply = PaymentHtml(200, title, PaidText(*order, expected));
        reply.code = "20000";
        return reply;
    }
    return TopReply("20000");
}

// "pay": the demo's payment page for a person at the simulator's machine, who has no phone that
// could reach the loopback address of the payment QR code. It lists the unpaid orders, each with
// one "Pay" button per amount (without a coupon, and with each coupon that can be used); the
// person presses the one of the amount to pay the client's order page shows (the coupons offered are
// those of the order's plan). A button posts "pay"
// with ordercode[, couponcode], which pays the order as the QR code's page would.
Reply DemoPay(Context& ctx) {
    const std::string title = "OMDesk demo payment";
    if (ctx.request->method == "POST") {
        DataSet::BuyOrder* order = FindOrder(ctx, ctx.Item("ordercode"), nullptr);
        const std::string couponCode = ctx.Item("couponcode");
        int amount = 0;
        const std::string back = "<p><a href=\"/pay\">Back to the unpaid orders</a></p>";
        Reply reply;
        if (!order) {
            reply = PaymentHtml(404, title, "<p>There is no such order.</p>" + back);
            reply.verdict = "unknown-order";
        } else if (order->status == 2) {
            reply = PaymentHtml(409, title, "<p>This order is paid already.</p>" + back);
            reply.verdict = "paid-already";
        } else if (!AmountToPay(ctx, *order, couponCode, &amount)) {
            reply = PaymentHtml(409, title, "<p>The coupon cannot be used.</p>" + back);
            reply.verdict = "bad-coupon";
        } else {
            PayOrder(ctx, order, couponCode);
            reply = PaymentHtml(200, title, PaidText(*order, amount));
        }
        reply.code = std::to_string(reply.status);
        return reply;
    }
    std::string body;
    for (const DataSet::BuyOrder& order : ctx.data->buyOrders) {
        if (order.status == 2 || order.serviceCode) continue;
        const Camera* camera = ctx.data->FindCamera(order.uid);
        body += "<div class=\"order\"><p><b>" + Html(camera ? camera->name : order.uid) + "</b>: " +
                std::to_string(order.serviceTime) + " month(s) of " + std::to_string(order.subtype) +
                " days' recordings (order " + Html(order.orderCode) + ")</p>";
        auto button = [&](const std::string& couponCode) {
            int amount = 0;
            if (!AmountToPay(ctx, order, couponCode, &amount)) return;
            std::string action = "/pay?ordercode=" + order.orderCode;
            if (!couponCode.empty()) action += "&amp;couponcode=" + Html(couponCode);
            body += "<form method=\"post\" action=\"" + action + "\"><button type=\"submit\">Pay " + Yuan(amount) +
                    " CNY" + (couponCode.empty() ? std::string() : " (coupon " + Html(couponCode) + ")") +
                    "</button></form>";
        };
        button(std::string());
        // the coupons of this plan (service_time and subtype 0: of any plan)
        const cJSON* coupon = nullptr;
        cJSON_ArrayForEach(coupon, Member(ctx, "coupons")) {
            const int months = IntOf(coupon, "service_time"), days = IntOf(coupon, "subtype");
            if ((months == 0 || months == order.serviceTime) && (days == 0 || days == order.subtype))
                button(TextOf(coupon, "coupon_code"));
        }
        body += "</div>";
    }
    if (body.empty())
        body = "<p>No order waits for payment. Choose a plan in the client and press its payment button; then reload "
               "this page.</p>";
    else
        body = "<p>Press the button of the amount to pay that the client's order page shows, then &quot;I have "
               "paid&quot; in the client's payment window.</p>" + body;
    body += "<p class=\"note\">A simulated payment: nothing is charged. The payment QR code holds an address of "
            "this simulator too, which this browser could open as well.</p>";
    Reply reply = PaymentHtml(200, title, body);
    reply.code = "200";
    return reply;
}

// "banner/<name>": a 64 x 32 picture (PNG) whose colour follows the name; "banner/broken..."
// answers bytes that are no picture, "banner/empty..." an empty body, "banner/bomb_<W>x<H>..." a
// black PNG of that size (at most 65535 a side) in a small file, a picture bomb.
Reply Banner(Context& ctx) {
    Reply reply;
    reply.contentType = "image/png";
    reply.code = "200";
    const std::string& name = ctx.pathRest;
    if (name.rfind("broken", 0) == 0) {
        reply.body = "this is no picture";
        return reply;
    }
    if (name.rfind("empty", 0) == 0) return reply;
    int bombWidth = 0, bombHeight = 0;
    if (std::sscanf(name.c_str(), "bomb_%dx%d", &bombWidth, &bombHeight) == 2 && bombWidth > 0 && bombHeight > 0 &&
        bombWidth <= 65535 && bombHeight <= 65535) {
        reply.contentType = "image/png";
        reply.body = PngBomb(bombWidth, bombHeight);
        return reply;
    }
    unsigned hash = 2166136261u;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    const int w = 64, h = 32;
    std::string rows;
    for (int y = 0; y < h; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < w; ++x) {
            rows.push_back(static_cast<char>(hash & 0xff));
            rows.push_back(static_cast<char>((hash >> 8) & 0xff));
            rows.push_back(static_cast<char>((hash >> 16) & 0xff));
        }
    }
    reply.body = EncodePng(w, h, 3, rows);
    return reply;
}

Route Signed(const char* method, const char* path, std::vector<std::string> items, Reply (*handler)(Context&)) {
    Route route;
    route.method = method;
    route.path = path;
    route.signedRequest = true;
    route.items = std::move(items);
    route.handler = handler;
    return route;
}

}  // namespace

void RegisterBuyRoutes(SimServer& server) {
    server.AddRoute(Signed("GET", "v5/cloud/devices", {"seq", "userid"}, CloudDevices));
    server.AddRoute(Signed("GET", "v5/orderpayment/products",
                           {"seq", "userid", "channel", "language", "currency", "productid"}, Products));
    Route generate = Signed("POST", "v5/orderpayment/order/generate", {}, OrderGenerate);
    generate.checkItems = false;
    generate.encodedItems = {"uid", "password"};
    server.AddRoute(generate);
    server.AddRoute(Signed("GET", "v5/cloudstoragecharge/coupon", {"seq", "userid"}, Coupons));
    Route check = Signed("GET", "v5/cloudstoragecharge/checkcharge", {"seq", "userid", "uid", "password"}, CheckCharge);
    check.encodedItems = {"uid", "password"};
    server.AddRoute(check);
    server.AddRoute(Signed("GET", "v5/orderpayment/orders", {"seq", "userid"}, Orders));
    Route pay = Signed("GET", "op/payoneforn", {}, Pay);
    pay.checkItems = false;
    pay.signRaw = true;
    server.AddRoute(pay);
    pay.method = "POST";  // the payment page's button
    server.AddRoute(pay);
    for (const char* method : {"GET", "POST"}) {
        Route demoPay;
        demoPay.method = method;
        demoPay.path = "pay";
        demoPay.checkItems = false;
        demoPay.handler = DemoPay;
        server.AddRoute(demoPay);
    }

    Route banner;
    banner.method = "GET";
    banner.path = "banner/*";
    banner.checkItems = false;
    banner.handler = Banner;
    server.AddRoute(banner);
}

}  // namespace cloudsim
