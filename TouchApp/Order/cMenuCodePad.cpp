/*
 * Builds the menu-code pad at its design size in twips and drives the dish grid from the typed
 * code. Each edit of txtMenuID queries the dishes whose code starts with the text and either shows
 * them through host.ShowList or, when the only match is exactly that code, orders it through
 * OrderDish. The buttons never take focus, so taps and physical keys both land in txtMenuID.
 * m_designed records each control's design geometry and font once, and ResizeButtons always scales
 * from that record.
 */
#include "cMenuCodePad.h"

#ifndef Q_MOC_RUN
#include "cMenu.h"
#endif
#include "cLanguage.h"
#include "Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

QFont verdana(double points, bool bold)
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QRect twips(int left, int top, int width, int height)
{
    return QRect(Twips::ToPixels(left), Twips::ToPixels(top), Twips::ToPixels(width), Twips::ToPixels(height));
}

// The code box: Enter orders, every other key types into it.
class cCodeEdit : public QLineEdit
{
public:
    cCodeEdit(cMenuCodePad* pad, QWidget* parent) : QLineEdit(parent), m_pad(pad) {}

protected:
    // Enter and keypad Enter are consumed to order the typed code; every other key keeps
    // QLineEdit's editing, which then fires textChanged.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            m_pad->OrderTypedCode();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    cMenuCodePad* m_pad;
};

} // namespace

cMenuCodePad::cMenuCodePad(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picMenuID"));
    setAutoFillBackground(true);
    resize(Twips::ToPixels(kDesignWidth), Twips::ToPixels(kDesignHeight));

    lblMenuID = new QLabel(this);
    lblMenuID->setObjectName(QStringLiteral("lblMenuID"));
    lblMenuID->setFrameShape(QFrame::Box);
    lblMenuID->setAutoFillBackground(true);
    QPalette p = lblMenuID->palette();
    p.setColor(QPalette::Window, Qt::white);
    lblMenuID->setPalette(p);
    lblMenuID->setFont(verdana(9, false));
    lblMenuID->setGeometry(twips(90, 90, 3165, 735));

    txtMenuID = new cCodeEdit(this, this);
    txtMenuID->setObjectName(QStringLiteral("txtMenuID"));
    txtMenuID->setFrame(false);
    txtMenuID->setFont(verdana(21.75, true));
    txtMenuID->setGeometry(twips(225, 180, 2895, 600));
    connect(txtMenuID, &QLineEdit::textChanged, this, [this] { txtMenuID_Change(); });

    auto button = [this](const char* name, const QString& caption, QRect r, double points, bool bold) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setFont(verdana(points, bold));
        b->setFocusPolicy(Qt::NoFocus); // the code box keeps the focus
        b->setAutoDefault(false);
        b->setGeometry(r);
        return b;
    };
    btnBackSpace = button("btnBackSpace", QStringLiteral("<"), twips(3330, 90, 1035, 735), 14.25, false);
    connect(btnBackSpace, &QPushButton::clicked, this, &cMenuCodePad::btnBackSpace_Click);
    // Digits 1 to 9 form a 3 x 3 grid at column (d-1)%3 and row (d-1)/3, and 0 sits right of the
    // first row; e.g. 5 gives column 1, row 1, so left 90+1080 and top 900+945 twips.
    for (int d = 0; d <= 9; ++d) {
        const QRect r = d == 0 ? twips(3330, 900, 1035, 915)
                               : twips(90 + ((d - 1) % 3) * 1080, 900 + ((d - 1) / 3) * 945, 1035, 915);
        QPushButton* b = button("btnNum", QString::number(d), r, 15.75, true);
        b->setProperty("Index", d);
        connect(b, &QPushButton::clicked, this, [this, d] { btnNum_Click(d); });
        btnNum << b;
    }
    btnCls = button("btnCls", QStringLiteral("清空"), twips(3330, 1845, 1035, 915), 15, true);
    connect(btnCls, &QPushButton::clicked, this, &cMenuCodePad::btnCls_Click);
    btnHide = button("btnHide", QStringLiteral("隐藏"), twips(3330, 2790, 1035, 915), 15, true);
    connect(btnHide, &QPushButton::clicked, this, &cMenuCodePad::btnHide_Click);

    // Recorded after every control is placed, so ResizeButtons scales from design values and never
    // from a geometry it set itself.
    QList<QWidget*> controls{lblMenuID, txtMenuID, btnBackSpace, btnCls, btnHide};
    for (QPushButton* b : std::as_const(btnNum))
        controls << b;
    for (QWidget* w : std::as_const(controls))
        m_designed << Designed{w, w->geometry(), w->font()};
}

void cMenuCodePad::LoadLanguage(cLanguage& lang)
{
    for (QPushButton* b : {btnBackSpace, btnCls, btnHide})
        SetCaption(lang, b);
}

void cMenuCodePad::ResizeButtons()
{
    // Each axis scales by its own factor, fonts by the smaller one; e.g. twice the design width
    // and 1.5 times its height give fx 2, fy 1.5, f 1.5, so a 14.25-point caption becomes 21.375
    // points.
    const double fx = double(width()) / Twips::ToPixels(kDesignWidth);
    const double fy = double(height()) / Twips::ToPixels(kDesignHeight);
    const double f = std::min(fx, fy);
    for (const Designed& d : std::as_const(m_designed)) {
        const QRect g = d.geometry;
        d.control->setGeometry(int(g.left() * fx), int(g.top() * fy), int(g.width() * fx), int(g.height() * fy));
        QFont font = d.font;
        // A font that would drop below 8 points is held at 8 and loses bold; e.g. at f 0.5 the
        // 9-point label would be 4.5 and becomes 8.
        if (font.pointSizeF() * f < 8) {
            font.setPointSizeF(8);
            font.setBold(false);
        } else {
            font.setPointSizeF(font.pointSizeF() * f);
        }
        d.control->setFont(font);
    }
}

bool cMenuCodePad::OrderDish(const QString& code)
{
    auto menu = std::make_shared<cMenu>();
    if (!menu->Load(code)) return false;
    auto list = std::make_shared<cMenus>();
    list->Add(menu);
    if (host.ShowList) host.ShowList(list);
    // A missing PressFirstDish callback counts as nothing pressed, so the code is left unselected.
    if (!host.PressFirstDish || !host.PressFirstDish()) return false;
    // The next digit starts a new code.
    txtMenuID->setSelection(0, int(txtMenuID->text().size()));
    return true;
}

void cMenuCodePad::txtMenuID_Change()
{
    // Reset on every edit: only an order made by this very text makes Enter skip ordering.
    m_orderedOnType = false;
    const QString code = txtMenuID->text().trimmed();
    if (code.isEmpty()) return;
    auto list = std::make_shared<cMenus>();
    list->AddPrefixCondition(1, code);
    list->AddOrder(1, RecordOrder::Asc);
    list->Query();
    // A complete code that begins no other code orders at once; one that
    // does waits for Enter, so the longer codes stay within reach.
    const bool only = list->Count() == 1 && list->Item(1)->MenuID() == code;
    // E.g. with codes 12 and 123, typing 12 matches two and only shows the list, so Enter orders
    // it; typing 123 matches one equal to the text and orders it at once.
    if (only) {
        // On failure focus is not restored and m_orderedOnType stays false, so Enter tries again.
        if (!OrderDish(code)) return;
        m_orderedOnType = true;
    } else if (host.ShowList) {
        host.ShowList(list);
    }
    txtMenuID->setFocus();
}

void cMenuCodePad::OrderTypedCode()
{
    const QString code = txtMenuID->text().trimmed();
    txtMenuID->setFocus();
    // Enter orders only a non-empty code not already ordered while typing; otherwise, or when
    // ordering fails, the whole code is selected so the next digit replaces it.
    if (!code.isEmpty() && !m_orderedOnType && OrderDish(code)) return;
    txtMenuID->selectAll();
}

void cMenuCodePad::btnNum_Click(int index)
{
    if (index < 0 || index >= btnNum.size()) return;
    txtMenuID->setFocus();
    // Replaces the selection, else inserts at the caret; the same code typed
    // over its own selection changes the box too (and orders again).
    txtMenuID->insert(btnNum[index]->text());
}

void cMenuCodePad::btnBackSpace_Click()
{
    txtMenuID->setFocus();
    // A selection is deleted whole; with none, backspace runs only when a character lies left of
    // the caret.
    if (txtMenuID->hasSelectedText()) {
        txtMenuID->del();
    } else if (txtMenuID->cursorPosition() >= 1) {
        txtMenuID->backspace();
    }
}

void cMenuCodePad::btnCls_Click()
{
    txtMenuID->setFocus();
    // Clearing fires textChanged with empty text, which resets m_orderedOnType and leaves the grid
    // as it was.
    txtMenuID->clear();
}

void cMenuCodePad::btnHide_Click()
{
    // Without a host callback the pad only hides itself; the dish page beneath is not redrawn.
    if (host.Hide) {
        host.Hide();
    } else {
        hide();
    }
}
