/*
 * Gives the ordering screen its dialog entry points and the cooking-way line list widget. Each
 * entry point first calls the matching function set in the shared OrderScreenSeams object, when
 * one is set. Otherwise it falls back to a toolkit text dialog or a plain picture dialog.
 * cOrderLineList paints three equal-width line buttons from the texts it stores, and selects a
 * line when tapped.
 */
#include "modOrderSeams.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

OrderScreenSeams& OrderSeams()
{
    // A function-local static is created on the first call, and the same object is then shared by
    // every caller and every test.
    static OrderScreenSeams s;
    return s;
}

QString ShowTextKeypad()
{
    if (OrderSeams().KeyboardText) return OrderSeams().KeyboardText().trimmed();
    // Until the text keypad lands: the plain text entry of the toolkit.
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), QString(), QString(),
                                               QLineEdit::Normal, QString(), &ok);
    return ok ? text.trimmed() : QString();
}

bool ShowMenuNameKeyboard(QString& sMenuName)
{
    if (OrderSeams().MenuName) return OrderSeams().MenuName(sMenuName);
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), QString(), QString(),
                                               QLineEdit::Normal, sMenuName, &ok);
    if (!ok) return false;
    // The kitchen tickets use "|" as a separator.
    sMenuName = text.trimmed().replace(QLatin1Char('|'), QChar(0xFF5C));
    return true;
}

void ShowMenuImageViewer(const QString& path)
{
    if (OrderSeams().ShowMenuImage) {
        OrderSeams().ShowMenuImage(path);
        return;
    }
    // With an empty path or no such file, no dialog opens at all.
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("frmMenuImage"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* image = new QLabel(&dlg);
    QPixmap pm(path);
    // The picture is fitted within 90% of the primary screen's free area, keeping its aspect
    // ratio; a 1920x1080 area allows at most 1728x972. A picture that fails to load is not scaled,
    // and the label shows nothing.
    if (const QScreen* s = QApplication::primaryScreen(); s && !pm.isNull())
        pm = pm.scaled(s->availableSize() * 9 / 10, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image->setPixmap(pm);
    layout->addWidget(image);
    dlg.exec();
}

bool ShowCookwayAmountDialog(Currency& cCookwayAmount)
{
    if (OrderSeams().CookwayAmount) return OrderSeams().CookwayAmount(cCookwayAmount);
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), QString(), QString(),
                                               QLineEdit::Normal, cCookwayAmount.toString(1), &ok);
    if (!ok) return false;
    const auto v = Currency::parse(text.trimmed());
    // Text that does not parse counts as a cancel: the amount is left unchanged and false is
    // returned.
    if (!v) return false;
    cCookwayAmount = *v;
    return true;
}

cOrderLineList::cOrderLineList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctlCookwayList"));
}

void cOrderLineList::setListIndex(int i)
{
    m_index = (i < 1 || i > 3) ? 1 : i;
    update();
}

void cOrderLineList::Reset()
{
    // All 11 slots are cleared, including slot 0 (where invalid indexes land) and slots 4 to 10,
    // which are never drawn.
    for (Line& l : m_lines)
        l = Line();
    m_index = 1;
    update();
}

QRect cOrderLineList::lineRect(int i) const
{
    // Integer division can leave up to 2 pixels unused at the right edge; a width of 302 gives
    // three lines of 100.
    const int w = width() / 3;
    return QRect((i - 1) * w, 0, w, height()).adjusted(1, 1, -1, -1);
}

void cOrderLineList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f = font();
    f.setPointSize(m_small ? 9 : 11);
    p.setFont(f);
    for (int i = 1; i <= 3; ++i) {
        const QRect r = lineRect(i);
        p.fillRect(r, i == m_index ? QColor(255, 255, 192) : QColor(224, 224, 224));
        p.setPen(i == m_index ? QPen(Qt::black, 3) : QPen(Qt::darkGray, 1));
        p.drawRect(r.adjusted(1, 1, -2, -2));
        const Line& l = m_lines[i];
        // The first row is "n. cookway". Part, request and taste are joined with no separator on a
        // second row, which appears only when they are not all empty.
        QString text = QString::number(i) + QStringLiteral(". ") + l.cookway;
        const QString rest = l.part + l.request + l.taste;
        if (!rest.isEmpty()) text += QLatin1Char('\n') + rest;
        p.setPen(Qt::black);
        p.drawText(r.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    }
}

void cOrderLineList::mouseReleaseEvent(QMouseEvent* e)
{
    // A release outside all three lines changes nothing and emits nothing.
    for (int i = 1; i <= 3; ++i)
        if (lineRect(i).contains(e->position().toPoint())) {
            setListIndex(i);
            emit OnSeleted();
            return;
        }
}
