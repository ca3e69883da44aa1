/*
 * Reads texts out of a view's model by position or by header title, and sends mouse clicks to its
 * viewport. The lookups by title go through column(), so an unknown title reaches them as -1.
 */
#include "grid.h"

#include <QAbstractItemView>
#include <QTest>

namespace qbtest {

QString cell(QAbstractItemView* grid, int row, int column)
{
    return grid->model()->data(grid->model()->index(row, column)).toString();
}

QString cell(QAbstractItemView* grid, int row, const QString& title)
{
    return grid->model()->index(row, column(grid, title)).data().toString();
}

int column(QAbstractItemView* grid, const QString& title)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    return -1;
}

QStringList titles(QAbstractItemView* grid)
{
    QStringList result;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        result << grid->model()->headerData(c, Qt::Horizontal).toString();
    return result;
}

QStringList columnTexts(QAbstractItemView* grid, const QString& title)
{
    const int c = column(grid, title);
    QStringList result;
    // The c >= 0 test stands in the loop condition, so an unknown title gives an empty list
    // instead of reading column -1.
    for (int r = 0; c >= 0 && r < grid->model()->rowCount(); ++r)
        result << grid->model()->index(r, c).data().toString();
    return result;
}

QStringList allColumnTexts(QAbstractItemView* grid, const QString& title)
{
    // One fetchMore() may bring only a batch of the rows, so it is repeated until the model
    // reports no more.
    while (grid->model()->canFetchMore({}))
        grid->model()->fetchMore({});
    return columnTexts(grid, title);
}

void clickCurrentRow(QAbstractItemView* grid, bool doubleClick)
{
    // visualRect() answers in viewport coordinates, which is why the clicks go to the viewport and
    // not to the view.
    const QRect rect =
        grid->visualRect(grid->currentIndex().isValid() ? grid->currentIndex() : grid->model()->index(0, 0));
    if (doubleClick)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    else
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace qbtest
