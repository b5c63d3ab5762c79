#pragma once

// Where the ordering screen hands over to dialogs and controls built in
// their own change: the text keypad, the dish-name keyboard, the picture
// viewer, the cooking-way amount dialog and the cooking-way line list. Each
// is one small function (or the stand-in class below) so the real one
// replaces its body when it lands; tests put in their own through
// OrderSeams().

#include "Currency.h"

#include <QString>
#include <QWidget>

#include <functional>

struct OrderScreenSeams
{
    // frmKeyboard.ShowMe: the typed text, trimmed; "" when cancelled.
    std::function<QString()> KeyboardText;
    // frmMenuName.ShowMe(sMenuName): True on OK with the new name.
    std::function<bool(QString& sMenuName)> MenuName;
    // frmMenuImage.ShowMe(path): the picture full size.
    std::function<void(const QString& path)> ShowMenuImage;
    // frmCookwayAmount.ShowMe(cCookwayAmount): True on OK with the portions.
    std::function<bool(Currency& cCookwayAmount)> CookwayAmount;
};

OrderScreenSeams& OrderSeams();

QString ShowTextKeypad();
bool ShowMenuNameKeyboard(QString& sMenuName);
void ShowMenuImageViewer(const QString& path);
bool ShowCookwayAmountDialog(Currency& cCookwayAmount);

// Stand-in for the cooking-way line list control (ctlCookwayList): three
// line buttons, each showing the cooking way, part, request and taste of
// its line; a tap selects the line and raises OnSeleted.
class cOrderLineList : public QWidget
{
    Q_OBJECT
public:
    explicit cOrderLineList(QWidget* parent = nullptr);

    QString Cookway(int i) const { return m_lines[slot(i)].cookway; }
    void setCookway(int i, const QString& s) { m_lines[slot(i)].cookway = s; }
    QString MenuPart(int i) const { return m_lines[slot(i)].part; }
    void setMenuPart(int i, const QString& s) { m_lines[slot(i)].part = s; }
    QString Request(int i) const { return m_lines[slot(i)].request; }
    void setRequest(int i, const QString& s) { m_lines[slot(i)].request = s; }
    QString Taste(int i) const { return m_lines[slot(i)].taste; }
    void setTaste(int i, const QString& s) { m_lines[slot(i)].taste = s; }

    // 1 to 3; any other value selects line 1.
    int ListIndex() const { return m_index; }
    void setListIndex(int i);
    void Redraw() { update(); }
    // Empties every line, selects line 1.
    void Reset();
    void setSmall() { m_small = true; }
    // Where line i is drawn (1-3).
    QRect lineRect(int i) const;

Q_SIGNALS:
    void OnSeleted();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    static int slot(int i) { return i >= 0 && i <= 10 ? i : 0; }
    struct Line
    {
        QString cookway, part, request, taste;
    };
    Line m_lines[11];
    int m_index = 1;
    bool m_small = false;
};
