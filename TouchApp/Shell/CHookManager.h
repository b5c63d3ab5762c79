#pragma once

#include <QList>
#include <QObject>

// Told of every sign of a person at the terminal.
class IWindowsHook
{
public:
    virtual ~IWindowsHook() = default;
    virtual void IWindowsHook_HookProc() = 0;
};

// Watches the whole program for activity: mouse, touch, wheel and keys (a
// cashier typing on a real keyboard is at work too). Each hook set is
// called for each such event, on the user-interface thread.
class CHookManager : public QObject
{
    Q_OBJECT
public:
    // The type the desktop asks for (the original's thread mouse hook).
    static constexpr int kMouseHook = 7;

    explicit CHookManager(QObject* parent = nullptr);
    ~CHookManager() override;

    void SetHook(IWindowsHook* hook, int type);
    void UnHook(IWindowsHook* hook, int type);
    bool IsHooked(IWindowsHook* hook) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<IWindowsHook*> m_hooks;
    bool m_installed = false;
};
