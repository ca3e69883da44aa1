-- Brings a Quillbrook database made with an earlier schema to the current one: sp_add_invoice hands the
-- new invoice's number back (new_invoice_id), so that the register can make the new invoice its current
-- row. A client that calls it with EXECUTE PROCEDURE from SQL and reads no output goes on working; a
-- call inside PSQL takes the output with RETURNING_VALUES.
-- Run as the database's owner or SYSDBA:
--   isql-fb -q -bail -i database/upgrade-new-invoice.sql <database>
-- It changes the procedure only when it lacks the output, so running it again changes nothing. No right
-- changes: the procedure keeps its grants, and it needs no new one.

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$procedure_parameters
                   WHERE rdb$procedure_name = 'SP_ADD_INVOICE' AND rdb$parameter_name = 'NEW_INVOICE_ID')) THEN
        EXECUTE STATEMENT
            'ALTER PROCEDURE sp_add_invoice (invoice_id INTEGER, customer_id INTEGER, invoice_date TIMESTAMP)
            RETURNS (new_invoice_id INTEGER)
            AS
            BEGIN
                EXECUTE PROCEDURE sp_check_customer (customer_id);
                INSERT INTO invoice (invoice_id, customer_id, invoice_date, total_sale, payed)
                VALUES (:invoice_id, :customer_id, :invoice_date, 0, 0);
                new_invoice_id = invoice_id;
            END';
END^
SET TERM ; ^
COMMIT;
