#pragma once

// What the benchmarks on the million-row catalog share: the program started on the catalog as a user
// starts it, and its goods window found among the main window's children.

#include "benchsupport.h"
#include "catalogs/Goods.h"
#include "mainwindow/Main.h"

#include <QAbstractItemView>
#include <QFile>
#include <QWindow>

namespace bench {

inline TGoodsForm* goodsWindow()
{
    return MainForm ? MainForm->findChild<TGoodsForm*>() : nullptr;
}

inline bool inGoodsWindow(const QObject* object)
{
    for (; object; object = object->parent()) {
        if (qobject_cast<const TGoodsForm*>(object))
            return true;
    }
    return false;
}

// Whether the grid's first row shows the text in one of its cells.
inline bool firstRowShows(QAbstractItemView* view, const QString& text)
{
    QAbstractItemModel* model = view->model();
    if (model->rowCount() == 0)
        return false;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->index(0, c).data().toString().contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

struct CatalogProgram
{
    QString path;     // the catalog's database file
    QString password; // SYSDBA's
    QString url;      // the catalog on the local server, for the client library's references
    QString library;  // the client library the program loads
    QString config;   // the settings file the data module was connected with
};

// Connects the data module to the catalog named on the command line (made by goods_bench) and shows
// the main window, as the program does at its start.
inline CatalogProgram startOnCatalog(int argc, char** argv)
{
    CatalogProgram program;
    program.path = catalogPath(argc, argv);
    if (!QFile::exists(program.path))
        fail(QStringLiteral("%1 is missing: goods_bench creates it").arg(program.path));
    program.password = sysdbaPassword();
    program.url = serverUrl(program.path);
    program.library = clientLibrary();
    program.config = connectDataModule(program.path, program.password);
    MainForm = new TMainForm();
    MainForm->show();
    waitUntil([] { return MainForm->windowHandle() && MainForm->windowHandle()->isExposed(); },
              QStringLiteral("the main window"));
    return program;
}

} // namespace bench
