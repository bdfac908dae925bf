/*
 * Reads a JSON data set into a DataSet: the top-level auth user and bind scramble key, then one
 * CameraConfig per entry of the "cameras" array. parseDataSet does the work on a string, and
 * loadDataSet reads a file whole and hands its text over. Camera fields that are absent or of the
 * wrong JSON type fall back to a default. The first bad id, family, codec, video range or
 * recording stops the parse with a message in error. The caller passes the current time so that
 * recordings given as "minutes ago" get absolute start times.
 */
#include "tools/camsim/DataSet.h"

#include <cjson/cJSON.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace camsim {

namespace {

// Falls back to def when the key is missing, is not a string, or has a null valuestring.
std::string str(const cJSON* o, const char* key, const std::string& def) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, key);
    return cJSON_IsString(v) && v->valuestring ? std::string(v->valuestring) : def;
}
double num(const cJSON* o, const char* key, double def) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, key);
    return cJSON_IsNumber(v) ? v->valuedouble : def;
}
// The double is truncated by the int conversion, so 2.9 in the JSON becomes 2.
int integer(const cJSON* o, const char* key, int def) { return int(num(o, key, def)); }
bool boolean(const cJSON* o, const char* key, bool def) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, key);
    return cJSON_IsBool(v) ? cJSON_IsTrue(v) : def;
}
// A missing key or a non-object value yields nullptr, so the caller's whole optional section is
// skipped.
const cJSON* obj(const cJSON* o, const char* key) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, key);
    return cJSON_IsObject(v) ? v : nullptr;
}

// "2026-12-14T01:00:00Z"
bool parseUtc(const std::string& text, time_t& out) {
    // Only six numeric fields are required; the trailing character is read but never checked, so a
    // string without the final Z is also accepted.
    std::tm tm{};
    int y, mo, d, h, mi, s;
    char z = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &z) < 6) return false;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads tm as UTC and normalises out-of-range fields, for example month 13 into the
    // next year. A result at or before the epoch is rejected.
    out = timegm(&tm);
    return out > 0;
}

bool validId(const std::string& id) {
    // Accepts only 1 to 64 ASCII letters, digits, dashes or underscores.
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

}  // namespace

bool parseDataSet(const std::string& json, time_t now, DataSet& out, std::string& error) {
    // The unique_ptr frees the cJSON tree on every return path.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(json.c_str()), cJSON_Delete);
    if (!root || !cJSON_IsObject(root.get())) {
        error = "the data set is no JSON object";
        return false;
    }
    // Resetting out drops any earlier contents. On a later failure, out still holds the cameras
    // parsed before the bad one.
    out = DataSet{};
    out.authUser = str(root.get(), "authUser", out.authUser);
    out.bindScrambleKey = str(root.get(), "bindScrambleKey", out.bindScrambleKey);
    if (out.bindScrambleKey.empty()) {
        error = "bindScrambleKey is empty";
        return false;
    }
    const cJSON* cams = cJSON_GetObjectItemCaseSensitive(root.get(), "cameras");
    if (!cJSON_IsArray(cams)) {
        error = "the data set has no \"cameras\" array";
        return false;
    }
    std::set<std::string> ids;
    const cJSON* c;
    cJSON_ArrayForEach(c, cams) {
        CameraConfig cam;
        cam.id = str(c, "id", "");
        // The ids set catches repeats. A missing id reaches this check as an empty string and
        // shows up as "" in the message.
        if (!validId(cam.id) || !ids.insert(cam.id).second) {
            error = "camera id missing, invalid or repeated: \"" + cam.id + "\"";
            return false;
        }
        std::string family = str(c, "family", "pppp");
        if (family != "pppp" && family != "iotc") {
            error = cam.id + ": family must be \"pppp\" or \"iotc\"";
            return false;
        }
        cam.iotc = family == "iotc";
        cam.name = str(c, "name", cam.id);
        cam.password = str(c, "password", "");
        cam.connectKey = str(c, "connectKey", "");
        cam.mode = integer(c, "mode", 0);
        // The TNP version defaults to 2 when absent.
        cam.tnpVersion = integer(c, "tnpVersion", 2);
        cam.firmware = str(c, "firmware", cam.firmware);
        cam.online = boolean(c, "online", true);
        cam.switchedOff = boolean(c, "switchedOff", false);
        cam.maxSessions = integer(c, "maxSessions", cam.maxSessions);
        if (const cJSON* w = obj(c, "wifi")) {
            cam.hasWifi = true;
            cam.wifiSsid = str(w, "ssid", "");
            cam.wifiPassword = str(w, "password", "");
        }
        if (const cJSON* v = obj(c, "video")) {
            cam.videoCodec = str(v, "codec", cam.videoCodec);
            cam.width = integer(v, "width", cam.width);
            cam.height = integer(v, "height", cam.height);
            cam.fps = integer(v, "fps", cam.fps);
            cam.keyInterval = integer(v, "keyInterval", cam.keyInterval);
            cam.bitrate = integer(v, "bitrate", cam.bitrate);
            cam.loopSeconds = integer(v, "loopSeconds", cam.loopSeconds);
        }
        // Codec and ranges are checked after the optional video object, so the CameraConfig
        // defaults must pass these checks too.
        if (cam.videoCodec != "h264" && cam.videoCodec != "h265") {
            error = cam.id + ": video codec must be \"h264\" or \"h265\"";
            return false;
        }
        if (cam.width < 16 || cam.height < 16 || cam.width > 4096 || cam.height > 2160 || cam.fps < 1 || cam.fps > 60 ||
            cam.keyInterval < 1 || cam.keyInterval > 3600 || cam.loopSeconds < 1 || cam.loopSeconds > 60) {
            error = cam.id + ": video size, fps, key interval or loop length out of range";
            return false;
        }
        if (const cJSON* a = obj(c, "audio")) {
            cam.audioCodec = str(a, "codec", cam.audioCodec);
            cam.audioRate = integer(a, "sampleRate", cam.audioRate);
        }
        if (cam.audioCodec != "aac" && cam.audioCodec != "g726" && cam.audioCodec != "none") {
            error = cam.id + ": audio codec must be \"aac\", \"g726\" or \"none\"";
            return false;
        }
        if (const cJSON* p = obj(c, "panTilt")) {
            // When the panTilt object is present, enabled defaults to true, and pan and tilt
            // default to 0 instead of keeping the CameraConfig values.
            cam.panTilt = boolean(p, "enabled", true);
            cam.pan = num(p, "pan", 0);
            cam.tilt = num(p, "tilt", 0);
            cam.panMin = num(p, "panMin", cam.panMin);
            cam.panMax = num(p, "panMax", cam.panMax);
            cam.tiltMin = num(p, "tiltMin", cam.tiltMin);
            cam.tiltMax = num(p, "tiltMax", cam.tiltMax);
            cam.degreesPerSecond = num(p, "degreesPerSecond", cam.degreesPerSecond);
        }
        if (const cJSON* sd = obj(c, "sdCard")) {
            cam.sdState = integer(sd, "state", cam.sdState);
            const cJSON* list = cJSON_GetObjectItemCaseSensitive(sd, "recordings");
            const cJSON* r;
            // A missing "recordings" key gives a null list, and the macro then runs no iterations.
            cJSON_ArrayForEach(r, list) {
                Recording rec;
                rec.seconds = integer(r, "seconds", 60);
                std::string start = str(r, "start", "");
                if (!start.empty()) {
                    if (!parseUtc(start, rec.start)) {
                        error = cam.id + ": recording start is not yyyy-mm-ddThh:mm:ssZ";
                        return false;
                    }
                } else {
                    // Without "start", the recording begins minutesAgo (default 60) before now.
                    // For example, 1.5 gives now - 90 seconds.
                    rec.start = now - time_t(num(r, "minutesAgo", 60) * 60);
                }
                // The length is checked after the start time, so a bad start is reported first.
                if (rec.seconds < 1 || rec.seconds > 65535) {
                    error = cam.id + ": recording length out of range";
                    return false;
                }
                cam.recordings.push_back(rec);
            }
        }
        if (const cJSON* s = obj(c, "sleep")) {
            cam.asleep = boolean(s, "asleep", false);
            cam.wakeDelayMs = integer(s, "wakeDelayMs", cam.wakeDelayMs);
        }
        if (const cJSON* f = obj(c, "faults")) {
            // Fault keys missing from the "faults" object turn that fault off (false or 0),
            // whatever the CameraConfig default is.
            cam.faults.refuseAuth = boolean(f, "refuseAuth", false);
            cam.faults.dropAfterFrames = integer(f, "dropAfterFrames", 0);
            cam.faults.stallAfterFrames = integer(f, "stallAfterFrames", 0);
            cam.faults.stallMs = integer(f, "stallMs", 0);
            cam.faults.noFreeSession = integer(f, "noFreeSession", 0);
            cam.faults.askResend = integer(f, "askResend", 0);
        }
        out.cameras.push_back(cam);
    }
    return true;
}

bool loadDataSet(const std::string& path, time_t now, DataSet& out, std::string& error) {
    // A path that cannot be opened is reported in error without calling the parser.
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseDataSet(ss.str(), now, out, error);
}

}  // namespace camsim
