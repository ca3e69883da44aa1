-- Brings a Quillbrook database to the current schema's ranges of numbers: prices have at most four
-- decimals, and money (prices, the amounts of lines and of invoices) lies within 999,999,999.99 either
-- way; an invoice's amount is kept in whole cents. Run as the database's owner or SYSDBA:
--   isql-fb -q -bail -i database/upgrade-number-ranges.sql <database>
-- It adds only what is missing and replaces the procedure by its current text, so running it again
-- changes nothing. No right of the role changes. Firebird checks a new constraint only on rows written
-- after it: a row stored before that lies outside is refused at its next change until it is corrected.

CREATE OR ALTER EXCEPTION e_line_amount_out_of_range
    'The amount of a line, quantity times price, must lie between -999,999,999.99 and 999,999,999.99';
CREATE OR ALTER EXCEPTION e_invoice_amount_out_of_range
    'The amount of invoice @1 must lie between -999,999,999.99 and 999,999,999.99';

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_constraints
                   WHERE rdb$constraint_name = 'CHK_PRODUCT_PRICE')) THEN
        EXECUTE STATEMENT 'ALTER TABLE product ADD CONSTRAINT chk_product_price
        CHECK (price BETWEEN -999999999.9999 AND 999999999.9999 AND price = ROUND(price, 4))';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_constraints
                   WHERE rdb$constraint_name = 'CHK_INVOICE_TOTAL_SALE')) THEN
        EXECUTE STATEMENT
            'ALTER TABLE invoice ADD CONSTRAINT chk_invoice_total_sale CHECK (total_sale BETWEEN -999999999.99 AND 999999999.99)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_constraints
                   WHERE rdb$constraint_name = 'CHK_INVOICE_LINE_SALE_PRICE')) THEN
        EXECUTE STATEMENT 'ALTER TABLE invoice_line ADD CONSTRAINT chk_invoice_line_sale_price
        CHECK (sale_price BETWEEN -999999999.9999 AND 999999999.9999 AND sale_price = ROUND(sale_price, 4))';
END^

CREATE OR ALTER PROCEDURE sp_update_invoice_total (invoice_id INTEGER)
AS
DECLARE VARIABLE total DOUBLE PRECISION;
BEGIN
    IF (EXISTS (SELECT 1 FROM invoice_line
                WHERE invoice_id = :invoice_id
                  AND quantity * sale_price NOT BETWEEN -999999999.99 AND 999999999.99)) THEN
        EXCEPTION e_line_amount_out_of_range;
    SELECT COALESCE(SUM(quantity * sale_price), 0)
    FROM invoice_line
    WHERE invoice_id = :invoice_id
    INTO :total;
    IF (total NOT BETWEEN -999999999.99 AND 999999999.99) THEN
        EXCEPTION e_invoice_amount_out_of_range USING (invoice_id);
    UPDATE invoice SET total_sale = ROUND(:total, 2) WHERE invoice_id = :invoice_id;
END^
SET TERM ; ^

GRANT USAGE ON EXCEPTION e_line_amount_out_of_range TO PROCEDURE sp_update_invoice_total;
GRANT USAGE ON EXCEPTION e_invoice_amount_out_of_range TO PROCEDURE sp_update_invoice_total;

COMMIT;
