// Common helpers: JSON getters, validation rules, UID kinds, QR images, elision, popup
// placement and opening addresses.
#include "app/common/CommonHelpers.h"
#include "app/common/JsonHelpers.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/interface/IUIMain.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

#include <cjson/cJSON.h>
#include <zbar.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// ---- JSON -------------------------------------------------------------------------------

struct JsonDoc {
    // Owns the parsed tree for the object's lifetime. root is null when cJSON_Parse rejects the
    // text, so the tests either assert on it first or rely on the getters rejecting a null root.
    explicit JsonDoc(const char* text) : root(cJSON_Parse(text)) {}
    ~JsonDoc() { cJSON_Delete(root); }
    cJSON* root;
};

// Checks three rules for the getters: keys match whatever their letter case, a call succeeds only
// when the value has the getter's own JSON type, and any failed call leaves the output exactly as
// it was.
TEST(JsonGetters, AcceptOnlyTheirTypeAndLeaveOutUnchangedOtherwise) {
    // "code" appears twice (20000, then 7), so the expected 20000 shows that the first match wins.
    // "Count" holds text that looks like a number, and "nothing" is a JSON null that no getter
    // accepts.
    JsonDoc doc(R"({"code":20000,"Count":"5","ratio":1.5,"id":1665581445123,"ok":true,"off":false,
                   "name":"Caf\u00e9","code":7,"nothing":null})");
    ASSERT_NE(doc.root, nullptr);

    int i = -1;
    EXPECT_TRUE(GetJsonInt(doc.root, "CODE", &i));  // letter case ignored, first match taken
    EXPECT_EQ(i, 20000);
    i = -1;
    EXPECT_FALSE(GetJsonInt(doc.root, "count", &i));  // a string "5" is no number
    EXPECT_FALSE(GetJsonInt(doc.root, "ok", &i));
    EXPECT_FALSE(GetJsonInt(doc.root, "missing", &i));
    EXPECT_EQ(i, -1);

    double d = 0;
    EXPECT_TRUE(GetJsonDouble(doc.root, "id", &d));
    // The id is far outside the int range but below 2^53, so a double holds it exactly and the
    // cast back compares equal.
    EXPECT_EQ(static_cast<long long>(d), 1665581445123LL);
    EXPECT_TRUE(GetJsonDouble(doc.root, "ratio", &d));
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_FALSE(GetJsonDouble(doc.root, "name", &d));
    // The failed lookup of a string value must leave d at the 1.5 stored by the call before.
    EXPECT_DOUBLE_EQ(d, 1.5);

    bool b = false;
    EXPECT_TRUE(GetJsonBool(doc.root, "ok", &b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(GetJsonBool(doc.root, "off", &b));
    EXPECT_FALSE(b);
    b = true;
    // The number under "code" is not a bool, so b keeps the true set just above. The same holds
    // for the null under "nothing".
    EXPECT_FALSE(GetJsonBool(doc.root, "code", &b));
    EXPECT_FALSE(GetJsonBool(doc.root, "nothing", &b));
    EXPECT_TRUE(b);

    QString s = "unchanged";
    EXPECT_TRUE(GetJsonString(doc.root, "NAME", &s));
    EXPECT_EQ(s, QString::fromUtf8("Caf\xc3\xa9"));
    s = "unchanged";
    EXPECT_FALSE(GetJsonString(doc.root, "code", &s));
    EXPECT_FALSE(GetJsonString(doc.root, "nothing", &s));
    EXPECT_EQ(s, "unchanged");
}

// Each call has one unusable input: a null root, a root that is an array rather than an object, a
// null key or a null output pointer. All must fail, and i must keep 3 throughout.
TEST(JsonGetters, NullAndNonObjectInputsAreRejected) {
    JsonDoc array(R"([{"code":1}])");
    int i = 3;
    EXPECT_FALSE(GetJsonInt(nullptr, "code", &i));
    EXPECT_FALSE(GetJsonInt(array.root, "code", &i));
    JsonDoc obj(R"({"code":1})");
    EXPECT_FALSE(GetJsonInt(obj.root, nullptr, &i));
    EXPECT_FALSE(GetJsonInt(obj.root, "code", nullptr));
    EXPECT_EQ(i, 3);
}

// ---- validation ------------------------------------------------------------------------------

TEST(Validation, Email) {
    // Endings of two to four letters pass in any letter case, while ".c" (one letter) and
    // ".company" (seven) fail. A space anywhere, including a trailing one, fails, as do a missing
    // @, an empty local part and an empty domain label.
    const std::pair<const char*, bool> cases[] = {
        {"first.last@my-domain.com", true}, {"a_b%c+d-e@x.io", true},   {"user@host.INFO", true},
        {"user@host.Com", true},            {"user@host.c", false},     {"user@host.company", false},
        {"us er@host.com", false},          {"user@host.com ", false},  {"userhost.com", false},
        {"@host.com", false},               {"user@.com", false},        {"", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidEmail(text), valid) << text;
}

TEST(Validation, StrongPassword) {
    // In these cases a password passes exactly when it has at least one letter and one digit and
    // only printable ASCII, space included and tab not. Length decides nothing: the four
    // characters "ab1!" pass and eight letters fail.
    const std::pair<const char*, bool> cases[] = {
        {"abcDEF123", true},  {"abcdefgh", false}, {"abc def1", true},    {"abc_def1", true},  {"ABCdef", false},
        {"ab1!", true},       {"123456!!", false}, {"", false},           {"abcDEF\t12", false},
    };
    for (const auto& [text, strong] : cases) EXPECT_EQ(IsStrongPassword(text), strong) << text;
    // The é lies outside printable ASCII, so an otherwise passing password fails.
    EXPECT_FALSE(IsStrongPassword(QString::fromUtf8("abcDEF12\xc3\xa9")));  // outside printable ASCII
}

TEST(Validation, P2PTypeByUID) {
    // In these cases an upper-case id with exactly two dashes gives 2, and one with one or three
    // dashes gives 0. Ids with lower-case letters give 1, with or without dashes.
    const std::pair<const char*, int> cases[] = {
        {"TNPUSAC-123456-ABCDE", 2}, {"TNP-12345", 0},     {"TNP--", 2},     {"tnp-1-2", 1},
        {"abcd1234efgh5678ijkl", 1}, {"ABCD1234EFGH5678IJKL", 0}, {"TNPA-1-2-3", 0},
    };
    for (const auto& [uid, kind] : cases) EXPECT_EQ(GetP2PTypeByUID(uid), kind) << uid;
}

TEST(Version, TextAndSwitch) {
    EXPECT_EQ(GetAppVersion(), "1.0.1.1_202210121408");
    EXPECT_TRUE(IsCloudStorageDownloadEnabled());
}

// ---- QR codes ------------------------------------------------------------------------------

// Adds the quiet zone that readers need and decodes the first QR symbol.
std::string DecodeQR(const QImage& qr) {
    // 32 white pixels on every side give the scanner the light margin that CreateQRCodeImage
    // leaves out; the test below checks that the finder pattern starts at pixel 0.
    const int pad = 32;
    // Grayscale8 holds one byte per pixel, which is the layout of the Y800 format handed to zbar.
    QImage grey(qr.width() + 2 * pad, qr.height() + 2 * pad, QImage::Format_Grayscale8);
    grey.fill(Qt::white);
    {
        QPainter p(&grey);
        p.drawImage(pad, pad, qr);
    }
    // QImage scan lines may be padded, so rows are copied one at a time into a tightly packed
    // buffer of width*height bytes.
    std::vector<unsigned char> bytes(static_cast<size_t>(grey.width() * grey.height()));
    for (int y = 0; y < grey.height(); ++y)
        memcpy(bytes.data() + static_cast<size_t>(y * grey.width()), grey.constScanLine(y), grey.width());
    zbar::ImageScanner scanner;
    // Every symbology is disabled first and only QR is enabled again, so no other decoder can
    // report a match in the module pattern.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);  // the bytes, not a guessed charset
    zbar::Image image(grey.width(), grey.height(), "Y800", bytes.data(), bytes.size());
    // scan returns the number of symbols found. Zero or an error yields marker text that equals
    // none of the expected texts, so the comparison fails with it shown.
    if (scanner.scan(image) <= 0) return "<no symbol>";
    return image.symbol_begin()->get_data();
}

// Modules are 8 pixels with no border: version 1 has 21 modules (168 pixels) and version 2 has 25
// (200). A side of 0 skips only the size check.
TEST(QRCode, DecodesBackAtThePartSizes) {
    const struct {
        QString text;
        int side;
    } cases[] = {
        {"a", 168},
        {"14 bytes text!", 168},  // version 1: 21 modules of 8 pixels
        {"fifteen bytes!!", 200},  // version 2: 25 modules
        {"https://bind.example.com/qr?uid=abcd1234efgh5678&ssid=Home&pwd=Secret123", 0},
        {QString::fromUtf8("Wi-Fi \xe5\xae\xb6 Caf\xc3\xa9"), 0},
        {"0123456789012345678901234567890123", 168},  // numeric segment fits version 1
    };
    for (const auto& c : cases) {
        const QImage image = CreateQRCodeImage(c.text);
        ASSERT_FALSE(image.isNull()) << c.text.toStdString();
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
        EXPECT_EQ(image.width(), image.height());
        // A side that divides by 8 shows the symbol is built from whole 8x8 modules.
        EXPECT_EQ(image.width() % 8, 0);
        if (c.side) { EXPECT_EQ(image.width(), c.side) << c.text.toStdString(); }
        EXPECT_EQ(DecodeQR(image), c.text.toStdString());
        // no quiet zone: the finder pattern starts at the first pixel, modules are 8x8 blocks
        EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
        // In the top-left finder pattern, (8,8) is the first pixel of module 1, its white ring,
        // and (15,15) is the last. (16,16) starts module 2, the dark centre.
        EXPECT_EQ(image.pixel(8, 8), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(15, 15), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(16, 16), qRgb(0, 0, 0));
    }
}

// Empty text has nothing to encode, so a null image is expected rather than an empty symbol.
TEST(QRCode, EmptyTextGivesANullImage) { EXPECT_TRUE(CreateQRCodeImage(QString()).isNull()); }

TEST(RoundPixmap, HasTheAskedSize) {
    QPixmap photo(40, 30);
    photo.fill(Qt::red);
    // A 40x30 photo must come out as 52x52, whatever its own proportions.
    const QPixmap round = CreateRoundPixmap(photo, 52);
    EXPECT_EQ(round.size(), QSize(52, 52));
    // the photo inside the circle, nothing in the corners
    const QImage image = round.toImage();
    // (26,26) is the centre and must show the photo's red. (1,1) lies about 35 pixels from the
    // centre, outside the 26-pixel radius, so it must be fully transparent.
    EXPECT_EQ(image.pixelColor(26, 26), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    // A size of 0 gives a null pixmap.
    EXPECT_TRUE(CreateRoundPixmap(photo, 0).isNull());
}

// ---- elision -------------------------------------------------------------------------------------

TEST(Elision, FittingTextUnchangedLongTextEndsInThreeDots) {
    // Widths come from the application's font, so every limit is derived from the same metrics
    // rather than fixed in pixels.
    const QFontMetrics fm(QApplication::font());
    EXPECT_EQ(GetElidedText(fm, "short", 1000), "short");
    const QString text = "a rather long camera name that never fits";
    // Half the text's own width guarantees that the text cannot fit unchanged.
    const int width = fm.horizontalAdvance(text) / 2;
    const QString e = GetElidedText(fm, text, width);
    EXPECT_TRUE(e.endsWith("...")) << e.toStdString();
    // Three ASCII dots are required, not the single ellipsis character that
    // QFontMetrics::elidedText inserts.
    EXPECT_FALSE(e.contains(QChar(0x2026)));
    // What comes before the dots must be a prefix of the original, and the dots count toward the
    // width limit.
    EXPECT_TRUE(text.startsWith(e.left(e.size() - 3)));
    EXPECT_LE(fm.horizontalAdvance(e), width);
}

// The 60-pixel width cannot hold the text. The tooltip keeps the full text, and the refresh calls
// are not given the text again.
TEST(Elision, LabelsKeepTheFullTextInTheTooltipAndReElide) {
    QLabel label;
    label.resize(60, 20);
    const QString text = "Front door camera in the garden";
    SetLabelElidedText(&label, text, 4);
    EXPECT_EQ(label.toolTip(), text);
    EXPECT_TRUE(label.text().endsWith("..."));
    // After the widget grows, the refresh must bring back the whole text, which it can only take
    // from the tooltip.
    label.resize(2000, 20);
    RefreshLabelElidedText(&label, 4);
    EXPECT_EQ(label.text(), text);

    QLineEdit edit;
    edit.resize(60, 20);
    SetLineEditElidedText(&edit, text, 0);
    EXPECT_EQ(edit.toolTip(), text);
    EXPECT_TRUE(edit.text().endsWith("..."));
    edit.resize(2000, 20);
    RefreshLineEditElidedText(&edit, 0);
    EXPECT_EQ(edit.text(), text);
}

// ---- placement ---------------------------------------------------------------------------------

// The main window with its own interface, which GetCenterShowRect asks for the window.
class FakeMain : public omdtest::FakeMainWindow {
public:
    // ui is constructed before this body runs, so its address is valid when it is registered.
    // Registering it under IUIMain lets GetCenterShowRect find the interface it asks the main
    // window for.
    FakeMain() { Add<IUIMain>(&ui); }
    omdtest::FakeMainUi ui{this};
};

class PlacementTest : public ::testing::Test {
protected:
    // g_pMainWindow is the global the helpers read. TearDown nulls it so no later test reaches
    // this fixture's destroyed window. area is the primary screen's available geometry, used by
    // the clamp checks.
    void SetUp() override {
        main.setGeometry(100, 100, 400, 300);
        g_pMainWindow = &main;
        area = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void TearDown() override { g_pMainWindow = nullptr; }
    FakeMain main;
    QRect area;
};

TEST_F(PlacementTest, CentresOnTheMainWindowOrTheParent) {
    QWidget popup;
    popup.resize(200, 100);
    // A 200x100 popup centred on the 400x300 window starts at ((400-200)/2, (300-100)/2) =
    // (100,100) from the window's origin, in global coordinates.
    EXPECT_EQ(GetCenterShowRect(&popup), QRect(main.mapToGlobal(QPoint(100, 100)), QSize(200, 100)));

    QWidget parent;
    parent.setGeometry(area.left() + 10, area.top() + 20, 301, 201);
    // Integer division drops the odd pixel: (301-200)/2 = 50 and (201-100)/2 = 50. The parent sits
    // inside the area, so no clamping applies.
    EXPECT_EQ(GetCenterShowRect(&popup, &parent).topLeft(), parent.mapToGlobal(QPoint(50, 50)));
}

TEST_F(PlacementTest, ClampsIntoTheAvailableArea) {
    QWidget popup;
    popup.resize(200, 100);
    // Moved 500 pixels above and to the left, the centred popup would start off the screen, so it
    // must be clamped to the area's top-left corner.
    main.move(area.left() - 500, area.top() - 500);
    EXPECT_EQ(GetCenterShowRect(&popup).topLeft(), area.topLeft());
    main.move(area.right(), area.bottom());
    // QRect::right() is left + width - 1, so a popup at area.right() - 200 has its last column at
    // area.right() - 1. The same holds vertically.
    EXPECT_EQ(GetCenterShowRect(&popup).topLeft(), QPoint(area.right() - 200, area.bottom() - 100));

    // wider than the area: the right clamp wins and the popup reaches past the left edge
    popup.resize(area.width() + 100, 100);
    main.move(area.topLeft());
    EXPECT_EQ(GetCenterShowRect(&popup).x(), area.right() - popup.width());
}

// An empty rectangle is required in both cases: first with the interface removed from the
// registered window, then with no main window at all.
TEST_F(PlacementTest, EmptyWithoutTheMainInterface) {
    QWidget popup;
    popup.resize(10, 10);
    main.interfaces.remove(IUIMain::kInterfaceId);
    EXPECT_TRUE(GetCenterShowRect(&popup).isEmpty());
    g_pMainWindow = nullptr;
    EXPECT_TRUE(GetCenterShowRect(&popup).isEmpty());
}

// A widget 50 pixels left of the area and below its bottom is moved in on both axes and keeps its
// 100x50 size. One already inside stays exactly where it is.
TEST_F(PlacementTest, MoveWidgetIntoScreenKeepsTheSize) {
    QWidget w;
    w.setGeometry(area.left() - 50, area.bottom() + 40, 100, 50);
    MoveWidgetIntoScreen(&w);
    EXPECT_EQ(w.geometry(), QRect(area.left(), area.bottom() - 50, 100, 50));
    w.setGeometry(area.left() + 5, area.top() + 6, 100, 50);
    MoveWidgetIntoScreen(&w);
    EXPECT_EQ(w.geometry(), QRect(area.left() + 5, area.top() + 6, 100, 50));
}

}  // namespace

