// HLS media for the cloud's recordings and alert clips: playlists and MPEG-TS
// segments from the folder given with --hls-dir (made by hls/make-hls-fixtures.sh).
#include "SimServer.h"

#include <fstream>
#include <sstream>

namespace cloudsim {

namespace {

// A path below the media folder: letters, digits, "-", "_", "." and "/" only,
// no empty, "." or ".." component.
bool SafeMediaPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    for (char c : path) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.' || c == '/';
        if (!ok) return false;
    }
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Reply MediaFile(const std::string& dir, const std::string& path, Stall stall) {
    Reply reply;
    reply.code = "404";
    reply.status = 404;
    reply.contentType = "text/plain";
    reply.body = "not found";
    if (dir.empty() || !SafeMediaPath(path)) {
        reply.verdict = dir.empty() ? "no-media-folder" : "bad-media-path";
        return reply;
    }
    std::ifstream in(dir + "/" + path, std::ios::binary);
    if (!in) {
        reply.verdict = "no-such-media";
        return reply;
    }
    std::ostringstream body;
    body << in.rdbuf();
    reply.status = 200;
    reply.code = "200";
    reply.body = body.str();
    if (EndsWith(path, ".m3u8")) {
        reply.contentType = "application/vnd.apple.mpegurl";
    } else if (EndsWith(path, ".ts")) {
        reply.contentType = "video/mp2t";
    } else {
        reply.contentType = "application/octet-stream";
    }
    reply.stall = stall;
    return reply;
}

}  // namespace

// GET hls/<path>             the file <hlsDir>/<path>; 404 when it does not exist
//                            (so "hls/missing/index.m3u8" is the playlist that answers 404)
// GET hls-stall/head/<path>  accepts the request and never answers
// GET hls-stall/body/<path>  answers 200 with the file's full Content-Length, sends
//                            half the body and then nothing more
// A stalled request is let go when its client hangs up or cloudsim stops.
// The fixture folders (main, restart, stall-body, stall-head, missing-segment, file-segment)
// are described in hls/make-hls-fixtures.sh. The usual faults apply (route
// paths "hls/*", "hls-stall/head/*", "hls-stall/body/*").
void RegisterHlsRoutes(SimServer& server, const std::string& hlsDir) {
    struct Kind {
        const char* path;
        Stall stall;
    };
    for (const Kind& kind : {Kind{"hls/*", Stall::None}, Kind{"hls-stall/head/*", Stall::Head},
                             Kind{"hls-stall/body/*", Stall::Body}}) {
        Route route;
        route.method = "GET";
        route.path = kind.path;
        route.checkItems = false;
        const Stall stall = kind.stall;
        route.handler = [hlsDir, stall](Context& ctx) { return MediaFile(hlsDir, ctx.pathRest, stall); };
        server.AddRoute(route);
    }
}

}  // namespace cloudsim
