// Alerts of both clouds and the motion clips of the maker's cloud: the lists (paged by time
// window and limit, newest first), the deleted-alert list, deletion, and the enciphered alert
// pictures and clips (4 header bytes, then AES-128-ECB under the alert's key).
//
// The alerts come from the data set's "alerts" member at first use, or from "__sim/alerts":
//   {"own":     [{"uid", "type", "sub_type", "time" | "ago", "message", "clip", "pictures",
//                 "category", "video_pwd", "pic_pwd", "expiresIn" (-1: no "Expires"),
//                 "expiresMs", "deleted", "media"}],
//    "partner": [{"did", "time" | "ago", "clip", "picture", "clipOutIn", "picOutIn" (-1: no
//                 "out_time"), "video_pwd", "pic_pwd", "fifth", "media"}],
//    "motion":  [{"devUid", "startTime" | "ago", "duration", "id", "expireIn" (-1: no "expire"),
//                 "hls"}]}
// "time"/"startTime" are Unix seconds; "ago" counts seconds back from the moment of loading;
// items marked "today": true stay on the day of the loading (TodayShift, SimData.h).
// Each list given replaces the one held; the answer counts what is held.
// "media" picks the clip an alert's clip link serves: "clip" (default, media/alertclip.mp4: 3 s of
// H.264 with AAC sound), "short" (media/alertclip-short.mp4, 0.6 s) or "broken" (an MP4 header
// over bytes that are no media). The files are made by media/make-alert-clips.sh.
#include "SimCrypto.h"
#include "SimServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace cloudsim {

namespace {

// Chosen once by RegisterAlertRoutes; BaseUrl reads it to give the links in every list the scheme
// the server is serving.
bool g_tls = false;

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A member that is missing or of another JSON type yields the fallback, so an item written as
// {"type":"3"} keeps the default type.
double Num(const cJSON* object, const char* name, double fallback) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsNumber(v) ? v->valuedouble : fallback;
}

// As Num: a member that is not a string gives the fallback, so a null or numeric "uid" becomes the
// empty string by default.
std::string Text(const cJSON* object, const char* name, const std::string& fallback = std::string()) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(v) ? std::string(v->valuestring) : fallback;
}

// Only a JSON true or false counts; 1, 0 or "true" fall back.
bool Flag(const cJSON* object, const char* name, bool fallback) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsBool(v) ? cJSON_IsTrue(v) : fallback;
}

// An item's time: "ago" seconds before now (later by the lists' shift when it is marked "today",
// never past now), or its member `name`.
int64_t TimeOf(const DataSet& data, const cJSON* item, const char* name, int64_t now) {
    // "ago" wins over the named member whenever both are present.
    const cJSON* ago = cJSON_GetObjectItemCaseSensitive(item, "ago");
    if (cJSON_IsNumber(ago)) {
        const int64_t at = now - static_cast<int64_t>(ago->valuedouble);
        // Example: now 100000, ago 300 and a shift of 200 give 99900; a shift of 500 would give
        // 100200, which is clamped back to 100000.
        return Flag(item, "today", false) ? std::min(now, at + data.alertsTodayShift) : at;
    }
    // With neither "ago" nor the named member, the item is dated at the moment of loading.
    return static_cast<int64_t>(Num(item, name, static_cast<double>(now)));
}

// The shift of the alerts marked "today" in the lists of `body` (see TodayShift).
int64_t AlertsTodayShift(const cJSON* body, int64_t now) {
    // Starts at now, so without any "today" item the earliest moment handed to TodayShift is now
    // itself.
    int64_t earliest = now;
    // All three lists share one shift, so the own, partner and motion items marked "today" all
    // move by the same amount.
    for (const char* name : {"own", "partner", "motion"}) {
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(body, name)) {
            const cJSON* ago = cJSON_GetObjectItemCaseSensitive(item, "ago");
            // An item marked "today" that gives an absolute time instead of "ago" takes no part in
            // the shift.
            if (Flag(item, "today", false) && cJSON_IsNumber(ago))
                earliest = std::min(earliest, now - static_cast<int64_t>(ago->valuedouble));
        }
    }
    return TodayShift(earliest, now);
}

// Returns 0 for "no expiry" when the count is negative; otherwise now plus the count, e.g. 3600 at
// now 1000 gives 4600.
int64_t ExpiryOf(const cJSON* item, const char* name, int64_t now, int64_t fallbackIn) {
    const double in = Num(item, name, static_cast<double>(fallbackIn));
    return in < 0 ? 0 : now + static_cast<int64_t>(in);
}

SimAlert OwnAlert(DataSet& data, const cJSON* item, int64_t now) {
    SimAlert a;
    // The shared counter keeps growing across reloads, so a replaced list never reuses an id of
    // the list it replaced.
    a.id = data.nextAlertId++;
    a.uid = Text(item, "uid");
    a.type = static_cast<int>(Num(item, "type", 0));
    a.subType = static_cast<int>(Num(item, "sub_type", 1));
    a.category = static_cast<int>(Num(item, "category", 0));
    a.time = TimeOf(data, item, "time", now);
    a.message = Text(item, "message", "Motion detected");
    a.clip = Flag(item, "clip", true);
    a.pictures = static_cast<int>(Num(item, "pictures", 1));
    a.videoPwd = Text(item, "video_pwd", "VideoKey" + std::to_string(a.id) + "abcdefgh");
    std::string keys;
    // One key per picture, joined by commas: with two pictures and id 7 this gives
    // "PicKey7-0xyzuvw,PicKey7-1xyzuvw". Media later splits this string on commas and picks a
    // picture's key by its index.
    for (int i = 0; i < a.pictures; ++i) keys += (i ? "," : "") + ("PicKey" + std::to_string(a.id) + "-" + std::to_string(i) + "xyzuvw");
    // A given pic_pwd replaces all generated keys; pictures whose index is beyond its
    // comma-separated parts are answered as missing by Media.
    a.picPwd = Text(item, "pic_pwd", keys);
    // A day from loading by default; a negative expiresIn stores 0, which leaves the links without
    // "Expires" and never expires them.
    a.expires = ExpiryOf(item, "expiresIn", now, 86400);
    a.expiresMs = Flag(item, "expiresMs", false);
    a.deleted = Flag(item, "deleted", false);
    a.media = Text(item, "media", "clip");
    return a;
}

SimAlert PartnerAlert(DataSet& data, const cJSON* item, int64_t now) {
    SimAlert a;
    a.id = data.nextAlertId++;
    a.uid = Text(item, "did");
    a.time = TimeOf(data, item, "time", now);
    a.clip = Flag(item, "clip", true);
    // The partner cloud carries at most one picture, so "picture" is a flag rather than a count.
    a.pictures = Flag(item, "picture", true) ? 1 : 0;
    a.videoPwd = Text(item, "video_pwd", "BrVideoKey" + std::to_string(a.id) + "abcdef");
    a.picPwd = Text(item, "pic_pwd", "BrPicKey" + std::to_string(a.id) + "abcdefgh");
    const double clipIn = Num(item, "clipOutIn", 86400), picIn = Num(item, "picOutIn", 86400);
    // Unlike the own alerts, -1 rather than 0 means no limit here; PartnerList omits "out_time"
    // for it, and Media treats any value not above 0 as unlimited.
    a.clipOut = clipIn < 0 ? -1 : now + static_cast<int64_t>(clipIn);
    a.picOut = picIn < 0 ? -1 : now + static_cast<int64_t>(picIn);
    a.fifth = Text(item, "fifth");
    a.media = Text(item, "media", "clip");
    return a;
}

SimAlert MotionClip(DataSet& data, const cJSON* item, int64_t now) {
    SimAlert a;
    // A given "id" is used as is and may repeat another clip's id; MotionDelete then removes all
    // clips sharing it. Without one, the default is 900000 plus the counter.
    a.id = static_cast<int64_t>(Num(item, "id", static_cast<double>(900000 + data.nextAlertId)));
    // Advanced even when "id" was given, keeping the counter in step with the other lists.
    data.nextAlertId++;
    a.uid = Text(item, "devUid");
    a.type = 10;
    a.time = TimeOf(data, item, "startTime", now);
    // endTime is derived: a clip at 5000 with no "duration" ends at 5006.
    a.endTime = a.time + static_cast<int64_t>(Num(item, "duration", 6));
    a.expires = ExpiryOf(item, "expireIn", now, 86400);
    a.hls = Text(item, "hls", "main");
    return a;
}

void LoadList(DataSet& data, const cJSON* body, const char* name, std::vector<SimAlert>* out,
              SimAlert (*make)(DataSet&, const cJSON*, int64_t)) {
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(body, name);
    // A list that is absent or not an array leaves the held list untouched, which is how a control
    // body can replace one list and keep the others.
    if (!cJSON_IsArray(list)) return;
    // Every item of one list is dated against the same moment.
    const int64_t now = NowSeconds();
    out->clear();
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, list) out->push_back(make(data, item, now));
}

// Lazily loads the three lists from the data set's "alerts" member; every handler and
// AlertsControl call it first.
void EnsureLoaded(DataSet& data) {
    if (data.alertsLoaded) return;
    // Set before loading, so a data set without an "alerts" member is still loaded only once and
    // keeps empty lists.
    data.alertsLoaded = true;
    const cJSON* alerts = cJSON_GetObjectItemCaseSensitive(data.Root(), "alerts");
    data.alertsTodayShift = AlertsTodayShift(alerts, NowSeconds());
    LoadList(data, alerts, "own", &data.ownAlerts, OwnAlert);
    LoadList(data, alerts, "partner", &data.partnerAlerts, PartnerAlert);
    LoadList(data, alerts, "motion", &data.motions, MotionClip);
}

std::string BaseUrl(const Context& ctx) {
    // The host comes from the request's Host header, so the media links point back to whatever
    // address the client used.
    return std::string(g_tls ? "https" : "http") + "://" + ctx.request->get_header_value("Host");
}

// A whole decimal number (optional minus sign) that fits 64 bits.
bool Decimal(const std::string& text, int64_t* out) {
    // Eighteen characters bound the value below 10^18, so strtoll can never overflow; "-" alone
    // and a sign anywhere but the front are rejected, while a leading "-" is accepted.
    if (text.empty() || text.size() > 18) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (!isdigit(static_cast<unsigned char>(text[i])) && !(i == 0 && text[i] == '-' && text.size() > 1)) return false;
    *out = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(part);
    return parts;
}

// The alerts of the given cameras with from <= time <= to, newest first, at most limit.
std::vector<const SimAlert*> Window(const std::vector<SimAlert>& alerts, const std::set<std::string>& cameras,
                                    int64_t from, int64_t to, int64_t limit, bool deleted) {
    std::vector<const SimAlert*> out;
    // `deleted` selects exactly one side: the live lists pass false and DeletedList passes true,
    // so each alert appears in only one of them.
    for (const SimAlert& a : alerts)
        if (a.deleted == deleted && cameras.count(a.uid) && a.time >= from && a.time <= to) out.push_back(&a);
    // stable_sort keeps alerts with equal times in the order they are held.
    std::stable_sort(out.begin(), out.end(), [](const SimAlert* x, const SimAlert* y) { return x->time > y->time; });
    // A negative limit, which Decimal accepts, leaves the list uncut; a limit of 0 yields an empty
    // list.
    if (limit >= 0 && static_cast<int64_t>(out.size()) > limit) out.resize(static_cast<size_t>(limit));
    return out;
}

// The uids of the cameras granted to the calling account; every own-cloud list and deletion is
// narrowed to them.
std::set<std::string> OwnCameras(const Context& ctx) {
    std::set<std::string> uids;
    for (const DeviceGrant& grant : ctx.account->devices) uids.insert(grant.uid);
    return uids;
}

std::string WithExpiry(const std::string& url, const char* name, int64_t expires, bool ms) {
    // An expiry of 0 means no query at all. With ms set the seconds are multiplied: 1700000000
    // becomes Expires=1700000000000.
    if (!expires) return url;
    return url + "?" + name + "=" + std::to_string(ms ? expires * 1000 : expires);
}

// The fixed items of the two own-cloud alert lists and the window they ask for.
bool OwnWindow(Context& ctx, bool fullList, int64_t* from, int64_t* to, int64_t* limit) {
    // Both lists require seq "1" and empty "type" and "sub_type" filters; any other value is
    // refused as bad values.
    if (ctx.Item("seq") != "1" || !ctx.Item("type").empty() || !ctx.Item("sub_type").empty()) return false;
    // Only the full list also insists on fromDB "true" and expires "1440".
    if (fullList && (ctx.Item("fromDB") != "true" || ctx.Item("expires") != "1440")) return false;
    // A missing bound is an empty string and so fails Decimal.
    return Decimal(ctx.Item("from"), from) && Decimal(ctx.Item("to"), to) && Decimal(ctx.Item("limit"), limit);
}

Reply OwnList(Context& ctx) {
    EnsureLoaded(*ctx.data);
    int64_t from = 0, to = 0, limit = 0;
    if (!OwnWindow(ctx, true, &from, &to, &limit)) return BadQuery("bad-values");
    const std::string base = BaseUrl(ctx);
    cJSON* list = cJSON_CreateArray();
    // Each alert's media lives under /alertmedia/own/<id>, the path Media resolves through the
    // same id.
    for (const SimAlert* a : Window(ctx.data->ownAlerts, OwnCameras(ctx), from, to, limit, false)) {
        const std::string media = base + "/alertmedia/own/" + std::to_string(a->id);
        std::string pictures;
        for (int i = 0; i < a->pictures; ++i)
            pictures += (i ? "," : "") + WithExpiry(media + "/pic/" + std::to_string(i), "Expires", a->expires, a->expiresMs);
        cJSON* d = cJSON_CreateObject();
        cJSON_AddStringToObject(d, "uid", a->uid.c_str());
        cJSON_AddNumberToObject(d, "type", a->type);
        cJSON_AddNumberToObject(d, "sub_type", a->subType);
        // The own list reports times in milliseconds, while the partner and motion lists report
        // seconds.
        cJSON_AddNumberToObject(d, "time", static_cast<double>(a->time) * 1000.0);
        cJSON_AddStringToObject(d, "message", a->message.c_str());
        cJSON_AddStringToObject(d, "video_urls",
                                a->clip ? WithExpiry(media + "/clip", "Expires", a->expires, a->expiresMs).c_str() : "");
        cJSON_AddStringToObject(d, "pic_urls", pictures.c_str());
        cJSON_AddStringToObject(d, "video_pwd", a->videoPwd.c_str());
        cJSON_AddStringToObject(d, "pic_pwd", a->picPwd.c_str());
        cJSON_AddNumberToObject(d, "category", a->category);
        cJSON_AddItemToArray(list, d);
    }
    return OwnReply("20000", list);
}

Reply DeletedList(Context& ctx) {
    EnsureLoaded(*ctx.data);
    int64_t from = 0, to = 0, limit = 0;
    if (!OwnWindow(ctx, false, &from, &to, &limit)) return BadQuery("bad-values");
    cJSON* list = cJSON_CreateArray();
    // Only alerts that DeleteEvents has marked, or that were loaded as deleted, are listed here,
    // with neither links nor keys.
    for (const SimAlert* a : Window(ctx.data->ownAlerts, OwnCameras(ctx), from, to, limit, true)) {
        cJSON* d = cJSON_CreateObject();
        cJSON_AddStringToObject(d, "uid", a->uid.c_str());
        cJSON_AddNumberToObject(d, "type", a->type);
        cJSON_AddNumberToObject(d, "sub_type", a->subType);
        cJSON_AddNumberToObject(d, "time", static_cast<double>(a->time) * 1000.0);
        cJSON_AddNumberToObject(d, "category", a->category);
        cJSON_AddItemToArray(list, d);
    }
    return OwnReply("20000", list);
}

// events = [{"uid":"<id>","time":<seconds>}] exactly so (compact, keys in this order).
Reply DeleteEvents(Context& ctx) {
    EnsureLoaded(*ctx.data);
    const std::string events = ctx.Item("events");
    // Invalid JSON gives no array, so `first` stays null and Text and Num return their fallbacks.
    cJSON* parsed = cJSON_Parse(events.c_str());
    const cJSON* first = cJSON_IsArray(parsed) ? cJSON_GetArrayItem(parsed, 0) : nullptr;
    const std::string uid = Text(first, "uid");
    const double time = Num(first, "time", -1);
    std::string expected;
    // The single event is re-printed compactly in uid, time order; the request must equal that
    // text, so extra members, a second event, spaces or another key order all fail.
    if (first && cJSON_GetArraySize(parsed) == 1) {
        cJSON* again = cJSON_CreateArray();
        cJSON* e = cJSON_CreateObject();
        cJSON_AddStringToObject(e, "uid", uid.c_str());
        cJSON_AddNumberToObject(e, "time", time);
        cJSON_AddItemToArray(again, e);
        char* text = cJSON_PrintUnformatted(again);
        expected = text;
        cJSON_free(text);
        cJSON_Delete(again);
    }
    cJSON_Delete(parsed);
    // An empty `expected` means the array did not hold exactly one event.
    if (ctx.Item("seq") != "1" || expected.empty() || expected != events || time < 0) return BadQuery("bad-values");
    const std::set<std::string> cameras = OwnCameras(ctx);
    for (SimAlert& a : ctx.data->ownAlerts)
        if (!a.deleted && a.uid == uid && cameras.count(uid) && a.time == static_cast<int64_t>(time)) a.deleted = true;
    return OwnReply("20000");
}

std::set<std::string> PartnerCameras(const Context& ctx) {
    std::set<std::string> dids;
    for (const PartnerGrant& grant : ctx.partner->devices)
        if (const Camera* camera = ctx.data->FindCamera(grant.uid)) dids.insert(camera->partnerDid);
    return dids;
}

Reply PartnerList(Context& ctx) {
    EnsureLoaded(*ctx.data);
    const std::string data = ctx.Item("data");
    cJSON* parsed = cJSON_Parse(data.c_str());
    // A missing member, or data that is not JSON, gives -1, which cannot appear in the expected
    // text and so fails the comparison.
    const double limit = Num(parsed, "limit", -1), end = Num(parsed, "time_end", -1), start = Num(parsed, "time_start", -1);
    cJSON_Delete(parsed);
    std::ostringstream expected;
    // The request must match this exact text, members in this order with whole-number values; e.g.
    // a limit of 20 must be written as "limit":20, not 20.0.
    expected << "{\"limit\":" << static_cast<int64_t>(limit) << ",\"time_end\":" << static_cast<int64_t>(end)
             << ",\"time_start\":" << static_cast<int64_t>(start)
             << ",\"model\":\"nimbo.camera.v1\",\"type\":\"event\",\"key\":\"motion\"}";
    if (limit < 0 || expected.str() != data) {
        Reply bad = PartnerReply(-1);
        bad.verdict = "bad-values";
        return bad;
    }
    const std::string base = BaseUrl(ctx);
    cJSON* list = cJSON_CreateArray();
    // The window is taken in seconds, as the partner cloud sends it.
    for (const SimAlert* a : Window(ctx.data->partnerAlerts, PartnerCameras(ctx), static_cast<int64_t>(start),
                                   static_cast<int64_t>(end), static_cast<int64_t>(limit), false)) {
        const std::string id = std::to_string(a->id);
        const std::string clipName = "clip_" + id, picName = "pic_" + id;
        // "value" is a JSON array printed to text and sent as a string: clip name, picture name,
        // video key, picture key, then the optional fifth element only when it is set.
        cJSON* value = cJSON_CreateArray();
        cJSON_AddItemToArray(value, cJSON_CreateString(clipName.c_str()));
        cJSON_AddItemToArray(value, cJSON_CreateString(picName.c_str()));
        cJSON_AddItemToArray(value, cJSON_CreateString(a->videoPwd.c_str()));
        cJSON_AddItemToArray(value, cJSON_CreateString(a->picPwd.c_str()));
        if (!a->fifth.empty()) cJSON_AddItemToArray(value, cJSON_CreateString(a->fifth.c_str()));
        char* valueText = cJSON_PrintUnformatted(value);
        cJSON_Delete(value);
        cJSON* urls = cJSON_CreateObject();
        // Each link entry is keyed by the same name that "value" lists; "out_time" is left out
        // when the stored limit is -1.
        auto entry = [&](const std::string& name, const std::string& path, int64_t out) {
            cJSON* e = cJSON_AddObjectToObject(urls, name.c_str());
            cJSON_AddStringToObject(e, "get_url", (base + "/alertmedia/partner/" + id + path).c_str());
            if (out >= 0) cJSON_AddNumberToObject(e, "out_time", static_cast<double>(out));
        };
        // An alert lacking a clip or a picture drops that entry from "urls", though "value" still
        // names both.
        if (a->clip) entry(clipName, "/clip", a->clipOut);
        if (a->pictures > 0) entry(picName, "/pic/0", a->picOut);
        cJSON* d = cJSON_CreateObject();
        cJSON_AddStringToObject(d, "did", a->uid.c_str());
        cJSON_AddNumberToObject(d, "time", static_cast<double>(a->time));
        cJSON_AddStringToObject(d, "value", valueText);
        cJSON_AddItemToObject(d, "urls", urls);
        cJSON_free(valueText);
        cJSON_AddItemToArray(list, d);
    }
    return PartnerReply(0, list);
}

// data = [{"did":"<id>","time":<seconds>,"type":"event","key":"motion"}] exactly so.
Reply PartnerDelete(Context& ctx) {
    EnsureLoaded(*ctx.data);
    const std::string data = ctx.Item("data");
    cJSON* parsed = cJSON_Parse(data.c_str());
    const cJSON* first = cJSON_IsArray(parsed) ? cJSON_GetArrayItem(parsed, 0) : nullptr;
    const std::string did = Text(first, "did");
    // The time is cut to whole seconds, so a fractional time cannot match the rebuilt text and the
    // request is refused.
    const int64_t time = static_cast<int64_t>(Num(first, "time", -1));
    const bool single = first && cJSON_GetArraySize(parsed) == 1;
    cJSON_Delete(parsed);
    const std::string expected =
        "[{\"did\":\"" + did + "\",\"time\":" + std::to_string(time) + ",\"type\":\"event\",\"key\":\"motion\"}]";
    if (!single || time < 0 || expected != data) {
        Reply bad = PartnerReply(-1);
        bad.verdict = "bad-values";
        return bad;
    }
    const std::set<std::string> cameras = PartnerCameras(ctx);
    auto& alerts = ctx.data->partnerAlerts;
    // Unlike the own cloud, partner alerts are erased outright, and every alert of that did at
    // that second goes. The reply is success even when none matched.
    alerts.erase(std::remove_if(alerts.begin(), alerts.end(),
                                [&](const SimAlert& a) { return a.uid == did && cameras.count(did) && a.time == time; }),
                 alerts.end());
    return PartnerReply(0);
}

Reply MotionList(Context& ctx) {
    EnsureLoaded(*ctx.data);
    int64_t from = 0, to = 0, limit = 0;
    // Fixed items: seq "1", no "uid" filter, states "4,5" and start "0"; only the window and the
    // limit vary.
    if (ctx.Item("seq") != "1" || !ctx.Item("uid").empty() || ctx.Item("states") != "4,5" || ctx.Item("start") != "0" ||
        !Decimal(ctx.Item("start_time"), &from) || !Decimal(ctx.Item("end_time"), &to) ||
        !Decimal(ctx.Item("limit"), &limit))
        return BadQuery("bad-values");
    const std::string base = BaseUrl(ctx);
    cJSON* list = cJSON_CreateArray();
    for (const SimAlert* a : Window(ctx.data->motions, OwnCameras(ctx), from, to, limit, false)) {
        cJSON* d = cJSON_CreateObject();
        cJSON_AddStringToObject(d, "devUid", a->uid.c_str());
        cJSON_AddNumberToObject(d, "startTime", static_cast<double>(a->time));
        cJSON_AddNumberToObject(d, "endTime", static_cast<double>(a->endTime));
        cJSON_AddNumberToObject(d, "id", static_cast<double>(a->id));
        cJSON_AddStringToObject(d, "videoPlayUrl",
                                WithExpiry(base + "/hls/" + a->hls + "/index.m3u8", "expire", a->expires, false).c_str());
        cJSON_AddItemToArray(list, d);
    }
    return OwnReply("20000", list);
}

Reply MotionDelete(Context& ctx) {
    EnsureLoaded(*ctx.data);
    int64_t id = 0;
    // The id in the path (the part the route's "*" matches) must also be sent as memoIds, and must
    // be a decimal.
    if (ctx.Item("seq") != "1" || ctx.Item("memoIds") != ctx.pathRest || !Decimal(ctx.pathRest, &id))
        return BadQuery("bad-values");
    const std::set<std::string> cameras = OwnCameras(ctx);
    auto& clips = ctx.data->motions;
    const size_t before = clips.size();
    // Clips of cameras not granted to the account stay put, and the reply is then 20404 as if the
    // id were unknown.
    clips.erase(std::remove_if(clips.begin(), clips.end(),
                               [&](const SimAlert& a) { return a.id == id && cameras.count(a.uid); }),
                clips.end());
    return OwnReply(clips.size() < before ? "20000" : "20404");
}

// A 24-bit BMP of one colour.
std::string Bitmap(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    // Rows are padded to four bytes: width 40 gives 120 bytes a row, already aligned, so 40×30
    // yields 54 + 3600 = 3654 bytes.
    const int row = (width * 3 + 3) / 4 * 4;
    const int size = 54 + row * height;
    std::string out(static_cast<size_t>(size), '\0');
    // BMP header fields are little-endian.
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(size));
    // Header layout: pixel data at 54, a 40-byte info header, then width, height, one plane at 26,
    // 24 bits per pixel at 28, and the pixel byte count at 34.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    out[26] = 1;
    out[28] = 24;
    put32(34, static_cast<uint32_t>(row * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A positive height makes the rows bottom-up; with one colour the order does not show.
            // Pixels are stored blue, green, red.
            const size_t at = 54 + static_cast<size_t>(y * row + x * 3);
            out[at] = static_cast<char>(b);
            out[at + 1] = static_cast<char>(g);
            out[at + 2] = static_cast<char>(r);
        }
    return out;
}

// The plain bytes of a broken alert clip: an ISO media "ftyp" box, then an "mdat" box whose
// bytes are (id * 7 + i) % 251.
std::string BrokenClip(int64_t id) {
    // The fixed 24-byte "ftyp" box; the explicit length keeps its embedded zero bytes.
    std::string out("\0\0\0\x18" "ftypisom\0\0\x02\0isomiso2", 24);
    // The payload size varies by id: id 5 gives 3005 bytes and a box size of 3013, written
    // big-endian, as ISO media boxes are.
    const size_t payload = 3000 + static_cast<size_t>(id % 100);
    const uint32_t box = static_cast<uint32_t>(payload + 8);
    out += static_cast<char>(box >> 24);
    out += static_cast<char>((box >> 16) & 0xff);
    out += static_cast<char>((box >> 8) & 0xff);
    out += static_cast<char>(box & 0xff);
    out += "mdat";
    for (size_t i = 0; i < payload; ++i) out += static_cast<char>((id * 7 + static_cast<int64_t>(i)) % 251);
    return out;
}

// The plain bytes of the clip an alert serves; empty when its file cannot be read.
std::string Clip(const SimAlert& alert) {
    if (alert.media == "broken") return BrokenClip(alert.id);
    const std::string name = alert.media == "short" ? "alertclip-short.mp4" : "alertclip.mp4";
    // The clip files are read from CLOUDSIM_MEDIA_DIR on every request.
    std::ifstream in(std::string(CLOUDSIM_MEDIA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that cannot be opened, or an empty one, gives an empty string, which Media answers
    // with status 500.
    return in.is_open() ? bytes.str() : std::string();
}

// Every failure of Media goes through here; a 403 says the link expired, and any other status says
// not found. The code mirrors the status.
Reply NotFound(const char* verdict, int status = 404) {
    Reply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    reply.body = status == 403 ? "link expired" : "not found";
    reply.code = std::to_string(status);
    reply.verdict = verdict;
    return reply;
}

// alertmedia/<own|partner>/<id>/clip and alertmedia/<own|partner>/<id>/pic/<index>
Reply Media(Context& ctx) {
    EnsureLoaded(*ctx.data);
    std::vector<std::string> parts;
    std::stringstream in(ctx.pathRest);
    std::string part;
    while (std::getline(in, part, '/')) parts.push_back(part);
    int64_t id = 0, index = 0;
    // Example: "own/3/pic/1" splits into four parts; "own/3/clip" into three. Anything else, or a
    // non-decimal id, is a bad path.
    if (parts.size() < 3 || (parts[0] != "own" && parts[0] != "partner") || !Decimal(parts[1], &id))
        return NotFound("bad-media-path");
    const bool clip = parts.size() == 3 && parts[2] == "clip";
    const bool picture = parts.size() == 4 && parts[2] == "pic" && Decimal(parts[3], &index);
    if (!clip && !picture) return NotFound("bad-media-path");
    const auto& alerts = parts[0] == "own" ? ctx.data->ownAlerts : ctx.data->partnerAlerts;
    const SimAlert* alert = nullptr;
    // No break: if ids repeat, the last alert holding the id is served.
    for (const SimAlert& a : alerts)
        if (a.id == id) alert = &a;
    if (!alert) return NotFound("no-such-media");
    // Own alerts share one expiry for clip and pictures, while partner alerts keep separate
    // limits; 0 and -1 both fall under "not above 0" and never expire.
    const int64_t expires = parts[0] == "own" ? alert->expires : (clip ? alert->clipOut : alert->picOut);
    // The expiry is judged from the stored alert; the Expires query in the link is not read.
    if (expires > 0 && NowSeconds() > expires) return NotFound("expired-link", 403);
    std::string key;
    std::string plain;
    if (clip) {
        key = alert->videoPwd;
        plain = Clip(*alert);
        if (plain.empty()) return NotFound("no-clip-file", 500);
    } else {
        const std::vector<std::string> keys = Split(alert->picPwd);
        // The picture index must have a key in pic_pwd, so a link to a picture beyond the key list
        // is not found even if the list advertised it.
        if (index < 0 || index >= static_cast<int64_t>(keys.size())) return NotFound("no-such-media");
        key = keys[static_cast<size_t>(index)];
        // The colour is derived from the alert id and the picture index, each cut to a byte: id 7
        // gives red 259 mod 256 = 3, and index 1 gives green 130.
        plain = Bitmap(40, 30, static_cast<unsigned char>(id * 37), static_cast<unsigned char>(index * 90 + 40), 200);
    }
    Reply reply;
    reply.code = "200";
    reply.contentType = "application/octet-stream";
    reply.body = "OMAL" + AesEcbEncrypt(plain, key);
    return reply;
}

}  // namespace

// EnsureLoaded runs first so the data set's lists exist before the body replaces any of them. The
// shift is computed again from the body alone.
cJSON* AlertsControl(DataSet& data, const cJSON* body) {
    EnsureLoaded(data);
    data.alertsTodayShift = AlertsTodayShift(body, NowSeconds());
    LoadList(data, body, "own", &data.ownAlerts, OwnAlert);
    LoadList(data, body, "partner", &data.partnerAlerts, PartnerAlert);
    LoadList(data, body, "motion", &data.motions, MotionClip);
    cJSON* answer = cJSON_CreateObject();
    cJSON_AddBoolToObject(answer, "ok", true);
    int deleted = 0;
    // The "own" count leaves out deleted alerts, which are counted separately under "deleted".
    for (const SimAlert& a : data.ownAlerts) deleted += a.deleted ? 1 : 0;
    cJSON_AddNumberToObject(answer, "own", static_cast<double>(data.ownAlerts.size()) - deleted);
    cJSON_AddNumberToObject(answer, "deleted", deleted);
    cJSON_AddNumberToObject(answer, "partner", static_cast<double>(data.partnerAlerts.size()));
    cJSON_AddNumberToObject(answer, "motion", static_cast<double>(data.motions.size()));
    return answer;
}

void RegisterAlertRoutes(SimServer& server, bool tls) {
    // The flag is global, so one scheme serves every link built by these routes.
    g_tls = tls;
    auto add = [&server](const char* method, const char* path, Cloud cloud, bool isSigned,
                         std::vector<std::string> items, std::vector<std::string> encoded, Reply (*handler)(Context&)) {
        Route route;
        route.method = method;
        route.path = path;
        route.cloud = cloud;
        route.signedRequest = isSigned;
        route.items = std::move(items);
        route.encodedItems = std::move(encoded);
        route.handler = handler;
        server.AddRoute(route);
    };
    add("GET", "v2/alert/list", Cloud::Own, true,
        {"seq", "userid", "type", "sub_type", "from", "to", "limit", "fromDB", "expires"},
        {"from", "to", "limit", "expires"}, OwnList);
    add("GET", "v5/alert/del_list", Cloud::Own, true, {"seq", "userid", "type", "sub_type", "from", "to", "limit"},
        {"from", "to", "limit"}, DeletedList);
    add("DELETE", "v4/alert/events", Cloud::Own, true, {"seq", "userid", "events"}, {"events"}, DeleteEvents);
    add("GET", "partner/openapp/user/get_user_device_data", Cloud::Partner, false, {"accessToken", "clientId", "data"},
        {"data"}, PartnerList);
    add("POST", "partner/openapp/user/del_user_device_data_batch", Cloud::Partner, false,
        {"accessToken", "clientId", "data"}, {"data"}, PartnerDelete);
    add("GET", "v5/cloud/vazezuruvas", Cloud::Own, true,
        {"seq", "userid", "uid", "start_time", "end_time", "states", "start", "limit"},
        {"start_time", "end_time", "limit"}, MotionList);
    add("DELETE", "v5/cloud/vazezuruva/*", Cloud::Own, true, {"seq", "userid", "memoIds"}, {"memoIds"}, MotionDelete);

    Route media;
    media.method = "GET";
    media.path = "alertmedia/*";
    // Item checking is off for the media links, which may carry the Expires or expire query; Media
    // reads only the path.
    media.checkItems = false;
    media.handler = Media;
    server.AddRoute(media);
}

}  // namespace cloudsim
