/*
 * Lists the goods in a catalog window, with a pane below the grid that shows the description of
 * the current product. The constructor creates the statements that write a row, then the list
 * query that uses them, then the widgets, and the order matters because each step uses what the
 * earlier ones made. The grid, the pane and the editor all look at the same data source, so moving
 * to another row changes them together. New products get their key from the database.
 */
#include "catalogs/Goods.h"

#include "catalogs/GoodsEditor.h"
#include "dbaccess/query.h"
#include "forms/datasource.h"
#include "forms/dbgrid.h"
#include "forms/dbmemo.h"

#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

// The object names are passed by position and their numbers don't follow that order: ToolButton7
// stands fifth and ToolButton5 last.
TGoodsForm::TGoodsForm(QWidget* AOwner)
    : TCatalogForm(AOwner,
                   {QStringLiteral("ToolButton1"), QStringLiteral("ToolButton2"),
                    QStringLiteral("ToolButton3"), QStringLiteral("ToolButton4"),
                    QStringLiteral("ToolButton7"), QStringLiteral("ToolButton6"),
                    QStringLiteral("ToolButton5")},
                   {tr("Add item"), tr("Edit item"), tr("Are you sure you want to delete the item?"),
                    tr("Delete record?")})
{
    setWindowTitle(tr("Goods"));
    resize(560, 388);

    // CreateGoodsList passes on the pointer FDUpdateGoods, which is set here and nowhere else.
    CreateUpdateSql();
    CreateGoodsList();
    PlaceWidgets();
}

// The insert and the update treat the unit and the kind alike: a missing unit becomes C62 and an
// empty kind becomes null. C62 is also written out in the editor and in ImportTarget, so a
// different default unit has to be changed in all of these places.
void TGoodsForm::CreateUpdateSql()
{
    FDUpdateGoods = new TFDUpdateSQL(this);
    FDUpdateGoods->setObjectName(QStringLiteral("FDUpdateGoods"));
    // PRODUCT_ID isn't among the inserted columns; the database assigns it and RETURNING hands it
    // back. The rate and the unit come back as well, since what was stored can differ from what
    // was sent: a null unit returns as C62.
    FDUpdateGoods->insertSql = {
        QStringLiteral("INSERT INTO PRODUCT"),
        QStringLiteral("(NAME, PRICE, DESCRIPTION, VAT_RATE_ID, UNIT_CODE, KIND)"),
        QStringLiteral("VALUES (:NEW_NAME, :NEW_PRICE, :NEW_DESCRIPTION, :NEW_VAT_RATE_ID,"),
        QStringLiteral("        COALESCE(:NEW_UNIT_CODE, 'C62'), NULLIF(CAST(:NEW_KIND AS VARCHAR(7)), ''))"),
        QStringLiteral("RETURNING PRODUCT_ID, VAT_RATE_ID, UNIT_CODE"),
    };
    // The editor's first choice for the kind is an empty text, which NULLIF turns into null.
    // VARCHAR(7) is just wide enough for SERVICE, the longer of the two codes.
    FDUpdateGoods->modifySql = {
        QStringLiteral("UPDATE PRODUCT"),
        QStringLiteral("SET PRODUCT_ID = :NEW_PRODUCT_ID, NAME = :NEW_NAME, PRICE = :NEW_PRICE, "),
        QStringLiteral("  DESCRIPTION = :NEW_DESCRIPTION, VAT_RATE_ID = :NEW_VAT_RATE_ID,"),
        QStringLiteral("  UNIT_CODE = COALESCE(:NEW_UNIT_CODE, 'C62'),"),
        QStringLiteral("  KIND = NULLIF(CAST(:NEW_KIND AS VARCHAR(7)), '')"),
        QStringLiteral("WHERE PRODUCT_ID = :OLD_PRODUCT_ID"),
    };
    FDUpdateGoods->deleteSql = {
        QStringLiteral("DELETE FROM PRODUCT"),
        QStringLiteral("WHERE PRODUCT_ID = :OLD_PRODUCT_ID"),
    };
    // Finds the product only while it still has the values that were read before. Nulls compare as
    // equal here, so a product without a description isn't taken for a changed one. The old kind
    // is converted as on writing, because the row may hold an empty text where the table has null.
    FDUpdateGoods->unchangedSql = {
        QStringLiteral("SELECT 1 FROM PRODUCT"),
        QStringLiteral("WHERE PRODUCT_ID = :OLD_PRODUCT_ID"),
        QStringLiteral("  AND NAME IS NOT DISTINCT FROM :OLD_NAME"),
        QStringLiteral("  AND PRICE IS NOT DISTINCT FROM :OLD_PRICE"),
        QStringLiteral("  AND DESCRIPTION IS NOT DISTINCT FROM :OLD_DESCRIPTION"),
        QStringLiteral("  AND VAT_RATE_ID IS NOT DISTINCT FROM :OLD_VAT_RATE_ID"),
        QStringLiteral("  AND UNIT_CODE IS NOT DISTINCT FROM :OLD_UNIT_CODE"),
        QStringLiteral("  AND KIND IS NOT DISTINCT FROM NULLIF(CAST(:OLD_KIND AS VARCHAR(7)), '')"),
    };
}

// Each field names only what differs from the defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<db::FieldDef> TGoodsForm::GoodsFields() const
{
    using db::FieldType;
    // The price is shown with two decimals but edited with four, so 0.1234 appears as 0.12 in the
    // grid while the row keeps the full value. Its limits are the same amount either way, so
    // negative prices are allowed. The required marks on NAME and PRICE still count in the import,
    // which reads them from these definitions, although CreateGoodsList turns the query's own
    // check off.
    return {
        {.name = "PRODUCT_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Id"),
         .visible = false,
         .readOnly = true,
         .key = true,
         .component = "qryGoodsPRODUCT_ID"},
        {.name = "NAME",
         .type = FieldType::String,
         .displayLabel = tr("Name"),
         .size = 40,
         .required = true,
         .component = "qryGoodsNAME"},
        {.name = "PRICE",
         .type = FieldType::Float,
         .displayLabel = tr("Price"),
         .required = true,
         .displayFormat = "0.00",
         .displayWidth = 10,
         .component = "qryGoodsPRICE",
         .minimum = -MaxMoneyAmount,
         .maximum = MaxMoneyAmount,
         .editDecimals = 4},
        {.name = "DESCRIPTION",
         .type = FieldType::Memo,
         .displayLabel = tr("Description"),
         .visible = false,
         .component = "qryGoodsDESCRIPTION"},
        {.name = "VAT_RATE_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("VAT rate"),
         .visible = false,
         .component = "qryGoodsVAT_RATE_ID"},
        {.name = "UNIT_CODE",
         .type = FieldType::String,
         .displayLabel = tr("Unit"),
         .size = 3,
         .visible = false,
         .component = "qryGoodsUNIT_CODE"},
        {.name = "KIND",
         .type = FieldType::String,
         .displayLabel = tr("Kind"),
         .size = 7,
         .visible = false,
         .component = "qryGoodsKIND"},
    };
}
#pragma GCC diagnostic pop

// Creates the list query with its fields and update set. Products with the same name are ordered
// by their key, so their order stays the same from one reading to the next.
void TGoodsForm::CreateGoodsList()
{
    qryGoods = CreateListQuery(QStringLiteral("qryGoods"),
                               {
                                   QStringLiteral("SELECT"),
                                   QStringLiteral("    product_id,"),
                                   QStringLiteral("    name,"),
                                   QStringLiteral("    price,"),
                                   QStringLiteral("    description,"),
                                   QStringLiteral("    vat_rate_id,"),
                                   QStringLiteral("    unit_code,"),
                                   QStringLiteral("    kind"),
                                   QStringLiteral("FROM"),
                                   QStringLiteral("    product"),
                                   QStringLiteral("ORDER BY name, product_id"),
                               },
                               GoodsFields(), FDUpdateGoods);
    // The database assigns the key and decides about missing values.
    qryGoods->setCheckRequired(false);
    // These are the columns of the SELECT above, so a row found by the search fits the list's
    // fields; keep the two in step. The 40 matches the size of NAME.
    SetFindSource(QStringLiteral("product_id, name, price, description, vat_rate_id, unit_code, kind"),
                  QStringLiteral("product"), QStringLiteral("product_id"), 40);
}

void TGoodsForm::PlaceWidgets()
{
    DBMemo1 = new ui::DBMemo(this, QStringLiteral("DBMemo1"));
    // The interaction flags have to be set after this call, because setReadOnly puts in a set of
    // its own. With both flags the text can be selected and copied with the mouse and with the
    // keyboard, but not changed.
    DBMemo1->setReadOnly(true);
    DBMemo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    DBMemo1->setFocusPolicy(Qt::StrongFocus);
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->bind(DataSource, QStringLiteral("DESCRIPTION"));
    DBMemo1->setAccessibleName(tr("Description"));

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    // Together with the minimum heights of 30 below, this keeps either pane from being dragged out
    // of sight.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(DBGrid);
    Splitter1->addWidget(DBMemo1);
    // The grid keeps its height when the window is resized and the description pane takes up the
    // difference.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    DBGrid->setMinimumHeight(30);
    DBMemo1->setMinimumHeight(30);
    // The sizes apply to the widgets already in the splitter, so this comes after both addWidget
    // calls. They work as proportions: if the height at hand isn't 244 + 106 = 350, it is shared
    // out in that ratio.
    Splitter1->setSizes({244, 106});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Splitter1, 1);
    setTabOrder(DBGrid, DBMemo1);
    DBGrid->setFocus();
}

// Deleting the pane also takes it out of Splitter1, its parent, so the splitter doesn't delete it
// a second time.
TGoodsForm::~TGoodsForm()
{
    // The pane hangs on the query, which goes before it otherwise.
    delete DBMemo1;
    DBMemo1 = nullptr;
}

// Binding happens here, before the catalog puts the query into insert mode, which is why the
// editor fills in a new product's defaults only when it is shown.
ui::Form* TGoodsForm::CreateEditForm()
{
    auto* editForm = new TEditGoodsForm(this);
    editForm->setGoodsForm(this);
    return editForm;
}

// The key column and its expression are left empty, so the import's INSERT doesn't mention the key
// and the database assigns it. NAME comes first because the import checks the first column for
// duplicates. VAT_RATE_ID and KIND aren't offered, so they are left to the database too. An empty
// unit cell becomes C62.
TImportTarget TGoodsForm::ImportTarget() const
{
    return {QStringLiteral("product"),
            {},
            {},
            {QStringLiteral("NAME"), QStringLiteral("PRICE"), QStringLiteral("DESCRIPTION"),
             QStringLiteral("UNIT_CODE")},
            {},
            {{QStringLiteral("UNIT_CODE"), QStringLiteral("C62")}}};
}
