/*
 * Tells registered hooks about user input. Registering the first hook installs this object as an
 * application-wide event filter. From then on, every mouse, wheel, touch or key-press event calls
 * each hook's IWindowsHook_HookProc. Null and duplicate hooks are refused, and the type argument
 * is ignored.
 */
#include "CHookManager.h"


#include <QCoreApplication>
#include <QEvent>

CHookManager::CHookManager(QObject* parent) : QObject(parent) {}

CHookManager::~CHookManager()
{
    if (m_installed && qApp) qApp->removeEventFilter(this);
}

void CHookManager::SetHook(IWindowsHook* hook, int type)
{
    Q_UNUSED(type)
    if (!hook || m_hooks.contains(hook)) return;
    m_hooks.append(hook);
    // The filter stays installed after the last UnHook; with no hooks, the filter loops over an
    // empty list.
    if (!m_installed && qApp) {
        qApp->installEventFilter(this);
        m_installed = true;
    }
}

void CHookManager::UnHook(IWindowsHook* hook, int type)
{
    Q_UNUSED(type)
    m_hooks.removeAll(hook);
}

bool CHookManager::IsHooked(IWindowsHook* hook) const
{
    return m_hooks.contains(hook);
}

bool CHookManager::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::KeyPress:
    {
        // An event passed on to parents is seen again: harmless, a hook
        // only notes the time.
        const QList<IWindowsHook*> hooks = m_hooks;
        for (IWindowsHook* h : hooks)
            h->IWindowsHook_HookProc();
        break;
    }
    default:
        break;
    }
    // Returning false never consumes the event.
    return false;
}
