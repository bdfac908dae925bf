// cloudsim: the maker's cloud and the partner cloud on loopback, for tests and the demo.
#include "SimServer.h"

#include <csignal>
#include <sys/prctl.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <pthread.h>

#ifndef CLOUDSIM_DEFAULT_DATA
#define CLOUDSIM_DEFAULT_DATA "data/demo.json"
#endif

static void Usage() {
    std::fprintf(stderr,
                 "usage: cloudsim [--data FILE] [--host ADDR] [--port N] [--port-file FILE]\n"
                 "                [--log-file FILE] [--tls --cert-out FILE [--ca-out FILE]] [--hls-dir DIR]\n"
                 "                [--https-port-file FILE] [--ca-cert FILE --ca-key FILE] [--update-key FILE]\n"
                 "                [--update-type N]\n"
                 "Serves the maker's cloud at / and the partner cloud at /partner/; port 0 picks a free port.\n"
                 "Prints \"cloudsim listening on <host>:<port>\" once it accepts requests.\n");
}

int main(int argc, char** argv) {
    // A simulator lives no longer than the program that started it: a test stopped on its
    // time limit leaves none behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    cloudsim::ServerOptions options;
    options.dataPath = CLOUDSIM_DEFAULT_DATA;
    std::string portFile;
    std::string hlsDir;
    std::string httpsPortFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--data" && next(&value)) {
            options.dataPath = value;
        } else if (arg == "--host" && next(&value)) {
            options.host = value;
        } else if (arg == "--port" && next(&value)) {
            options.port = std::atoi(value.c_str());
        } else if (arg == "--port-file" && next(&value)) {
            portFile = value;
        } else if (arg == "--log-file" && next(&value)) {
            options.logFile = value;
        } else if (arg == "--hls-dir" && next(&value)) {
            hlsDir = value;
        } else if (arg == "--tls") {
            options.tls = true;
        } else if (arg == "--cert-out" && next(&value)) {
            options.certOut = value;
        } else if (arg == "--ca-cert" && next(&value)) {
            options.caCertFile = value;
        } else if (arg == "--ca-key" && next(&value)) {
            options.caKeyFile = value;
        } else if (arg == "--https-port-file" && next(&value)) {
            options.httpsPort = 0;
            httpsPortFile = value;
        } else if (arg == "--update-key" && next(&value)) {
            options.updateKeyFile = value;
        } else if (arg == "--update-type" && next(&value)) {
            options.updateType = std::atoi(value.c_str());
        } else if (arg == "--ca-out" && next(&value)) {
            options.caOut = value;
        } else {
            Usage();
            return 2;
        }
    }

    // Signals are taken by a thread of their own, which stops the server.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    cloudsim::SimServer server(options);
    cloudsim::RegisterDeviceRoutes(server);
    cloudsim::RegisterOwnCloudRoutes(server);
    cloudsim::RegisterPartnerRoutes(server);
    cloudsim::RegisterCredentialRoutes(server);
    cloudsim::RegisterAnalyticsRoutes(server);
    cloudsim::RegisterAccountRoutes(server);
    cloudsim::RegisterQRCodeRoutes(server);
    cloudsim::RegisterBindRoutes(server);
    cloudsim::RegisterOAuthRoutes(server);
    cloudsim::RegisterHlsRoutes(server, hlsDir);
    cloudsim::RegisterCloudVideoRoutes(server, hlsDir);
    cloudsim::RegisterCloudImageRoutes(server);
    cloudsim::RegisterUpdateRoutes(server);
    cloudsim::RegisterBuyRoutes(server);
    cloudsim::RegisterAlertRoutes(server, options.tls);
    cloudsim::RegisterAppConfigRoutes(server);
    cloudsim::RegisterFeedbackRoutes(server);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "cloudsim: %s\n", error.c_str());
        return 1;
    }
    std::thread waiter([&server, signals] {
        int number = 0;
        sigwait(&signals, &number);
        server.Stop();
    });

    // A port file appears whole (written aside, then renamed).
    auto writePortFile = [](const std::string& path, int port) {
        if (path.empty()) return;
        const std::string temporary = path + ".tmp";
        {
            std::ofstream out(temporary, std::ios::trunc);
            out << port << "\n";
        }
        std::rename(temporary.c_str(), path.c_str());
    };
    // the HTTPS port first: a caller waiting for the HTTP port file then finds both
    writePortFile(httpsPortFile, server.HttpsPort());
    writePortFile(portFile, server.Port());
    std::printf("cloudsim listening on %s:%d\n", options.host.c_str(), server.Port());
    std::fflush(stdout);
    server.Run();
    // The waiter ends before the server goes (it may still be inside Stop): a run that ended
    // without a signal wakes it with one of its own.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}
