-- Brings a Quillbrook database made with the schema before the search box to the current schema:
-- the indexes through which the catalogs' search finds names by their beginning, without regard to case.
-- Run as the database's owner or SYSDBA:
--   isql-fb -q -bail -i database/upgrade-name-search.sql <database>
-- It creates only what is missing, so running it again changes nothing. No right changes: the role
-- reads the tables already, and an index needs no grant.

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$indices WHERE rdb$index_name = 'IDX_CUSTOMER_NAME_UPPER')) THEN
        EXECUTE STATEMENT 'CREATE INDEX idx_customer_name_upper ON customer COMPUTED BY (UPPER(name))';
    IF (NOT EXISTS(SELECT 1 FROM rdb$indices WHERE rdb$index_name = 'IDX_PRODUCT_NAME_UPPER')) THEN
        EXECUTE STATEMENT 'CREATE INDEX idx_product_name_upper ON product COMPUTED BY (UPPER(name))';
END^
SET TERM ; ^
COMMIT;
