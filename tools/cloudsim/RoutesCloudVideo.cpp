// Cloud recordings of the maker's cloud: a camera's service state, its recorded days, the
// playlists of a time window (normal and four-times speed), their MPEG-TS segments, and the
// deletion of a time window.
//
// Data set member read here, in a camera entry (optional):
//   "cloudStorage": {"start": S, "end": E, "subType": days,
//                    "recordings": [{"start": T, "segments": N, "seconds": 2}, ...]}
//   S, E, T are seconds since 1970. A recording is N segments of "seconds" (default 2) from T.
//   Without "cloudStorage" the camera has no service (start and end 0) until an order is paid
//   for it or a service code redeemed (RoutesBuy.cpp).
//
// Segment names carry the local time of their first picture and their length:
//   <base>/cloudts/<k>/2026Y12M14D10H00M00S00_2.ts
// which answers the k-th segment (modulo their number) of the media folder's "main" clip, so
// that the segments of one recording play with continuous timestamps; a recording longer than
// the clip gets an EXT-X-DISCONTINUITY wherever the clip starts again. A four-times segment
// stands for four normal ones (8 s of recording in 2 s of playlist time).
#include "SimCrypto.h"
#include "SimServer.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cloudsim {

// ---- shared with the picture routes (SimServer.h) ----

static bool OwnsCamera(const OwnAccount& account, const std::string& uid) {
    for (const DeviceGrant& grant : account.devices)
        if (grant.uid == uid) return true;
    return false;
}

const cJSON* CloudStorageEntry(const Camera& camera) {
    const cJSON* entry = cJSON_GetObjectItemCaseSensitive(camera.raw, "cloudStorage");
    return cJSON_IsObject(entry) ? entry : nullptr;
}

int64_t CloudNumber(const cJSON* object, const char* name, int64_t fallback) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsNumber(item) ? static_cast<int64_t>(item->valuedouble) : fallback;
}

bool CloudService(const DataSet& data, const Camera& camera, int64_t* start, int64_t* end, int64_t* subType) {
    const cJSON* entry = CloudStorageEntry(camera);
    auto paid = data.paidServices.find(camera.uid);
    const bool bought = paid != data.paidServices.end();
    if (!entry && !bought) return false;
    // a bought service already holds the data set's one where it extended that (RoutesBuy.cpp)
    *start = bought ? paid->second.start : CloudNumber(entry, "start", 0);
    *end = bought ? paid->second.end : CloudNumber(entry, "end", 0);
    *subType = bought ? paid->second.subType : CloudNumber(entry, "subType", 30);
    return true;
}

bool ParseDecimalSeconds(const std::string& text, int64_t* out) {
    if (text.empty() || text.size() > 12) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *out = std::stoll(text);
    return true;
}

std::tm LocalTimeOf(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// A "20000" reply with the whole object as its body; takes root.
Reply WholeJsonReply(cJSON* root) {
    Reply reply;
    char* text = cJSON_PrintUnformatted(root);
    reply.body = text;
    reply.code = "20000";
    cJSON_free(text);
    cJSON_Delete(root);
    return reply;
}

std::string RequestBase(const Context& ctx) { return "http://" + ctx.request->get_header_value("Host"); }

// Checks the camera named by "uid": on the signer's account.
const Camera* AccountCamera(Context& ctx, Reply* refusal) {
    const std::string uid = ctx.Item("uid");
    const Camera* camera = ctx.data->FindCamera(uid);
    if (!camera || !OwnsCamera(*ctx.account, uid)) {
        *refusal = OwnReply("20105");
        refusal->verdict = "not-on-account";
        return nullptr;
    }
    return camera;
}

namespace {

struct Segment {
    int64_t start = 0;
    int seconds = 2;
    int index = 0;      // place inside its recording
    int recording = 0;  // which recording
};

bool Deleted(const DataSet& data, const std::string& uid, int64_t start) {
    auto it = data.cloudDeletes.find(uid);
    if (it == data.cloudDeletes.end()) return false;
    for (const auto& window : it->second)
        if (start >= window.first && start <= window.second) return true;
    return false;
}

// Every segment of the camera still stored, in time order.
std::vector<Segment> Segments(const DataSet& data, const Camera& camera) {
    std::vector<Segment> out;
    const cJSON* entry = CloudStorageEntry(camera);
    const cJSON* recordings = entry ? cJSON_GetObjectItemCaseSensitive(entry, "recordings") : nullptr;
    if (!cJSON_IsArray(recordings)) return out;
    int number = 0;
    const cJSON* recording = nullptr;
    cJSON_ArrayForEach(recording, recordings) {
        const int64_t start = CloudNumber(recording, "start", 0);
        const int count = static_cast<int>(CloudNumber(recording, "segments", 0));
        const int seconds = std::max<int>(1, static_cast<int>(CloudNumber(recording, "seconds", 2)));
        for (int i = 0; i < count; ++i) {
            const int64_t at = start + int64_t(i) * seconds;
            if (!Deleted(data, camera.uid, at)) out.push_back({at, seconds, i, number});
        }
        ++number;
    }
    std::sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });
    return out;
}

std::string SegmentName(int64_t start, int length) {
    const std::tm tm = LocalTimeOf(start);
    char name[96];
    std::snprintf(name, sizeof name, "%04dY%02dM%02dD%02dH%02dM%02dS00_%d.ts", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, length);
    return name;
}

Reply Stats(Context& ctx) {
    const std::string uid = ctx.Item("uid");
    if (uid.empty()) {
        // every camera of the account with a service period
        cJSON* root = cJSON_CreateObject();
        cJSON_AddStringToObject(root, "code", "20000");
        cJSON* devices = cJSON_AddArrayToObject(root, "devices");
        for (const DeviceGrant& grant : ctx.account->devices) {
            const Camera* camera = ctx.data->FindCamera(grant.uid);
            int64_t start = 0, end = 0, subType = 0;
            if (!camera || !CloudService(*ctx.data, *camera, &start, &end, &subType)) continue;
            cJSON* device = cJSON_CreateObject();
            cJSON_AddStringToObject(device, "uid", camera->uid.c_str());
            cJSON_AddNumberToObject(device, "start", double(start));
            cJSON_AddNumberToObject(device, "end", double(end));
            cJSON_AddItemToArray(devices, device);
        }
        Reply reply;
        char* text = cJSON_PrintUnformatted(root);
        reply.body = text;
        reply.code = "20000";
        cJSON_free(text);
        cJSON_Delete(root);
        return reply;
    }
    Reply refusal;
    const Camera* camera = AccountCamera(ctx, &refusal);
    if (!camera) return refusal;
    int64_t start = 0, end = 0, subType = 0;
    const bool service = CloudService(*ctx.data, *camera, &start, &end, &subType);
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "code", "20000");
    cJSON_AddNumberToObject(root, "start", double(start));
    cJSON_AddNumberToObject(root, "end", double(end));
    if (service) cJSON_AddNumberToObject(root, "subType", double(subType));
    return WholeJsonReply(root);
}

bool ReadWindow(Context& ctx, int64_t* start, int64_t* end) {
    return ParseDecimalSeconds(ctx.Item("start_time"), start) && ParseDecimalSeconds(ctx.Item("end_time"), end) && *start <= *end;
}

Reply Quickview(Context& ctx) {
    Reply refusal;
    const Camera* camera = AccountCamera(ctx, &refusal);
    if (!camera) return refusal;
    int64_t from = 0, to = 0;
    if (!ReadWindow(ctx, &from, &to)) return BadQuery("bad-window");
    struct Day {
        int64_t first = 0, last = 0, seconds = 0;
    };
    std::map<std::string, Day> days;  // "YYYY-MM-DD" of local time
    for (const Segment& segment : Segments(*ctx.data, *camera)) {
        if (segment.start < from || segment.start > to) continue;
        const std::tm tm = LocalTimeOf(segment.start);
        char key[48];
        std::snprintf(key, sizeof key, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        Day& day = days[key];
        if (day.seconds == 0) day.first = segment.start;
        day.last = segment.start + segment.seconds;
        day.seconds += segment.seconds;
    }
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "code", "20000");
    cJSON* stats = cJSON_AddArrayToObject(root, "stats");
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "uid", camera->uid.c_str());
    cJSON* list = cJSON_AddArrayToObject(entry, "days");
    for (const auto& [key, day] : days) {
        (void)key;
        cJSON* item = cJSON_CreateObject();
        cJSON_AddNumberToObject(item, "ts", double(day.first));
        cJSON_AddNumberToObject(item, "start", double(day.first));
        cJSON_AddNumberToObject(item, "end", double(day.last));
        cJSON_AddNumberToObject(item, "duration", double(day.seconds));
        cJSON_AddItemToArray(list, item);
    }
    cJSON_AddItemToArray(stats, entry);
    return WholeJsonReply(root);
}

Reply Videos(Context& ctx) {
    Reply refusal;
    const Camera* camera = AccountCamera(ctx, &refusal);
    if (!camera) return refusal;
    int64_t from = 0, to = 0;
    if (!ReadWindow(ctx, &from, &to)) return BadQuery("bad-window");
    if (to > int64_t(std::time(nullptr)) + 5) return BadQuery("end-in-future");
    // the PIN digest: Base64 HMAC-SHA1 keyed with the camera id (an empty PIN for a camera
    // without one)
    if (ctx.Item("pincode") != HmacSha1Base64(camera->uid, camera->pin)) {
        Reply reply = OwnReply("20281");
        reply.verdict = "wrong-pincode";
        return reply;
    }
    const std::string window = camera->uid + "/" + std::to_string(from) + "-" + std::to_string(to);
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "code", "20000");
    cJSON_AddStringToObject(root, "view_url", (RequestBase(ctx) + "/cloudvideo/" + window + "/index.m3u8").c_str());
    cJSON_AddStringToObject(root, "view_url_X4", (RequestBase(ctx) + "/cloudvideo/" + window + "/x4.m3u8").c_str());
    return WholeJsonReply(root);
}

Reply DeleteVideos(Context& ctx) {
    Reply refusal;
    const Camera* camera = AccountCamera(ctx, &refusal);
    if (!camera) return refusal;
    int64_t from = 0, to = 0;
    if (!ReadWindow(ctx, &from, &to)) return BadQuery("bad-window");
    ctx.data->cloudDeletes[camera->uid].push_back({from, to});
    return OwnReply("20000");
}

Reply NotFound(const char* verdict) {
    Reply reply;
    reply.status = 404;
    reply.code = "404";
    reply.contentType = "text/plain";
    reply.body = "not found";
    reply.verdict = verdict;
    return reply;
}

// cloudvideo/<uid>/<from>-<to>/index.m3u8 or x4.m3u8
// The number of segments of the media folder's main clip (0 without one).
int MainSegmentCount(const std::string& hlsDir) {
    int count = 0;
    if (hlsDir.empty()) return 0;
    while (std::filesystem::exists(hlsDir + "/main/seg" + std::to_string(count) + ".ts")) ++count;
    return count;
}

Reply Playlist(Context& ctx, const std::string& hlsDir) {
    const std::string rest = ctx.pathRest;
    const size_t last = rest.rfind('/');
    const size_t middle = last == std::string::npos ? std::string::npos : rest.rfind('/', last - 1);
    if (middle == std::string::npos) return NotFound("bad-playlist-path");
    const std::string uid = rest.substr(0, middle);
    const std::string window = rest.substr(middle + 1, last - middle - 1);
    const std::string file = rest.substr(last + 1);
    const size_t dash = window.find('-');
    int64_t from = 0, to = 0;
    if (dash == std::string::npos || !ParseDecimalSeconds(window.substr(0, dash), &from) ||
        !ParseDecimalSeconds(window.substr(dash + 1), &to))
        return NotFound("bad-playlist-path");
    const bool fast = file == "x4.m3u8";
    if (!fast && file != "index.m3u8") return NotFound("bad-playlist-path");
    const Camera* camera = ctx.data->FindCamera(uid);
    if (!camera) return NotFound("no-such-camera");

    // groups of segments without gaps, from one recording each
    std::vector<std::vector<Segment>> groups;
    for (const Segment& segment : Segments(*ctx.data, *camera)) {
        if (segment.start < from || segment.start > to) continue;
        if (groups.empty() || groups.back().back().recording != segment.recording ||
            groups.back().back().start + groups.back().back().seconds != segment.start)
            groups.emplace_back();
        groups.back().push_back(segment);
    }
    const std::string base = RequestBase(ctx);
    // a recording longer than the main clip starts the clip again: its timestamps start again too
    const int clip = MainSegmentCount(hlsDir);
    std::ostringstream out;
    out << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    char duration[32];
    for (size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) out << "#EXT-X-DISCONTINUITY\n";
        const std::vector<Segment>& group = groups[g];
        if (!fast) {
            for (size_t i = 0; i < group.size(); ++i) {
                if (clip > 0 && i > 0 && i % clip == 0) out << "#EXT-X-DISCONTINUITY\n";
                std::snprintf(duration, sizeof duration, "%.3f", double(group[i].seconds));
                out << "#EXTINF:" << duration << ",\n"
                    << base << "/cloudts/" << i << "/" << SegmentName(group[i].start, group[i].seconds) << "\n";
            }
        } else {
            for (size_t i = 0, k = 0; i < group.size(); i += 4, ++k) {
                if (clip > 0 && k > 0 && k % clip == 0) out << "#EXT-X-DISCONTINUITY\n";
                int seconds = 0;
                for (size_t j = i; j < std::min(group.size(), i + 4); ++j) seconds += group[j].seconds;
                const double played = seconds / 4.0;
                std::snprintf(duration, sizeof duration, "%.3f", played);
                const int length = std::max(1, static_cast<int>(played + 0.999));
                out << "#EXTINF:" << duration << ",\n"
                    << base << "/cloudts/" << k << "/" << SegmentName(group[i].start, length) << "\n";
            }
        }
    }
    out << "#EXT-X-ENDLIST\n";
    Reply reply;
    reply.contentType = "application/vnd.apple.mpegurl";
    reply.code = "200";
    reply.body = out.str();
    return reply;
}

// cloudts/<k>/<name>.ts: the k-th segment of the media folder's main clip
Reply SegmentFile(Context& ctx, const std::string& hlsDir) {
    if (hlsDir.empty()) return NotFound("no-media-folder");
    const std::string rest = ctx.pathRest;
    const size_t slash = rest.find('/');
    int64_t index = 0;
    if (slash == std::string::npos || !ParseDecimalSeconds(rest.substr(0, slash), &index)) return NotFound("bad-segment");
    const int count = MainSegmentCount(hlsDir);
    if (count == 0) return NotFound("no-such-media");
    std::ifstream in(hlsDir + "/main/seg" + std::to_string(index % count) + ".ts", std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    Reply reply;
    reply.contentType = "video/mp2t";
    reply.code = "200";
    reply.body = body.str();
    return reply;
}

}  // namespace

void RegisterCloudVideoRoutes(SimServer& server, const std::string& hlsDir) {
    Route stats;
    stats.method = "GET";
    stats.path = "v5/cloud/stats";
    stats.signedRequest = true;
    stats.items = {"seq", "userid", "uid"};
    stats.handler = Stats;
    server.AddRoute(stats);

    Route quickview;
    quickview.method = "GET";
    quickview.path = "v5/cloud/videos/quickview";
    quickview.signedRequest = true;
    quickview.items = {"seq", "userid", "uid", "start_time", "end_time"};
    quickview.handler = Quickview;
    server.AddRoute(quickview);

    Route videos;
    videos.method = "GET";
    videos.path = "v5/cloud/videos";
    videos.signedRequest = true;
    videos.items = {"seq", "userid", "uid", "start_time", "end_time", "pincode"};
    videos.encodedItems = {"pincode"};
    videos.handler = Videos;
    server.AddRoute(videos);

    Route erase;
    erase.method = "DELETE";
    erase.path = "v5/cloud/videos";
    erase.signedRequest = true;
    erase.items = {"seq", "userid", "uid", "start_time", "end_time"};
    erase.handler = DeleteVideos;
    server.AddRoute(erase);

    Route playlist;
    playlist.method = "GET";
    playlist.path = "cloudvideo/*";
    playlist.checkItems = false;
    playlist.handler = [hlsDir](Context& ctx) { return Playlist(ctx, hlsDir); };
    server.AddRoute(playlist);

    Route segment;
    segment.method = "GET";
    segment.path = "cloudts/*";
    segment.checkItems = false;
    segment.handler = [hlsDir](Context& ctx) { return SegmentFile(ctx, hlsDir); };
    server.AddRoute(segment);
}

}  // namespace cloudsim
