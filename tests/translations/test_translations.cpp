// Every text the program shows has a translation in both catalogues: the sources and forms are read
// again (scripts/update-translations.sh --check, which changes nothing) and any text without a
// finished translation fails the test. Each catalogue is in its own language (no Chinese in the
// English one, no text that reads as English only in the Chinese one, names apart), the English
// one gives every "lang_keyword_..." key an English text with the placeholders of the Chinese one,
// and the program's built catalogues say the same. No source hides a text from lupdate.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <set>
#include <string>

namespace {

const QString kRoot = QStringLiteral(OMD_SOURCE_DIR);

// Chinese characters, and the full-width forms and punctuation that come with them ("：", "￥").
bool HasChinese(const QString& text) {
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3000 && u <= 0x303F) || (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
    }
    return false;
}

struct Message {
    QString translation;  // of a message with plural forms: the first (what a lookup without a count gives)
    QStringList forms;    // the plural forms, when it has them
    QString type;         // "unfinished", "vanished", "obsolete" or empty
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
            // the text, or the plural forms of a message counted with %n
            QString text;
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::Characters)
                    text += xml.text();
                else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("numerusform"))
                    m.forms << xml.readElementText();
                else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("translation"))
                    break;
            }
            m.translation = m.forms.isEmpty() ? text : m.forms.first();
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

// Names that read the same in both languages: a Chinese translation may be one of them alone.
const QStringList kNames = {
    QStringLiteral("ZA Viro Zedodo"),  // the program's own name, the main window's title
    QStringLiteral("Voda Vozaderiz"),  // the alert kind of motion clips, named after the camera feature
};

// A text as it reads: no markup, no entities, no %1 markers.
QString Readable(QString text) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>")), entity(QStringLiteral("&[a-zA-Z#0-9]+;")),
        marker(QStringLiteral("%L?\\d+"));
    return text.remove(tag).remove(entity).remove(marker);
}

// English (Latin letters, no Chinese character) where the reader expects Chinese.
bool ReadsAsEnglish(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QString rest = Readable(text);
    for (const QString& name : kNames) rest.remove(name);
    return !HasChinese(rest) && rest.contains(word);
}

// Each catalogue in its own language, as written and as built into the program: the English
// one holds no Chinese character (a Chinese source text gets its English meaning), the Chinese
// one no text that reads as English only (an English source text gets its Chinese), names apart.
TEST(Translations, EachCatalogueIsInItsOwnLanguage) {
    const struct {
        const char* catalogue;
        const char* built;
        bool chinese;
    } kCatalogues[] = {{"EN.ts", ":/QM/Resources/qm/EN.qm", false}, {"zh-rCH.ts", ":/QM/Resources/qm/zh-rCH.qm", true}};
    for (const auto& c : kCatalogues) {
        SCOPED_TRACE(c.catalogue);
        const auto messages = LoadCatalogue(c.catalogue);
        QTranslator built;
        ASSERT_TRUE(built.load(QString::fromLatin1(c.built)));
        for (auto it = messages.cbegin(); it != messages.cend(); ++it) {
            const std::string where = (it.key().first + " \"" + it.key().second + "\"").toStdString();
            const QString shown = built.translate(it.key().first.toUtf8().constData(), it.key().second.toUtf8().constData());
            QStringList texts = it.value().forms.isEmpty() ? QStringList(it.value().translation) : it.value().forms;
            texts << shown;
            for (const QString& t : texts) {
                if (c.chinese)
                    EXPECT_FALSE(ReadsAsEnglish(t)) << where << " reads as English: \"" << t.toStdString() << "\"";
                else
                    EXPECT_FALSE(HasChinese(t)) << where << " holds Chinese: \"" << t.toStdString() << "\"";
            }
        }
        EXPECT_GT(messages.size(), 100);
    }
}

// The catalogue test above tells the two languages apart as a reader would.
TEST(Translations, TheLanguageChecksTellEnglishFromChinese) {
    EXPECT_TRUE(HasChinese(QString::fromUtf8("选择设备")));
    EXPECT_TRUE(HasChinese(QString::fromUtf8("合计：")));
    EXPECT_TRUE(HasChinese(QString::fromUtf8("￥")));
    EXPECT_FALSE(HasChinese(QStringLiteral("Total: ¥5")));
    EXPECT_TRUE(ReadsAsEnglish(QStringLiteral("Online")));
    EXPECT_TRUE(ReadsAsEnglish(QStringLiteral("<span style=\"color:#C09D3A;\">live</span>")));
    EXPECT_FALSE(ReadsAsEnglish(QStringLiteral("<span style=\"color:#C09D3A;\">%1</span>")));
    EXPECT_FALSE(ReadsAsEnglish(QString::fromUtf8("请在 VO Dedi Roz 上观看")));
    EXPECT_FALSE(ReadsAsEnglish(QStringLiteral("32X")));
    EXPECT_FALSE(ReadsAsEnglish(QStringLiteral("%1(%2)")));
    EXPECT_FALSE(ReadsAsEnglish(QStringLiteral("ZA Viro Zedodo")));
}

// lupdate reads a text only where it is written out with its context: tr("..."),
// QCoreApplication::translate("Context", "...") or QT_TRANSLATE_NOOP. A helper of one's own that
// takes the text (Tr(const char* text) { return translate(kContext, text); }) or a context held
// in a variable beside a written-out text hides the text from it, and the catalogues never get
// it. The program's sources (those scripts/update-translations.sh reads) have neither.
// A function that takes a text and translates it ...
const QRegularExpression kHelperRule(QStringLiteral(
    "\\b\\w+\\s*\\(\\s*const\\s+char\\s*\\*\\s*(?:const\\s+)?(\\w+)\\s*\\)\\s*(?:const\\s*)?\\{[^{}]*?"
    "\\b(?:translate|tr)\\s*\\([^;]*?\\b\\1\\b"));
// ... and a written-out text looked up in a context held in a variable.
const QRegularExpression kVariableContextRule(QStringLiteral("\\btranslate\\s*\\(\\s*[A-Za-z_]\\w*\\s*,\\s*\""));

TEST(Translations, NoTextIsHiddenFromLupdate) {
    const QRegularExpression& helper = kHelperRule;
    const QRegularExpression& variableContext = kVariableContextRule;
    const QStringList skipped = {"tests", "bench", "tools", "scripts", "cmake", "platform", "pbase", "logdll"};
    int files = 0;
    for (const QFileInfo& dir : QDir(kRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (dir.fileName().startsWith(QLatin1String("build")) || dir.fileName().startsWith('.') ||
            skipped.contains(dir.fileName()))
            continue;
        QDirIterator it(dir.filePath(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            ++files;
            for (const QRegularExpression* rule : {&helper, &variableContext}) {
                const QRegularExpressionMatch m = rule->match(text);
                EXPECT_FALSE(m.hasMatch()) << file.fileName().toStdString() << ": " << m.captured(0).left(100).toStdString();
            }
        }
    }
    EXPECT_GT(files, 300);
}

// The rules above find the two ways of hiding a text, and leave the readable forms alone.
TEST(Translations, TheHidingRulesFindHelpersAndVariableContexts) {
    const QRegularExpression& helper = kHelperRule;
    const QRegularExpression& variableContext = kVariableContextRule;
    EXPECT_TRUE(helper.match("QString Tr(const char* text) { return QCoreApplication::translate(kContext, text); }").hasMatch());
    EXPECT_TRUE(helper.match("void ShowMessage(const char* text) { Show(QObject::tr(text), 1); }").hasMatch());
    EXPECT_FALSE(helper.match("void Log(const char* text) { Write(text); }").hasMatch());
    EXPECT_TRUE(variableContext.match("QCoreApplication::translate(context, \"Online\")").hasMatch());
    EXPECT_FALSE(variableContext.match("QCoreApplication::translate(\"CCameraShowOne\", \"Online\")").hasMatch());
    EXPECT_FALSE(variableContext.match("QCoreApplication::translate(context, kOnline)").hasMatch());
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

// The English an English user reads is written plainly: a sentence or clause is never run into
// the next ("camera,enter your PIN", "expired.Renew immediately"), and a quotation has its marks
// against the words it quotes (never `hear" Waiting to connect".`). Rich texts are read as shown:
// their tags stand for a gap, their entities for their characters; addresses are left alone.
TEST(Translations, TheEnglishTextsKeepSentencesApartAndQuotesTight) {
    const auto english = LoadCatalogue("EN.ts");
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression runOn(QStringLiteral("[a-z][,.][A-Za-z]"));
    int checked = 0;
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        if (it.key().second.startsWith(QLatin1String("lang_keyword_")) && it.value().translation.isEmpty()) continue;
        QString shown = it.value().translation;
        shown.replace(tag, QStringLiteral(" "));
        shown.replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        QStringList words;
        for (const QString& word : shown.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (!word.contains(QLatin1Char('/')) && !word.contains(QLatin1Char('@')) && !word.startsWith(QLatin1String("www.")))
                words << word;
        const QString text = words.join(QLatin1Char(' '));
        const std::string where = (it.key().first + ": " + it.value().translation).toStdString();
        EXPECT_FALSE(runOn.match(text).hasMatch()) << where;
        int quote = 0;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('"')) continue;
            const bool opening = quote++ % 2 == 0;
            if (opening)
                EXPECT_FALSE(i + 1 < text.size() && text[i + 1].isSpace()) << where;
            else
                EXPECT_FALSE(i > 0 && text[i - 1].isSpace()) << where;
        }
        ++checked;
    }
    EXPECT_GT(checked, 400);
}

}  // namespace
