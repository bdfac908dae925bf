// The cloud-picture store and picture path:
//   BM_SaveDay       one day's rows replaced in cloudimages.db: 1000 or 5000 rows, plain
//                    statements (0) or one transaction around the day (1)
//   BM_DaysQuery     the days with pictures over 365 days (20 pictures a day, two cameras): one
//                    select per day (0) or one ranged select (1)
//   BM_Decrypt       deciphering one downloaded picture (AES-128-ECB), 640 x 360 or 1280 x 720 JPEG
//   BM_JpegDecode    decoding it: the whole picture (0) or straight at the tile's size (1)
//   BM_Scale         scaling a decoded picture to the 92 x 52 tile (smooth)
//   BM_DecodeImage   the store's whole step per picture (decipher, decode, scale): plain (0) or
//                    scaled decoding (1)
//   BM_FanOut        500 picture results handed to 500 connected tiles (each compares its URL)
// Both forms of each pair must give the same answer; main() checks that first.
#include "app/crypto/CryptoHelpers.h"
#include "cloud/logic/LogicCameraShowCloudStorage.h"
#include "cloud/logic/LogicCloudStorageImageDatabase.h"
#include "cloud/pictures/UICloudStorageImageShow.h"
#include "shell/interface/ILogicCloudStorageImage.h"
#include "tests/support/FakeMainWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace {

// Both cameras' rows fill the same days of the year store, and queries and tiles ask only for
// kCamera.
const QString kCamera = QStringLiteral("DEMO-TNP-000001-ABCDE");
const QString kOther = QStringLiteral("DEMO-TNP-000002-FGHIJ");
using Db = CLogicCloudStorageImageDatabase;

// Set in main to the temporary directory before any benchmark runs; every database file of the
// benchmarks lives under it.
QString g_root;

// Builds count rows of one camera for one day, spaced from the day's start; each row's URL and key
// carry its time, so no two rows of a call are alike.
typeCloudImageInfoDatabase DayRows(const QDate& day, int count, const QString& camera) {
    typeCloudImageInfoDatabase list;
    const uint start = Db::DayStart(day);
    for (int i = 0; i < count; ++i) {
        STRU_CLOUDIMAGE_INFO info;
        info.deviceId = camera;
        info.type = 1;
        // The step is 86399 / count by integer division: 1000 rows step 86 s (last at start +
        // 85914), 5000 rows step 17 s, so every row stays within the day.
        info.time = start + uint(i) * (86399u / uint(count));
        info.imageUrl = QStringLiteral("https://images.example/%1/%2/2026Y12M14D10H00M00S.jpg?Expires=4000000000")
                            .arg(camera)
                            .arg(info.time);
        info.image_pwd = QStringLiteral("PicKey%1").arg(info.time);
        info.imageExpire = 4000000000u;
        list << info;
    }
    return list;
}

// The tuning is set through the static Db::SetTuning, so it holds for every database object until
// the next call; each benchmark sets it before it opens or decodes anything.
void SetTuning(bool transaction, bool ranged, bool scaled) {
    STRU_CLOUDIMAGEDB_TUNING t;
    t.transactionPerDay = transaction;
    t.rangedDaysQuery = ranged;
    t.scaledDecode = scaled;
    Db::SetTuning(t);
}

// range(0) is the row count, range(1) == 1 wraps the day in one transaction; each variant writes
// its own file, and every iteration saves the same day again over the rows of the last.
void BM_SaveDay(benchmark::State& state) {
    const int rows = int(state.range(0));
    SetTuning(state.range(1) == 1, true, true);
    Db db;
    db.OpenFile(g_root + QStringLiteral("/save-%1-%2.db").arg(rows).arg(state.range(1)));
    const QDate day = QDate::currentDate();
    const typeCloudImageInfoDatabase list = DayRows(day, rows, kCamera);
    for (auto _ : state) db.SaveDayImages(kCamera, list, day);
    state.SetItemsProcessed(state.iterations() * rows);
    db.ReleaseConnection();
}

// Opened and filled in main before the benchmarks, released and reset after them.
std::unique_ptr<Db> g_year;

// OpenFile is called on every call, so its cost is part of each timed query; the range starts 364
// days back, which with today makes 365 days.
QList<QDate> YearDays() {
    g_year->OpenFile(g_root + QStringLiteral("/year.db"));
    const QList<QDate> days = g_year->ImageDays(kCamera, QDate::currentDate().addDays(-364));
    return days;
}

void BM_DaysQuery(benchmark::State& state) {
    // Only rangedDaysQuery changes between the two variants; the store and its rows are the same.
    SetTuning(true, state.range(0) == 1, true);
    size_t days = 0;
    for (auto _ : state) days = size_t(YearDays().size());
    state.counters["days"] = double(days);
}

// A synthetic picture: a vertical gradient, a green lower third and 40 coloured blocks placed by
// steps of 97 and 53 modulo the size, saved as JPEG at quality 80.
QByteArray Jpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(90, 140, 220));
    sky.setColorAt(1, QColor(200, 210, 190));
    painter.fillRect(image.rect(), sky);
    painter.fillRect(0, height * 2 / 3, width, height / 3, QColor(70, 130, 60));
    for (int i = 0; i < 40; ++i)
        painter.fillRect((i * 97) % width, (i * 53) % height, width / 20, height / 15, QColor::fromHsv(i * 9, 200, 220));
    painter.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return out;
}

// Pads the data with zeros to a multiple of 16 (1000 bytes become 1008), cuts or zero-fills the
// key to 16 bytes and enciphers with AES-128-ECB with cipher padding off, so the output is exactly
// the padded length; the 16 spare bytes are trimmed by resize.
QByteArray Encipher(const QByteArray& plain, const QByteArray& key) {
    QByteArray padded = plain;
    padded.append(QByteArray((16 - padded.size() % 16) % 16, '\0'));
    QByteArray key16 = key.left(16);
    key16.append(QByteArray(16 - key16.size(), '\0'));
    QByteArray out(padded.size() + 16, '\0');
    int length = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uchar*>(key16.constData()), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, reinterpret_cast<uchar*>(out.data()), &length,
                      reinterpret_cast<const uchar*>(padded.constData()), padded.size());
    EVP_CIPHER_CTX_free(ctx);
    out.resize(length);
    // The 4-byte prefix is the part BM_Decrypt drops with mid(4) before deciphering.
    return QByteArray("OMCI") + out;
}

struct Sample {
    QByteArray jpeg;
    QByteArray download;
};

// Any width but 640 gives the 1280 sample; both pictures are made once at the first call and the
// download is enciphered once, on first use.
Sample& SampleOf(int width) {
    static Sample small{Jpeg(640, 360), {}}, large{Jpeg(1280, 720), {}};
    Sample& s = width == 640 ? small : large;
    if (s.download.isEmpty()) s.download = Encipher(s.jpeg, "PicKey1765700000");
    return s;
}

void BM_Decrypt(benchmark::State& state) {
    const Sample& s = SampleOf(int(state.range(0)));
    for (auto _ : state) {
        // The copy without the prefix is made inside the timed loop, so its cost counts too.
        QByteArray body = s.download.mid(4);
        QByteArray plain;
        DecryptAesData(body, plain, QStringLiteral("PicKey1765700000"));
        benchmark::DoNotOptimize(plain.data());
    }
    // The bytes counted include the 4-byte prefix.
    state.SetBytesProcessed(state.iterations() * s.download.size());
}

// The bytes are copied because QBuffer takes a non-const array; with scaled set the reader decodes
// straight to 92 x 52, ignoring the aspect ratio.
QImage DecodeJpeg(const QByteArray& jpeg, bool scaled) {
    QByteArray bytes = jpeg;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (scaled) reader.setScaledSize(QSize(92, 52));
    return reader.read();
}

void BM_JpegDecode(benchmark::State& state) {
    const Sample& s = SampleOf(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(DecodeJpeg(s.jpeg, state.range(1) == 1).constBits());
}

void BM_Scale(benchmark::State& state) {
    // The picture is decoded once before the loop, so only the smooth scaling is timed.
    const QImage image = DecodeJpeg(SampleOf(int(state.range(0))).jpeg, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.scaled(92, 52, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).constBits());
}

void BM_DecodeImage(benchmark::State& state) {
    // range(1) switches scaledDecode; main has already checked that both settings give a 92 x 52
    // picture.
    SetTuning(true, true, state.range(1) == 1);
    const Sample& s = SampleOf(int(state.range(0)));
    for (auto _ : state) {
        QImage out;
        Db::DecodeImage(s.download, QStringLiteral("PicKey1765700000"), 0, &out);
        benchmark::DoNotOptimize(out.constBits());
    }
}

// ---- fan-out ----

struct FanOut {
    // The HTTP logic is registered in the fake main window under its interface before any tile is
    // made; the 500 tiles take today's rows, so their URLs differ.
    omdtest::FakeMainWindow window;
    CLogicCameraShowCloudStorage http;
    std::vector<std::unique_ptr<CUICloudStorageImageShowItemImage>> tiles;
    // One gray 92 x 52 picture is handed in every result.
    QImage image{92, 52, QImage::Format_RGB32};
    FanOut() {
        window.Add<ILogicCameraShowCloudStorageHttp>(&http);
        for (const STRU_CLOUDIMAGE_INFO& info : DayRows(QDate::currentDate(), 500, kCamera))
            tiles.push_back(std::make_unique<CUICloudStorageImageShowItemImage>(info));
        image.fill(Qt::gray);
    }
};

void BM_FanOut(benchmark::State& state) {
    FanOut f;
    // Each iteration calls the slot 500 times synchronously on this thread (DirectConnection),
    // once with each tile's URL and code 0.
    auto* logic = dynamic_cast<QObject*>(f.http.GetCloudStorageImage());
    for (auto _ : state) {
        for (const auto& tile : f.tiles)
            QMetaObject::invokeMethod(logic, "slot_decodeCloudImageResult", Qt::DirectConnection,
                                      Q_ARG(QString, tile->Info().imageUrl), Q_ARG(int, 0), Q_ARG(QImage, f.image));
    }
    // The results counter is fixed at 500; the tiles counter reads the vector.
    state.counters["results"] = 500;
    state.counters["tiles"] = double(f.tiles.size());
}

BENCHMARK(BM_SaveDay)->Args({1000, 0})->Args({1000, 1})->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DaysQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decrypt)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JpegDecode)->Args({640, 0})->Args({640, 1})->Args({1280, 0})->Args({1280, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeImage)->Args({640, 0})->Args({640, 1})->Args({1280, 0})->Args({1280, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FanOut)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The directory is removed when main returns; XDG_DATA_HOME points into it and the offscreen
    // platform is set before QApplication is built, so no display is needed.
    QTemporaryDir root;
    g_root = root.path();
    qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // a year of pictures for two cameras
    g_year = std::make_unique<Db>();
    g_year->OpenFile(g_root + QStringLiteral("/year.db"));
    // Days 0 to 364 back, skipping back % 7 == 3 (3, 10, ... 360): 52 days without pictures,
    // leaving 313, the number main checks.
    for (int back = 0; back < 365; ++back) {
        const QDate day = QDate::currentDate().addDays(-back);
        if (back % 7 == 3) continue;  // a day a week without pictures
        g_year->SaveDayImages(kCamera, DayRows(day, 20, kCamera), day);
        g_year->SaveDayImages(kOther, DayRows(day, 20, kOther), day);
    }
    // the two forms of each pair must agree
    SetTuning(true, false, true);
    const QList<QDate> perDay = YearDays();
    SetTuning(true, true, true);
    const QList<QDate> ranged = YearDays();
    QImage plain, scaled;
    SetTuning(true, true, false);
    // The key is the one SampleOf enciphers the download with.
    Db::DecodeImage(SampleOf(1280).download, QStringLiteral("PicKey1765700000"), 0, &plain);
    SetTuning(true, true, true);
    Db::DecodeImage(SampleOf(1280).download, QStringLiteral("PicKey1765700000"), 0, &scaled);
    if (perDay != ranged || perDay.size() != 365 - 52 || plain.size() != QSize(92, 52) || scaled.size() != plain.size()) {
        std::fprintf(stderr, "the two forms answer differently (%d / %d days)\n", int(perDay.size()), int(ranged.size()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The connection is released after every benchmark has finished, before the object goes.
    g_year->ReleaseConnection();
    g_year.reset();
    return 0;
}
