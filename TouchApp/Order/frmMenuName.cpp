/*
 * Edits a dish name in a modal, frameless dialog that has a line edit above a cScreenKeyboard,
 * plus select, OK and cancel buttons. ShowMe builds the dialog over the active window, preloads
 * and selects the name, runs it, and only after OK hands the name back through CleanName. Every
 * way out passes through done, which clears mbOK on a reject.
 */
#include "frmMenuName.h"

#include "cLanguage.h"
#include "cScreenKeyboard.h"
#include "HelpTopics.h"
#include "modBackground.h"
#include "modControls.h"
#include "modLanguage.h"
#include "modMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace {
constexpr int kMargin = 20;
// The dialog is the keyboard's width plus a margin on each side, and its height runs to one margin
// below the keyboard.
constexpr int kWidth = cScreenKeyboard::kWidth + 2 * kMargin;
constexpr int kKeyboardTop = 140;
constexpr int kHeight = kKeyboardTop + cScreenKeyboard::kHeight + kMargin;
const QString kSection = QStringLiteral("frmMenuName");

QFont boldFont(int points)
{
    QFont f;
    f.setPointSize(points);
    f.setBold(true);
    return f;
}
} // namespace

bool frmMenuName::ShowMe(QString& sMenuName)
{
    // Held by QPointer: if the dialog is destroyed while exec runs, dlg reads null and ok comes
    // out false without the dialog being touched again.
    QPointer<frmMenuName> dlg = new frmMenuName(QApplication::activeWindow());
    dlg->txtInput->setText(sMenuName);
    dlg->txtInput->selectAll();
    dlg->mbOK = false;
    if (!dlg->isVisible()) dlg->exec();
    const bool ok = dlg && dlg->mbOK;
    // Example: "  Fish|Rice " comes back as "Fish｜Rice". On cancel sMenuName keeps its old text.
    if (ok) sMenuName = CleanName(dlg->txtInput->text());
    delete dlg; // closing already went back to the plain layout
    return ok;
}

QString frmMenuName::CleanName(const QString& text)
{
    // Only the two ends are trimmed and inner spaces stay, so a name of spaces alone comes back
    // empty.
    QString s = text.trimmed();
    s.replace(QLatin1Char('|'), QStringLiteral("｜"));
    return s;
}

frmMenuName::frmMenuName(QWidget* parent) : QDialog(parent)
{
    setObjectName(kSection);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    resize(kWidth, kHeight);

    lblBack = new QLabel(this);
    lblBack->setObjectName(QStringLiteral("lblBack"));
    lblBack->setAutoFillBackground(true);
    QPalette bp = lblBack->palette();
    bp.setColor(QPalette::Window, QColor(64, 96, 128));
    lblBack->setPalette(bp);
    lblBack->setGeometry(0, 0, kWidth, kHeight);

    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setFont(boldFont(16));
    lblCaption->setStyleSheet(QStringLiteral("color: rgb(255,255,255);"));
    lblCaption->setGeometry(kMargin, 12, kWidth - 2 * kMargin, 40);

    lblInput = new QLabel(this);
    lblInput->setObjectName(QStringLiteral("lblInput"));
    lblInput->setFont(boldFont(14));
    lblInput->setStyleSheet(QStringLiteral("color: rgb(255,255,255);"));
    lblInput->setGeometry(kMargin, 64, 140, 60);
    picInput = new QLabel(this);
    picInput->setObjectName(QStringLiteral("picInput"));
    picInput->setAutoFillBackground(true);
    QPalette fp = picInput->palette();
    fp.setColor(QPalette::Window, QColor(192, 255, 192));
    picInput->setPalette(fp);
    picInput->setGeometry(kMargin + 146, 64, 470, 60);
    txtInput = new QLineEdit(this);
    txtInput->setObjectName(QStringLiteral("txtInput"));
    txtInput->setFont(boldFont(20));
    txtInput->setFrame(false);
    txtInput->setStyleSheet(QStringLiteral("QLineEdit { background-color: rgb(192,255,192); }"));
    txtInput->setGeometry(kMargin + 151, 69, 460, 50);
    // A press on the caption or on the green field is caught by eventFilter, which moves focus to
    // the edit because both lie around it.
    for (QLabel* l : {lblInput, picInput})
        l->installEventFilter(this);

    auto button = [this](const QString& name, int x, int w) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setFont(boldFont(14));
        b->setFocusPolicy(Qt::NoFocus); // the name keeps the focus
        b->setGeometry(x, 64, w, 60);
        return b;
    };
    cmdSelect = button(QStringLiteral("cmdSelect"), kMargin + 630, 110);
    cmdOK = button(QStringLiteral("cmdOK"), kMargin + 754, 110);
    cmdCancel = button(QStringLiteral("cmdCancel"), kMargin + 874, 110);
    cmdOK->setDefault(true); // Enter in the field presses it
    // The edit gets focus and all of its text is selected, so the next key replaces the whole
    // name.
    connect(cmdSelect, &QPushButton::clicked, this, [this] {
        txtInput->setFocus();
        txtInput->selectAll();
    });
    // mbOK is set before done, and done clears it only on a reject, so a close through OK keeps it
    // true.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        mbOK = true;
        done(QDialog::Accepted);
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    Keyboard = new cScreenKeyboard(kSection, this);
    Keyboard->move(kMargin, kKeyboardTop);

    // Texts, help, scaling, then the keys and the remembered input method.
    const struct
    {
        QWidget* w;
        const char* def;
    } captions[] = {{lblCaption, "【修改菜名称】请输入菜品名称："},
                    {lblInput, "菜品名称:"},
                    {cmdSelect, "< 选中"},
                    {cmdOK, "确定"},
                    {cmdCancel, "取消"}};
    cLanguage& lang = FormLanguage();
    lang.AppExeName = lang.programName();
    lang.Section = kSection;
    // Each caption is looked up by the widget's objectName in the dialog's language section, with
    // the built-in text as the fallback. The object names set above must therefore match the keys
    // in the language file.
    for (const auto& c : captions) {
        const QString text =
            lang.getValue(c.w->objectName(), QStringLiteral("Caption"), QString::fromUtf8(c.def));
        if (auto* l = qobject_cast<QLabel*>(c.w)) l->setText(text);
        if (auto* b = qobject_cast<QPushButton*>(c.w)) b->setText(text);
    }
    Keyboard->msEnglish = lang.getValue(QStringLiteral("Msg_English"), QString(), QStringLiteral("英语(美国)"));
    SetHelpContext(this, QString::fromLatin1(HelpTopics::Others));
    // Scaling runs before the keyboard sets its captions and layouts, and the move comes after it,
    // so the centring uses the scaled size.
    ScaleForm(this);
    Keyboard->SetKeyCaptions(false);
    Keyboard->LoadKeyboardLayouts();
    Keyboard->ActivateLayout();
    const QSize screen = TouchScreenSize(this);
    // The dialog is centred across and placed a third of the way down. Example: a 1000×600 dialog
    // on a 1280×1024 screen lands at (140, 141).
    move((screen.width() - width()) / 2, (screen.height() - height()) / 3);
    LoadDialogBackground(this);
}

void frmMenuName::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Once the dialog is shown, focus goes to the edit, so a physical keyboard types into the name
    // at once.
    txtInput->setFocus();
}

void frmMenuName::done(int r)
{
    // Closing, however it happens, goes back to the plain layout.
    Keyboard->HostClosing();
    if (r == QDialog::Rejected) mbOK = false;
    QDialog::done(r);
}

bool frmMenuName::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed on to the base filter; only the focus changes.
    if (event->type() == QEvent::MouseButtonPress && (watched == lblInput || watched == picInput))
        txtInput->setFocus();
    return QDialog::eventFilter(watched, event);
}
