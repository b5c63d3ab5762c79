/*
 * A frameless modal dialog of locked numeric fields with an on-screen keypad, set up by
 * buildFields and then load, in that order, before showModal. For field i, lblInput, picInput,
 * txtInput and cmdBackSpace each hold its part at index i. Every keystroke, typed or from a keypad
 * button, reaches a field as a key event: cKeypadEdit offers it to FormKeyDown, then to
 * FieldKeyDown, which handles Escape and Return and leaves the rest to NumericKeyDown.
 * FieldGotFocus tracks the current field in miCurIndex and colours the fields, and closeOK or
 * cmdCancel_Click hide the dialog with mbOK as its answer.
 */
#include "cKeypadDialog.h"

#include "cLanguage.h"
#include "modBackground.h"
#include "modControls.h"
#include "modLanguage.h"
#include "modMain.h"
#include "modTextBox.h"
#include "VirtualKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
// Design geometry, pixels of the 1024 x 768 screen.
constexpr int kWidth = 504;
// Row i starts at 60 + 70 × i; keys are 100 × 64 with an 8-pixel gap.
constexpr int kFieldTop = 60;
constexpr int kFieldStep = 70;
constexpr int kKey = 100;
constexpr int kKeyH = 64;
constexpr int kGap = 8;

QFont keyFont(int points, bool bold)
{
    QFont f;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}
} // namespace

cKeypadEdit::cKeypadEdit(cKeypadDialog* dialog, int index, QWidget* parent)
    : QLineEdit(parent), m_dialog(dialog), m_index(index)
{
    setObjectName(QStringLiteral("txtInput"));
    setProperty("Index", index);
    // Nothing reaches the text but through the dialog: no input method, no
    // paste, no drops.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
}

void cKeypadEdit::keyPressEvent(QKeyEvent* e)
{
    // The form gets the first look at each key; if it takes it, nothing else happens.
    const int vk = VirtualKeyOf(e);
    if (m_dialog->FormKeyDown(vk, e->modifiers(), m_index)) return;
    // The caret keys keep moving the caret of the locked field.
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Caret keys with Control are swallowed; every other key skips QLineEdit entirely and goes
        // to FieldKeyDown, so only the dialog changes the text.
        if (!(e->modifiers() & Qt::ControlModifier)) QLineEdit::keyPressEvent(e);
        return;
    default:
        break;
    }
    m_dialog->FieldKeyDown(m_index, vk, e->modifiers());
}

void cKeypadEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Clicking or tabbing into a field makes it the current one and recolours all fields.
    m_dialog->FieldGotFocus(m_index);
}

QColor cKeypadDialog::CurrentFieldColor()
{
    // FieldGotFocus paints the current field and its frame with this colour and the others with
    // OtherFieldColor.
    return QColor(192, 255, 192); // &H00C0FFC0
}

QColor cKeypadDialog::OtherFieldColor()
{
    return QColor(192, 255, 255); // &H00FFFFC0
}

cKeypadDialog::cKeypadDialog(const QString& formName, QWidget* parent) : QDialog(parent), msFormName(formName)
{
    setObjectName(formName);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
}

// Must run before load, which reads lblCaption, lblInfo and the keypad buttons. Example with two
// fields: the info line sits at 200, the keypad at 256, and the dialog is 556 pixels high.
void cKeypadDialog::buildFields(const QList<Field>& fields, const QString& caption, const QString& info)
{
    auto* back = new QLabel(this);
    back->setObjectName(QStringLiteral("lblBack"));
    back->setAutoFillBackground(true);
    QPalette bp = back->palette();
    bp.setColor(QPalette::Window, QColor(64, 96, 128));
    back->setPalette(bp);
    // The coloured back label is stretched over the whole dialog and lowered behind everything at
    // the end.
    lblBack.append(back);

    lblCaption = new QLabel(caption, this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setFont(keyFont(16, true));
    lblCaption->setWordWrap(true); // a long title takes a second line
    lblCaption->setStyleSheet(QStringLiteral("color: rgb(255,255,255);"));
    lblCaption->setGeometry(20, 12, kWidth - 40, 40);

    for (int i = 0; i < fields.size(); ++i) {
        const int top = kFieldTop + i * kFieldStep;
        auto* lbl = new QLabel(fields[i].label, this);
        lbl->setObjectName(QStringLiteral("lblInput"));
        lbl->setProperty("Index", i);
        lbl->setFont(keyFont(14, true));
        lbl->setStyleSheet(QStringLiteral("color: rgb(255,255,255);"));
        lbl->setGeometry(20, top, 130, 60);
        // Presses on this label and on the frame are caught in eventFilter to focus the field of
        // the same index.
        lbl->installEventFilter(this);
        lblInput.append(lbl);

        auto* frame = new QLabel(this);
        frame->setObjectName(QStringLiteral("picInput"));
        frame->setProperty("Index", i);
        frame->setAutoFillBackground(true);
        frame->setGeometry(158, top, 210, 60);
        frame->installEventFilter(this);
        picInput.append(frame);

        auto* edit = new cKeypadEdit(this, i, this);
        edit->setFont(keyFont(20, true));
        edit->setFrame(false);
        edit->setGeometry(163, top + 5, 200, 50);
        // A password field gets character 42 through a style sheet, which FieldGotFocus rebuilds
        // whenever it repaints.
        SetFieldMaxLength(edit, fields[i].maxLength);
        if (fields[i].password) {
            edit->setEchoMode(QLineEdit::Password);
            edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        }
        txtInput.append(edit);

        auto* select = new QPushButton(QStringLiteral("< 选中"), this);
        select->setObjectName(QStringLiteral("cmdBackSpace"));
        select->setProperty("Index", i);
        select->setFont(keyFont(12, true));
        select->setFocusPolicy(Qt::NoFocus);
        select->setAutoDefault(false);
        select->setGeometry(376, top, 108, 60);
        // The select button takes no focus; it makes its row the current field with the text
        // selected.
        connect(select, &QPushButton::clicked, this, [this, i] { cmdBackSpace_Click(i); });
        cmdBackSpace.append(select);
    }

    const int infoTop = kFieldTop + int(fields.size()) * kFieldStep;
    lblInfo = new QLabel(info, this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setFont(keyFont(11, false));
    lblInfo->setWordWrap(true);
    lblInfo->setStyleSheet(QStringLiteral("color: rgb(255,255,160);"));
    lblInfo->setGeometry(20, infoTop, kWidth - 40, 48);

    // Keypad: 7 8 9 / 4 5 6 / 1 2 3 / 0 . 清空, OK and Cancel beside it.
    const int padTop = infoTop + 56;
    auto key = [&](const QString& caption, const QString& name, int col, int row) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setFont(keyFont(20, true));
        b->setFocusPolicy(Qt::NoFocus); // the current field keeps the focus
        b->setAutoDefault(false);
        b->setGeometry(20 + col * (kKey + kGap), padTop + row * (kKeyH + kGap), kKey, kKeyH);
        return b;
    };
    btnNum.resize(10);
    for (int d = 0; d <= 9; ++d) {
        // Digits 1 to 9 fill three rows from 7 8 9 at the top: d = 7 gives column 0, row 0; d = 3
        // gives column 2, row 2; 0 sits in row 3, column 0.
        const int col = d == 0 ? 0 : (d - 1) % 3;
        const int row = d == 0 ? 3 : 2 - (d - 1) / 3;
        btnNum[d] = key(QString::number(d), QStringLiteral("btnNum"), col, row);
        btnNum[d]->setProperty("Index", d);
        connect(btnNum[d], &QPushButton::clicked, this, [this, d] { btnNum_Click(d); });
    }
    btnPoint = key(QStringLiteral("."), QStringLiteral("btnPoint"), 1, 3);
    connect(btnPoint, &QPushButton::clicked, this, &cKeypadDialog::btnPoint_Click);
    btnCls = key(QStringLiteral("清空"), QStringLiteral("btnCls"), 2, 3);
    btnCls->setFont(keyFont(16, true));
    connect(btnCls, &QPushButton::clicked, this, &cKeypadDialog::btnCls_Click);

    // OK and Cancel share a column to the right of the pad, at left 344 and 140 wide, each two
    // keys tall: OK over rows 0 and 1, Cancel over rows 2 and 3.
    const int sideLeft = 20 + 3 * (kKey + kGap);
    const int sideW = kWidth - 20 - sideLeft;
    cmdOK = key(QStringLiteral("确\r定"), QStringLiteral("cmdOK"), 0, 0);
    cmdOK->setGeometry(sideLeft, padTop, sideW, 2 * kKeyH + kGap);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    cmdCancel = key(QStringLiteral("取\r消"), QStringLiteral("cmdCancel"), 0, 0);
    cmdCancel->setGeometry(sideLeft, padTop + 2 * (kKeyH + kGap), sideW, 2 * kKeyH + kGap);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // Four key rows plus a 12-pixel margin below.
    const int height = padTop + 4 * (kKeyH + kGap) + 12;
    resize(kWidth, height);
    back->setGeometry(0, 0, kWidth, height);
    back->lower();
}

// Scaling comes before FitCaption and PlaceOnScreen because it changes the sizes they read, and
// mLoaded is set last so FitCaption leaves placing and background to this method.
void cKeypadDialog::load(const QString& helpTopic)
{
    // 1. Texts: the captions under their own keys, lblInput(i) under
    // "lblInput_i", all select buttons under one key; digits keep theirs.
    cLanguage& lang = FormLanguage();
    lang.AppExeName = lang.programName();
    lang.Section = msFormName;
    auto caption = [&](QWidget* w, const QString& key) {
        // A missing key keeps the control's current text as the default.
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(lang.getValue(key, QStringLiteral("Caption"), l->text()));
        else if (auto* b = qobject_cast<QPushButton*>(w))
            b->setText(lang.getValue(key, QStringLiteral("Caption"), b->text()));
    };
    caption(lblCaption, QStringLiteral("lblCaption"));
    caption(lblInfo, QStringLiteral("lblInfo"));
    for (int i = 0; i < lblInput.size(); ++i)
        caption(lblInput[i], QStringLiteral("lblInput_%1").arg(i));
    for (QPushButton* b : std::as_const(cmdBackSpace))
        caption(b, QStringLiteral("cmdBackSpace"));
    caption(btnCls, QStringLiteral("btnCls"));
    caption(cmdOK, QStringLiteral("cmdOK"));
    caption(cmdCancel, QStringLiteral("cmdCancel"));
    LoadMessages();
    // Two-line captions carry the character 13.
    for (QPushButton* b : {btnCls, cmdOK, cmdCancel})
        b->setText(b->text().replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // 2-3. Help topic and scaling.
    SetHelpContext(this, helpTopic);
    ScaleForm(this);
    // The scaled design height is the least height the caption is ever given.
    mCaptionHeight = lblCaption ? lblCaption->height() : 0;
    FitCaption();
    // 4. Fields locked and empty.
    for (cKeypadEdit* t : std::as_const(txtInput))
        t->clear();
    // 5. Centred, in the upper part of the screen.
    PlaceOnScreen();
    // 6-7.
    ExtraLoadStep();
    LoadDialogBackground(this);
    FieldGotFocus(0);
    mLoaded = true;
}

void cKeypadDialog::PlaceOnScreen()
{
    const QSize screen = TouchScreenSize(this);
    // Example: a 504 × 556 dialog on a 1024 × 768 screen goes to 260, 70; a third of the spare
    // height above keeps it high.
    move((screen.width() - width()) / 2, (screen.height() - height()) / 3);
}

void cKeypadDialog::FitCaption()
{
    if (!lblCaption || mCaptionHeight <= 0) return;
    // The caption grows to fit wrapped text and can shrink back, but never below its design
    // height. Example: height 40, text needing 62: delta 22, every widget below the caption moves
    // down 22, the back label spanning its bottom edge grows 22 and the dialog grows 22.
    const int need = qMax(mCaptionHeight, lblCaption->heightForWidth(lblCaption->width()));
    const int delta = need - lblCaption->height();
    if (delta == 0) return;
    const int bottom = lblCaption->y() + lblCaption->height();
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        if (w == lblCaption || w->isWindow()) continue;
        if (w->y() >= bottom)
            w->move(w->x(), w->y() + delta);
        else if (w->y() + w->height() > bottom) // a frame behind everything
            w->resize(w->width(), w->height() + delta);
    }
    lblCaption->resize(lblCaption->width(), need);
    resize(width(), height() + delta);
    // Once loaded, the taller dialog is centred again and its background redrawn.
    if (mLoaded) {
        PlaceOnScreen();
        LoadDialogBackground(this);
    }
}

void cKeypadDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Activate();
}

void cKeypadDialog::Activate()
{
    // Each show gives the focus to the first field, which so becomes the current field again.
    if (!txtInput.isEmpty()) txtInput.first()->setFocus();
}

bool cKeypadDialog::showModal()
{
    mbOK = false;
    // A dialog already showing is not run again and the call returns false at once; otherwise exec
    // returns when closeOK or the cancel hides the dialog.
    if (!isVisible()) exec();
    return mbOK;
}

void cKeypadDialog::closeOK()
{
    mbOK = true;
    hide();
}

void cKeypadDialog::cmdCancel_Click()
{
    mbOK = false;
    hide();
}

void cKeypadDialog::reject()
{
    // The window closed another way: a cancel.
    cmdCancel_Click();
}

void cKeypadDialog::FieldGotFocus(int index)
{
    miCurIndex = index;
    // Every field is repainted, not just the old and new ones, and the frame behind each edit
    // takes the same colour.
    for (int j = 0; j < txtInput.size(); ++j) {
        const QColor c = j == index ? CurrentFieldColor() : OtherFieldColor();
        QPalette p = txtInput[j]->palette();
        p.setColor(QPalette::Base, c);
        txtInput[j]->setPalette(p);
        // A style sheet (the password character) would hide the palette.
        QString sheet = QStringLiteral("QLineEdit { background-color: %1; }").arg(c.name());
        if (txtInput[j]->echoMode() == QLineEdit::Password)
            sheet += QStringLiteral(" QLineEdit { lineedit-password-character: 42; }");
        txtInput[j]->setStyleSheet(sheet);
        QPalette f = picInput[j]->palette();
        f.setColor(QPalette::Window, c);
        picInput[j]->setPalette(f);
    }
    // Hook for derived dialogs, run after the colours are set.
    OnFieldGotFocus(index);
}

bool cKeypadDialog::FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex)
{
    // The base version takes no key; fieldIndex is -1 when the dialog itself has the key.
    Q_UNUSED(vk)
    Q_UNUSED(shift)
    Q_UNUSED(fieldIndex)
    return false;
}

void cKeypadDialog::FieldKeyDown(int index, int vk, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(shift)
    if (!mAllowPoint && (vk == VK::Decimal || vk == VK::OemPeriod)) return;
    if (vk == VK::Escape) {
        // Without mEscInField, Escape in a field does nothing.
        if (mEscInField) cmdCancel->click();
        return;
    }
    if (vk == VK::Return) {
        // Example with two fields and mEnterMoves: Return in field 0 selects field 1, Return in
        // field 1 presses OK.
        if (mEnterMoves && index + 1 < txtInput.size())
            cmdBackSpace_Click(index + 1);
        else
            cmdOK->click();
        return;
    }
    if (index >= 0 && index < txtInput.size()) NumericKeyDown(txtInput[index], vk);
}

void cKeypadDialog::keyPressEvent(QKeyEvent* e)
{
    // Keys while no field has the focus: the form still sees them.
    const int vk = VirtualKeyOf(e);
    // The base QDialog handler is never called, so without mEscInField Escape does not reach
    // reject and the dialog stays open; Return presses OK whatever mEnterMoves is.
    if (FormKeyDown(vk, e->modifiers(), -1)) return;
    if (vk == VK::Escape && mEscInField) {
        cmdCancel->click();
        return;
    }
    if (vk == VK::Return) {
        cmdOK->click();
        return;
    }
}

bool cKeypadDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        const int i = w ? w->property("Index").toInt() : -1;
        // The Index property links a label or frame to its field; the press is not eaten, so it
        // still reaches the widget.
        if (w && (lblInput.contains(w) || picInput.contains(w)) && i >= 0 && i < txtInput.size())
            txtInput[i]->setFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void cKeypadDialog::btnNum_Click(int index)
{
    // A current field is needed; miCurIndex is set by FieldGotFocus.
    if (miCurIndex < 0 || miCurIndex >= txtInput.size()) return;
    cKeypadEdit* t = txtInput[miCurIndex];
    t->setFocus();
    // The digit arrives as a keystroke, through the key preview and the
    // field's key-down, exactly like a typed one.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + index, Qt::NoModifier, QString::number(index));
    // Sent rather than posted, so the digit is handled before this returns.
    QCoreApplication::sendEvent(t, &press);
}

void cKeypadDialog::btnPoint_Click()
{
    if (miCurIndex < 0 || miCurIndex >= txtInput.size()) return;
    cKeypadEdit* t = txtInput[miCurIndex];
    t->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    QCoreApplication::sendEvent(t, &press);
}

void cKeypadDialog::btnCls_Click()
{
    if (miCurIndex < 0 || miCurIndex >= txtInput.size()) return;
    txtInput[miCurIndex]->setFocus();
    // Clearing goes straight to the field, past FormKeyDown and NumericKeyDown.
    txtInput[miCurIndex]->clear();
}

void cKeypadDialog::cmdBackSpace_Click(int index)
{
    if (index < 0 || index >= txtInput.size()) return;
    txtInput[index]->setFocus();
    FieldGotFocus(index); // also when the field had the focus already
    txtInput[index]->selectAll();
}
