// The main window's status bar: what the last command wrote and where, with a button that opens
// its folder, and the operating range of dates.

#include "Main.h"

#include "dbaccess/datetime.h"
#include "forms/application.h"
#include "forms/datetext.h"
#include "forms/writtennotice.h"
#include "startup/dMain.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <stdexcept>

namespace {

// A status-bar text that gives way to its neighbours: a long path is shortened in its middle, where
// the folders between home and file name are, and never widens the window.
class TElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // A zero minimum width is what lets the layout shrink the label below its text.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        // Only the drawn text is shortened, afresh for the present width: text() keeps the whole
        // message, and widening the window shows more of it again.
        painter.drawText(area, int(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

} // namespace

void TMainForm::CreateStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(19);
    auto* panel = new QLabel(StatusBar);
    panel->setObjectName(QStringLiteral("StatusBarPanel0"));
    panel->setFixedWidth(300);
    StatusBar->addWidget(panel);
    lblWritten = new TElidedLabel(StatusBar);
    lblWritten->setObjectName(QStringLiteral("lblWritten"));
    lblWritten->setTextFormat(Qt::PlainText);
    // The text's own width is ignored; with stretch 1 the label takes what the other widgets
    // leave.
    lblWritten->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar->addWidget(lblWritten, 1);
    btnOpenFolder = new QToolButton(StatusBar);
    btnOpenFolder->setObjectName(QStringLiteral("btnOpenFolder"));
    btnOpenFolder->setText(tr("Open folder"));
    btnOpenFolder->setAutoRaise(true);
    btnOpenFolder->setFocusPolicy(Qt::NoFocus);
    btnOpenFolder->hide();
    connect(btnOpenFolder, &QToolButton::clicked, this,
            [this] { ui::guarded([&] { btnOpenFolderClick(btnOpenFolder); }); });
    StatusBar->addWidget(btnOpenFolder);
    lblDateRange = new QLabel(StatusBar);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    lblDateRange->setTextFormat(Qt::PlainText);
    // Permanent widgets are not covered by the bar's temporary messages.
    StatusBar->addPermanentWidget(lblDateRange);
    setStatusBar(StatusBar);
    // The function captures this window, so the destructor takes it away with
    // removeWrittenNotice().
    ui::setWrittenNotice(
        this, [this](const QString& message, const QString& folder) { ShowWritten(message, folder); });
    // Without dmMain the label stays empty. The first call shows the range at once, as the signal
    // reports only later changes.
    if (dmMain) {
        connect(dmMain, &TdmMain::DateRangeChanged, this, &TMainForm::ShowDateRange);
        ShowDateRange();
    }
}

// Uses dmMain without a test; both ways here, the call in CreateStatusBar() and the signal, need
// it to exist.
void TMainForm::ShowDateRange()
{
    const auto day = [](db::DateTime value) { return ui::dateText(db::toQDateTime(value).date()); };
    lblDateRange->setText(
        tr("Operating range of dates: %1 \u2013 %2").arg(day(dmMain->BeginDate()), day(dmMain->EndDate())));
}

void TMainForm::ShowWritten(const QString& AMessage, const QString& AFolder)
{
    lblWritten->setText(AMessage);
    // The whole text, for when the label shows it shortened.
    lblWritten->setToolTip(AMessage);
    m_writtenFolder = AFolder;
    // With an empty folder there is nothing to open, so the message appears without the button.
    btnOpenFolder->setVisible(!AFolder.isEmpty());
    btnOpenFolder->setToolTip(QDir::toNativeSeparators(AFolder));
}

void TMainForm::btnOpenFolderClick(QObject*)
{
    // openUrl() reports failure by returning false; the exception carries the message to the
    // ui::guarded call around the click.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(m_writtenFolder)))
        throw std::runtime_error(tr("The folder %1 could not be opened")
                                     .arg(QDir::toNativeSeparators(m_writtenFolder))
                                     .toStdString());
}
