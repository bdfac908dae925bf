// Cloud event pictures of the maker's cloud: a camera's picture list of one day
// (GET v5/cloud/images, signed, with the PIN digest) and the enciphered pictures themselves.
//
// Data set members read here, in a camera's "cloudStorage" entry (optional):
//   "imagesDaily":  ["hh:mm:ss", ...]  a picture at each of these local times on every day of
//                   the service period up to now (at most the last 400 days)
//   "images":       [{"time": S | "ago": seconds, "type": n}, ...]  further pictures ("ago" counts
//                   back from the data set's loading, as a recording's does, so that pictures
//                   stay inside the recordings they were placed in)
//   "imageType":    the type of the daily pictures (default 1)
//   "imageExpiresIn": seconds after the list request at which the picture links expire
//                   (default 86400; negative: already expired; 0: links carry no "Expires")
// A picture link is <base>/cloudimage/<uid>/<time>/<yyyy>Y<MM>M<dd>D<hh>H<mm>M<ss>S.png?Expires=E
// with the local time of the picture. Its body is "OMCI" followed by AES-128-ECB (key: the
// password the list gives, "cp" and the picture's time) of a 160 x 90 PNG whose colours follow
// the picture's time. A link whose expiry has passed answers 403 "expired-link".
#include "SimCrypto.h"
#include "SimServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>

namespace cloudsim {

namespace {

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t LocalMidnight(int64_t seconds) {
    std::tm tm = LocalTimeOf(seconds);
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

std::string Stamp(int64_t seconds) {
    const std::tm tm = LocalTimeOf(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04dY%02dM%02dD%02dH%02dM%02dS", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string PictureKey(int64_t time) { return "cp" + std::to_string(time); }

struct Picture {
    int64_t time = 0;
    int type = 1;
};

// Every picture of the camera with from <= time <= to, newest first.
std::vector<Picture> Pictures(const Camera& camera, int64_t from, int64_t to) {
    std::vector<Picture> out;
    const cJSON* entry = CloudStorageEntry(camera);
    if (!entry) return out;
    const int64_t now = NowSeconds();
    const int dailyType = static_cast<int>(CloudNumber(entry, "imageType", 1));
    const cJSON* daily = cJSON_GetObjectItemCaseSensitive(entry, "imagesDaily");
    if (cJSON_IsArray(daily)) {
        const int64_t first = std::max(CloudNumber(entry, "start", 0), now - 400 * 86400);
        const int64_t lo = std::max(from, first);
        const int64_t hi = std::min(to, now);
        // day by day through the window (local midnights; days of 23 or 25 hours included)
        for (int64_t day = LocalMidnight(lo); day <= hi; day = LocalMidnight(day + 26 * 3600)) {
            const cJSON* item = nullptr;
            cJSON_ArrayForEach(item, daily) {
                int h = 0, m = 0, s = 0;
                if (!cJSON_IsString(item) || std::sscanf(item->valuestring, "%d:%d:%d", &h, &m, &s) != 3) continue;
                std::tm tm = LocalTimeOf(day);
                tm.tm_hour = h;
                tm.tm_min = m;
                tm.tm_sec = s;
                tm.tm_isdst = -1;
                const int64_t t = static_cast<int64_t>(std::mktime(&tm));
                if (t >= lo && t <= hi) out.push_back({t, dailyType});
            }
        }
    }
    const cJSON* extra = cJSON_GetObjectItemCaseSensitive(entry, "images");
    if (cJSON_IsArray(extra)) {
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, extra) {
            const int64_t t = CloudNumber(item, "time", 0);  // an "ago" became "time" at loading
            if (t >= from && t <= to) out.push_back({t, static_cast<int>(CloudNumber(item, "type", 1))});
        }
    }
    std::sort(out.begin(), out.end(), [](const Picture& a, const Picture& b) { return a.time > b.time; });
    return out;
}

Reply Images(Context& ctx) {
    Reply refusal;
    const Camera* camera = AccountCamera(ctx, &refusal);
    if (!camera) return refusal;
    int64_t from = 0, to = 0, expire = 0;
    if (!ParseDecimalSeconds(ctx.Item("start_time"), &from) || !ParseDecimalSeconds(ctx.Item("end_time"), &to) || from > to)
        return BadQuery("bad-window");
    if (!ParseDecimalSeconds(ctx.Item("expire"), &expire) || expire < NowSeconds()) return BadQuery("bad-expire");
    // the PIN digest: Base64 HMAC-SHA1 keyed with the camera id (an empty PIN for a camera without one)
    if (ctx.Item("pincode") != HmacSha1Base64(camera->uid, camera->pin)) {
        Reply reply = OwnReply("20281");
        reply.verdict = "wrong-pincode";
        return reply;
    }
    const cJSON* entry = CloudStorageEntry(*camera);
    const int64_t expiresIn = entry ? CloudNumber(entry, "imageExpiresIn", 86400) : 86400;
    const int64_t expires = expiresIn == 0 ? 0 : std::max<int64_t>(1, NowSeconds() + expiresIn);
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "code", "20000");
    cJSON* list = cJSON_AddArrayToObject(root, "images");
    for (const Picture& picture : Pictures(*camera, from, to)) {
        std::string url = RequestBase(ctx) + "/cloudimage/" + camera->uid + "/" + std::to_string(picture.time) + "/" +
                          Stamp(picture.time) + ".png";
        if (expires != 0) url += "?Expires=" + std::to_string(expires);
        cJSON* item = cJSON_CreateObject();
        cJSON_AddNumberToObject(item, "type", picture.type);
        cJSON_AddStringToObject(item, "url", url.c_str());
        cJSON_AddStringToObject(item, "password", PictureKey(picture.time).c_str());
        cJSON_AddItemToArray(list, item);
    }
    return WholeJsonReply(root);
}

Reply Refused(const char* verdict, int status) {
    Reply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    reply.body = status == 403 ? "link expired" : "not found";
    reply.code = std::to_string(status);
    reply.verdict = verdict;
    return reply;
}

// A 160 x 90 picture: a sky whose colour follows the hour, a ground band and a block whose
// place follows the minute.
std::string Picture160x90(int64_t time) {
    const std::tm tm = LocalTimeOf(time);
    const int width = 160, height = 90;
    std::string raw;
    raw.reserve(static_cast<size_t>(height * (1 + width * 3)));
    const int blockX = (tm.tm_min * 2) % (width - 30);
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        for (int x = 0; x < width; ++x) {
            unsigned char r, g, b;
            if (x >= blockX && x < blockX + 30 && y >= 40 && y < 70) {
                r = 220, g = 60, b = 40;
            } else if (y >= 60) {
                r = 70, g = 120 + (x % 20), b = 60;
            } else {
                r = static_cast<unsigned char>(40 + tm.tm_hour * 8);
                g = static_cast<unsigned char>(80 + tm.tm_hour * 6);
                b = static_cast<unsigned char>(200 - y);
            }
            raw += static_cast<char>(r);
            raw += static_cast<char>(g);
            raw += static_cast<char>(b);
        }
    }
    return EncodePng(width, height, 3, raw);
}

// cloudimage/<uid>/<time>/<stamp>.png
Reply ServePicture(Context& ctx) {
    const std::string rest = ctx.pathRest;
    const size_t last = rest.rfind('/');
    const size_t middle = last == std::string::npos || last == 0 ? std::string::npos : rest.rfind('/', last - 1);
    if (middle == std::string::npos) return Refused("bad-image-path", 404);
    int64_t time = 0;
    if (!ParseDecimalSeconds(rest.substr(middle + 1, last - middle - 1), &time) || rest.substr(last + 1) != Stamp(time) + ".png")
        return Refused("bad-image-path", 404);
    if (!ctx.data->FindCamera(rest.substr(0, middle))) return Refused("no-such-camera", 404);
    int64_t expires = 0;
    if (ctx.Has("Expires") && !ParseDecimalSeconds(ctx.Item("Expires"), &expires)) return Refused("bad-expires", 404);
    if (expires > 0 && NowSeconds() > expires) return Refused("expired-link", 403);
    Reply reply;
    reply.code = "200";
    reply.contentType = "application/octet-stream";
    reply.body = "OMCI" + AesEcbEncrypt(Picture160x90(time), PictureKey(time));
    return reply;
}

}  // namespace

void RegisterCloudImageRoutes(SimServer& server) {
    Route list;
    list.method = "GET";
    list.path = "v5/cloud/images";
    list.signedRequest = true;
    list.items = {"seq", "userid", "expire", "uid", "start_time", "end_time", "pincode"};
    list.encodedItems = {"expire", "uid", "start_time", "end_time", "pincode"};
    list.handler = Images;
    server.AddRoute(list);

    Route picture;
    picture.method = "GET";
    picture.path = "cloudimage/*";
    picture.checkItems = false;
    picture.handler = ServePicture;
    server.AddRoute(picture);
}

}  // namespace cloudsim
