#pragma once

#include <functional>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

// Answers the modal windows a test opens, in order. Queue one answer per
// window before the call that shows it; each answer runs once, on the next
// modal window that appears (optionally only one with the given objectName),
// from inside that window's own event loop, so the code under test sees a real
// modal showing.
//
//   ModalAnswerer::enqueue(ModalAnswerer::click("cmdOK"));
//   QVERIFY(frmMsgForm::ShowMe("?", 6000));
//
// What each answered window was (its objectName and visible texts) is kept
// for checks afterwards.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void(QWidget*)>;

    static void enqueue(Action action, const QString& objectName = QString());
    // Answers still waiting; a test ends with none left.
    static int pending();
    static void clear();
    // Clears, answering how many answers were still waiting. A cleanup
    // takes them before anything else: a failed test must not leave the
    // next one an answer meant for a window that never came, while the
    // next one's own window waits forever behind it.
    static int takeUnanswered();
    // objectNames of the windows answered since the last clear(), in order.
    static QStringList answered();

    // Ready-made answers.
    // Clicks the visible, enabled button of that name; fails the test when
    // there is none.
    static Action click(const QString& buttonName);
    // Notes the text of a label (a message box's lblMessage), then clicks.
    static Action noteText(QStringList* texts, const QString& labelName = QStringLiteral("lblMessage"),
                           const QString& buttonName = QStringLiteral("cmdOK"));
    static Action reject();
    // Types keys into the window's focus widget (or the window): Qt key codes.
    static Action keys(const QList<int>& qtKeys);
    // Several actions in a row on the same window.
    static Action sequence(const QList<Action>& actions);

private:
    ModalAnswerer();
    static ModalAnswerer& instance();
    void poll();

    struct Entry
    {
        Action action;
        QString name;
    };
    QQueue<Entry> m_queue;
    QList<QPointer<QWidget>> m_done;
    QStringList m_answered;
    QTimer m_timer;
};
