#include "cTimedBox.h"

#include "HelpTopics.h"
#include "modControls.h"
#include "modLanguage.h"
#include "modMain.h"
#include "TouchTimer.h"
#include "Twips.h"

#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTouchEvent>

namespace {
// Designed sizes in pixels of the 1024 x 768 screen (twips / 15).
constexpr int kHeight = 107;   // 1605
constexpr int kButtonW = 102;  // 1530
constexpr int kButtonH = 76;   // 1140
constexpr int kButtonTop = 15; // 232
constexpr int kLabelH = 29;    // 435
constexpr int kLabelTop = 39;  // 585
constexpr double kGap = 12;    // 180
constexpr double kMargin = 25; // 380; both are added after scaling, as designed

// Drops the presses, on the area of a box its countdown just closed, that
// were meant for the box; watches the application's input only while such
// an area is shielded.
class TapShield : public QObject
{
public:
    static TapShield& instance()
    {
        static TapShield shield;
        return shield;
    }
    void cover(const QRect& area, qint64 until)
    {
        m_areas.append({area, until});
        if (!m_watching) qApp->installEventFilter(this);
        m_watching = true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin: {
            auto* e = static_cast<QPointerEvent*>(event);
            const QPointF at = e->pointCount() > 0 ? e->point(0).globalPosition() : QPointF();
            m_dropRelease = shielded(at.toPoint());
            return m_dropRelease || QObject::eventFilter(watched, event);
        }
        case QEvent::MouseButtonRelease:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            // The rest of a dropped touch goes with it.
            if (m_dropRelease) {
                if (event->type() != QEvent::TouchUpdate) m_dropRelease = false;
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Area
    {
        QRect rect;
        qint64 until;
    };
    bool shielded(const QPoint& at)
    {
        const qint64 now = TouchTimer::now();
        bool hit = false;
        for (qsizetype i = m_areas.size() - 1; i >= 0; --i) {
            if (now >= m_areas[i].until)
                m_areas.removeAt(i);
            else if (m_areas[i].rect.contains(at))
                hit = true;
        }
        if (m_areas.isEmpty()) {
            qApp->removeEventFilter(this);
            m_watching = false;
        }
        return hit;
    }
    QList<Area> m_areas;
    bool m_watching = false;
    bool m_dropRelease = false;
};

QString normaliseBreaks(QString s)
{
    // Texts break their lines with a lone character 13.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// The message's lines, each one wider than `width` broken within it: at a
// space or between Chinese characters, but within a path after its last
// separator that fits, else anywhere. One layout per line made, so a long
// message stays cheap.
QString wrapLines(const QString& text, const QLabel* label, int width)
{
    const QFontMetrics fm = label->fontMetrics();
    QTextOption anywhere;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    QStringList lines;
    for (QString rest : text.split(QLatin1Char('\n'))) {
        while (fm.horizontalAdvance(rest) > width) {
            // As much as fits; spaces after it end the line with it.
            QTextLayout layout(rest, label->font(), label);
            layout.setTextOption(anywhere);
            layout.beginLayout();
            QTextLine first = layout.createLine();
            first.setLineWidth(width);
            qsizetype n = std::max(first.textLength(), 1);
            layout.endLayout();
            while (n < rest.size() && rest.at(n).isSpace())
                ++n;
            if (n >= rest.size()) break;
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, rest);
            breaks.setPosition(n);
            const qsizetype word =
                breaks.isAtBoundary() ? n : std::max<qsizetype>(breaks.toPreviousBoundary(), 0);
            // Qt breaks a path after a slash but never after a backslash,
            // and before one after a drive's colon.
            const qsizetype slash = std::max(rest.lastIndexOf(QLatin1Char('/'), n - 1),
                                             rest.lastIndexOf(QLatin1Char('\\'), n - 1));
            if (slash > 0 && slash >= word && !rest.mid(word, slash - word).contains(QLatin1Char(' ')))
                n = slash + 1;
            else if (word > 0)
                n = word;
            QString line = rest.left(n);
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            lines << line;
            rest.remove(0, n);
        }
        lines << rest;
    }
    return lines.join(QLatin1Char('\n'));
}
} // namespace

cTimedBox::cTimedBox(const QString& formName, int innerWidth, QWidget* parent) : QDialog(parent)
{
    setObjectName(formName);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Window colour: the classic application-workspace grey.
    setStyleSheet(QStringLiteral("cTimedBox { background-color: rgb(128,128,128); }"
                                 "QPushButton { background-color: rgb(237,68,76); border: none; }"
                                 "QLabel { color: rgb(224,224,224); background: transparent; }"));
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(18);
    f.setBold(true);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setFont(f);
    lblMessage->setGeometry(kButtonW / 2, kLabelTop, 100, kLabelH);
    lblMessage->installEventFilter(this);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setFont(f);
    cmdOK->setGeometry(innerWidth - 2 * kButtonW - 37, kButtonTop, kButtonW, kButtonH);
    cmdOK->setDefault(true);

    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setFont(f);
    cmdCancel->setGeometry(innerWidth - kButtonW - 25, kButtonTop, kButtonW, kButtonH);

    Timer1 = new TouchTimer(this);
    // Before the box's own handler closes it: the area it leaves is shielded.
    connect(Timer1, &TouchTimer::Timer, this, [this] {
        if (isVisible())
            TapShield::instance().cover(QRect(mapToGlobal(QPoint(0, 0)), size()),
                                        TouchTimer::now() + kTapShieldMs);
    });
    resize(innerWidth, kHeight);

    // Load: texts, help topic, scaling to the screen.
    LoadFormLanguage(this);
    SetHelpContext(this, QString::fromLatin1(HelpTopics::TouchApp));
    ScaleForm(this);
    m_designedHeight = height();
}

void cTimedBox::layOut(const QString& sMessage, bool twoButtons)
{
    const QSize screen = TouchScreenSize(this);
    const int okW = cmdOK->width();
    const int margin = int(kMargin);
    // The box, half a button before the message and after it, the buttons
    // and the right margin, keeps those two margins from the screen's edges.
    const int buttons = twoButtons ? okW + int(kGap) + cmdCancel->width() : okW;
    const int widest = screen.width() - (okW / 2 + margin) - (okW + buttons + margin);
    const QString text = normaliseBreaks(sMessage);
    const QString lines = wrapLines(text, lblMessage, widest);
    lblMessage->setText(lines);
    lblMessage->adjustSize(); // auto-size: width and height follow the text
    // Lines the designed height cannot hold make the box taller, with the
    // buttons' top as the margin above and below them; so do lines broken
    // here, which no box showed before. A message the box held keeps its look.
    const int top = cmdOK->y();
    int boxH = m_designedHeight;
    if (lblMessage->height() > (lines == text ? boxH : boxH - 2 * top)) {
        boxH = std::min(lblMessage->height() + 2 * top, screen.height());
        if (lblMessage->height() > boxH - 2 * top) {
            // More than the screen holds: the first lines show.
            lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            lblMessage->resize(lblMessage->width(), boxH - 2 * top);
        }
    }
    lblMessage->move(okW / 2, (boxH - lblMessage->height()) / 2);
    const int okLeft = okW + lblMessage->width();
    cmdOK->move(okLeft, cmdOK->y());
    int right;
    if (twoButtons) {
        cmdCancel->move(okLeft + okW + kGap, cmdCancel->y());
        right = cmdCancel->x() + cmdCancel->width();
    } else {
        cmdCancel->move(okLeft, cmdOK->y());
        cmdOK->raise(); // OK in front; both close the box
        right = okLeft + okW;
    }
    setFixedSize(right + kMargin, boxH);
    // Centred on the screen.
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
}

void cTimedBox::startCountdown(int interval)
{
    Timer1->setEnabled(false);
    Timer1->setInterval(interval);
    Timer1->setEnabled(true);
}

bool cTimedBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblMessage && event->type() == QEvent::MouseButtonPress) Timer1->restart();
    return QDialog::eventFilter(watched, event);
}

void cTimedBox::mousePressEvent(QMouseEvent* e)
{
    Timer1->restart();
    QDialog::mousePressEvent(e);
}
