-- Brings a Quillbrook database made with an earlier schema to the current one: the indexes along which
-- the catalogs and the register read their lists, now in the lists' complete order (name or date, then
-- the key), so that the first rows of a long list are still read without sorting the whole table.
-- Run as the database's owner or SYSDBA:
--   isql-fb -q -bail -i database/upgrade-list-order.sql <database>
-- It creates only what is missing and drops only what is left, so running it again changes nothing.
-- No right changes: an index needs no grant.

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$indices WHERE rdb$index_name = 'IDX_CUSTOMER_NAME_ID')) THEN
        EXECUTE STATEMENT 'CREATE INDEX idx_customer_name_id ON customer (name, customer_id)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$indices WHERE rdb$index_name = 'IDX_PRODUCT_NAME_ID')) THEN
        EXECUTE STATEMENT 'CREATE INDEX idx_product_name_id ON product (name, product_id)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$indices WHERE rdb$index_name = 'IDX_INVOICE_DATE_ID_DESC')) THEN
        EXECUTE STATEMENT
            'CREATE DESCENDING INDEX idx_invoice_date_id_desc ON invoice (invoice_date, invoice_id)';
    IF (EXISTS(SELECT 1 FROM rdb$indices WHERE rdb$index_name = 'IDX_CUSTOMER_NAME')) THEN
        EXECUTE STATEMENT 'DROP INDEX idx_customer_name';
    IF (EXISTS(SELECT 1 FROM rdb$indices WHERE rdb$index_name = 'IDX_PRODUCT_NAME')) THEN
        EXECUTE STATEMENT 'DROP INDEX idx_product_name';
    IF (EXISTS(SELECT 1 FROM rdb$indices WHERE rdb$index_name = 'IDX_INVOICE_DATE_DESC')) THEN
        EXECUTE STATEMENT 'DROP INDEX idx_invoice_date_desc';
END^
SET TERM ; ^
COMMIT;
