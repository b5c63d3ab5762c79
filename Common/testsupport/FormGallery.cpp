/*
 * Builds and checks a grid of form renderings. addRows makes one data row for each form, screen
 * size and language. For each row, check sets the screen, installs the language, builds and shows
 * the form, and then collects problems: texts the language reports missing, and named visible
 * labels and buttons whose captions are empty or do not fit. It can save a screenshot, deletes the
 * form, and fails once with every problem listed. prepareProgramDir stands on its own and copies
 * the language files a program needs.
 */
#include "FormGallery.h"

#include "cLanguage.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QWidget>

namespace FormGallery {

QList<QSize> screenSizes()
{
    return {QSize(1024, 768), QSize(800, 600)};
}

void addRows(const QList<Form>& forms)
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("language");
    // Slot 0 is empty so the language number 1 to 3 indexes the tag directly. With 2 forms there
    // are 2 × 2 sizes × 3 languages = 12 rows, such as "frmLogin 800x600 big".
    const char* tags[] = {"", "gb", "big", "eng"};
    for (int i = 0; i < forms.size(); ++i)
        for (const QSize& s : screenSizes())
            for (int lang = 1; lang <= 3; ++lang)
                QTest::addRow("%s %dx%d %s", qPrintable(forms[i].name), s.width(), s.height(), tags[lang])
                    << i << s << lang;
}

bool prepareProgramDir(const QString& dir, const QString& program)
{
    const QString from = qEnvironmentVariable("QOV_PROGRAM_DIR") + QStringLiteral("/Languages");
    QDir().mkpath(dir + QStringLiteral("/Languages"));
    bool ok = true;
    // Each of the four files is removed before copying because QFile::copy does not overwrite a
    // file that is already there. The ok flag is combined after the copy, so every copy is still
    // tried after an earlier one fails.
    for (const char* ext : {".gb", ".big", ".eng", ".xml"}) {
        const QString name = program + QLatin1String(ext);
        QFile::remove(dir + QStringLiteral("/Languages/") + name);
        ok = QFile::copy(from + QLatin1Char('/') + name, dir + QStringLiteral("/Languages/") + name) && ok;
    }
    return ok;
}

namespace {

// Only labels and buttons have a caption here; any other widget gives an empty string with no
// picture.
QString captionOf(QWidget* w, bool* hasPicture)
{
    *hasPicture = false;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        *hasPicture = !l->pixmap().isNull() || l->movie();
        return l->text();
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        *hasPicture = !b->icon().isNull();
        return b->text();
    }
    return QString();
}

// True when the caption does not fit its control.
bool isCut(QWidget* w, const QString& text)
{
    const QFontMetrics fm(w->font());
    // '&' mnemonic markers take no width, and each line of a multi-line caption is measured on its
    // own; the widest line decides.
    const QStringList lines = QString(text).remove(QLatin1Char('&')).split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, fm.horizontalAdvance(line));
    if (auto* l = qobject_cast<QLabel*>(w)) {
        // A wrapping label is cut only when the height it needs at its width is more than 2 pixels
        // over the height it has.
        if (l->wordWrap()) return l->heightForWidth(l->width()) > l->height() + 2;
        return widest > l->contentsRect().width() + 1 || fm.height() * lines.size() > l->height() + 2;
    }
    // A button keeps a little room around its text.
    return widest > w->width() - 4 || fm.height() * lines.size() > w->height();
}

} // namespace

void check(const QString& program, const QList<Form>& forms, const std::function<cLanguage*(int)>& setLanguage,
           const std::function<void(const QSize&)>& setScreen)
{
    QFETCH(int, form);
    QFETCH(QSize, size);
    QFETCH(int, language);
    const Form& f = forms.at(form);
    // The screen is set and the language installed before make(), so the form is built for them.
    // MissingTexts is read after the build, so it covers the texts the build looked up.
    setScreen(size);
    cLanguage* lang = setLanguage(language);
    QWidget* w = f.make();
    QVERIFY2(w, qPrintable(f.name));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    QStringList problems;
    const QStringList missing = lang ? lang->MissingTexts() : QStringList();
    for (const QString& m : missing)
        problems << QStringLiteral("text missing from the language file: ") + m;
    const auto children = w->findChildren<QWidget*>();
    for (QWidget* c : children) {
        // Unnamed widgets and Qt's internal "qt_" children are not checked.
        if (!c->isVisible() || c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (!qobject_cast<QLabel*>(c) && !qobject_cast<QAbstractButton*>(c)) continue;
        // A control inside another control's inner parts (a spin box's
        // buttons, a file dialog) is that control's business.
        bool picture = false;
        const QString text = captionOf(c, &picture);
        if (text.trimmed().isEmpty()) {
            // A blank caption is accepted when the control shows a picture or its name is listed
            // in the form's blank list.
            if (!picture && !f.blank.contains(c->objectName()))
                problems << QStringLiteral("empty caption: ") + c->objectName();
            continue;
        }
        // For example, a button 100 pixels wide gives 96 for its text, so a caption 97 pixels wide
        // is reported.
        if (isCut(c, text)) problems << QStringLiteral("caption cut: %1 \"%2\"").arg(c->objectName(), text);
    }
    const QString shots = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        const char* tags[] = {"", "gb", "big", "eng"};
        w->grab().save(QDir(shots).filePath(QStringLiteral("%1_%2_%3x%4_%5.png")
                                                .arg(program, f.name)
                                                .arg(size.width())
                                                .arg(size.height())
                                                .arg(QLatin1String(tags[language]))));
    }
    // The form is deleted before the final check because QVERIFY2 returns early on failure and
    // would otherwise leave the widget alive.
    w->hide();
    delete w;
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

} // namespace FormGallery
