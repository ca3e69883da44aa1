#pragma once

#include <QString>
#include <QStringList>

class QAbstractItemView;

// What a grid shows, read through its model as the user sees it.
namespace qbtest {

QString cell(QAbstractItemView* grid, int row, int column);
QString cell(QAbstractItemView* grid, int row, const QString& title);
int column(QAbstractItemView* grid, const QString& title); // -1 when no column has that title
QStringList titles(QAbstractItemView* grid);
QStringList columnTexts(QAbstractItemView* grid, const QString& title);
// The same after the grid has fetched every row, as scrolling to the end does.
QStringList allColumnTexts(QAbstractItemView* grid, const QString& title);

// Clicks (or double-clicks) the middle of the current row's current cell, or of the first cell when
// there is no current one, on the grid's viewport as a mouse would.
void clickCurrentRow(QAbstractItemView* grid, bool doubleClick);

} // namespace qbtest
