// Known answers for the signing and cipher helpers. The HMAC values are the published
// RFC 2202 / RFC 4231 vectors; the DES and AES values were produced with the openssl
// command-line tool on the same inputs, for example
//   printf 'abc\0\0\0\0\0' | openssl enc -des-ecb -K 3745303444354143 -nopad
//       -provider legacy -provider default | base64 -w0   (one command line)
// and the live cross-check at the end runs the tool again on fresh random inputs.
#include "app/crypto/CryptoHelpers.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
QByteArray unbase64(const QString& text) { return QByteArray::fromBase64(text.toLatin1()); }

struct HmacVector {
    QByteArray key;
    QByteArray data;
    const char* sha1;    // RFC 2202, nullptr when the RFC has no such case
    const char* sha256;  // RFC 4231, nullptr when the RFC has no such case
};

std::vector<HmacVector> rfcVectors() {
    QByteArray key25;
    for (int i = 1; i <= 25; ++i) key25.append(char(i));
    return {
        {QByteArray(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3",
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {key25, QByteArray(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da",
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {QByteArray(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04", nullptr},
        {QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112", nullptr},
        {QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91", nullptr},
        {QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First", nullptr,
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {QByteArray(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
         "be hashed before being used by the HMAC algorithm.",
         nullptr, "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
}

QByteArray byName(const char* digest, const QByteArray& key, const QByteArray& data) {
    unsigned char* out = nullptr;
    unsigned length = 0;
    if (HmacByDigestName(digest, key.constData(), data.constData(), &out, &length) != 0) return "failed";
    QByteArray result(reinterpret_cast<const char*>(out), int(length));
    std::free(out);
    return result;
}

class CryptoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Key settings come from the environment or Set.ini: isolate both.
        ASSERT_TRUE(root.isValid());
        qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
        qunsetenv("OMDESK_TEXT_CIPHER_KEY");
        qunsetenv("OMDESK_PASSWORD_HMAC_KEY");
        ReloadCryptoKeySettings();
    }
    void TearDown() override {
        qunsetenv("OMDESK_TEXT_CIPHER_KEY");
        qunsetenv("OMDESK_PASSWORD_HMAC_KEY");
        ReloadCryptoKeySettings();
    }
    QTemporaryDir root;
};

TEST_F(CryptoTest, HmacMatchesRfcVectors) {
    for (const HmacVector& v : rfcVectors()) {
        SCOPED_TRACE(v.data.toStdString());
        if (v.sha1) {
            EXPECT_EQ(unbase64(HmacSha1Base64(v.key, v.data, true)).toHex(), QByteArray(v.sha1));
            EXPECT_EQ(byName("sha1", v.key, v.data).toHex(), QByteArray(v.sha1));
            EXPECT_EQ(unbase64(HmacSha1Base64Text(v.data.toStdString(), v.key.toStdString())).toHex(),
                      QByteArray(v.sha1));
        }
        if (v.sha256) {
            EXPECT_EQ(unbase64(HmacSha1Base64(v.key, v.data, false)).toHex(), QByteArray(v.sha256));
            EXPECT_EQ(byName("sha256", v.key, v.data).toHex(), QByteArray(v.sha256));
        }
    }
    // 28 characters ending in "=" for a SHA-1 result
    const QString text = HmacSha1Base64("Jefe", "what do ya want for nothing?", true);
    EXPECT_EQ(text.size(), 28);
    EXPECT_TRUE(text.endsWith('='));
}

TEST_F(CryptoTest, KeyOfExactlyOneBlockIsNotHashed) {
    // A 65-byte key is replaced by its SHA-1 digest; a 64-byte one is used as it is.
    const QByteArray k64(64, 'k'), k65(65, 'k');
    EXPECT_EQ(unbase64(HmacSha1Base64(k64, "msg", true)).toHex(), "1b372955c5162b8ba20a1974833498d3f7ec728a");
    EXPECT_EQ(unbase64(HmacSha1Base64(k65, "msg", true)).toHex(), "b75a0671ed2de039c033e5440f4bf8564f37fefe");
    EXPECT_EQ(HmacSha1Base64(k65, "msg", true),
              HmacSha1Base64(QCryptographicHash::hash(k65, QCryptographicHash::Sha1), "msg", true));
    EXPECT_NE(HmacSha1Base64(k64, "msg", true),
              HmacSha1Base64(QCryptographicHash::hash(k64, QCryptographicHash::Sha1), "msg", true));
}

TEST_F(CryptoTest, DigestNamesAreExactAndSha0IsGone) {
    const struct {
        const char* name;
        const char* expected;
    } table[] = {
        {"md5", "750c783e6ab0b503eaa86e310a5db738"},
        {"sha224", "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44"},
        {"sha384",
         "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649"},
        {"sha512",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d"
         "4a6b4b636e070a38bce737"},
    };
    for (const auto& row : table) EXPECT_EQ(byName(row.name, "Jefe", "what do ya want for nothing?").toHex(), row.expected);

    for (const char* unknown : {"sha", "SHA1", "sha-256", "", "whirlpool"}) {
        unsigned char* out = reinterpret_cast<unsigned char*>(0x1);
        unsigned length = 77;
        EXPECT_EQ(HmacByDigestName(unknown, "k", "t", &out, &length), -1) << unknown;
        EXPECT_EQ(out, reinterpret_cast<unsigned char*>(0x1));  // nothing allocated
        EXPECT_EQ(length, 77u);
    }
    unsigned char* out = nullptr;
    unsigned length = 0;
    EXPECT_EQ(HmacByDigestName(nullptr, "k", "t", &out, &length), -1);
    EXPECT_EQ(HmacByDigestName("sha1", nullptr, "t", &out, &length), -1);
    EXPECT_EQ(HmacByDigestName("sha1", "k", nullptr, &out, &length), -1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(CryptoTest, PasswordPreHash) {
    // printf 'password123' | openssl dgst -sha256 -hmac '<key>' -binary | base64
    const QString digest = HashPasswordHmacSha256("password123");
    EXPECT_EQ(digest, "fePbKfLIoMUwBtVAs97vRh7QW7whHD05lPxaIsuNihA=");
    EXPECT_EQ(digest.size(), 44);

    // The key is a setting whose default is the cloud's value.
    qputenv("OMDESK_PASSWORD_HMAC_KEY", "another key");
    ReloadCryptoKeySettings();
    EXPECT_EQ(HashPasswordHmacSha256("password123"),
              HmacSha1Base64("another key", "password123", false));
}

TEST_F(CryptoTest, RequestSignatureOfQueryText) {
    // printf 'seq=1&userid=42' | openssl dgst -sha1 -hmac 'tok&secret' -binary | base64
    EXPECT_EQ(HmacSha1Base64("tok&secret", "seq=1&userid=42", true), "KXAFLk9ohKjMrcK+ME5lSJIRy08=");
    EXPECT_EQ(HmacSha1Base64Text("seq=1&userid=42", "tok&secret"), "KXAFLk9ohKjMrcK+ME5lSJIRy08=");
}

TEST_F(CryptoTest, TextCipherKnownAnswers) {
    const struct {
        QString plain;
        QString cipher;
    } table[] = {
        {"abc", "d/CPAI0O7YY="},
        {"user@example.com", "THpS/SxUhPYG3NNv5/fb3w=="},  // two whole blocks, no padding added
        {QString::fromUtf8("Grüße aus 東京 — a longer account name that needs several DES blocks.example.org"),
         "QepwsbDPv8VH0GpUqbuZw4e4ypVtD7lkT3XTIhDenJYBjofwFGzFVfrF1FndCZse4HSuvaygz/T+NmWe9glLOcYVDPwSWIJdWWg587jT3MxY"
         "wmiyEHEs/A=="},
    };
    for (const auto& row : table) {
        EXPECT_EQ(EncryptText(row.plain), row.cipher);
        EXPECT_EQ(DecryptText(row.cipher), row.plain);
        EXPECT_FALSE(EncryptText(row.plain).contains('\n'));
    }
    EXPECT_EQ(EncryptText("abc").size(), 12);
    EXPECT_EQ(EncryptText(""), "");
    EXPECT_EQ(DecryptText(""), "");
}

TEST_F(CryptoTest, TextCipherOfBadInputNeverFails) {
    // Not Base64, truncated, or of no whole block: whatever the decoder yields, no crash.
    for (const QString bad : {"!!!not base64!!!", "d/CPAI0", "QUJD", "====", "\xff\xfe"}) DecryptText(bad);
    // The plain text stops at the first zero byte.
    EXPECT_EQ(DecryptText(EncryptText(QString::fromLatin1("ab\0cd", 5))), "ab");
}

TEST_F(CryptoTest, TextCipherKeyIsASetting) {
    qputenv("OMDESK_TEXT_CIPHER_KEY", "12345678");
    ReloadCryptoKeySettings();
    const QString other = EncryptText("abc");
    EXPECT_NE(other, "d/CPAI0O7YY=");
    EXPECT_EQ(DecryptText(other), "abc");
    // A key of the wrong length is ignored.
    qputenv("OMDESK_TEXT_CIPHER_KEY", "short");
    ReloadCryptoKeySettings();
    EXPECT_EQ(EncryptText("abc"), "d/CPAI0O7YY=");
}

TEST_F(CryptoTest, CameraPasswordInEitherCase) {
    // printf 'abcdefghijklmno\0' | openssl enc -aes-128-ecb -K <hex of ABCD-123456-WXYZ> -nopad | xxd -p -u
    const std::string upper = "9D50A5997DE641E4F8B7976392C07BA3";
    const std::string uid = "ABCD-123456-WXYZK";  // only the first 16 characters are the key
    for (const std::string& cipher : {upper, QByteArray::fromStdString(upper).toLower().toStdString()}) {
        const std::string plain = DecryptCameraPassword(cipher, uid);
        ASSERT_EQ(plain.size(), 17u);
        EXPECT_EQ(plain.substr(0, 15), "abcdefghijklmno");
        EXPECT_EQ(plain[15], '\0');
        EXPECT_EQ(plain[16], '\0');
    }
    // Longer hex texts are cut to one block; short or junk ones give 17 bytes too.
    EXPECT_EQ(DecryptCameraPassword(upper + "00112233445566778899", uid).substr(0, 15), "abcdefghijklmno");
    EXPECT_EQ(DecryptCameraPassword("zz", uid).size(), 17u);
    EXPECT_EQ(DecryptCameraPassword("", "").size(), 17u);
}

TEST_F(CryptoTest, HexAndBlockHelpers) {
    char out[8] = {};
    EXPECT_EQ(HexToBytes("0aFf7", out), 3);
    EXPECT_EQ(QByteArray(out, 3), QByteArray("\x0a\xff\x07", 3));
    EXPECT_EQ(HexToBytes("", out), 0);

    char plain[32] = {};
    EXPECT_EQ(AesDecryptBlocks(nullptr, "k", plain), 0);
    EXPECT_EQ(AesDecryptBlocks("x", nullptr, plain), 0);
    EXPECT_EQ(AesDecryptBlocks("x", "k", nullptr), 0);
    char cipher[17] = {};
    ASSERT_EQ(HexToBytes("9d50a5997de641e4f8b7976392c07ba3", cipher), 16);
    EXPECT_EQ(AesDecryptBlocks(cipher, "ABCD-123456-WXYZ", plain), 16);
    EXPECT_STREQ(plain, "abcdefghijklmno");
}

TEST_F(CryptoTest, MediaDecryption) {
    // 'Hello, encrypted alert image!' + 3 zero bytes, AES-128-ECB with key 0123456789abcdef
    QByteArray data = hex("c6973d8d7ed196d34aa50e3bbe019b4c0145eee979379728bb778638354a13f3");
    QByteArray out;
    ASSERT_TRUE(DecryptAesData(data, out, "0123456789abcdefXYZ"));
    EXPECT_EQ(out, QByteArray("Hello, encrypted alert image!\0\0\0", 32));  // no padding removed

    // 20 bytes: 12 zero bytes are appended to the caller's buffer and 32 plain bytes come back.
    // The 8-character key is zero-filled to 16 bytes.
    QByteArray twenty("0123456789ABCDEFGHIJ");
    ASSERT_TRUE(DecryptAesData(twenty, out, "shortkey"));
    EXPECT_EQ(twenty, QByteArray("0123456789ABCDEFGHIJ") + QByteArray(12, '\0'));
    EXPECT_EQ(out.toHex(), "079c9416a4796b2dc8de1dd1f6ea1f0b6a4519e6e1fef4a6c035c593105d2db1");

    QByteArray empty;
    out = "old";
    EXPECT_TRUE(DecryptAesData(empty, out, "k"));
    EXPECT_TRUE(out.isEmpty());
}

// Fresh random inputs through the openssl tool, both ciphers and the HMAC.
TEST_F(CryptoTest, AgreesWithOpensslToolOnRandomInputs) {
    const QString tool = QStandardPaths::findExecutable("openssl");
    if (tool.isEmpty()) { GTEST_SKIP() << "openssl tool not installed"; }
    auto run = [&](const QStringList& args, const QByteArray& input) {
        QProcess p;
        p.start(tool, args);
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(20000));
        return p.readAllStandardOutput();
    };
    auto* rng = QRandomGenerator::global();
    for (int round = 0; round < 3; ++round) {
        QByteArray text;
        const int length = 1 + int(rng->bounded(90));
        for (int i = 0; i < length; ++i) text.append(char('!' + rng->bounded(94)));

        QByteArray padded = text;
        while (padded.size() % 8) padded.append('\0');
        const QByteArray des = run({"enc", "-des-ecb", "-K", "3745303444354143", "-nopad", "-provider", "legacy",
                                    "-provider", "default"},
                                   padded);
        EXPECT_EQ(EncryptText(QString::fromLatin1(text)), QString::fromLatin1(des.toBase64())) << text.constData();

        QByteArray key(16, '\0');
        for (char& c : key) c = char('A' + rng->bounded(26));
        QByteArray block = text.left(15);
        block.append(QByteArray(16 - block.size(), '\0'));
        const QByteArray aes = run({"enc", "-aes-128-ecb", "-K", QString::fromLatin1(key.toHex()), "-nopad"}, block);
        const std::string plain = DecryptCameraPassword(aes.toHex().toUpper().toStdString(), key.toStdString());
        EXPECT_EQ(QByteArray::fromStdString(plain).left(16), block);

        const QByteArray mac = run({"dgst", "-sha1", "-hmac", QString::fromLatin1(key), "-binary"}, text);
        EXPECT_EQ(HmacSha1Base64(key, text, true), QString::fromLatin1(mac.toBase64()));
    }
}

}  // namespace
