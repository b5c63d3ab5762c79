#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class cLanguage;
class cMenus;
class QLabel;
class QLineEdit;
class QPushButton;

// The ordering screen's menu-code pad (picMenuID): a code box, ten digits,
// backspace, clear and hide. Every change of the code narrows the dish grid
// to the dishes whose code begins with it. A code that is a dish's code
// orders that dish at once when no other code begins with it; otherwise
// Enter orders it, so every dish can be ordered by its code.
class cMenuCodePad : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 4470; // twips
    static constexpr int kDesignHeight = 3795;

    // What the ordering screen does for the pad.
    struct Host
    {
        // Makes list the screen's dish list and shows its first page.
        std::function<void(std::shared_ptr<cMenus> list)> ShowList;
        // Presses dish button 1 as a touch would (the dish is ordered);
        // false when that button is not visible.
        std::function<bool()> PressFirstDish;
        // btnHide: hide the pad and redraw the dish page it covered.
        std::function<void()> Hide;
    };

    explicit cMenuCodePad(QWidget* parent = nullptr);

    Host host;

    QLabel* lblMenuID = nullptr;
    QLineEdit* txtMenuID = nullptr;
    QPushButton* btnBackSpace = nullptr;
    QList<QPushButton*> btnNum; // 0..9
    QPushButton* btnCls = nullptr;
    QPushButton* btnHide = nullptr;

    // Fits the contents to the size the layout gave the pad, from their designed
    // geometry (so a second layout pass does not scale twice); fonts by the
    // smaller factor, never below 8 points.
    void ResizeButtons();
    // The captions of btnBackSpace, btnCls and btnHide from the host form's section.
    void LoadLanguage(cLanguage& lang);

    // Handlers.
    void txtMenuID_Change();
    void btnNum_Click(int index);
    void btnBackSpace_Click();
    void btnCls_Click();
    void btnHide_Click();
    // Enter: orders the dish whose code is typed, then selects the code.
    void OrderTypedCode();

private:
    struct Designed
    {
        QWidget* control;
        QRect geometry;
        QFont font;
    };
    QList<Designed> m_designed;
    // Shows the typed dish alone and presses it; false when nothing was pressed.
    bool OrderDish(const QString& code);
    // The dish of the code in the box was ordered as it was typed: Enter
    // then only selects the code (no second portion unasked).
    bool m_orderedOnType = false;
};
