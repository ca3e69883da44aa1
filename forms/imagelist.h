#pragma once

#include <QIcon>
#include <QObject>
#include <QSize>

namespace ui {

// Pictures drawn by the program: the six command pictures (24 x 24: 0 Add, 1 Edit, 2 Delete,
// 3 Refresh, 4 Close, 5 Pay), the small folder (16 x 16) and the three printing pictures (24 x 24:
// 0 Print, 1 Save as PDF, 2 Save range as PDF). Crisp at any device pixel ratio.
class ImageList : public QObject
{
    Q_OBJECT
public:
    enum Kind
    {
        Commands,
        Folder,
        Printing
    };
    ImageList(QObject* parent, const QString& name, Kind kind);
    int count() const;
    QSize size() const;
    QIcon icon(int index) const;

private:
    Kind m_kind;
};

} // namespace ui
