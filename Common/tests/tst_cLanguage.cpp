/*
 * Tests cLanguage, which reads texts from the XML file Languages/<program><extension> in a folder,
 * with the extension chosen by the language number. Each text is an attribute (Property) of an
 * element (Key) under Language/<program>/<Section>. A text the file lacks is added to the loaded
 * document in memory as its default, stored escaped, so later lookups return that first default.
 * Texts read back are unescaped: // becomes a line break and {} a space. Calling setLanguage again
 * reloads the file, and LoadFormCaptions applies a form's section to its child widgets.
 */
#include "cLanguage.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Language texts: lookup, the defaults created in memory, the escapes.
class tst_cLanguage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void withoutFileDefaultsComeBack_data();
    void withoutFileDefaultsComeBack();
    void storedTextsAreUnescaped_data();
    void storedTextsAreUnescaped();
    void languageNumberPicksTheFile_data();
    void languageNumberPicksTheFile();
    void emptyKeyAndProperty();
    void attributeAddedBesideExistingOnes();
    void namesAreCaseSensitiveAndFirstWins();
    void brokenFilesGiveDefaults_data();
    void brokenFilesGiveDefaults();
    void newLanguageDiscardsMemoryTexts();
    void plainTextsAreUsedAsStored();
    void formCaptions();
    void addAttribute_data();
    void addAttribute();
    void refusedPropertyNameGivesTheDefault();

private:
    void writeFile(const QString& ext, const QByteArray& xml)
    {
        QDir(m_dir->path()).mkpath("Languages");
        // The file name is the program name plus the extension, inside Languages; cLanguage builds
        // the same path from its folder and language number.
        QFile f(QDir(m_dir->path()).filePath("Languages/qovTouchApp" + ext));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    // Wraps entries in Language/qovTouchApp/Main; Main is the section a new cLanguage looks in, as
    // the lookups below without a Section show.
    static QByteArray doc(const QByteArray& mainSection)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><qovTouchApp><Main>" + mainSection +
               "</Main></qovTouchApp></Language>";
    }
    // init replaces it before each test, which deletes the previous folder, so files written for
    // one row never reach the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_cLanguage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

// Every line-break form (CR LF, a lone CR, a lone LF) comes back as a single LF after the
// store-and-read cycle.
void tst_cLanguage::withoutFileDefaultsComeBack_data()
{
    QTest::addColumn<QString>("def");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "确定"
                           << "确定";
    QTest::newRow("two words") << "Cancel order"
                               << "Cancel order";
    QTest::newRow("carriage return and line feed") << "line 1\r\nline 2"
                                                   << "line 1\nline 2";
    QTest::newRow("lone carriage return") << "a\rb"
                                          << "a\nb";
    QTest::newRow("lone line feed") << "a\nb"
                                    << "a\nb";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_cLanguage::withoutFileDefaultsComeBack()
{
    QFETCH(QString, def);
    QFETCH(QString, expected);
    // No file is written, so every lookup misses and the default is added to the in-memory
    // document.
    cLanguage lang("qovTouchApp", m_dir->path());
    lang.setLanguage(1);
    QCOMPARE(lang.getValue("Msg_Test", "", def), expected);
    // The default was stored escaped, and a second lookup finds it.
    QString stored = def;
    stored.replace("\r\n", "//").replace("\r", "//").replace("\n", "//").replace(" ", "{}");
    // Value returns the stored attribute text without unescaping it.
    QCOMPARE(lang.Value(), stored);
    // The text added by the first lookup is found now, so the new default is ignored.
    QCOMPARE(lang.getValue("Msg_Test", "", "another default"), expected);
}

void tst_cLanguage::storedTextsAreUnescaped_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("line break") << QByteArray("a//b") << "a\nb";
    QTest::newRow("space") << QByteArray("a{}b") << "a b";
    QTest::newRow("address") << QByteArray("http://host/x") << "http:\nhost/x";
    QTest::newRow("both") << QByteArray("{}x//y{}") << " x\ny ";
    QTest::newRow("chinese") << QByteArray("请选择做法") << "请选择做法";
}

void tst_cLanguage::storedTextsAreUnescaped()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    writeFile(".eng", doc("<Msg_X Default=\"" + stored + "\"/>"));
    cLanguage lang("qovTouchApp", m_dir->path());
    lang.setLanguage(3);
    QCOMPARE(lang.getValue("Msg_X", "", "built-in"), expected);
}

void tst_cLanguage::languageNumberPicksTheFile_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("backOfficeExt");
    // Outside 0 to 3 the touch program falls back to .xml, while the back-office mapping gives no
    // extension at all, so its path ends in the bare program name.
    QTest::newRow("0 stored default") << 0 << ".xml" << ".xml";
    QTest::newRow("1 simplified") << 1 << ".gb" << ".gb";
    QTest::newRow("2 traditional") << 2 << ".big" << ".big";
    QTest::newRow("3 English") << 3 << ".eng" << ".eng";
    QTest::newRow("4 other") << 4 << ".xml" << "";
    QTest::newRow("-1 other") << -1 << ".xml" << "";
}

void tst_cLanguage::languageNumberPicksTheFile()
{
    QFETCH(int, number);
    QFETCH(QString, ext);
    QFETCH(QString, backOfficeExt);
    QCOMPARE(cLanguage::extensionFor(number), ext);
    QCOMPARE(cLanguage::extensionFor(number, true), backOfficeExt);
    cLanguage backOffice("qovMainApp", m_dir->path());
    // With this flag set, setLanguage uses the back-office mapping tested on the line above.
    backOffice.setBareOutsideRange(true);
    backOffice.setLanguage(number);
    QCOMPARE(backOffice.filePath(), QDir(m_dir->path()).filePath("Languages/qovMainApp" + backOfficeExt));
    // Each candidate file holds its own extension as the text, so the value returned shows which
    // file was actually read.
    for (const QString& e : {".xml", ".gb", ".big", ".eng"})
        writeFile(e, doc("<Msg_Which Default=\"" + e.toUtf8() + "\"/>"));
    // A folder written with a trailing separator gives no doubled one.
    cLanguage lang("qovTouchApp", m_dir->path() + "/");
    lang.setLanguage(number);
    QCOMPARE(lang.Language(), number);
    QCOMPARE(lang.filePath(), QDir(m_dir->path()).filePath("Languages/qovTouchApp" + ext));
    QCOMPARE(lang.getValue("Msg_Which", "", "none"), ext);
}

void tst_cLanguage::emptyKeyAndProperty()
{
    writeFile(".gb", doc("<Settings Default=\"from settings\"/>"));
    cLanguage lang("qovTouchApp", m_dir->path());
    lang.setLanguage(1);
    // An empty key and an empty property fall back to Settings and Default, and the fields keep
    // the names that were used.
    QCOMPARE(lang.getValue("", "", "x"), QString("from settings"));
    QCOMPARE(lang.Key, QString("Settings"));
    QCOMPARE(lang.Property, QString("Default"));
}

void tst_cLanguage::attributeAddedBesideExistingOnes()
{
    writeFile(".gb", doc("<cmdOK Default=\"message\"/>"));
    cLanguage lang("qovTouchApp", m_dir->path());
    lang.setLanguage(1);
    // The element exists but has no Caption. The default is added as a new attribute beside
    // Default, so Default still reads "message" and the second Caption lookup returns the first
    // default.
    QCOMPARE(lang.getValue("cmdOK", "Caption", "确定"), QString("确定"));
    QCOMPARE(lang.getValue("cmdOK", "", "other"), QString("message"));
    QCOMPARE(lang.getValue("cmdOK", "Caption", "again"), QString("确定"));
}

void tst_cLanguage::namesAreCaseSensitiveAndFirstWins()
{
    writeFile(".gb", doc("<Msg_Title Default=\"first\"/><Msg_Title Default=\"second\"/>"
                         "<msg_title Default=\"lower\"/>"));
    cLanguage lang("qovTouchApp", m_dir->path());
    lang.setLanguage(1);
    // Of two elements with the same name, the first is used. Names are compared case by case, so
    // msg_title finds its own element and MSG_TITLE finds none.
    QCOMPARE(lang.getValue("Msg_Title", "", "d"), QString("first"));
    QCOMPARE(lang.getValue("msg_title", "", "d"), QString("lower"));
    QCOMPARE(lang.getValue("MSG_TITLE", "", "d"), QString("d"));
    lang.Section = "main"; // another section: not found
    QCOMPARE(lang.getValue("Msg_Title", "", "d"), QString("d"));
}

void tst_cLanguage::brokenFilesGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    // The rows cover a wrong root element, markup that is not well-formed, an empty file, and a
    // file holding only another program's section.
    QTest::newRow("root of another name")
        << QByteArray("<Other><qovTouchApp><Main><Msg_X Default=\"file\"/></Main></qovTouchApp></Other>");
    QTest::newRow("not well-formed") << QByteArray("<Language><qovTouchApp><Main><Msg_X Default=\"file\">");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("another program") << QByteArray("<Language><qovMainApp><Main><Msg_X Default=\"file\"/>"
                                                   "</Main></qovMainApp></Language>");
}

void tst_cLanguage::brokenFilesGiveDefaults()
{
    QFETCH(QByteArray, content);
    writeFile(".gb", content);
    cLanguage lang("qovTouchApp", m_dir->path());
    lang.setLanguage(1);
    QCOMPARE(lang.getValue("Msg_X", "", "built in"), QString("built in"));
    // Only with a root of another name is the first default not remembered, so "again" is
    // returned. In the other rows the "built in" text added by the first lookup is found.
    QCOMPARE(lang.getValue("Msg_X", "", "again"),
             content.contains("Other") ? QString("again") : QString("built in"));
}

void tst_cLanguage::newLanguageDiscardsMemoryTexts()
{
    cLanguage lang("qovTouchApp", m_dir->path());
    lang.setLanguage(1);
    QCOMPARE(lang.getValue("Msg_New", "", "first"), QString("first"));
    // setLanguage reloads the file and drops what earlier lookups added in memory, so the new
    // default is returned.
    lang.setLanguage(1);
    QCOMPARE(lang.getValue("Msg_New", "", "second"), QString("second"));
}

void tst_cLanguage::plainTextsAreUsedAsStored()
{
    writeFile(".gb", doc("<Msg_X Default=\"a//b{}c\"/>"));
    // With Plain escaping, stored texts are returned untouched and defaults are stored as given,
    // so // and {} stay literal and a space stays a space.
    cLanguage lang("qovTouchApp", m_dir->path(), cLanguage::Escaping::Plain);
    lang.setLanguage(1);
    QCOMPARE(lang.getValue("Msg_X", "", "d"), QString("a//b{}c"));
    QCOMPARE(lang.getValue("Msg_Y", "", "two words"), QString("two words"));
    QCOMPARE(lang.Value(), QString("two words"));
}

void tst_cLanguage::formCaptions()
{
    // The section is named after the form object and each key after a child widget's object name.
    writeFile(".eng",
              "<Language><qovTouchApp><frmLogin><lblUser Caption=\"User\"/><cmdKey_3 Caption=\"Three\"/>"
              "</frmLogin></qovTouchApp></Language>");
    cLanguage lang("qovTouchApp", m_dir->path());
    lang.setLanguage(3);
    QWidget form;
    form.setObjectName("frmLogin");
    auto* user = new QLabel("用户", &form);
    user->setObjectName("lblUser");
    auto* key = new QPushButton("3", &form);
    key->setObjectName("cmdKey_3");
    auto* ok = new QPushButton("确定", &form);
    ok->setObjectName("cmdOK");
    // The section becomes the form's name. Children found in the file get the file's caption, and
    // others keep the caption they were built with.
    LoadFormCaptions(lang, &form);
    QCOMPARE(user->text(), QString("User"));
    QCOMPARE(key->text(), QString("Three"));
    QCOMPARE(ok->text(), QString("确定")); // not in the file: the designed caption
    QCOMPARE(lang.Section, QString("frmLogin"));
}

void tst_cLanguage::addAttribute_data()
{
    QTest::addColumn<QString>("element"); // "key", "none", "foreign"
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("added");
    // Accepted: XML names made of letters (including non-Latin ones), digits, underscore, dot and
    // dash that do not begin with a digit, and any text including tab and line breaks.
    QTest::newRow("caption") << "key"
                             << "Caption"
                             << "确定" << true;
    QTest::newRow("underscore, digits, dot, dash") << "key"
                                                   << "_a1.b-c"
                                                   << "x" << true;
    QTest::newRow("Chinese name") << "key"
                                  << "标题"
                                  << "x" << true;
    QTest::newRow("empty text") << "key"
                                << "Caption"
                                << "" << true;
    QTest::newRow("tab and line breaks") << "key"
                                         << "Caption"
                                         << "a\tb\r\nc" << true;
    // Refused: a null element, an element from another document, names that are empty or contain a
    // space, markup or a colon, and texts holding control characters, NUL or a lone surrogate.
    QTest::newRow("no element") << "none"
                                << "Caption"
                                << "x" << false;
    QTest::newRow("element of another document") << "foreign"
                                                 << "Caption"
                                                 << "x" << false;
    QTest::newRow("empty name") << "key"
                                << ""
                                << "x" << false;
    QTest::newRow("name begins with a digit") << "key"
                                              << "1st"
                                              << "x" << false;
    QTest::newRow("name with a space") << "key"
                                       << "Cap tion"
                                       << "x" << false;
    QTest::newRow("name with markup") << "key"
                                      << "a\"/><b c=\""
                                      << "x" << false;
    QTest::newRow("name with a colon") << "key"
                                       << "xml:lang"
                                       << "x" << false;
    QTest::newRow("control character in text") << "key"
                                               << "Caption" << QString("a") + QChar(1) + "b" << false;
    QTest::newRow("NUL in text") << "key"
                                 << "Caption" << QString("a") + QChar(0) << false;
    QTest::newRow("lone surrogate in text") << "key"
                                            << "Caption" << QString(QChar(0xD800)) << false;
}

void tst_cLanguage::addAttribute()
{
    QFETCH(QString, element);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, added);
    writeFile(".gb", doc("<lblTitle Default=\"message\"/>"));
    cLanguage lang("qovTouchApp", m_dir->path());
    lang.setLanguage(1);
    // Setting Key directly makes KeyElement return the lblTitle element of the loaded document.
    lang.Key = "lblTitle";
    QDomDocument other;
    QDomElement target;
    if (element == "key") target = lang.KeyElement();
    if (element == "foreign") target = other.appendChild(other.createElement("lblTitle")).toElement();
    // Taken before the call; QDomElement is a shared handle, so the counts read through it
    // afterwards show any attribute added.
    const QDomElement key = lang.KeyElement();
    const int before = key.attributes().count();

    const QDomAttr attr = lang.AddAttribute(target, name, text);
    QCOMPARE(!attr.isNull(), added);
    if (added) {
        QCOMPARE(attr.name(), name);
        QCOMPARE(attr.value(), text);
        // It is in the language's own document: the next lookup reads it.
        lang.Property = name;
        lang.Default = "default";
        QCOMPARE(lang.Value(), text);
        // The existing Default attribute is untouched, and exactly one attribute was added.
        QCOMPARE(key.attribute("Default"), QString("message"));
        QCOMPARE(key.attributes().count(), before + 1);
    } else {
        QCOMPARE(key.attributes().count(), before);
        // A refused call must not touch the foreign element either.
        if (element == "foreign") QVERIFY(!target.hasAttributes());
    }
}

void tst_cLanguage::refusedPropertyNameGivesTheDefault()
{
    cLanguage lang("qovTouchApp", m_dir->path());
    lang.setLanguage(1);
    // "bad name" contains a space, so it is refused as an attribute name. The default is returned,
    // nothing is added to the element, and the full path program/section/key/property is recorded
    // as missing.
    QCOMPARE(lang.getValue("Msg_X", "bad name", "built in"), QString("built in"));
    QVERIFY(!lang.KeyElement().hasAttributes());
    QVERIFY(lang.MissingTexts().contains("qovTouchApp/Main/Msg_X/bad name"));
}

QTEST_MAIN(tst_cLanguage)
#include "tst_cLanguage.moc"
