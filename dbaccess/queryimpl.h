#pragma once

// The parts a list query is made of, and how reading and writing go through them. Only the query's
// own sources include this.

#include "blobcache.h"
#include "changelog.h"
#include "editbuffer.h"
#include "error.h"
#include "masterlink.h"
#include "query.h"
#include "querystatement.h"
#include "rowset.h"
#include "rowwriter.h"

#include <QPointer>

namespace db {

struct Query::Impl
{
    Query* q;
    QPointer<Connection> connection;
    QPointer<Transaction> transaction;
    QPointer<Transaction> updateTransaction;
    Params params;
    std::vector<FieldDef> fields;
    bool fieldsDeclared = false;
    bool checkRequired = true;
    bool readOnly = false;
    RowWriter writer{fields};
    MasterLink masterLink;
    QueryStatement statement;
    // Rows are on their way from the server: the window's thread handles its events meanwhile, and
    // a grid painting then must not fetch from the statement that is being read.
    bool reading = false;
    bool active = false;
    RowSet rows{fields};
    int current = -1;
    ChangeLog changes{q, rows, current};
    BlobCache blobs;
    EditBuffer buffer{fields};
    State state = State::Inactive;
    bool cached = false;
    std::vector<DataLink*> links;
    QMetaObject::Connection readWatch, closeWatch, dropWatch;

    explicit Impl(Query* query);

    QString prefix() const;
    Error error(const QString& text) const { return Error(prefix() + text); }
    Connection* conn() const;
    Transaction* readTransaction() const;
    Transaction* writeTransaction() const;
    void checkActive() const;
    void checkWritable() const;
    bool editing() const { return state == State::Edit || state == State::Insert; }
    void setState(State s);

    void prepare();
    // Up to a block of rows from the cursor; rows that arrived before a failure are returned too.
    std::vector<Row> fetchBlock(RowStore& into, std::exception_ptr& failure);
    // Executes the statement and puts its first block in place of the rows.
    void read();
    // Runs the update set's statement for a row whose current values are given; the values the write
    // set (a generated key, RETURNING) go into them.
    void writeRow(const Row& row, RowStatus kind, std::vector<QVariant>& values);
    void moveTo(int row);

private:
    void watch(Connection* c);
};

} // namespace db
