-- Brings a Quillbrook database made with an earlier schema to the current one: sp_add_invoice hands the
-- new invoice's number back (new_invoice_id), so that the register can make the new invoice its current
-- row. Callers that read no output go on working unchanged.
-- Run as the database's owner or SYSDBA:
--   isql-fb -q -bail -i database/upgrade-new-invoice.sql <database>
-- It replaces the procedure with the same text each time, so running it again changes nothing. No right
-- changes: the procedure keeps its grants, and it needs no new one.

SET TERM ^ ;
CREATE OR ALTER PROCEDURE sp_add_invoice (invoice_id INTEGER, customer_id INTEGER, invoice_date TIMESTAMP)
RETURNS (new_invoice_id INTEGER)
AS
BEGIN
    EXECUTE PROCEDURE sp_check_customer (customer_id);
    INSERT INTO invoice (invoice_id, customer_id, invoice_date, total_sale, payed)
    VALUES (:invoice_id, :customer_id, :invoice_date, 0, 0);
    new_invoice_id = invoice_id;
END^
SET TERM ; ^
COMMIT;
