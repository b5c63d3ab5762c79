/*
 * Shows a row of checkable slot buttons, of which an exclusive button group keeps one selected,
 * beside an info panel that details the selected slot. Four string tables of kEntries entries hold
 * per-slot texts, read and written only through the bounds-checked entry and setEntry. Redraw sets
 * each button's caption and font size and the panel's title and prompt from the accessors Cookway,
 * MenuPart, Request and Taste. A touch on a slot or a call to setListIndex redraws before the host
 * is told. layoutControls computes the geometry in twips from the control's size, and every resize
 * reruns it.
 */
#include "ctlCookwayList.h"

#include "modPublic.h"
#include "Twips.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

namespace {
// Design of the control, in twips.
constexpr int kDesignWidth = 9885;
constexpr int kDesignHeight = 1035;
// layoutControls keeps this same 45 below the slots and the panel as well, by taking 90 from the
// height.
constexpr int kTop = 45;
constexpr int kTitleLeft = 45;
constexpr int kTitleTop = 45;
constexpr int kLabelHeight = 360;
constexpr int kPromptLeft = 180;
constexpr int kLongCaption = 7; // characters from which a caption takes the smaller font

QFont verdana(double points, bool bold)
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}
} // namespace

ctlCookwayList::ctlCookwayList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctlCookwayList"));
    // Every table starts with kEntries empty strings, so reads and writes work before any text is
    // set.
    for (QStringList* t : {&m_cookway, &m_menuPart, &m_request, &m_taste})
        *t = QStringList(kEntries, QString());

    picBack = new QLabel(this);
    picBack->setObjectName(QStringLiteral("picBack"));
    picBack->setScaledContents(true);

    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // Slot 0 is a nullptr placeholder, so ctlItems[i] and group id i both mean slot i, from 1 to
    // kSlots.
    ctlItems.append(nullptr);
    for (int i = 1; i <= kSlots; ++i) {
        auto* b = new QPushButton(QStringLiteral("做法%1").arg(i), this);
        b->setObjectName(QStringLiteral("ctlItems"));
        b->setProperty("Index", i);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setFont(verdana(15.75, true));
        b->setStyleSheet(QStringLiteral("QPushButton{background:rgb(255,192,128);color:black;border:1px solid gray;}"
                                        "QPushButton:checked{background:rgb(255,160,64);border:3px inset gray;}"));
        m_group->addButton(b, i);
        // A touch selects the slot and redraws; the release over it tells the host.
        connect(b, &QPushButton::clicked, this, [this, i] {
            // Redraw runs before OnSeleted, so the host already sees the new title and prompt.
            Redraw();
            Q_EMIT OnSeleted(i);
        });
        ctlItems.append(b);
    }
    // Slot 1 starts selected. There is no Redraw here because the info labels it writes are not
    // made yet.
    ctlItems[1]->setChecked(true);

    picInfo = new QWidget(this);
    picInfo->setObjectName(QStringLiteral("picInfo"));
    picInfo->setAutoFillBackground(true);
    QPalette p = picInfo->palette();
    p.setColor(QPalette::Window, QColor(171, 171, 171)); // the application-workspace grey
    picInfo->setPalette(p);
    lblTitle = new QLabel(QStringLiteral("【红烧:头身骨】"), picInfo);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(verdana(14.25, false));
    lblPromt = new QLabel(picInfo);
    lblPromt->setObjectName(QStringLiteral("lblPromt"));
    lblPromt->setFont(verdana(12, false));
    for (QLabel* l : {lblTitle, lblPromt})
        l->setStyleSheet(QStringLiteral("color: rgb(192,255,192);"));

    resize(Twips::ToPixels(kDesignWidth), Twips::ToPixels(kDesignHeight));
    // The caption font sizes for short and long captions, which Redraw chooses between; setSmall
    // lowers both.
    m_normalSize = 15.27;
    m_longSize = 12;
    layoutControls();
}

QString ctlCookwayList::entry(const QStringList& table, int index)
{
    // An out-of-range index reads as an empty string; setEntry ignores it.
    return index >= 0 && index < table.size() ? table[index] : QString();
}

void ctlCookwayList::setEntry(QStringList& table, int index, const QString& text)
{
    if (index >= 0 && index < table.size()) table[index] = text;
}

int ctlCookwayList::ListIndex() const
{
    // Returns 0 only when no slot is checked.
    for (int i = 1; i <= kSlots; ++i)
        if (ctlItems[i]->isChecked()) return i;
    return 0;
}

void ctlCookwayList::setListIndex(int index)
{
    // Any index outside 1..kSlots, such as 0 or kSlots + 1, selects slot 1.
    if (index < 1 || index > kSlots) index = 1;
    ctlItems[index]->setChecked(true);
    Redraw(); // as the slot's own click does
}

void ctlCookwayList::Redraw()
{
    const int selected = ListIndex();
    // Both texts fall back to built-in defaults when the global messages are empty.
    const QString word = gMsgCookwayList.isEmpty() ? QStringLiteral("做法") : gMsgCookwayList;
    const QString select = gMsgCookwayListSelect.isEmpty() ? QStringLiteral("请选择做法") : gMsgCookwayListSelect;
    for (int i = 1; i <= kSlots; ++i) {
        QPushButton* b = ctlItems[i];
        // An empty slot shows the word and its number, e.g. the word followed by 3 for slot 3. A
        // caption of 7 or more characters takes m_longSize.
        const QString caption = Cookway(i).isEmpty() ? word + QString::number(i) : Cookway(i);
        b->setText(caption);
        QFont f = b->font();
        f.setPointSizeF(caption.size() >= kLongCaption ? m_longSize : m_normalSize);
        b->setFont(f);
        if (i == selected) {
            const QString part = MenuPart(i);
            // The title puts the cookway, or the select prompt when there is none, inside the
            // brackets, with a colon and the menu part only when a part exists. The prompt is the
            // request, a space, then the taste.
            lblTitle->setText(QStringLiteral("【") + (Cookway(i).isEmpty() ? select : Cookway(i)) +
                              (part.isEmpty() ? QString() : QStringLiteral(":")) + part + QStringLiteral("】"));
            lblPromt->setText(Request(i) + QLatin1Char(' ') + Taste(i));
        }
    }
}

void ctlCookwayList::Reset()
{
    // Clears every entry but keeps each table's length.
    for (QStringList* t : {&m_cookway, &m_menuPart, &m_request, &m_taste})
        t->fill(QString());
    ctlItems[1]->setChecked(true);
    Redraw();
}

void ctlCookwayList::setSmall()
{
    // The new button width only takes effect at the next layoutControls, which a resize runs; the
    // prompt moves at once.
    m_buttonTwips = 1000;
    for (int i = 1; i <= kSlots; ++i) {
        QFont f = ctlItems[i]->font();
        f.setPointSizeF(12);
        ctlItems[i]->setFont(f);
    }
    QFont t = lblTitle->font();
    t.setPointSizeF(12);
    lblTitle->setFont(t);
    QFont p = lblPromt->font();
    p.setPointSizeF(9);
    lblPromt->setFont(p);
    m_promptTopTwips = 380;
    m_normalSize = 12;
    m_longSize = 9;
    lblPromt->move(lblPromt->x(), Twips::ToPixels(m_promptTopTwips));
}

void ctlCookwayList::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutControls();
}

void ctlCookwayList::layoutControls()
{
    // Computed in twips, as designed, then placed in pixels.
    const int m = m_gapTwips, w = m_buttonTwips, n = kSlots;
    // h is the height in twips less kTop above and the same amount below; for the designed 1035 it
    // is 945.
    const int widthT = Twips::FromPixels(width());
    const int heightT = Twips::FromPixels(height());
    const int h = std::max(0, heightT - 90);
    // Slot i starts after i gaps and i-1 buttons, so with gap m and width w, slot 2 starts at 2m +
    // w.
    for (int i = n; i >= 1; --i)
        ctlItems[i]->setGeometry(Twips::ToPixels(i * m + (i - 1) * w), Twips::ToPixels(kTop), Twips::ToPixels(w),
                                 Twips::ToPixels(h));
    // The info panel starts two gaps past the last button and reaches to one gap from the right
    // edge. Its width clamps at 0 when the control is too narrow.
    const int infoLeft = (n + 2) * m + n * w;
    const int infoWidth = std::max(0, widthT - infoLeft - m);
    picInfo->setGeometry(Twips::ToPixels(infoLeft), Twips::ToPixels(kTop), Twips::ToPixels(infoWidth),
                         Twips::ToPixels(h));
    // Both labels take the panel's width less a title margin on each side.
    const int labelWidth = std::max(0, picInfo->width() - 2 * Twips::ToPixels(kTitleLeft));
    lblTitle->setGeometry(Twips::ToPixels(kTitleLeft), Twips::ToPixels(kTitleTop), labelWidth,
                          Twips::ToPixels(kLabelHeight));
    lblPromt->setGeometry(Twips::ToPixels(kPromptLeft), Twips::ToPixels(m_promptTopTwips), labelWidth,
                          Twips::ToPixels(kLabelHeight));
    picBack->setGeometry(0, 0, width(), height());
    // Keeps the background beneath the buttons and the panel.
    picBack->lower();
}
