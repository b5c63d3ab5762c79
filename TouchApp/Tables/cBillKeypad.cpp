/*
 * Provides number readers for keypad fields and the shared behaviour of the table and bill keypad
 * dialogs. cmdOK_Click wraps the subclass's DoOK, and event re-runs Activate on each window
 * activation. cTableEntryDialog fills the table field, places the focus, and after the modal run
 * passes the found bill to the bill view.
 */
#include "cBillKeypad.h"

#include "modBillView.h"

#include <QEvent>
#include <QPointer>
#include <QLabel>
#include <QRegularExpression>

#include <cmath>
#include <exception>
#include <limits>

namespace KeypadValue {

namespace {
// Blanks, an optional sign, digits with one optional point.
QString leadingNumber(const QString& text)
{
    // Capture 1 keeps the sign but not the leading blanks, so "  -3.2kg" gives "-3.2".
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

Currency LeadingCurrency(const QString& text)
{
    QString n = leadingNumber(text);
    if (n.isEmpty()) return Currency();
    // A trailing point is dropped, so "12." parses as "12"; a failed parse gives zero.
    if (n.endsWith(QLatin1Char('.'))) n.chop(1);
    return Currency::parse(n).value_or(Currency());
}

int LeadingLong(const QString& text)
{
    const Currency c = LeadingCurrency(text);
    const Currency whole = c.rounded(0, Currency::Rounding::HalfEven);
    const qint64 units = whole.wholeUnits();
    // Values beyond the int range are clamped to its limit rather than wrapped.
    if (units > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (units < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(units);
}

bool IsNumericText(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return re.match(text).hasMatch();
}

QString AmountText(Currency value)
{
    QString s = value.toString(4);
    // Only text with a point loses trailing zeros: "1.5000" becomes "1.5" and "2.0000" becomes
    // "2", while "10" keeps its zero.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}

} // namespace KeypadValue

void cBillKeypad::cmdOK_Click()
{
    try {
        DoOK();
    } catch (const std::exception& e) {
        qWarning("%s: %s", qPrintable(objectName()), e.what());
        if (lblInfo) lblInfo->setText(FaultText());
    } catch (...) {
        qWarning("%s: an unknown error", qPrintable(objectName()));
        if (lblInfo) lblInfo->setText(FaultText());
    }
}

bool cBillKeypad::event(QEvent* e)
{
    // The base class handles the event first, so Activate sees the dialog already active; a hidden
    // dialog is skipped.
    const bool r = cKeypadDialog::event(e);
    if (mbReactivate && e->type() == QEvent::WindowActivate && isVisible()) Activate();
    return r;
}

void cTableEntryDialog::Fill(const QString& sTableID)
{
    txtInput[0]->setText(sTableID.trimmed());
    // An empty table number leaves miCurIndex where it was.
    if (!txtInput[0]->text().isEmpty()) miCurIndex = mFilledField;
}

void cTableEntryDialog::Activate()
{
    if (miCurIndex >= 0 && miCurIndex < txtInput.size()) txtInput[miCurIndex]->setFocus();
}

void cTableEntryDialog::HandOver(cTableEntryDialog* dialog)
{
    // The QPointer turns null if the dialog is deleted during its modal run. The bill read then
    // gives "" and the delete acts on null, which does nothing.
    QPointer<cTableEntryDialog> dlg = dialog;
    const bool done = dlg->showModal();
    const QString billID = dlg ? dlg->BillID() : QString();
    delete dlg;
    // The bill view opens only after the dialog is gone, and only for an accepted run that found a
    // bill.
    if (done && !billID.isEmpty()) {
        BillView::ShowBill(billID, QString());
        BillView::ShowMe();
    }
}
