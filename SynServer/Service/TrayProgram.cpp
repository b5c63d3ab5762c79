/*
 * Starts a tray program. start() names the application, takes the single-instance lock, applies
 * language and edition, and loads then saves the settings. attach() then connects a TrayWindow's
 * end signal and the session's commit request. start() has to succeed before attach() is called,
 * and the lock lasts as long as the TrayProgram object.
 */
#include "TrayProgram.h"

#include "modMessage.h"
#include "modSetting.h"
#include "SingleInstance.h"
#include "TrayWindow.h"

#include <QGuiApplication>

TrayProgram::TrayProgram(QString name, Edition edition, std::function<void()> loadSettings,
                         std::function<void()> saveSettings)
    : m_name(std::move(name)), m_edition(std::move(edition)), m_load(std::move(loadSettings)),
      m_save(std::move(saveSettings))
{
}

TrayProgram::~TrayProgram() = default;

bool TrayProgram::start()
{
    QCoreApplication::setApplicationName(m_name);
    // The program keeps running while its only window is hidden behind the tray icon.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    m_instance = std::make_unique<SingleInstance>(SingleInstance::keyFor(m_name, ServiceProgramDir()));
    if (!m_instance->tryAcquire()) return false;

    InitLanguage(m_name);
    ApplyEdition(m_edition);
    m_load();
    m_save();
    return true;
}

void TrayProgram::attach(TrayWindow& form, bool showForm)
{
    QObject::connect(&form, &TrayWindow::programEnded, qApp, &QCoreApplication::quit);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The lambda keeps its own copy of the save function, so it does not refer back to this
    // object.
    if (app) QObject::connect(app, &QGuiApplication::commitDataRequest, &form, [save = m_save] { save(); });
    if (showForm || !form.hasTray()) form.ShowMe();
}
