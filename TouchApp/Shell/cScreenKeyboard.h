#pragma once

#include "mod_API_Keyboard.h"

#include <QList>
#include <functional>
#include <QWidget>

class ctlKeyboard;
class QPushButton;

// The full on-screen keyboard a form carries where it needs free text: 47
// character keys (ctlKey 0-46), the edit and arrow keys, and up to six
// buttons for the installed layouts (cmdIME 0-5). A key types into the
// focused field of its window; Shift toggles the captions (and what the
// letters type); Caps Lock is the keyboard's own toggle and leaves the
// captions as they are. The chosen layout is remembered per user and per
// host form ("mlIME").
class cScreenKeyboard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 984;
    static constexpr int kHeight = 356;

    // hostForm: the form whose name keys the remembered layout.
    cScreenKeyboard(const QString& hostForm, QWidget* parent);

    QList<ctlKeyboard*> ctlKey;
    QList<QPushButton*> cmdIME;
    ctlKeyboard* key(const QString& name) const;

    bool mbShift = false;
    bool mbCaps = false;
    QString msEnglish = QStringLiteral("英语(美国)");

    void SetKeyCaptions(bool bUpper);
    void LoadKeyboardLayouts();
    void ActivateLayout();
    void ctlKey_Click(int index);
    void cmdIME_Click(int index);
    // Closing the host: back to the plain layout.
    void HostClosing();

    // The remembered layout's description ("" for the plain one).
    QString RememberedLayout() const;

    // The field a layout button puts the focus into first (the host's
    // choice); unset, the field being edited keeps it.
    std::function<QWidget*()> LayoutFocusTarget;

private:
    ctlKeyboard* addKey(const QString& name, const QString& caption, int x, int y, int w, int h);
    void special(Qt::Key key, const QString& text = QString());
    void send(Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier);

    QString m_hostForm;
    QList<KeyboardLayout> m_layouts; // behind cmdIME
    int mlLayout = -1;
    int mlPlainLayout = -1;
};
