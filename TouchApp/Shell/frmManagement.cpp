/*
 * Builds the exit menu as a frameless dialog with a vertical caption and four stacked buttons.
 * Each button records its Choice and hides the dialog. ShowMe runs the dialog modally and returns
 * the recorded choice, or mgClose when the menu was closed any other way.
 */
#include "frmManagement.h"

#include "HelpTopics.h"
#include "modBackground.h"
#include "modControls.h"
#include "modLanguage.h"
#include "modMain.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

frmManagement::frmManagement(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmManagement"));
    setWindowFlag(Qt::FramelessWindowHint);
    resize(330, 380);
    QFont f = font();
    f.setPointSize(16);
    f.setBold(true);
    setFont(f);

    lblCaption = new QLabel(QStringLiteral("系\r\n统\r\n菜\r\n单"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setGeometry(10, 10, 60, 360);
    lblCaption->setAlignment(Qt::AlignCenter);
    const struct
    {
        QPushButton** button;
        const char* name;
        QString caption;
        int choice;
    } buttons[] = {{&cmdExit, "cmdExit", QStringLiteral("退出本系统"), mgExit},
                   {&cmdShutDown, "cmdShutDown", QStringLiteral("关闭计算机"), mgShutDown},
                   {&cmdReset, "cmdReset", QStringLiteral("重启计算机"), mgReset},
                   {&cmdClose, "cmdClose", QStringLiteral("关闭本菜单"), mgClose}};
    // Buttons are 80 high at a 92 step, so their tops are 10, 102, 194 and 286; the last ends at
    // 366, inside the 380 height.
    int top = 10;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.caption, this);
        button->setObjectName(QLatin1String(b.name));
        button->setGeometry(80, top, 240, 80);
        button->setAutoDefault(false);
        // The choice is copied into the lambda, so each button keeps its own value.
        const int choice = b.choice;
        connect(button, &QPushButton::clicked, this, [this, choice] { choose(choice); });
        *b.button = button;
        top += 92;
    }

    LoadFormLanguage(this);
    SetHelpContext(this, QString::fromLatin1(HelpTopics::Logout));
    ScaleForm(this);
    LoadDialogBackground(this);
}

void frmManagement::choose(int choice)
{
    m_choice = choice;
    // Hiding ends the modal exec; the answer travels in m_choice, not in the dialog result.
    hide();
}

int frmManagement::ShowMe()
{
    QPointer<frmManagement> dlg = new frmManagement(QApplication::activeWindow());
    dlg->setWindowTitle(QString());
    // Offset by a third of the height on both axes, for example 126,126 at the unscaled 380.
    dlg->move(dlg->height() / 3, dlg->height() / 3);
    // Reset first, so Esc or any close without a touch answers mgClose.
    dlg->m_choice = mgClose;
    if (!dlg->isVisible()) dlg->exec();
    int choice = mgClose;
    if (dlg) {
        choice = dlg->m_choice;
        delete dlg.data();
    }
    return choice;
}
