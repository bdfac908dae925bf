// The simulator's data set: the cameras it plays (JSON, see tools/camsim/README.md).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace camsim {

struct Recording {
    time_t start = 0;  // UTC
    int seconds = 60;
};

struct Faults {
    bool refuseAuth = false;     // act as if the client's password were wrong
    int dropAfterFrames = 0;     // close the session after this many video frames (0: never)
    int stallAfterFrames = 0;    // stop sending video after this many frames ...
    int stallMs = 0;             // ... for this long (0: until the fault is cleared)
    int noFreeSession = 0;       // refuse the next N connects as busy (-1: every connect)
    int askResend = 0;           // PPPP: answer the next N commands with result 3 (send it again)
};

struct CameraConfig {
    std::string id;
    bool iotc = false;           // family: "pppp" (false) or "iotc" (true)
    std::string name;
    std::string password;        // empty: no authentication, nothing enciphered
    std::string connectKey;      // PPPP: connect key the camera expects (empty: any)
    int mode = 0;                // connection kind reported: 0 P2P, 1 relay, 2 TCP/LAN
    int tnpVersion = 2;
    std::string firmware = "1.0.0.1";
    std::string videoCodec = "h264";
    int width = 640, height = 360, fps = 15, keyInterval = 30, bitrate = 400000;
    int loopSeconds = 2;         // the video is encoded once, this long (whole key intervals), and looped
    std::string audioCodec = "aac";  // "aac", "g726" or "none"
    int audioRate = 16000;
    bool panTilt = false;
    double pan = 0, tilt = 0;
    double panMin = -170, panMax = 170, tiltMin = -30, tiltMax = 60, degreesPerSecond = 60;
    int sdState = 1;             // byte 2 of the camera information (5: no card)
    std::vector<Recording> recordings;
    bool asleep = false;
    int wakeDelayMs = 500;
    bool online = true;
    bool switchedOff = false;
    int maxSessions = 8;
    Faults faults;
    // The Wi-Fi network the camera can join when it reads a bind QR code; without one it
    // joins whatever network the code names.
    bool hasWifi = false;
    std::string wifiSsid, wifiPassword;
};

struct DataSet {
    std::string authUser = "omdeskuser";
    // the key the Wi-Fi password of a bind QR code is scrambled with (70 letters and digits)
    std::string bindScrambleKey = "tAQZswbzdLKsDiySss6crr95HpqFFfzE2l3VjXSDrU0OBFAoqBcgSNXbALHF1Rcq4asN5f";
    std::vector<CameraConfig> cameras;
};

// Parses a data set; false with a reason on error. now anchors "minutesAgo" recordings.
bool parseDataSet(const std::string& json, time_t now, DataSet& out, std::string& error);
bool loadDataSet(const std::string& path, time_t now, DataSet& out, std::string& error);

}  // namespace camsim
