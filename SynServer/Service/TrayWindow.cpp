/*
 * Base widget for tray programs. The constructor builds the labels and the tray menu with its
 * show/hide entry; a subclass adds its own entries and widgets, then calls LoadTrayTexts,
 * ShowTitles and StartTray. Every close goes through UnloadMe: closeEvent rejects each close until
 * the exit question is answered Yes, which sets mbCanUnload before the final close(). Minimising
 * hides the window when there is a tray, and both the first menu entry and a double click toggle
 * the window through the subclass's ShowMe and HideMe.
 */
#include "TrayWindow.h"

#include "cLanguage.h"
#include "modMessage.h"
#include "modOEM.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

TrayWindow::TrayWindow(const QString& exitQuestionName, QWidget* parent)
    : QWidget(parent), m_exitQuestionName(exitQuestionName)
{
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));

    lblCaption = named<QLabel>("lblCaption", this);
    QFont big = lblCaption->font();
    // The caption is drawn four points larger than the default font, and bold.
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblCaption->setFont(big);
    lblVersion = named<QLabel>("lblVersion", this);
    lblOemCompany = named<QLabel>("lblOemCompany", this);
    lblOemWebSite = named<QLabel>("lblOemWebSite", this);

    // The tray menu, never shown in the window.
    mnuPopupMenu = new QMenu(this);
    mnuPopupMenu->setObjectName(QStringLiteral("mnuPopupMenu"));
    mniShowForm = addTrayAction("mniShowForm", QStringLiteral("显示主窗口(&V)"));
    connect(mniShowForm, &QAction::triggered, this, &TrayWindow::mniShowForm_Click);
    connect(mnuPopupMenu, &QMenu::aboutToShow, this, &TrayWindow::prepareTrayMenu);
}

TrayWindow::~TrayWindow() = default;

QAction* TrayWindow::addTrayAction(const char* name, const QString& text)
{
    QAction* a = mnuPopupMenu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

QAction* TrayWindow::addTraySeparator(const char* name)
{
    QAction* a = mnuPopupMenu->addSeparator();
    a->setObjectName(QLatin1String(name));
    return a;
}

void TrayWindow::LoadTrayTexts(cLanguage& l)
{
    auto text = [&l](const char* key, const char* def) {
        // The section name is left empty, and the built-in text is the fallback when the key is
        // missing.
        return l.getValue(QLatin1String(key), QString(), QString::fromUtf8(def));
    };
    Msg_Version = text("Msg_Version", "版本:");
    Msg_HideMainForm = text("Msg_HideMainForm", "隐藏主窗口(&H)");
    Msg_ShowMainForm = text("Msg_ShowMainForm", "显示主窗口(&S)");
    Msg_Exit_Confirm_Left = text("Msg_Exit_Confirm_Left", "确定要退出");
    Msg_Exit_Confirm_Right = text("Msg_Exit_Confirm_Right", "吗？");
    // The first entry takes its text from the window state when the menu opens.
    for (QAction* a : mnuPopupMenu->actions())
        if (a != mniShowForm && !a->isSeparator())
            a->setText(l.getValue(a->objectName(), QStringLiteral("Caption"), a->text()));
}

void TrayWindow::ShowTitles()
{
    setWindowTitle(AppTitle());
    lblCaption->setText(AppTitle());
    lblVersion->setText(Msg_Version + QStringLiteral(" V") + QStringLiteral(QOV_VERSION));
    lblOemCompany->setText(gEditionCompany);
    lblOemWebSite->setText(gEditionWebSite);
}

void TrayWindow::StartTray()
{
    // Kept so hasTray() and changeEvent know whether hiding the window still leaves a way back to
    // it.
    m_hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    // The icon is created even without a tray; it is only shown when a tray exists.
    sysTray = new QSystemTrayIcon(windowIcon(), this);
    sysTray->setToolTip(AppTitle());
    sysTray->setContextMenu(mnuPopupMenu);
    connect(sysTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Only a double click toggles the window; the context menu handles the other clicks.
        if (r == QSystemTrayIcon::DoubleClick) mniShowForm_Click();
    });
    if (m_hasTray) sysTray->show();
}

void TrayWindow::selectAllOnFocus(QLineEdit* box)
{
    box->installEventFilter(this);
}

bool TrayWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll); // after the click has placed the cursor
    }
    return QWidget::eventFilter(watched, e);
}

void TrayWindow::mniShowForm_Click()
{
    if (isVisible())
        HideMe();
    else
        ShowMe();
}

void TrayWindow::prepareTrayMenu()
{
    // The entry's text is set each time the menu opens, based on whether the window is visible at
    // that moment.
    mniShowForm->setText(isVisible() ? Msg_HideMainForm : Msg_ShowMainForm);
}

void TrayWindow::UnloadMe()
{
    // Set before the question so the close() after Yes passes closeEvent; it is reset if the
    // answer is No.
    mbCanUnload = true;
    // A hidden window is no place to centre the question on.
    QMessageBox box(QMessageBox::Question, gMsgTitle,
                    Msg_Exit_Confirm_Left + AppTitle() + Msg_Exit_Confirm_Right,
                    QMessageBox::Yes | QMessageBox::No, isVisible() ? this : nullptr);
    box.setObjectName(m_exitQuestionName);
    box.button(QMessageBox::Yes)->setObjectName(QStringLiteral("cmdYes"));
    box.button(QMessageBox::No)->setObjectName(QStringLiteral("cmdNo"));
    if (box.exec() != QMessageBox::Yes) {
        mbCanUnload = false;
        return;
    }
    // The work stops first, then the icon goes and the window closes, and last programEnded quits
    // the application through attach().
    shutDown();
    if (sysTray) sysTray->hide();
    close();
    Q_EMIT programEnded();
}

void TrayWindow::closeEvent(QCloseEvent* e)
{
    if (mbCanUnload) {
        e->accept();
        return;
    }
    // Every way out passes the exit question.
    e->ignore();
    // Deferred so the question opens outside the close event; every close, for example from the
    // title-bar button, ends up here.
    QTimer::singleShot(0, this, &TrayWindow::UnloadMe);
}

void TrayWindow::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && m_hasTray)
        QTimer::singleShot(0, this, &TrayWindow::HideMe);
}
