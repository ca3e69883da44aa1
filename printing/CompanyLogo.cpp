// The company dialog's logo: chosen from a file, shown, removed.

#include "printing/CompanyEditor.h"

#include "dbaccess/error.h"
#include "forms/application.h"
#include "forms/dialogparts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>

// Keeps the logo as the unaltered bytes of the chosen image file in FLogo and derives the preview
// from them. A click on btnLogo leads through the file dialog to SetLogoFile, which stores the
// bytes only after they have been decoded once as a test. Whatever changes FLogo must call
// ShowLogo afterwards, since nothing else refreshes the preview and the remove button. ShowLogo
// uses both of these widgets, so its first call comes after they are made.
void TEditCompanyForm::CreateLogoControls()
{
    // The label and the buttons end at x = 808 (420 + 388 and 724 + 84), which leaves 16 pixels at
    // the right.
    resize(824, 500);
    lblLogo = ui::addLabel(this, QStringLiteral("lblLogo"), tr("Logo"), QRect(420, 380, 388, 13));
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(420, 397, 200, 56);
    imgLogo->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    imgLogo->setAlignment(Qt::AlignCenter);
    btnLogo = new QPushButton(tr("Logo\u2026"), this);
    btnLogo->setObjectName(QStringLiteral("btnLogo"));
    btnLogo->setGeometry(632, 397, 84, 25);
    btnRemoveLogo = new QPushButton(tr("Remove logo"), this);
    btnRemoveLogo->setObjectName(QStringLiteral("btnRemoveLogo"));
    btnRemoveLogo->setGeometry(724, 397, 84, 25);
    connect(btnLogo, &QPushButton::clicked, this, ui::guard([this] { btnLogoClick(); }));
    connect(btnRemoveLogo, &QPushButton::clicked, this, [this] {
        FLogo.clear();
        ShowLogo();
    });
    ShowLogo();
}

namespace {

// The image a logo file holds, read as the printed invoice reads it; null when it is none.
QImage logoImage(const QByteArray& file)
{
    QBuffer buffer;
    buffer.setData(file);
    QImageReader reader(&buffer);
    // An image that reports no size is given one here, before read(), which applies it. Empty
    // bytes also come this way, and read() then returns a null image.
    if (!reader.size().isValid())
        reader.setScaledSize(QSize(400, 200));
    return reader.read();
}

} // namespace

void TEditCompanyForm::ShowLogo()
{
    const QImage image = logoImage(FLogo);
    if (image.isNull()) {
        imgLogo->setPixmap({});
        imgLogo->setText(tr("No logo"));
    } else {
        // Fits the image inside the frame, enlarging small ones too: in an area of 198 by 54, a
        // 400 by 200 logo becomes 108 by 54.
        imgLogo->setPixmap(QPixmap::fromImage(
            image.scaled(imgLogo->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // Depends on the bytes and not on the decoded image, so that stored bytes which cannot be
    // shown can still be removed.
    btnRemoveLogo->setEnabled(!FLogo.isEmpty());
}

void TEditCompanyForm::SetLogoFile(const QString& fileName)
{
    QFile file(fileName);
    const QString shown = QDir::toNativeSeparators(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(tr("The logo %1 could not be read: %2").arg(shown, file.errorString()));
    // Checked before readAll(), so an oversized file is never loaded; exactly 1,048,576 bytes
    // still pass.
    if (file.size() > MaxLogoBytes)
        throw db::Error(tr("The logo %1 is larger than 1 MB: choose a smaller image file.").arg(shown));
    const QByteArray bytes = file.readAll();
    if (logoImage(bytes).isNull())
        throw db::Error(
            tr("The file %1 is no image that can be printed: choose a PNG or JPEG file.").arg(shown));
    FLogo = bytes;
    ShowLogo();
}

void TEditCompanyForm::btnLogoClick()
{
    QFileDialog dialog(this, tr("Logo"));
    dialog.setObjectName(QStringLiteral("LogoFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QString patterns = QStringLiteral("*.png *.jpg *.jpeg");
    // SVG is offered only where an installed Qt image plugin can read it.
    if (QImageReader::supportedImageFormats().contains("svg"))
        patterns += QStringLiteral(" *.svg");
    // The second filter admits files of any kind, so SetLogoFile decides by content.
    dialog.setNameFilters({tr("Images (%1)").arg(patterns), tr("All files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SetLogoFile(dialog.selectedFiles().first());
}
