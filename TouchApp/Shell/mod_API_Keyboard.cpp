#include "mod_API_Keyboard.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// Runs an input-method tool; "" when it is not there or failed. The tools
// answer at once; the limit only keeps a hung framework from freezing a tap.
QString run(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    if (ok) *ok = false;
    if (QStandardPaths::findExecutable(program).isEmpty()) return QString();
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(1500) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(200);
        return QString();
    }
    if (ok) *ok = true;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

enum class Framework
{
    None,
    Fcitx5,
    IBus
};

Framework runningFramework()
{
    bool ok = false;
    run(QStringLiteral("fcitx5-remote"), {}, &ok);
    if (ok) return Framework::Fcitx5;
    run(QStringLiteral("ibus"), {QStringLiteral("engine")}, &ok);
    if (ok) return Framework::IBus;
    return Framework::None;
}

} // namespace

QList<KeyboardLayout> GetKeyboardLayoutList()
{
    QList<KeyboardLayout> list;
    switch (runningFramework()) {
    case Framework::IBus: {
        // The engines the user chose to keep at hand, e.g. ['xkb:us::eng', 'pinyin'].
        QString preload = run(QStringLiteral("gsettings"),
                              {QStringLiteral("get"), QStringLiteral("org.freedesktop.ibus.general"),
                               QStringLiteral("preload-engines")});
        preload.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('\''));
        for (const QString& e : preload.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString name = e.trimmed();
            // Keyboard-only engines carry no input method.
            list << KeyboardLayout{name, name.startsWith(QLatin1String("xkb:")) ? QString() : name};
        }
        break;
    }
    case Framework::Fcitx5: {
        // fcitx5 toggles between the plain keyboard and its active engine.
        list << KeyboardLayout{QString(), QString()};
        const QString current = run(QStringLiteral("fcitx5-remote"), {QStringLiteral("-n")});
        if (!current.isEmpty() && !current.startsWith(QLatin1String("keyboard-")))
            list << KeyboardLayout{current, current};
        break;
    }
    case Framework::None:
        break;
    }
    if (list.isEmpty()) list << KeyboardLayout{QString(), QString()};
    return list.mid(0, 16);
}

bool ActivateKeyboardLayout(const KeyboardLayout& layout)
{
    bool ok = false;
    switch (runningFramework()) {
    case Framework::Fcitx5:
        if (layout.Description.isEmpty())
            run(QStringLiteral("fcitx5-remote"), {QStringLiteral("-c")}, &ok);
        else
            run(QStringLiteral("fcitx5-remote"), {QStringLiteral("-s"), layout.Handle}, &ok);
        break;
    case Framework::IBus:
        if (!layout.Handle.isEmpty()) run(QStringLiteral("ibus"), {QStringLiteral("engine"), layout.Handle}, &ok);
        break;
    case Framework::None:
        ok = layout.Description.isEmpty(); // the plain layout is all there is
        break;
    }
    return ok;
}

void SelectKeyboardWithoutIME()
{
    for (const KeyboardLayout& l : GetKeyboardLayoutList()) {
        if (l.Description.isEmpty()) {
            ActivateKeyboardLayout(l);
            return;
        }
    }
}
