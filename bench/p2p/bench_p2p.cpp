// Throughput and round-trip time of the P2P layer over loopback.
#include <benchmark/benchmark.h>

#include "platform/p2p/P2PDevice.h"
#include "platform/p2p/PpppApi.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace omd::p2p;

namespace {

// A device that echoes channel 0 and swallows channel 2.
struct Bench {
    Rendezvous rendezvous;
    std::unique_ptr<DeviceEndpoint> device;
    int h = -1;
    // The rendezvous is started before the device and the client are given its address, and the
    // client connects only after the device has started; h is the handle both benchmarks use.
    Bench() {
        rendezvous.start();
        PPPP_Initialize(nullptr, 32);
        device = std::make_unique<DeviceEndpoint>(
            Family::Pppp, "BENCH-000001", rendezvous.address(), nullptr, [](std::shared_ptr<Session> s) {
                std::thread sink([s] {
                    std::vector<char> buf(1 << 20);
                    for (;;) {
                        uint32_t len;
                        size_t n = 4;
                        if (s->read(2, &len, n, -1) != Status::Ok) return;
                        n = len;
                        if (s->read(2, buf.data(), n, -1) != Status::Ok) return;
                    }
                });
                // Channel 0 is echoed in reads of up to 100 bytes, each written back at the length
                // read.
                std::vector<char> buf(4096);
                for (;;) {
                    size_t n = 100;
                    if (s->read(0, buf.data(), n, -1) != Status::Ok) break;
                    s->write(0, buf.data(), n);
                }
                // The sink thread is joined only after the session is closed, since it leaves only
                // on a failed read.
                s->close();
                sink.join();
            });
        device->start();
        h = PPPP_Connect("BENCH-000001", 0x49, 0, rendezvous.address().c_str(), "");
    }
    ~Bench() {
        PPPP_ForceClose(h);
        device->stop();
    }
};

// Built once, on first use, so that every benchmark shares one device and one connection.
Bench& bench() {
    static Bench b;
    return b;
}

void BM_PpppWriteThroughput(benchmark::State& state) {
    Bench& b = bench();
    const uint32_t size = uint32_t(state.range(0));
    // Framed as the sink expects: the length in host byte order, then the payload. For 1024 that
    // is 1028 bytes.
    std::vector<char> msg(4 + size, 'v');
    std::memcpy(msg.data(), &size, 4);
    for (auto _ : state) {
        PPPP_Write(b.h, 2, msg.data(), int(msg.size()));
        uint32_t unsent = 0;
        // Keep the queue short so that the figure is the network path, not the queue.
        do PPPP_Check_Buffer(b.h, 2, &unsent, nullptr);
        while (unsent > 4 * msg.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(msg.size()));
}
BENCHMARK(BM_PpppWriteThroughput)->Arg(1024)->Arg(64 * 1024)->Arg(512 * 1024);

void BM_PpppCommandRoundTrip(benchmark::State& state) {
    Bench& b = bench();
    // 100 bytes is the echo's read size, so each write comes back as one reply.
    char cmd[100] = {1}, reply[100];
    for (auto _ : state) {
        PPPP_Write(b.h, 0, cmd, sizeof cmd);
        int size = sizeof reply;
        PPPP_Read(b.h, 0, reply, &size, -1);
    }
}
BENCHMARK(BM_PpppCommandRoundTrip);

}  // namespace

BENCHMARK_MAIN();
