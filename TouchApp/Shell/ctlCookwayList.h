#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;

// The cooking-way strip of the ordering screen: three slot buttons (one per
// cooking-way line of the dish being ordered) and a panel with the selected
// slot's title (cooking way and dish part) and prompt (request and taste).
// It holds only the texts its host gives it.
class ctlCookwayList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSlots = 3;
    static constexpr int kEntries = 11; // table entries 0..10; the slots use 1..3

    explicit ctlCookwayList(QWidget* parent = nullptr);

    // The four text tables; an index outside 0..10 reads empty and is
    // ignored when assigned.
    QString Cookway(int index) const { return entry(m_cookway, index); }
    void setCookway(int index, const QString& text) { setEntry(m_cookway, index, text); }
    QString MenuPart(int index) const { return entry(m_menuPart, index); }
    void setMenuPart(int index, const QString& text) { setEntry(m_menuPart, index, text); }
    QString Request(int index) const { return entry(m_request, index); }
    void setRequest(int index, const QString& text) { setEntry(m_request, index, text); }
    QString Taste(int index) const { return entry(m_taste, index); }
    void setTaste(int index, const QString& text) { setEntry(m_taste, index, text); }

    // The selected slot (1..3), 0 when none is. Assigning anything outside
    // 1..3 selects slot 1.
    int ListIndex() const;
    void setListIndex(int index);

    void Redraw();
    // Empties every table, selects slot 1 and redraws.
    void Reset();
    // The compact look of small screens; button widths follow at the next resize.
    void setSmall();

    // The background the host paints into.
    QLabel* Picture() const { return picBack; }

    // Constituent controls (ctlItems[0] is unused: the slots are 1..3).
    QLabel* picBack = nullptr;
    QList<QPushButton*> ctlItems;
    QWidget* picInfo = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblPromt = nullptr;

    double NormalFontSize() const { return m_normalSize; }
    double LongFontSize() const { return m_longSize; }

Q_SIGNALS:
    // The pointer was released over slot index (spelt as the host knows it).
    void OnSeleted(int index);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    static QString entry(const QStringList& table, int index);
    static void setEntry(QStringList& table, int index, const QString& text);
    void layoutControls();

    QStringList m_cookway, m_menuPart, m_request, m_taste;
    QButtonGroup* m_group = nullptr;
    double m_normalSize = 15.27;
    double m_longSize = 12;
    // Design lengths in twips: the left of slot 1 (the gap) and its width.
    int m_gapTwips = 45;
    int m_buttonTwips = 1320;
    int m_promptTopTwips = 450;
};
