// The shift benchmark's paint probe while another thread delivers events:
// the kitchen printers' workers do, at any moment of a screen's repaint.
// The test orders the two threads by semaphores, never by time.

#include "PaintProbe.h"

#include <QEvent>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <functional>
#include <utility>

namespace {

const QEvent::Type kWork = QEvent::Type(QEvent::User + 1);

// One delivery on a thread of its own that stays inside its handler until
// the test lets it go.
class Worker : public QThread
{
public:
    QSemaphore go, entered, release, left;

    // The worker is inside its delivery when this returns.
    void enter()
    {
        go.release();
        entered.acquire();
    }
    // The worker's delivery has returned when this returns.
    void leave()
    {
        release.release();
        left.acquire();
    }

protected:
    void run() override
    {
        struct Receiver : QObject
        {
            Worker* w;
            bool event(QEvent* e) override
            {
                if (e->type() != kWork) return QObject::event(e);
                w->entered.release();
                w->release.acquire();
                return true;
            }
        } receiver;
        receiver.w = this;
        go.acquire();
        QEvent e(kWork);
        QCoreApplication::sendEvent(&receiver, &e);
        left.release();
    }
};

// A widget that runs a step of the test while it paints.
class Painted : public QWidget
{
public:
    using QWidget::QWidget;
    std::function<void()> onPaint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (onPaint) std::exchange(onPaint, nullptr)();
    }
};

} // namespace

class tst_PaintProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void otherThreadsDeliveries_data()
    {
        QTest::addColumn<bool>("entersAfterPaint");
        QTest::newRow("worker enters during the repaint") << true;
        QTest::newRow("worker leaves during the repaint") << false;
    }
    void otherThreadsDeliveries()
    {
        QFETCH(bool, entersAfterPaint);
        auto& app = static_cast<ProbedApplication&>(*QCoreApplication::instance());
        // A window and a widget inside it: the window paints first, the
        // widget next, in the same repaint.
        Painted window;
        window.setObjectName(QStringLiteral("frmProbed"));
        window.resize(200, 150);
        Painted inner(&window);
        inner.setGeometry(50, 50, 100, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();

        Worker worker;
        worker.start();
        if (!entersAfterPaint) worker.enter();
        PaintProbe probe(app);
        // While the window paints, the worker enters or leaves its delivery;
        // when the widget inside paints, the repaint is not over yet.
        window.onPaint = [&] { entersAfterPaint ? worker.enter() : worker.leave(); };
        bool doneInside = true;
        inner.onPaint = [&] { doneInside = probe.done(); };
        probe.arm(&window);
        window.repaint();
        const bool doneAfter = probe.done();
        if (entersAfterPaint) worker.leave();
        worker.wait();

        QVERIFY2(!doneInside, "the wait ended before the repaint was over");
        QVERIFY2(doneAfter, "the paint was not counted once the repaint was over");
        QCOMPARE(app.depth(), 0);
    }
};

int main(int argc, char** argv)
{
    ProbedApplication app(argc, argv);
    tst_PaintProbe test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PaintProbe.moc"
