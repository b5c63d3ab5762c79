#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QWidget>

ModalAnswerer::ModalAnswerer()
{
    // A short poll from the event loop: the modal window's exec() keeps the
    // loop running, so the answer lands inside its showing.
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
}

ModalAnswerer& ModalAnswerer::instance()
{
    static ModalAnswerer* a = new ModalAnswerer;
    return *a;
}

void ModalAnswerer::enqueue(Action action, const QString& objectName)
{
    ModalAnswerer& a = instance();
    // A window answered before and closed since may come back for this one.
    a.m_done.removeIf([](const QPointer<QWidget>& d) { return !d || !d->isVisible(); });
    a.m_queue.enqueue({std::move(action), objectName});
    if (!a.m_timer.isActive()) a.m_timer.start();
}

int ModalAnswerer::pending()
{
    return instance().m_queue.size();
}

void ModalAnswerer::clear()
{
    ModalAnswerer& a = instance();
    a.m_queue.clear();
    a.m_answered.clear();
    a.m_timer.stop();
}

int ModalAnswerer::takeUnanswered()
{
    const int left = pending();
    clear();
    return left;
}

QStringList ModalAnswerer::answered()
{
    return instance().m_answered;
}

void ModalAnswerer::poll()
{
    if (m_queue.isEmpty()) {
        m_timer.stop();
        return;
    }
    // A window that closed (or was hidden for a later showing) may be
    // answered again when it comes back.
    m_done.removeIf([](const QPointer<QWidget>& d) { return !d || !d->isVisible(); });
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    // A window already answered and still open (closing in progress, or
    // waiting under a nested one) is not the next window.
    for (const auto& done : std::as_const(m_done))
        if (done == w) return;
    const Entry& head = m_queue.head();
    if (!head.name.isEmpty() && w->objectName() != head.name) return;
    Entry e = m_queue.dequeue();
    m_done.append(w);
    m_answered.append(w->objectName());
    // Run from a timer of its own: an answer may open another modal window,
    // whose answer needs this poll to come round again.
    QPointer<QWidget> target = w;
    QTimer::singleShot(0, this, [target, action = std::move(e.action)] {
        if (target) action(target);
    });
}

ModalAnswerer::Action ModalAnswerer::click(const QString& buttonName)
{
    return [buttonName](QWidget* w) {
        // Only a button the user could touch: a hidden template element of
        // an array, or a disabled button, fails the test.
        const auto buttons = w->findChildren<QAbstractButton*>(buttonName);
        for (QAbstractButton* b : buttons) {
            if (b->isVisible() && b->isEnabled()) {
                b->click();
                return;
            }
        }
        const QByteArray why = (buttons.isEmpty() ? QByteArray("no button ") : QByteArray("no visible, enabled button ")) +
                               buttonName.toUtf8() + " in " + w->objectName().toUtf8();
        QTest::qFail(why.constData(), __FILE__, __LINE__);
    };
}

ModalAnswerer::Action ModalAnswerer::noteText(QStringList* texts, const QString& labelName,
                                              const QString& buttonName)
{
    return [=](QWidget* w) {
        auto* l = w->findChild<QLabel*>(labelName);
        if (!l) {
            QTest::qFail(qPrintable(QStringLiteral("no label %1 in %2").arg(labelName, w->objectName())), __FILE__,
                         __LINE__);
            return;
        }
        *texts << l->text();
        click(buttonName)(w);
    };
}

ModalAnswerer::Action ModalAnswerer::reject()
{
    return [](QWidget* w) {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    };
}

ModalAnswerer::Action ModalAnswerer::keys(const QList<int>& qtKeys)
{
    return [qtKeys](QWidget* w) {
        for (int k : qtKeys) {
            QWidget* target = QApplication::focusWidget();
            if (!target || target->window() != w) target = w;
            QTest::keyClick(target, Qt::Key(k));
        }
    };
}

ModalAnswerer::Action ModalAnswerer::sequence(const QList<Action>& actions)
{
    return [actions](QWidget* w) {
        for (const Action& a : actions)
            a(w);
    };
}
