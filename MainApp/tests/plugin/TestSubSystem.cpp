// A back-office module built only for the tests. It writes what the host
// hands it and what it is asked to do, one line each, to the file named by
// QOV_TEST_PLUGIN_JOURNAL; a command named by QOV_TEST_PLUGIN_THROW makes
// Execute throw. The same library is installed under each module's name.
#include "IMainSystem.h"
#include "ISubSystem.h"

#include <QFile>
#include <QObject>
#include <QWidget>

#include <stdexcept>

namespace {

void journal(const QString& line)
{
    const QString path = qEnvironmentVariable("QOV_TEST_PLUGIN_JOURNAL");
    if (path.isEmpty()) return;
    QFile f(path);
    if (f.open(QIODevice::Append | QIODevice::Text)) f.write(line.toUtf8() + '\n');
}

class TestSubSystem : public ISubSystem
{
public:
    explicit TestSubSystem(QString progID) : m_progID(std::move(progID)) { journal(QStringLiteral("Create|") + m_progID); }
    ~TestSubSystem() override { journal(QStringLiteral("Release|") + m_progID); }

    void Init(IMainSystem* host) override
    {
        m_host = host;
        const QSqlDatabase db = host->Connection();
        journal(QStringLiteral("Init|%1|user=%2|name=%3|password=%4|station=%5|truedata=%6|open=%7|form=%8|ini=%9")
                    .arg(m_progID, host->UserID(), host->UserName(), host->Password(), host->Workstation(),
                         host->UseTrueData() ? QStringLiteral("1") : QStringLiteral("0"),
                         db.isOpen() ? QStringLiteral("1") : QStringLiteral("0"),
                         host->MainForm() ? host->MainForm()->objectName() : QString(),
                         host->MainINI().endsWith(QLatin1String("MAIN.INI")) ? QStringLiteral("MAIN.INI")
                                                                              : host->MainINI()));
    }

    void Execute(const QVariant& Command) override
    {
        const QString command = Command.toString();
        journal(QStringLiteral("Execute|%1|%2").arg(m_progID, command));
        if (command == qEnvironmentVariable("QOV_TEST_PLUGIN_THROW"))
            throw std::runtime_error("test module refused " + command.toStdString());
    }

    CVersion Version() const override
    {
        CVersion v;
        v.Major = 2;
        v.Minor = 5;
        v.Revision = 9;
        return v;
    }

private:
    QString m_progID;
    IMainSystem* m_host = nullptr;
};

} // namespace

class TestSubSystemFactory : public QObject, public ISubSystemFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ISubSystemFactory_iid FILE "TestSubSystem.json")
    Q_INTERFACES(ISubSystemFactory)
public:
    ISubSystem* CreateSubSystem(const QString& progID) override { return new TestSubSystem(progID); }
};

#include "TestSubSystem.moc"
