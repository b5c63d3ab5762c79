/*
 * Gives the main window's outside actions in a form that needs no settings dialogs. Both settings
 * commands only show the not-installed text from language section frmMain, while help and web
 * addresses go to the desktop's viewer. The MDI background comes from a painter object that is
 * parented to the area and installed as its event filter; it redraws the picture on every resize.
 * PaintMdiBackground deletes the painter an earlier call left before it attaches a new one.
 */
#include "modSeams.h"

#include "AppPath.h"
#include "cLanguage.h"
#include "modMsgBox.h"
#include "modMain.h"
#include "modPublic.h"

#include <QDesktopServices>
#include <QFile>
#include <QMdiArea>
#include <QPainter>
#include <QResizeEvent>
#include <QUrl>

namespace {

// EnsureLanguage has to run before the shared gLanguage is dereferenced; AppExeName and Section
// are set on every call because the lookup reads them from the object.
QString notAvailable()
{
    EnsureLanguage();
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = QStringLiteral("frmMain");
    return gLanguage->getValue(QStringLiteral("Msg_NotInstalled"), QString(), QStringLiteral("该功能模块没有安装。"));
}

// Repaints the picture whenever the area changes size.
class BackgroundPainter : public QObject
{
public:
    // Parented to the area, so it is deleted with it; it paints once at once so the background is
    // right before the first resize arrives.
    BackgroundPainter(QMdiArea* area, QPixmap picture, int position)
        : QObject(area), m_area(area), m_picture(std::move(picture)), m_position(position)
    {
        setObjectName(QStringLiteral("BackgroundPainter"));
        area->installEventFilter(this);
        paint();
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Returns false so the resize still reaches the area itself.
        if (e->type() == QEvent::Resize) paint();
        return false;
    }

private:
    // A null picture or position 0 gives the plain grey, 1 centres the picture, 2 tiles it and any
    // other value stretches it over the viewport; a 100x50 picture centred on a 300x200 viewport
    // is drawn at (100, 75).
    void paint()
    {
        const QColor back(0x80, 0x80, 0x80);
        // expandedTo(1,1) keeps the canvas at least one pixel when the viewport has no size yet.
        const QSize size = m_area->viewport()->size().expandedTo(QSize(1, 1));
        if (m_picture.isNull() || m_position == 0) {
            m_area->setBackground(back);
            return;
        }
        QPixmap canvas(size);
        canvas.fill(back);
        QPainter p(&canvas);
        if (m_position == 1) {
            p.drawPixmap((size.width() - m_picture.width()) / 2, (size.height() - m_picture.height()) / 2, m_picture);
        } else if (m_position == 2) {
            p.drawTiledPixmap(canvas.rect(), m_picture);
        } else {
            p.drawPixmap(canvas.rect(), m_picture);
        }
        // The painter is ended before the canvas is used as the area's brush.
        p.end();
        m_area->setBackground(QBrush(canvas));
    }
    QMdiArea* m_area;
    QPixmap m_picture;
    int m_position;
};

} // namespace

void ShowFrontOfHouseSettings(QWidget* parent)
{
    MsgBox(parent, notAvailable(), QMessageBox::Ok, QMessageBox::Information, gMsgTitle);
}

void ShowBackgroundSettings(QWidget* parent)
{
    MsgBox(parent, notAvailable(), QMessageBox::Ok, QMessageBox::Information, gMsgTitle);
}

void PaintMdiBackground(QMdiArea* area, const QPixmap& picture, int position)
{
    if (!area) return;
    // Finds the earlier painter by its object name among the area's direct children and deletes
    // it, so the filters and their repaints do not stack.
    delete area->findChild<QObject*>(QStringLiteral("BackgroundPainter"), Qt::FindDirectChildrenOnly);
    new BackgroundPainter(area, picture, position);
}

void ShowHelp(QWidget* form)
{
    QString file = gHelpFile;
    // A help file that is set but no longer on disk counts as missing; the message names
    // help/index.html in the program folder and the first web address, not gHelpFile.
    if (file.isEmpty() || !QFile::exists(file)) {
        const QString expected = AppFile(QStringLiteral("help/index.html"));
        MsgBox(form,
               QStringLiteral(" 帮助文档： ") + expected + QStringLiteral(" 不存在！ ") + QLatin1Char('\r') +
                   QStringLiteral(" 如果要下载最新帮助文档，您可以访问技术支持网站：") + gWebURL1,
               QMessageBox::Ok, QMessageBox::NoIcon);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void OpenAddress(const QString& address)
{
    if (!address.isEmpty()) QDesktopServices::openUrl(QUrl(address));
}
