// Every text the program shows has a translation in both catalogues: the sources and forms are read
// again (scripts/update-translations.sh --check, which changes nothing) and any text without a
// finished translation fails the test. The English catalogue holds no Chinese that its source text
// does not hold, and gives every "lang_keyword_..." key an English text with the placeholders of the
// Chinese one, and the program's built English catalogue says the same.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <set>
#include <string>

namespace {

const QString kRoot = QStringLiteral(OMD_SOURCE_DIR);

bool HasChinese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
}

struct Message {
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or empty
};

// The messages of a catalogue by context and source text.
QMap<QPair<QString, QString>, Message> LoadCatalogue(const QString& name) {
    QMap<QPair<QString, QString>, Message> out;
    QFile file(kRoot + "/resources/translations/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            Message& m = out[qMakePair(context, source)];
            m.type = xml.attributes().value(QLatin1String("type")).toString();
            m.translation = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << name.toStdString() << ": " << xml.errorString().toStdString();
    return out;
}

// The %1, %2 ... markers of a text, each once, in order ("%1 %2").
std::string Placeholders(const QString& text) {
    std::set<int> numbers;
    static const QRegularExpression marker(QStringLiteral("%(\\d+)"));
    for (auto it = marker.globalMatch(text); it.hasNext();) numbers.insert(it.next().captured(1).toInt());
    std::string out;
    for (const int n : numbers) out += (out.empty() ? "%" : " %") + std::to_string(n);
    return out;
}

TEST(Translations, EveryShownTextIsInBothCatalogues) {
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(kRoot + "/scripts/update-translations.sh", {"--check"});
    ASSERT_TRUE(check.waitForFinished(120000));
    const QByteArray report = check.readAll();
    EXPECT_EQ(check.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(check.exitCode(), 0) << "texts without translation (run scripts/update-translations.sh, then "
                                      "translate):\n"
                                   << report.constData();
}

TEST(Translations, TheEnglishCatalogueShowsNoChinese) {
    QFile file(kRoot + "/resources/translations/EN.ts");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString source;
    int messages = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString translation = xml.readElementText();
            ++messages;
            EXPECT_FALSE(HasChinese(translation) && !HasChinese(source)) << source.toStdString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(messages, 100);
}

// A key is no text: an English user shown "lang_keyword_defaultcameraname" in a message box or a
// file name has nothing to read. Every key gets a finished English text of its own, with the same
// placeholders as the Chinese text (arg() fills them in order; one missing drops a value).
TEST(Translations, TheEnglishCatalogueGivesEveryKeyAText) {
    const auto english = LoadCatalogue("EN.ts");
    const auto chinese = LoadCatalogue("zh-rCH.ts");
    QTranslator built;  // the catalogue compiled into the program, as the language setting loads it
    ASSERT_TRUE(built.load(QStringLiteral(":/QM/Resources/qm/EN.qm")));
    int keys = 0;
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const QString& source = it.key().second;
        if (!source.startsWith(QLatin1String("lang_keyword_"))) continue;
        ++keys;
        const std::string where = (it.key().first + " " + source).toStdString();
        const QString text = it.value().translation.trimmed();
        EXPECT_TRUE(it.value().type.isEmpty()) << where << " is " << it.value().type.toStdString();
        EXPECT_FALSE(text.isEmpty()) << where;
        EXPECT_FALSE(text.startsWith(QLatin1String("lang_keyword_"))) << where << " shows a key: " << text.toStdString();
        const QString zh = chinese.value(it.key()).translation;
        EXPECT_FALSE(zh.isEmpty()) << where << " has no Chinese text";
        EXPECT_EQ(Placeholders(it.value().translation), Placeholders(zh))
            << where << ": \"" << it.value().translation.toStdString() << "\" against \"" << zh.toStdString() << "\"";
        EXPECT_EQ(built.translate(it.key().first.toUtf8().constData(), source.toUtf8().constData()).toStdString(),
                  it.value().translation.toStdString())
            << where << " differs in the built catalogue";
    }
    EXPECT_GT(keys, 40);
}

}  // namespace
