/*
 * Turns a ProgID into a back-office module taken from a plug-in library. PluginFileOf maps the
 * ProgID to a file in the plugins folder. CreateSubSystem loads that file once, takes its root
 * object as the module factory and asks it for the module. Every failure is logged under
 * "qov.plugins" and, when error is given, returned through it.
 */
#include "modPlugins.h"

#include "AppPath.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPluginLoader>

Q_LOGGING_CATEGORY(lcPlugins, "qov.plugins", QtWarningMsg)

QString PluginFileOf(const QString& progID)
{
    // Only the text before the first dot names the library. "Sales.Main" gives "Sales", which
    // looks for plugins/Sales.so and then plugins/libSales.so; "" when neither is a file.
    const QString library = progID.section(QLatin1Char('.'), 0, 0).trimmed();
    // Only a plain name: a ProgID never reaches outside the plug-in folder.
    if (library.isEmpty() || library.contains(QLatin1Char('/')) || library.contains(QLatin1Char('\\')) ||
        library.startsWith(QLatin1Char('.')))
        return QString();
    const QDir dir(AppFile(QStringLiteral("plugins")));
    for (const QString& name : {library + QStringLiteral(".so"), QStringLiteral("lib") + library + QStringLiteral(".so")}) {
        const QFileInfo f(dir.filePath(name));
        if (f.isFile()) return f.absoluteFilePath();
    }
    return QString();
}

std::unique_ptr<ISubSystem> CreateSubSystem(const QString& progID, QString* error)
{
    // A library stays loaded for the program's life: modules made from it
    // may still be alive when the next set is made.
    static QHash<QString, QPluginLoader*> loaders;
    auto fail = [&](const QString& why) {
        qCInfo(lcPlugins).noquote() << progID << "not created:" << why;
        if (error) *error = why;
        return std::unique_ptr<ISubSystem>();
    };
    const QString file = PluginFileOf(progID);
    if (file.isEmpty()) return fail(QStringLiteral("not installed"));
    // A reference into the map, so a newly made loader is kept under its absolute file path for
    // later calls.
    QPluginLoader*& loader = loaders[file];
    if (!loader) loader = new QPluginLoader(file);
    QObject* root = loader->instance();
    if (!root) return fail(loader->errorString());
    auto* factory = qobject_cast<ISubSystemFactory*>(root);
    if (!factory) return fail(QStringLiteral("%1 is not a back-office module").arg(file));
    std::unique_ptr<ISubSystem> module;
    // Exceptions thrown by the factory become ordinary failures and do not reach the caller.
    try {
        module.reset(factory->CreateSubSystem(progID));
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return fail(QStringLiteral("the module failed while being created"));
    }
    if (!module) return fail(QStringLiteral("the library made no module"));
    return module;
}
