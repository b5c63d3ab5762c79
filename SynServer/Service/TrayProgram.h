#pragma once

#include "modOEM.h"

#include <QString>

#include <functional>
#include <memory>

class SingleInstance;
class TrayWindow;

// The start-up of a head-office tray program, around its QApplication.
class TrayProgram
{
public:
    TrayProgram(QString name, Edition edition, std::function<void()> loadSettings,
                std::function<void()> saveSettings);
    ~TrayProgram();

    // Names the application and keeps it running with its window closed,
    // makes sure it is the only copy in its folder, then language, edition and
    // settings (read, then written back so MAIN.INI holds every one). False
    // when another copy already runs: nothing is read and the program ends.
    bool start();
    // The window's programEnded ends the program; the end of the desktop
    // session keeps the settings without holding the log-out up with a
    // question. The window is shown when asked, or when there is no tray.
    void attach(TrayWindow& form, bool showForm);

private:
    QString m_name;
    Edition m_edition;
    std::function<void()> m_load;
    std::function<void()> m_save;
    std::unique_ptr<SingleInstance> m_instance;
};
