-- Brings a Quillbrook database made with an earlier schema to the current one: the upper-case copies of
-- the customers' and goods' names, the triggers that keep them, and the indexes along which the search
-- box reads the names that begin with a text in its whole order (upper-case name, then the key).
-- Run as the database's owner or SYSDBA:
--   isql-fb -q -bail -i database/upgrade-search-order.sql <database>
-- It creates only what is missing and fills only the copies that differ, so running it again changes
-- nothing. No right changes: the role reads and writes these tables already, the triggers need no grant
-- and an index needs none.

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields
                   WHERE rdb$relation_name = 'CUSTOMER' AND rdb$field_name = 'NAME_UPPER')) THEN
        EXECUTE STATEMENT 'ALTER TABLE customer ADD name_upper VARCHAR(60) COLLATE UNICODE';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields
                   WHERE rdb$relation_name = 'PRODUCT' AND rdb$field_name = 'NAME_UPPER')) THEN
        EXECUTE STATEMENT 'ALTER TABLE product ADD name_upper VARCHAR(40) COLLATE UNICODE';
END^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$triggers WHERE rdb$trigger_name = 'CUSTOMER_NAME_UPPER')) THEN
        EXECUTE STATEMENT 'CREATE TRIGGER customer_name_upper FOR customer
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
    NEW.name_upper = UPPER(NEW.name);
END';
    IF (NOT EXISTS(SELECT 1 FROM rdb$triggers WHERE rdb$trigger_name = 'PRODUCT_NAME_UPPER')) THEN
        EXECUTE STATEMENT 'CREATE TRIGGER product_name_upper FOR product
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
    NEW.name_upper = UPPER(NEW.name);
END';
END^
SET TERM ; ^
COMMIT;

-- The rows made before the triggers get their copies.
UPDATE customer SET name_upper = UPPER(name) WHERE name_upper IS DISTINCT FROM UPPER(name);
UPDATE product SET name_upper = UPPER(name) WHERE name_upper IS DISTINCT FROM UPPER(name);
COMMIT;

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$indices WHERE rdb$index_name = 'IDX_CUSTOMER_NAME_UPPER_ID')) THEN
        EXECUTE STATEMENT 'CREATE INDEX idx_customer_name_upper_id ON customer (name_upper, customer_id)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$indices WHERE rdb$index_name = 'IDX_PRODUCT_NAME_UPPER_ID')) THEN
        EXECUTE STATEMENT 'CREATE INDEX idx_product_name_upper_id ON product (name_upper, product_id)';
END^
SET TERM ; ^
COMMIT;
