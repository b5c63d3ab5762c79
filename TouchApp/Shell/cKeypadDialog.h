#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QList>

class QLabel;
class QPushButton;
class cKeypadDialog;

// A keypad field: takes no typing of its own. Every key goes to its dialog
// (key preview first, then the field key-down), which edits the text through
// NumericKeyDown; the caret keys still move the caret.
class cKeypadEdit : public QLineEdit
{
    Q_OBJECT
public:
    cKeypadEdit(cKeypadDialog* dialog, int index, QWidget* parent);
    int index() const { return m_index; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    cKeypadDialog* m_dialog;
    int m_index;
};

// The shape of the touch program's entry dialogs: one or more numeric fields
// (txtInput with its frame picInput, label lblInput and select button
// cmdBackSpace), the keypad btnNum(0..9), btnPoint and btnCls, cmdOK and
// cmdCancel, the title lblCaption and the prompt lblInfo. A member dialog
// says what its fields are, builds itself with buildFields() and load(),
// and supplies its OK action; ShowMe-style members call showModal().
//
//   class frmCookwayAmount : public cKeypadDialog {
//   public:
//       frmCookwayAmount() : cKeypadDialog("frmCookwayAmount", QApplication::activeWindow()) {
//           mAllowPoint = true;
//           buildFields({{"数量:", 8, false}}, "请输入数量", "");
//           load(HelpTopics::Special);
//       }
//       static bool ShowMe(Currency& amount);   // fill, showModal(), read the field
//   protected:
//       void cmdOK_Click() override { /* checks; lblInfo on failure */ closeOK(); }
//   };
//
// Dialogs are made per showing (on the heap, deleted after) so every use
// starts from the load sequence with empty fields.
class cKeypadDialog : public QDialog
{
    Q_OBJECT
public:
    struct Field
    {
        QString label;         // design caption of lblInput(i)
        int maxLength = 0;     // 0: none
        bool password = false; // shown as "*"
    };

    QList<cKeypadEdit*> txtInput;
    QList<QLabel*> picInput;
    QList<QLabel*> lblInput;
    QList<QPushButton*> cmdBackSpace;
    QList<QPushButton*> btnNum;
    QPushButton* btnPoint = nullptr;
    QPushButton* btnCls = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblCaption = nullptr;
    QLabel* lblInfo = nullptr;
    QList<QLabel*> lblBack;

    int miCurIndex = 0;
    bool mbOK = false;

    // The field colours (current and other).
    static QColor CurrentFieldColor();
    static QColor OtherFieldColor();

    // The handlers, public so that member code and tests run them as the
    // original called its click handlers in code.
    void btnNum_Click(int index);
    void btnPoint_Click();
    void btnCls_Click();
    void cmdBackSpace_Click(int index);
    void FieldGotFocus(int index);
    // A key in field index; vk a virtual-key code.
    void FieldKeyDown(int index, int vk, Qt::KeyboardModifiers shift);
    // Key preview: the form sees every key before its field; true swallows it.
    virtual bool FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex);

    // Shows the dialog modally unless it is already visible; true when it was
    // closed by a successful OK.
    bool showModal();

    // Gives the title lblCaption the lines its text needs at its width (at
    // least its designed height), moving what lies below it and growing the
    // dialog. load() runs it; a member that sets the title later runs it again.
    void FitCaption();

protected:
    // formName: the form's name (language section, colours, background);
    // topic: its help topic.
    cKeypadDialog(const QString& formName, QWidget* parent);

    // Member settings.
    bool mAllowPoint = false; // fields take a decimal point
    bool mEnterMoves = true;  // Enter moves to the next field, then OK
    bool mEscInField = true;  // Esc cancels from the field key-down

    // Builds the controls for the fields and the keypad at design size.
    void buildFields(const QList<Field>& fields, const QString& caption, const QString& info);
    // The load sequence: texts, help topic, scaling, empty locked fields,
    // centring, the member's extra step, the background.
    void load(const QString& helpTopic);
    virtual void ExtraLoadStep() {}
    // The member's texts read with the captions ("Msg_" keys).
    virtual void LoadMessages() {}
    virtual void OnFieldGotFocus(int index) { Q_UNUSED(index) }

    // cmdOK: the member's checks and write; a successful one ends with
    // closeOK().
    virtual void cmdOK_Click() { closeOK(); }
    virtual void cmdCancel_Click();
    void closeOK();

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Activate: field 0 takes the focus.
    virtual void Activate();

    QString msFormName;

private:
    void PlaceOnScreen();
    int mCaptionHeight = 0; // designed height of lblCaption, scaled
    bool mLoaded = false;
};
