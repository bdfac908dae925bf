// Every text the program shows has a translation in both catalogues: the sources and forms are read
// again (scripts/update-translations.sh --check, which changes nothing) and any text without a
// finished translation fails the test. The English catalogue holds no Chinese that its source text
// does not hold.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

namespace {

const QString kRoot = QStringLiteral(OMD_SOURCE_DIR);

bool HasChinese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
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

}  // namespace
