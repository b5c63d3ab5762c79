/*
 * Edits two background pictures, one per tab (0 the back office's window, settings 910 and 911; 1
 * the touch desktop, 912 and 913), each with its list of pictures and its placement box. LoadTab
 * fills a tab's list with a "none" entry, the program folder's pictures and, if needed, the stored
 * file from elsewhere, then selects the stored one or records it in m_missing when it cannot be
 * found. Selecting or browsing updates the list and m_missing. Apply writes both tabs, repaints
 * the main window and reports names it could not store. The construction order matters: widgets
 * first, then texts, then the settings object, then the two tabs.
 */
#include "frmBackground.h"

#include "AppPath.h"
#include "CSetting.h"
#include "cLanguage.h"
#include "frmMain.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPublic.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Stored placement texts, indexed like the placement box's rows (centered, stretched, tiled):
// LoadTab turns a stored text into a row, and Apply turns a row back into a text.
const char* const kPositions[] = {"mdiCentered", "mdiStretched", "mdiTiled"};

// kind is the lower-case suffix that addFileEntry passes, or "none" for the no-picture entry,
// which gets a red crossed circle; every other kind gets a framed picture whose triangle is blue
// for "bmp", green for "gif" and orange for anything else.
QIcon drawIcon(const QString& kind)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == QLatin1String("none")) {
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
    } else {
        const QColor c = kind == QLatin1String("bmp")   ? QColor(40, 110, 200)
                         : kind == QLatin1String("gif") ? QColor(40, 160, 70)
                                                        : QColor(220, 140, 20);
        p.setPen(Qt::darkGray);
        p.setBrush(Qt::white);
        p.drawRect(1, 2, 13, 11);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygon({QPoint(2, 12), QPoint(7, 6), QPoint(13, 12)}));
    }
    return QIcon(pm);
}

// A sketch of the screen a tab concerns: the back office's window with its
// menu bar, or the touch desktop's grid of buttons.
QPixmap illustration(bool touch)
{
    QPixmap pm(184, 169);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(4, 8, 175, 150);
    p.setBrush(QColor(40, 80, 160));
    p.drawRect(4, 8, 175, 12);
    if (!touch) {
        p.setBrush(QColor(245, 245, 245));
        p.drawRect(4, 20, 175, 10);
        p.setBrush(QColor(130, 150, 190));
        p.drawRect(8, 34, 167, 112);
    } else {
        p.setBrush(QColor(130, 150, 190));
        p.drawRect(8, 24, 167, 130);
        p.setBrush(QColor(250, 210, 120));
        // Three rows of four buttons, 30 by 24, at a pitch of 40 across and 36 down; the last
        // column spans x 136 to 166 inside the 8 to 175 desktop.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) p.drawRect(16 + c * 40, 36 + r * 36, 30, 24);
    }
    return pm;
}

} // namespace

// A function-local static, so one replacement holds for every dialog for the rest of the process;
// by default it opens a file dialog in the program folder.
std::function<QString(QWidget*, const QString&)>& frmBackground::browseSource()
{
    static std::function<QString(QWidget*, const QString&)> source = [](QWidget* parent, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, QString(), AppPath(), filter);
    };
    return source;
}

// Both tabs come from one loop, so index i is at once the tab number and the index into every
// per-tab array.
frmBackground::frmBackground(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBackground"));
    setWindowTitle(QStringLiteral("背景设置"));
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(9);
    setFont(f);
    auto* root = new QVBoxLayout(this);
    tabMain = new QTabWidget(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    root->addWidget(tabMain);
    for (int i = 0; i < 2; ++i) {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        Image1[i] = new QLabel(page);
        Image1[i]->setObjectName(QStringLiteral("Image1_%1").arg(i));
        Image1[i]->setPixmap(illustration(i == 1));
        Image1[i]->setAlignment(Qt::AlignCenter);
        g->addWidget(Image1[i], 0, 0, 1, 2);
        QLabel* caption = new QLabel(page);
        caption->setObjectName(i == 0 ? QStringLiteral("lblMainPicture") : QStringLiteral("lblTouchPicture"));
        caption->setText(i == 0 ? QStringLiteral("选择主窗口的背景图片(&S):") : QStringLiteral("选择触摸屏的背景图片(&S):"));
        (i == 0 ? lblMainPicture : lblTouchPicture) = caption;
        g->addWidget(caption, 1, 0, 1, 2);
        lvwImage[i] = new QListWidget(page);
        lvwImage[i]->setObjectName(QStringLiteral("lvwImage_%1").arg(i));
        lvwImage[i]->setIconSize(QSize(16, 16));
        lvwImage[i]->setMinimumSize(274, 103);
        caption->setBuddy(lvwImage[i]);
        g->addWidget(lvwImage[i], 2, 0, 3, 1);
        cmdBrowse[i] = new QPushButton(QStringLiteral("浏览(&D)..."), page);
        cmdBrowse[i]->setObjectName(QStringLiteral("cmdBrowse_%1").arg(i));
        cmdBrowse[i]->setAutoDefault(false);
        g->addWidget(cmdBrowse[i], 2, 1);
        lblPosition[i] = new QLabel(QStringLiteral("显示图片(&P):"), page);
        lblPosition[i]->setObjectName(QStringLiteral("lblPosition_%1").arg(i));
        g->addWidget(lblPosition[i], 3, 1);
        cboPosition[i] = new QComboBox(page);
        cboPosition[i]->setObjectName(QStringLiteral("cboPosition_%1").arg(i));
        lblPosition[i]->setBuddy(cboPosition[i]);
        g->addWidget(cboPosition[i], 4, 1, Qt::AlignTop);
        g->setColumnStretch(0, 1);
        tabMain->addTab(page, i == 0 ? QStringLiteral(" 主窗口背景 ") : QStringLiteral(" 触摸屏背景 "));
        // i is captured by value, so each tab's button browses for its own tab.
        connect(cmdBrowse[i], &QPushButton::clicked, this, [this, i] { Browse(i); });
        // Choosing any entry, by touch or by key, replaces a picture that
        // could not be reached.
        connect(lvwImage[i], &QListWidget::itemClicked, this, [this, i] { m_missing[i].clear(); });
        // LoadTab clears the list and sets its row, which raises this signal; without the
        // m_loading guard, loading would wipe the unreachable name it has just recorded.
        connect(lvwImage[i], &QListWidget::currentRowChanged, this, [this, i] {
            if (!m_loading) m_missing[i].clear();
        });
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdApply = new QPushButton(QStringLiteral("应用(&A)"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    for (QPushButton* b : {cmdOK, cmdCancel, cmdApply}) {
        b->setMinimumWidth(76);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    // Apply returns nothing, so OK always closes once it has run, even when some pictures were
    // reported unreachable; ShowMe reads m_result after exec.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        Apply();
        m_result = true;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        m_result = false;
        reject();
    });
    connect(cmdApply, &QPushButton::clicked, this, &frmBackground::Apply);

    // LoadTexts must come before LoadTab, because LoadTab fills the lists and boxes with the Msg
    // texts; the settings object must exist before LoadTab reads from it.
    m_setting = std::make_unique<CSetting>(gConnection, AppPath(), gProductTitle);
    LoadTexts();
    LoadTab(0);
    LoadTab(1);
    tabMain->setCurrentIndex(0);
}

frmBackground::~frmBackground() = default;

// processEvents lets events already queued be handled before the modal dialog opens; the dialog
// lives on the stack, and its result is read after exec returns.
bool frmBackground::ShowMe(QWidget* parent)
{
    QCoreApplication::processEvents();
    frmBackground dlg(parent);
    dlg.exec();
    return dlg.m_result;
}

// The section is set to the object name, so every key is looked up among this form's texts; each
// default is the text the widget already shows, so a missing key leaves the built-in text.
void frmBackground::LoadTexts()
{
    EnsureLanguage();
    cLanguage& lang = *gLanguage;
    lang.AppExeName = gAppExeName;
    lang.Section = objectName();
    auto msg = [&](const char* key, const char* def) {
        return lang.getValue(QLatin1String(key), QString(), QString::fromUtf8(def));
    };
    auto caption = [&](const char* key, const QString& def) {
        return lang.getValue(QLatin1String(key), QStringLiteral("Caption"), def);
    };
    setWindowTitle(caption("frmBackground", windowTitle()));
    Msg_Centered = msg("Msg_Centered", "居中");
    Msg_Stretched = msg("Msg_Stretched", "拉伸");
    Msg_Tiled = msg("Msg_Tiled", "平铺");
    Msg_Picture = msg("Msg_Picture", "图片文件");
    Msg_None = msg("Msg_None", "(无)");
    Msg_Title = msg("Msg_Title", "提示");
    Msg_Unreachable = msg("Msg_Unreachable", "以下图片文件现在无法找到，原来的设置没有改变：");
    lblMainPicture->setText(caption("lblMainPicture", lblMainPicture->text()));
    lblTouchPicture->setText(caption("lblTouchPicture", lblTouchPicture->text()));
    // Both tabs share one key for Browse and one for Position, read from the first tab's widgets.
    const QString browse = caption("cmdBrowse", cmdBrowse[0]->text());
    const QString position = caption("lblPosition", lblPosition[0]->text());
    for (int i = 0; i < 2; ++i) {
        cmdBrowse[i]->setText(browse);
        lblPosition[i]->setText(position);
        tabMain->setTabText(i, lang.getValue(QStringLiteral("tabMain"), QStringLiteral("TabCaption_%1").arg(i),
                                             tabMain->tabText(i)));
    }
    cmdOK->setText(caption("cmdOK", cmdOK->text()));
    cmdCancel->setText(caption("cmdCancel", cmdCancel->text()));
    cmdApply->setText(caption("cmdApply", cmdApply->text()));
}

bool frmBackground::isPicture(const QString& name)
{
    // The last four characters, lower-cased: "A.JPG" passes, while "a.jpeg" and "a.png" do not.
    const QString ext = name.right(4).toLower();
    return ext == QLatin1String(".bmp") || ext == QLatin1String(".gif") || ext == QLatin1String(".jpg");
}

void frmBackground::addFileEntry(int i, const QString& path)
{
    const QFileInfo fi(path);
    // The list shows just the file name, while the absolute path kept under Qt::UserRole is what
    // entryFile returns and Apply stores.
    auto* item = new QListWidgetItem(drawIcon(fi.suffix().toLower()), fi.fileName(), lvwImage[i]);
    item->setData(Qt::UserRole, fi.absoluteFilePath());
}

QString frmBackground::entryFile(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    // The "none" entry has no UserRole data and a row of -1 has no item; both give "".
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void frmBackground::LoadTab(int i)
{
    // The placement setting is always the next number: 911 or 913.
    const int fileSetting = i == 0 ? 910 : 912;
    const QString s = m_setting->GetSetting(fileSetting, QString());
    m_loading = true;
    QListWidget* list = lvwImage[i];
    list->clear();
    // Row 0 is always the "none" entry; Apply relies on that row for m_missing.
    new QListWidgetItem(drawIcon(QStringLiteral("none")), Msg_None, list);
    const QDir dir(AppPath());
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Unsorted))
        if (isPicture(fi.fileName())) addFileEntry(i, fi.absoluteFilePath());
    // Row 0 takes part in the search, so an empty stored setting selects "none".
    int found = -1;
    for (int r = 0; r < list->count() && found < 0; ++r)
        if (entryFile(list, r) == s) found = r;
    m_missing[i].clear();
    // The stored name is not in the program folder: if it is an existing picture elsewhere it is
    // listed and selected; if it exists but is not a picture, found stays -1 and nothing is
    // selected.
    if (found < 0) {
        const QFileInfo fi(s);
        if (fi.isFile()) {
            if (isPicture(fi.fileName())) {
                addFileEntry(i, s);
                found = list->count() - 1;
            }
        } else {
            // Not reachable now (a share offline, say): no picture is shown,
            // but OK keeps the stored name unless another entry is chosen.
            found = 0;
            m_missing[i] = s;
        }
    }
    if (found >= 0) {
        list->setCurrentRow(found);
        list->scrollToItem(list->item(found));
    } else {
        // With no row selected, Apply leaves this tab's file setting as stored.
        list->setCurrentRow(-1);
    }
    m_loading = false;
    cboPosition[i]->clear();
    cboPosition[i]->addItems({Msg_Centered, Msg_Stretched, Msg_Tiled});
    const QString p = m_setting->GetSetting(fileSetting + 1, QString());
    int pos = -1;
    // An unknown or empty stored text leaves pos at -1, so the box shows nothing, and Apply then
    // stores "mdiCentered".
    for (int k = 0; k < 3; ++k)
        if (p == QLatin1String(kPositions[k])) pos = k;
    cboPosition[i]->setCurrentIndex(pos);
}

void frmBackground::Browse(int i)
{
    const QString filter = Msg_Picture + QStringLiteral(" (*.bmp *.gif *.jpg *.BMP *.GIF *.JPG)");
    // Through browseSource, so tests can supply the file without a dialog.
    const QString file = browseSource()(this, filter);
    if (file.isEmpty()) return;
    AddPicture(i, file);
}

// A path that is not an existing file is ignored; an entry already listed is matched by absolute
// path, and only a new file must have a picture extension to be added.
void frmBackground::AddPicture(int i, const QString& file)
{
    const QFileInfo fi(file);
    if (!fi.isFile()) return;
    QListWidget* list = lvwImage[i];
    for (int r = 0; r < list->count(); ++r)
        if (entryFile(list, r) == fi.absoluteFilePath()) {
            list->setCurrentRow(r);
            list->scrollToItem(list->item(r));
            // Selecting the row that is already current raises no currentRowChanged, so the name
            // is cleared here as well.
            m_missing[i].clear();
            return;
        }
    if (!isPicture(fi.fileName())) return;
    addFileEntry(i, fi.absoluteFilePath());
    list->setCurrentRow(list->count() - 1);
    list->scrollToItem(list->item(list->count() - 1));
    m_missing[i].clear();
}

void frmBackground::Apply()
{
    // Each Apply reports just the names it could not store in this pass.
    m_unreachable.clear();
    for (int i = 0; i < 2; ++i) {
        const int fileSetting = i == 0 ? 910 : 912;
        const int row = lvwImage[i]->currentRow();
        if (!m_missing[i].isEmpty() && row == 0) {
            // Still the stored picture, reachable again or not: nobody chose
            // another entry, so the setting stays as it is.
            if (!QFileInfo(m_missing[i]).isFile()) m_unreachable << m_missing[i];
        } else if (row >= 0) {
            const QString file = entryFile(lvwImage[i], row);
            // An empty file is the "none" entry and is stored as ""; a listed file that has gone
            // since loading is reported and its setting is kept.
            if (file.isEmpty() || QFileInfo(file).isFile())
                m_setting->SetSetting(fileSetting, file);
            else
                m_unreachable << file;
        }
        const int pos = cboPosition[i]->currentIndex();
        // A row of 0 or -1 (nothing chosen) stores "mdiCentered"; the placement is written on
        // every Apply, whatever happened to the file.
        m_setting->SetSetting(fileSetting + 1, QLatin1String(kPositions[pos == 1 || pos == 2 ? pos : 0]));
    }
    // The repaint is skipped when there is no main window instance.
    if (frmMain* main = frmMain::instance()) main->SetBackground(true);
    if (!m_unreachable.isEmpty())
        MsgBox(this, Msg_Unreachable + QLatin1Char('\n') + m_unreachable.join(QLatin1Char('\n')), QMessageBox::Ok,
               QMessageBox::Warning, Msg_Title);
}
