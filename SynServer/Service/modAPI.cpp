/*
 * Appends a run log: each WriteLog call adds one record to a daily file under Log/yyyy-MM/ in the
 * program folder, opening and closing the file every time. A single counter shared by WriteLog,
 * ResetLog and LogCounter numbers the records, and a call made while it is 0 writes the date line
 * instead of its text.
 */
#include "modAPI.h"

#include "Clock.h"
#include "modFileSystem.h"
#include "modSetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>

namespace {
qint16 s_counter = 0;
bool s_interactive = false;
// QPointer turns null if the list widget is destroyed, so a deleted window only stops the display.
QPointer<QListWidget> s_list;

QString logFolder(const QDateTime& now)
{
    return QDir(ServiceProgramDir()).filePath(QStringLiteral("Log/%1/").arg(now.toString(QStringLiteral("yyyy-MM"))));
}
} // namespace

void SetLogInteractive(bool interactive, QListWidget* list)
{
    s_interactive = interactive;
    s_list = list;
}

bool LogInteractive()
{
    return s_interactive;
}

void ResetLog()
{
    s_counter = 0;
}

int LogCounter()
{
    return s_counter;
}

QString LogFilePath()
{
    const QDateTime now = Clock::current().now();
    return logFolder(now) + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

void WriteLog(const QString& text)
{
    if (s_interactive && s_list) {
        s_list->addItem(text);
        s_list->setCurrentRow(s_list->count() - 1);
        QCoreApplication::processEvents();
    }
    // One time value feeds both the folder and the file name, so they always name the same day.
    const QDateTime now = Clock::current().now();
    MakeDirs(logFolder(now));
    QFile f(logFolder(now) + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QString record;
        if (s_counter == 0)
            record = QStringLiteral("\"%1\"").arg(now.toString(QStringLiteral("yyyy年MM月dd日")));
        else
            record = QStringLiteral("\"%1\",\"%2\",\"%3\"")
                         .arg(s_counter, 3, 10, QLatin1Char('0'))
                         .arg(now.toString(QStringLiteral("HH:mm:ss")), text);
        f.write(record.toUtf8() + "\r\n");
        f.close();
    }
    // Capped at the qint16 maximum, so every later record repeats 32767.
    if (s_counter < 32767) ++s_counter;
}
