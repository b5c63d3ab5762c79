/*
 * Builds a fixed on-screen keyboard of ctlKeyboard keys and turns each key's Click into a Qt key
 * press and release sent to the focused widget of the keyboard's own window. Character keys type
 * their current caption, so SetKeyCaptions decides what they type. The edit, arrow and modifier
 * keys send fixed Qt key codes through special() and send(). The layout buttons list the installed
 * keyboard layouts from LoadKeyboardLayouts and remember the chosen one per host form in the
 * user's native settings; HostClosing switches back to the layout that has no description.
 */
#include "cScreenKeyboard.h"

#include "ctlKeyboard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>

namespace {

// Lower and upper caption of each character key, by index.
const char* const kCaptions[47][2] = {
    {"`", "~"},  {"1", "!"},  {"2", "@"},  {"3", "#"},  {"4", "$"},   {"5", "%"},  {"6", "^"},  {"7", "&&"},
    {"8", "*"},  {"9", "("},  {"0", ")"},  {"-", "_"},  {"=", "+"},   {"\\", "|"}, {"q", "Q"},  {"w", "W"},
    {"e", "E"},  {"r", "R"},  {"t", "T"},  {"y", "Y"},  {"u", "U"},   {"i", "I"},  {"o", "O"},  {"p", "P"},
    {"[", "{"},  {"]", "}"},  {"a", "A"},  {"s", "S"},  {"d", "D"},   {"f", "F"},  {"g", "G"},  {"h", "H"},
    {"j", "J"},  {"k", "K"},  {"l", "L"},  {";", ":"},  {"'", "\""},  {"z", "Z"},  {"x", "X"},  {"c", "C"},
    {"v", "V"},  {"b", "B"},  {"n", "N"},  {"m", "M"},  {",", "<"},   {".", ">"},  {"/", "?"}};

// The horizontal step is one pixel wider than a key and the row step two pixels taller than one,
// which leaves those gaps between neighbours. kMainTop puts the character rows below the two rows
// of edit keys, which end at 96.
constexpr int kKeyW = 63;
constexpr int kKeyH = 48;
constexpr int kStep = 64;
constexpr int kRowStep = 50;
constexpr int kMainTop = 104;
// Button colour of the layout button whose description matches the remembered one.
const QColor kMarked(0, 192, 0);

} // namespace

cScreenKeyboard::cScreenKeyboard(const QString& hostForm, QWidget* parent) : QWidget(parent), m_hostForm(hostForm)
{
    setObjectName(QStringLiteral("ctlKeyboardPanel"));
    resize(kWidth, kHeight);
    // NoFocus here and on the layout buttons, so pressing the keyboard never takes the focus from
    // the field it types into.
    setFocusPolicy(Qt::NoFocus);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(12);
    f.setBold(true);
    setFont(f);

    // Six layout buttons in three columns and two rows; button 4, for example, sits at (154, 48).
    // They stay hidden until LoadKeyboardLayouts gives them a layout.
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("cmdIME_%1").arg(i));
        b->setGeometry(QRect((i % 3) * 154, (i / 3) * 48, 150, 44));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoFillBackground(true);
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, i] { cmdIME_Click(i); });
        cmdIME << b;
    }
    // ESC is 92 high and spans both edit rows. The edit and arrow keys get their actions in the
    // loop at the end.
    addKey(QStringLiteral("ctlEscape"), QStringLiteral("ESC"), 480, 0, kKeyW, 92);
    addKey(QStringLiteral("ctlInsert"), QStringLiteral("Insert"), 560, 0, kKeyW, kKeyH);
    addKey(QStringLiteral("ctlHome"), QStringLiteral("Home"), 624, 0, kKeyW, kKeyH);
    addKey(QStringLiteral("ctlPageUp"), QStringLiteral("Page\nUp"), 688, 0, kKeyW, kKeyH);
    addKey(QStringLiteral("ctlDelete"), QStringLiteral("Delete"), 560, 48, kKeyW, kKeyH);
    addKey(QStringLiteral("ctlEnd"), QStringLiteral("End"), 624, 48, kKeyW, kKeyH);
    addKey(QStringLiteral("ctlPageDown"), QStringLiteral("Page\nDown"), 688, 48, kKeyW, kKeyH);
    addKey(QStringLiteral("ctlUp"), QStringLiteral("↑"), 840, 0, kKeyW, kKeyH);
    addKey(QStringLiteral("ctlLeft"), QStringLiteral("←"), 776, 48, kKeyW, kKeyH);
    addKey(QStringLiteral("ctlDown"), QStringLiteral("↓"), 840, 48, kKeyW, kKeyH);
    addKey(QStringLiteral("ctlRight"), QStringLiteral("→"), 904, 48, kKeyW, kKeyH);

    // The character keys, row by row.
    auto row = [](int r) { return kMainTop + r * kRowStep; };
    // Each row starts further right: key 14 sits at x 96, y 154; key 36 is widened to 96; the last
    // row holds keys 37 to 46, ending with key 46 at x 718.
    for (int i = 0; i < 47; ++i) {
        int x = 0, y = 0, w = kKeyW;
        if (i <= 13) {
            x = i * kStep, y = row(0);
        } else if (i <= 25) {
            x = 96 + (i - 14) * kStep, y = row(1);
        } else if (i <= 36) {
            x = 112 + (i - 26) * kStep, y = row(2);
            if (i == 36) w = 96;
        } else {
            x = 142 + (i - 37) * kStep, y = row(3);
        }
        // Made without a caption. The constructor never calls SetKeyCaptions, so these keys show
        // and type nothing until it runs.
        ctlKeyboard* k = addKey(QStringLiteral("ctlKey_%1").arg(i), QString(), x, y, w, kKeyH);
        connect(k, &ctlKeyboard::Click, this, [this, i] { ctlKey_Click(i); });
        ctlKey << k;
    }
    // Connects the key that addKey just returned to its action.
    auto bind = [this](ctlKeyboard* k, auto fn) { connect(k, &ctlKeyboard::Click, this, fn); };
    bind(addKey(QStringLiteral("ctlBackSpace"), QStringLiteral("Back"), 896, row(0), 88, kKeyH),
         [this] { special(Qt::Key_Backspace); });
    bind(addKey(QStringLiteral("ctlTab"), QStringLiteral("Tab"), 0, row(1), 94, kKeyH),
         [this] { special(Qt::Key_Tab, QStringLiteral("\t")); });
    // Enter spans two rows: kKeyH + kRowStep = 98 pixels.
    bind(addKey(QStringLiteral("ctlEnter"), QStringLiteral("Enter"), 864, row(1), 120, kKeyH + kRowStep),
         [this] { special(Qt::Key_Return, QStringLiteral("\r")); });
    // Caps Lock only flips mbCaps, which ctlKey_Click applies to letters. The captions stay as
    // they are, and the Caps Lock key event is still sent.
    bind(addKey(QStringLiteral("ctlCaps"), QStringLiteral("Caps Lock"), 0, row(2), 110, kKeyH), [this] {
        mbCaps = !mbCaps;
        special(Qt::Key_CapsLock);
    });
    for (int s = 0; s < 2; ++s)
        bind(addKey(QStringLiteral("ctlShift_%1").arg(s), QStringLiteral("Shift"), s ? 784 : 0, row(3), s ? 200 : 140,
                    kKeyH),
             [this] {
                 // Shift is a toggle, not a held key: the first press shows the upper captions, so
                 // the keys type them, and the second restores the lower ones. No modifier ever
                 // goes with the keys.
                 mbShift = !mbShift;
                 SetKeyCaptions(mbShift);
                 special(Qt::Key_Shift);
             });
    const int r5 = row(4);
    for (int s = 0; s < 2; ++s) {
        bind(addKey(QStringLiteral("ctlControl_%1").arg(s), QStringLiteral("Ctrl"), s ? 853 : 0, r5, s ? 131 : 90, kKeyH),
             [this] { special(Qt::Key_Control); });
        bind(addKey(QStringLiteral("ctlAlt_%1").arg(s), QStringLiteral("Alt"), s ? 641 : 157, r5, 80, kKeyH),
             [this] { special(Qt::Key_Alt); });
        // The Start keys and the menu key are shown but disabled and have no action.
        addKey(QStringLiteral("ctlStart_%1").arg(s), QStringLiteral("⊞"), s ? 723 : 92, r5, kKeyW, kKeyH)
            ->setEnabled(false);
    }
    addKey(QStringLiteral("ctlOpt"), QStringLiteral("☰"), 788, r5, kKeyW, kKeyH)->setEnabled(false);
    bind(addKey(QStringLiteral("ctlSpaceBar"), QString(), 239, r5, 400, kKeyH),
         [this] { special(Qt::Key_Space, QStringLiteral(" ")); });
    // Maps the edit and arrow keys made at the top to their Qt keys. The names must match those
    // given to addKey, since key() finds each key by object name.
    const struct
    {
        const char* name;
        Qt::Key key;
    } edits[] = {{"ctlEscape", Qt::Key_Escape}, {"ctlInsert", Qt::Key_Insert}, {"ctlHome", Qt::Key_Home},
                 {"ctlPageUp", Qt::Key_PageUp}, {"ctlDelete", Qt::Key_Delete}, {"ctlEnd", Qt::Key_End},
                 {"ctlPageDown", Qt::Key_PageDown}, {"ctlUp", Qt::Key_Up},      {"ctlLeft", Qt::Key_Left},
                 {"ctlDown", Qt::Key_Down},     {"ctlRight", Qt::Key_Right}};
    for (const auto& e : edits) {
        const Qt::Key k = e.key;
        bind(key(QLatin1String(e.name)), [this, k] { special(k); });
    }
}

ctlKeyboard* cScreenKeyboard::addKey(const QString& name, const QString& caption, int x, int y, int w, int h)
{
    auto* k = new ctlKeyboard(this);
    k->setObjectName(name);
    k->setCaption(caption);
    k->setGeometry(x, y, w, h);
    return k;
}

ctlKeyboard* cScreenKeyboard::key(const QString& name) const
{
    // nullptr when no descendant has that object name.
    return findChild<ctlKeyboard*>(name);
}

void cScreenKeyboard::SetKeyCaptions(bool bUpper)
{
    // Takes column 1 of kCaptions for upper and column 0 for lower. ctlKey must hold no more than
    // the 47 rows of the table.
    for (int i = 0; i < ctlKey.size(); ++i)
        ctlKey[i]->setCaption(QString::fromUtf8(kCaptions[i][bUpper ? 1 : 0]));
}

void cScreenKeyboard::send(Qt::Key key, const QString& text, Qt::KeyboardModifiers mods)
{
    // Prefers the application's focus widget when it lies in this window. Otherwise it falls back
    // to the widget that last had the focus inside this window, so the keys still reach their own
    // form's field.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window()) target = window()->focusWidget();
    if (!target) return;
    // The field is focused again before sendEvent delivers the press and release straight to it,
    // without the event queue.
    target->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    if (target) QCoreApplication::sendEvent(target, &release);
}

void cScreenKeyboard::special(Qt::Key key, const QString& text)
{
    // Only Tab, Enter and Space pass text (tab, carriage return, space); the other keys send an
    // empty text.
    send(key, text);
}

void cScreenKeyboard::ctlKey_Click(int index)
{
    // Types the key's current caption; with Shift on, key 14 types Q. The caption stored as &&
    // goes out as a single &.
    QString c = ctlKey[index]->Caption();
    if (c == QLatin1String("&&")) c = QStringLiteral("&");
    // Caps Lock inverts the case of a single letter, so with Shift and Caps both on, key 14 types
    // q.
    if (mbCaps && c.size() == 1 && c[0].isLetter()) c = c[0].isUpper() ? c.toLower() : c.toUpper();
    const QChar ch = c.isEmpty() ? QChar() : c[0];
    // A letter sends its upper-case code as the key, so q and Q both send Qt::Key_Q. Other
    // characters send their own code, e.g. 1 sends Qt::Key_1. An empty caption sends code 0 with
    // no text.
    const int code = ch.isLetter() ? ch.toUpper().unicode() : ch.unicode();
    send(Qt::Key(code), c);
}

QString cScreenKeyboard::RememberedLayout() const
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrine"),
                    QGuiApplication::applicationDisplayName());
    // The key is the host form's name followed by /mlIME; an unset value reads as an empty string.
    return store.value(m_hostForm + QStringLiteral("/mlIME"), QString()).toString();
}

void cScreenKeyboard::LoadKeyboardLayouts()
{
    // Read before the buttons are refilled, so the matching button can be marked.
    const QString remembered = RememberedLayout();
    m_layouts = GetKeyboardLayoutList();
    // Every button is hidden first; only the first six layouts get a button.
    for (QPushButton* b : std::as_const(cmdIME))
        b->hide();
    for (int i = 0; i < m_layouts.size() && i < cmdIME.size(); ++i) {
        const QString description = m_layouts[i].Description.trimmed();
        QPushButton* b = cmdIME[i];
        // A layout without a description is the plain one: its button shows msEnglish and it
        // becomes mlPlainLayout. cmdIME_Click stores an empty string for it, so an empty
        // remembered value matches its empty description.
        if (!description.isEmpty()) {
            b->setText(description);
        } else {
            mlPlainLayout = i;
            b->setText(msEnglish);
        }
        b->show();
        QPalette pal = b->palette();
        // A match also sets mlLayout. With no match, mlLayout keeps its previous value, which is
        // -1 on the first load.
        if (remembered == description) {
            pal.setColor(QPalette::Button, kMarked);
            mlLayout = i;
        } else {
            // The other buttons return to the default button colour, which undoes an earlier mark.
            pal.setColor(QPalette::Button, QPalette().color(QPalette::Button));
        }
        b->setPalette(pal);
    }
}

void cScreenKeyboard::ActivateLayout()
{
    // Does nothing for -1 or for an index past the loaded layouts.
    if (mlLayout >= 0 && mlLayout < m_layouts.size()) ActivateKeyboardLayout(m_layouts[mlLayout]);
}

void cScreenKeyboard::cmdIME_Click(int index)
{
    // The typing goes on in the host's field (switching the engine can move
    // the focus, so it is set again at the end too).
    QWidget* field = LayoutFocusTarget ? LayoutFocusTarget() : window()->focusWidget();
    if (field) field->setFocus();
    // An index with no loaded layout changes nothing after the refocus.
    if (index < 0 || index >= m_layouts.size()) return;
    mlLayout = index;
    ActivateLayout();
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrine"),
                    QGuiApplication::applicationDisplayName());
    // Stores the button text, which is the trimmed description that LoadKeyboardLayouts compares
    // with, or an empty string for the plain layout.
    store.setValue(m_hostForm + QStringLiteral("/mlIME"),
                   mlLayout == mlPlainLayout ? QString() : cmdIME[index]->text());
    // Reloading moves the mark to the chosen button.
    LoadKeyboardLayouts();
    if (field) field->setFocus();
}

void cScreenKeyboard::HostClosing()
{
    // With no plain layout found, the active layout is left alone.
    if (mlPlainLayout < 0) return;
    mlLayout = mlPlainLayout;
    ActivateLayout();
}
